/*
 * Runs the echo in a property test, in place on the caller's channels. Settings live beside the
 * effect and reach it through update, once while preparing and then ahead of each block, so
 * control callbacks never touch the effect directly.
 */
#include "UnitRegistry.h"

#include "dsp/effects/Echo.h"

namespace
{
// On, with every mode that changes the sound, as the processor hands its settings in per block.
struct EchoUnit
{
    Echo echo;
    Echo::Controls controls;

    EchoUnit()
    {
        controls.on = true;
        controls.time = 0.1f;
        controls.mix = 0.6f;
        controls.mod = controls.lofi = true;
    }
    void prepare (double rate, int maxBlock)
    {
        echo.prepare (rate, maxBlock);
        echo.update (controls);
        // Comes after update so that it snaps to these settings and not to the defaults.
        echo.snapToTargets();
    }
    void reset() { echo.reset(); }
    KORVEX_AUDIO_THREAD void process (float* const* channels, int numChannels, int numSamples)
    {
        controls.numChannels = numChannels;
        echo.update (controls);
        echo.process (channels, numChannels, numSamples);
    }
};
} // namespace

// Feedback stops at 0.6 when v = 1; staying below one lets the repeats die away instead of
// building up.
KORVEX_PROPERTY_UNIT (Echo,
    korvex::test::unit<EchoUnit> ("Echo")
        .settleSeconds (2.5)
        .control ("time", [] (EchoUnit& u, float v) { u.controls.time = v; })
        .control ("feedback", [] (EchoUnit& u, float v) { u.controls.feedback = 0.6f * v; })
        .unheardOnTheSweep ("feedback") // the second repeat comes after the sweep
        .control ("tone", [] (EchoUnit& u, float v) { u.controls.tone = v; })
        .control ("mix", [] (EchoUnit& u, float v) { u.controls.mix = v; })
        .control ("width", [] (EchoUnit& u, float v) { u.controls.width = v; }));
