/*
 * Runs the equaliser in a property test with settings that survive reset. Controls edit the stored
 * settings, and process passes them on ahead of each block.
 */
#include "UnitRegistry.h"

#include "dsp/effects/ContourEq.h"

namespace
{
// On, with a few bands and both variable filters engaged.
struct ContourEqUnit
{
    ContourEq eq;
    ContourEq::Controls controls;

    ContourEqUnit()
    {
        controls.on = true;
        // Index 2 is the band the controls call 125 Hz and index 7 the one they call 4 kHz.
        controls.gains = { 6.0f, 0.0f, -4.0f, 0.0f, 3.0f, 0.0f, 0.0f, 5.0f, 0.0f, -6.0f };
        controls.highPass = 80.0f;
        controls.lowPass = 9000.0f;
    }
    void prepare (double rate, int maxBlock)
    {
        eq.prepare (rate, maxBlock);
        eq.update (controls);
        eq.snapToTargets();
    }
    void reset() { eq.reset(); }
    KORVEX_AUDIO_THREAD void process (float* const* channels, int numChannels, int numSamples)
    {
        eq.update (controls);
        eq.process (channels, numChannels, numSamples);
    }
};
} // namespace

// At v = 0.5 a band sits at 0, the high-pass at 510 and the low-pass at 10500. The high-pass tops
// out at 1000, where the low-pass range begins, so the two can meet but never cross.
KORVEX_PROPERTY_UNIT (ContourEq,
    korvex::test::unit<ContourEqUnit> ("ContourEq")
        .control ("band 125 Hz", [] (ContourEqUnit& u, float v) { u.controls.gains[2] = -12.0f + 24.0f * v; })
        .control ("band 4 kHz", [] (ContourEqUnit& u, float v) { u.controls.gains[7] = -12.0f + 24.0f * v; })
        .control ("high-pass", [] (ContourEqUnit& u, float v) { u.controls.highPass = 20.0f + 980.0f * v; })
        .control ("low-pass", [] (ContourEqUnit& u, float v) { u.controls.lowPass = 1000.0f + 19000.0f * v; }));
