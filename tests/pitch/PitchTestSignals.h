/*
 * Makes repeatable test signals and measures the pitch of what comes out. A test feeds a tone or
 * seeded noise through a shifter, then peakFrequency finds the strongest partial and cents turns
 * it into a distance from the wanted pitch.
 */
#pragma once

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace korvex::test
{
inline constexpr double pi = 3.14159265358979323846;

// Sum of harmonics of f0 with the given amplitudes (harmonic k = index + 1).
inline std::vector<float> harmonicTone (double rate, double f0, std::vector<double> amplitudes, size_t n, double gain = 0.3)
{
    std::vector<float> x (n);
    for (size_t i = 0; i < n; ++i)
    {
        double v = 0.0;
        for (size_t k = 0; k < amplitudes.size(); ++k)
            v += amplitudes[k] * std::sin (2.0 * pi * f0 * static_cast<double> ((k + 1) * i) / rate + 0.3 * static_cast<double> (k));
        x[i] = static_cast<float> (gain * v);
    }
    return x;
}

inline float noise (std::uint32_t& state)
{
    // The state wraps at 2^32, so a seed repeats its sequence exactly. The 24 bits kept fit a
    // float without rounding: 0 maps to -1 and 16777215 to just below 1.
    state = state * 1664525u + 1013904223u;
    return static_cast<float> (state >> 8) / 8388608.0f - 1.0f;
}

// Frequency of the strongest spectral peak of x[from, from + 2^order), Hann window with a
// parabola on the log magnitudes.
inline double peakFrequency (const std::vector<float>& x, size_t from, int order, double rate)
{
    const int size = 1 << order;
    juce::dsp::FFT fft (order);
    std::vector<float> buffer (static_cast<size_t> (2 * size), 0.0f);
    for (int i = 0; i < size; ++i)
        buffer[static_cast<size_t> (i)] = x[from + static_cast<size_t> (i)] * static_cast<float> (0.5 - 0.5 * std::cos (2.0 * pi * i / size));
    fft.performFrequencyOnlyForwardTransform (buffer.data(), true);
    // The search leaves out bin 0 and stops short of the half-rate bin, so best - 1 and best + 1
    // are real neighbours for the parabola.
    int best = 1;
    for (int k = 2; k < size / 2 - 1; ++k)
        if (buffer[static_cast<size_t> (k)] > buffer[static_cast<size_t> (best)])
            best = k;
    const double a = std::log (buffer[static_cast<size_t> (best - 1)] + 1e-30), b = std::log (buffer[static_cast<size_t> (best)] + 1e-30),
                 c = std::log (buffer[static_cast<size_t> (best + 1)] + 1e-30);
    const double delta = 0.5 * (a - c) / (a - 2.0 * b + c);
    return (best + delta) * rate / size;
}

inline double cents (double f, double reference) { return 1200.0 * std::log2 (f / reference); }
} // namespace korvex::test
