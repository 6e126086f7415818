#pragma once

#include <JuceHeader.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace convolution_test
{
// Decaying noise, like a cabinet IR; each channel differs.
inline juce::AudioBuffer<float> makeIr (int length, int channels, int seed)
{
    juce::AudioBuffer<float> ir (channels, length);
    juce::Random random (seed);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            ir.setSample (c, i, (random.nextFloat() - 0.5f) * std::exp (-4.0f * static_cast<float> (i) / static_cast<float> (length)));
    return ir;
}

inline std::vector<float> makeInput (int length, int seed)
{
    std::vector<float> x (static_cast<size_t> (length));
    juce::Random random (seed);
    for (int i = 0; i < length; ++i)
        x[static_cast<size_t> (i)] = 0.5f * (random.nextFloat() - 0.5f) + 0.3f * std::sin (0.013f * static_cast<float> (i));
    return x;
}

inline std::vector<double> directConvolution (const float* h, int irLength, const std::vector<float>& x)
{
    std::vector<double> y (x.size(), 0.0);
    for (size_t n = 0; n < x.size(); ++n)
    {
        double sum = 0.0;
        const int taps = std::min (irLength, static_cast<int> (n) + 1);
        for (int k = 0; k < taps; ++k)
            sum += static_cast<double> (h[k]) * static_cast<double> (x[n - static_cast<size_t> (k)]);
        y[n] = sum;
    }
    return y;
}

// Largest difference relative to the reference's peak, in dB.
template <typename A, typename B>
double errorDb (const A& reference, const B& actual, size_t from = 0)
{
    double peak = 0.0, error = 0.0;
    for (size_t i = from; i < reference.size(); ++i)
    {
        peak = std::max (peak, std::abs (static_cast<double> (reference[i])));
        error = std::max (error, std::abs (static_cast<double> (reference[i]) - static_cast<double> (actual[i])));
    }
    return 20.0 * std::log10 (std::max (error, 1e-30) / std::max (peak, 1e-30));
}

// Block lengths to cut a signal into: one fixed size, or a sequence repeated.
inline std::vector<int> blockSequence (std::initializer_list<int> sizes) { return sizes; }

// Runs `process (channels, start, count)` over `length` samples cut by the sequence.
inline void forEachBlock (int length, const std::vector<int>& sequence, const std::function<void (int, int)>& process)
{
    size_t next = 0;
    for (int start = 0; start < length;)
    {
        const int count = std::min (sequence[next], length - start);
        next = (next + 1) % sequence.size();
        process (start, count);
        start += count;
    }
}
} // namespace convolution_test
