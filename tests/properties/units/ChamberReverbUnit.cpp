/*
 * Runs the chamber reverb in a property test, in place on the caller's channels. The control
 * callbacks write only to the shared settings struct, and process hands that struct to the reverb
 * before each block, so a moved control takes effect at the next block.
 */
#include "UnitRegistry.h"

#include "dsp/effects/ChamberReverb.h"

namespace
{
// On, with a short shimmering hall, dark and reverse, as the processor hands its settings in per block.
struct ChamberReverbUnit
{
    ChamberReverb chamber;
    ChamberReverb::Controls controls;

    ChamberReverbUnit()
    {
        controls.on = controls.dark = controls.reverse = true;
        controls.type = 2.0f;
        controls.decay = 0.1f;
        controls.shimmer = 0.5f;
    }
    void prepare (double rate, int maxBlock)
    {
        chamber.prepare (rate, maxBlock);
        chamber.update (controls);
        // Must follow update, which supplies the targets to snap to.
        chamber.snapToTargets();
    }
    void reset() { chamber.reset(); }
    KORVEX_AUDIO_THREAD void process (float* const* channels, int numChannels, int numSamples)
    {
        // The channel count is known only per block, so it goes into the settings before update
        // reads them.
        controls.numChannels = numChannels;
        chamber.update (controls);
        chamber.process (channels, numChannels, numSamples);
    }
};
} // namespace

// Decay covers 0 to 0.3, so the constructor's 0.1 corresponds to v = 1/3.
KORVEX_PROPERTY_UNIT (ChamberReverb,
    korvex::test::unit<ChamberReverbUnit> ("ChamberReverb")
        .settleSeconds (4.0)
        .control ("decay", [] (ChamberReverbUnit& u, float v) { u.controls.decay = 0.3f * v; })
        .control ("tone", [] (ChamberReverbUnit& u, float v) { u.controls.tone = v; })
        .control ("blend", [] (ChamberReverbUnit& u, float v) { u.controls.blend = v; })
        .control ("shimmer", [] (ChamberReverbUnit& u, float v) { u.controls.shimmer = v; }));
