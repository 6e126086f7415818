/*
 * Runs the two-part processor in a property test, in place. The control callbacks change only the
 * stored settings, which process submits before each block. The constructor leaves both band
 * settings at their defaults until a control moves them.
 */
#include "UnitRegistry.h"

#include "dsp/effects/DechuggerDeharsher.h"

namespace
{
// Both halves on, as the chain runs them.
struct DechuggerDeharsherUnit
{
    DechuggerDeharsher unit;
    DechuggerDeharsher::Controls controls;

    DechuggerDeharsherUnit()
    {
        controls.dechugOn = controls.deharshOn = true;
        controls.dechugAmount = 0.7f;
        controls.deharshAmount = 0.8f;
    }
    void prepare (double rate, int maxBlock)
    {
        unit.prepare (rate, maxBlock);
        unit.update (controls);
    }
    // Clears only the processor; amounts and bands set by a control stay and are submitted again
    // with the next block.
    void reset() { unit.reset(); }
    KORVEX_AUDIO_THREAD void process (float* const* channels, int numChannels, int numSamples)
    {
        unit.update (controls);
        unit.process (channels, numChannels, numSamples);
    }
};
} // namespace

// At v = 0.25 the dechug band is 200 and the deharsh band 4750. Each unheard mark refers to its
// control by name, so the two strings must stay identical.
KORVEX_PROPERTY_UNIT (DechuggerDeharsher,
    korvex::test::unit<DechuggerDeharsherUnit> ("DechuggerDeharsher")
        .control ("dechug amount", [] (DechuggerDeharsherUnit& u, float v) { u.controls.dechugAmount = v; })
        .control ("dechug band", [] (DechuggerDeharsherUnit& u, float v) { u.controls.dechugBand = 100.0f + 400.0f * v; })
        .control ("deharsh amount", [] (DechuggerDeharsherUnit& u, float v) { u.controls.deharshAmount = v; })
        .unheardOnTheSweep ("deharsh amount") // a low pure tone has nothing harsh
        .control ("deharsh band", [] (DechuggerDeharsherUnit& u, float v) { u.controls.deharshBand = 1000.0f + 15000.0f * v; })
        .unheardOnTheSweep ("deharsh band"));
