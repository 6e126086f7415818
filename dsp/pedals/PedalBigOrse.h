#pragma once

#include "dsp/circuits/BigOrseCircuit.h"
#include "dsp/pedals/PedalBase.h"

#include <array>
#include <memory>

namespace drovak::dsp
{
// Pedal 8: the circuit overdrive, one BigOrseCircuit per channel at 4x in the base's linear mode.
// The knobs glide over about 25 ms: one ramp step per 32 oversampled samples.
class PedalBigOrse final : public PedalBase
{
public:
    PedalBigOrse();

    void prepare (double sampleRate, int maxBlockSize);
    void reset() override;

    // Knob values 0..1 (anything else is held to that range).
    KORVEX_AUDIO_THREAD void update (float gain, float treble, float output);

    KORVEX_AUDIO_THREAD void process (const juce::dsp::AudioBlock<float>& block, int numSamples, int numChannels) override;

    // Both circuits' pot legs and filters for these knob values.
    KORVEX_AUDIO_THREAD void updateCircuit (double gain, double treble, double output) noexcept;

    const BigOrseCircuit* circuit (int channel) const noexcept { return circuits[size_t (channel)].get(); }

private:
    using Ramp = juce::SmoothedValue<double, juce::ValueSmoothingTypes::Linear>;

    std::array<std::unique_ptr<BigOrseCircuit>, 2> circuits;
    Ramp gainRamp, trebleRamp, outputRamp;
    double oversampledFs = 192000.0;
    float lastGain = 0.5f, lastTreble = 0.5f, lastOutput = 0.5f;
    int counter = 0;
    bool coefficientsValid = false;
};
} // namespace drovak::dsp
