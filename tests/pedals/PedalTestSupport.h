#pragma once

#include <JuceHeader.h>

#include "dsp/pedals/PedalBase.h"

#include <functional>
#include <vector>

namespace korvex::test
{
// A pedal whose sound is a plain gain, so the base's own work shows on its own.
class ScalePedal : public drovak::dsp::PedalBase
{
public:
    double k = 1.0;
    void prepare (double rate, int maxBlock, int log2 = 2)
    {
        PedalBase::prepare (rate, maxBlock, log2);
        reset();
    }
    void process (const juce::dsp::AudioBlock<float>& block, int n, int channels) override
    {
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < n; ++i)
                block.getChannelPointer (static_cast<size_t> (c))[i] *= static_cast<float> (k);
    }
};

juce::AudioBuffer<float> sineBuffer (int channels, int n, double freq, double rate, float amplitude, long long start = 0);

// Runs the signal through process(buffer) in blocks of `block` samples and returns the output.
juce::AudioBuffer<float> runInBlocks (const juce::AudioBuffer<float>& input, int block,
                                      const std::function<void (juce::AudioBuffer<float>&)>& process);

float peakOf (const juce::AudioBuffer<float>& b, int channel, int start, int end);
double rmsOf (const juce::AudioBuffer<float>& b, int channel, int start, int end);

// Magnitude in dB of a biquad's response at f.
template <typename Biquad>
double responseDb (const Biquad& q, double f, double rate)
{
    const double w = 2.0 * 3.141592653589793 * f / rate;
    const std::complex<double> z1 = std::polar (1.0, -w), z2 = z1 * z1;
    return 20.0 * std::log10 (std::abs ((q.b0 + q.b1 * z1 + q.b2 * z2) / (1.0 + q.a1 * z1 + q.a2 * z2)));
}
} // namespace korvex::test
