/*
 * Runs the pedal board inside its gate: process() settles which pedals play, lets the gate measure
 * the dry input, runs the chain over the same samples and then applies the gate's gain.
 */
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

KORVEX_AUDIO_THREAD void PedalStage::process (float* const* channels, int numChannels, int n, bool gateOn, bool pedalBypass,
                                              float thresholdDb)
{
    bool anyEnabled = false;
    for (int i = 0; i < PedalBoard::numPedals; ++i)
        if (auto* pedal = board.pedal (i))
        {
            // Bypass clears the pedal's own flag, which stays off until update() sets it again
            // from the switch and the chain.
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
