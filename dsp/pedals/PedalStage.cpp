#include "dsp/pedals/PedalStage.h"

namespace drovak::dsp
{
void PedalStage::prepare (double sampleRate, int maxBlock)
{
    prepareAllPedals (board, sampleRate, maxBlock);
    gate.prepare (sampleRate, maxBlock);
    resetAllPedals (board);
}

void PedalStage::reset()
{
    resetAllPedals (board);
    gate.reset();
}

KORVEX_AUDIO_THREAD void PedalStage::update (const Controls& c)
{
    if (c.chainCode >= 0)
        board.chainCode = c.chainCode;
    auto knob = [&c] (int pedal, Slot k) { return c.values[static_cast<size_t> (pedal)][k]; };
    auto sw = [&c] (int pedal, Slot k) { return c.values[static_cast<size_t> (pedal)][k] > 0.5f; };
    for (int i = 0; i < PedalBoard::numPedals; ++i)
        if (auto* pedal = board.pedal (i))
            pedal->enabled = sw (i, on) && isPedalInChain (board, i);
    auto& b = board;
    b.scream.update (knob (0, knob1), knob (0, knob2), knob (0, knob3), knob (0, knob5), sw (0, switch1));
    b.snarl.update (knob (1, knob1), knob (1, knob2), knob (1, knob3), knob (1, knob5), sw (1, switch1));
    b.hyper.update (knob (2, knob1), knob (2, knob2), knob (2, knob3), knob (2, knob5), sw (2, switch1));
    b.chaos.update (knob (3, knob1), knob (3, knob2), knob (3, knob3), knob (3, knob4), knob (3, knob5), sw (3, switch1));
    b.merciless.update (knob (4, knob1), knob (4, knob2), knob (4, knob3));
    b.odx.update (knob (5, knob1), knob (5, knob2), knob (5, knob3), knob (5, knob4), sw (5, switch1));
    b.swole.update (knob (6, knob1), knob (6, knob2), knob (6, knob3), knob (6, knob5), sw (6, switch1), sw (6, switch2));
    b.bigOrse.update (knob (7, knob1), knob (7, knob2), knob (7, knob3)); // the pedal holds them to 0..1
    // The octave and chorus updates redesign filters: only while they play.
    if (b.pog.enabled)
        b.pog.update (knob (8, knob1), knob (8, knob2), knob (8, knob3), knob (8, knob4));
    if (b.chorus.enabled)
        b.chorus.update (knob (9, knob1), knob (9, knob2), knob (9, knob3), knob (9, knob4), sw (9, switch1), sw (9, switch2));
}

KORVEX_AUDIO_THREAD void PedalStage::process (float* const* channels, int numChannels, int n, bool gateOn, bool pedalBypass,
                                              float thresholdDb)
{
    bool anyEnabled = false;
    for (int i = 0; i < PedalBoard::numPedals; ++i)
        if (auto* pedal = board.pedal (i))
        {
            pedal->enabled = pedal->enabled && ! pedalBypass;
            anyEnabled = anyEnabled || pedal->enabled;
        }
    gate.setThresholdDb (thresholdDb);
    gate.enabled = gateOn && ! pedalBypass && anyEnabled;

    juce::AudioBuffer<float> view (channels, numChannels, n);
    gate.detect (view, n);
    runPedalChain (board, view);
    gate.apply (view, n);
}
} // namespace drovak::dsp
