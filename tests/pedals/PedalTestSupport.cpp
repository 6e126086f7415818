/*
 * Makes test signals, feeds them through a processor block by block, and measures the result over
 * sample ranges whose end is exclusive.
 */
#include "PedalTestSupport.h"

namespace korvex::test
{
juce::AudioBuffer<float> sineBuffer (int channels, int n, double freq, double rate, float amplitude, long long start)
{
    juce::AudioBuffer<float> b (channels, n);
    // Each channel starts 0.3 rad after the one before, so mixed-up channels show.
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < n; ++i)
            b.setSample (c, i, amplitude * static_cast<float> (std::sin (2.0 * 3.141592653589793 * freq * static_cast<double> (start + i) / rate + 0.3 * c)));
    return b;
}

juce::AudioBuffer<float> runInBlocks (const juce::AudioBuffer<float>& input, int block,
                                      const std::function<void (juce::AudioBuffer<float>&)>& process)
{
    // The views point into this copy, so process must work in place; block must be positive. With
    // 250 samples and block 100, the calls get 100, 100 and 50.
    juce::AudioBuffer<float> out (input);
    for (int start = 0; start < out.getNumSamples(); start += block)
    {
        const int n = std::min (block, out.getNumSamples() - start);
        juce::AudioBuffer<float> view (out.getArrayOfWritePointers(), out.getNumChannels(), start, n);
        process (view);
    }
    return out;
}

float peakOf (const juce::AudioBuffer<float>& b, int channel, int start, int end)
{
    return b.getMagnitude (channel, start, end - start);
}

double rmsOf (const juce::AudioBuffer<float>& b, int channel, int start, int end)
{
    double sum = 0.0;
    for (int i = start; i < end; ++i)
        sum += static_cast<double> (b.getSample (channel, i)) * b.getSample (channel, i);
    // An empty range gives 0 instead of dividing by zero.
    return std::sqrt (sum / std::max (1, end - start));
}
} // namespace korvex::test
