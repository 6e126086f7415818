/*
 * Runs one overdrive circuit per channel at four times the host rate and glides the knobs between
 * settings. Knob values become ramp targets in update; process advances the ramps, redesigns both
 * circuits from the values reached and filters the block in place. A counter carried from block to
 * block spaces the ramp steps, so their spacing does not depend on block size. prepare has to run
 * first, since it creates the circuits.
 */
#include "dsp/pedals/PedalBigOrse.h"

namespace drovak::dsp
{
namespace
{
float knob (float v) noexcept { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; } // NaN gives 0
} // namespace

PedalBigOrse::PedalBigOrse() { linearMode = true; }

void PedalBigOrse::prepare (double rate, int maxBlock)
{
    linearMode = true;
    PedalBase::prepare (rate, maxBlock, 2);
    // The factor must agree with the 2 passed above, which is a log2: 2^2 = 4, so 48 kHz gives 192
    // kHz.
    oversampledFs = 4.0 * rate;
    for (auto& c : circuits)
        c = std::make_unique<BigOrseCircuit> (oversampledFs);
    // At 192 kHz this is 150 steps; 150 steps of 32 samples make 4800 samples, or 25 ms.
    const int steps = int (oversampledFs / 1280.0);
    for (auto* ramp : { &gainRamp, &trebleRamp, &outputRamp })
        ramp->reset (steps);
    reset(); // the ramps jump to their targets there
}

void PedalBigOrse::reset()
{
    PedalBase::reset();
    gainRamp.setCurrentAndTargetValue (lastGain);
    trebleRamp.setCurrentAndTargetValue (lastTreble);
    outputRamp.setCurrentAndTargetValue (lastOutput);
    counter = 0;
    // The ramps are at rest after the jumps above, so without this process would skip the redesign
    // and keep the old coefficients.
    coefficientsValid = false;
    for (auto& c : circuits)
        if (c != nullptr)
            c->reset();
}

void PedalBigOrse::update (float gain, float treble, float output)
{
    lastGain = knob (gain);
    lastTreble = knob (treble);
    lastOutput = knob (output);
    gainRamp.setTargetValue (lastGain);
    trebleRamp.setTargetValue (lastTreble);
    outputRamp.setTargetValue (lastOutput);
    mixTarget = 1.0f;
    levelTarget = 1.0f;
}

void PedalBigOrse::updateCircuit (double gain, double treble, double output) noexcept
{
    const auto design = BigOrseCircuit::design (oversampledFs, gain, treble, output);
    for (auto& c : circuits)
        c->apply (design);
    coefficientsValid = true;
}

void PedalBigOrse::process (const juce::dsp::AudioBlock<float>& block, int numSamples, int numChannels)
{
    if (circuits[0] == nullptr)
        return;
    const int channels = numChannels < 2 ? numChannels : 2;
    float* x[2] { block.getChannelPointer (0), channels > 1 ? block.getChannelPointer (1) : nullptr };
    // counter: samples left before the knob ramps take their next step.
    for (int i = 0; i < numSamples;)
    {
        const auto resting = [this] { return coefficientsValid && ! (gainRamp.isSmoothing() || trebleRamp.isSmoothing() || outputRamp.isSmoothing()); };
        if (counter == 0)
        {
            if (! resting())
                updateCircuit (gainRamp.getNextValue(), trebleRamp.getNextValue(), outputRamp.getNextValue());
            counter = 32;
        }
        // With the ramps at rest the steps left in this block change nothing: one run to its end,
        // the counter keeping its phase.
        const int run = resting() ? numSamples - i : std::min (counter, numSamples - i);
        if (channels == 2)
            BigOrseCircuit::processStereo (*circuits[0], *circuits[1], x[0] + i, x[1] + i, run);
        else
        {
            for (int k = i; k < i + run; ++k)
                x[0][k] = circuits[0]->processSample (x[0][k]);
            circuits[0]->flushTinyStates();
        }
        // A resting run can pass several step points. With counter 10 and run 100 they fall at 10,
        // 42 and 74, the next at 106, so 6 remain: 32 - 90 % 32. The outer modulo turns 32 into 0.
        counter = counter >= run ? counter - run : (32 - (run - counter) % 32) % 32;
        i += run;
    }
}
} // namespace drovak::dsp
