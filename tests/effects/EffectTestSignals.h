/*
 * Gives the effect tests their signals, their level and response measurements, and a way to run a
 * unit over a stereo buffer in blocks. The generators return the same samples for the same
 * arguments, so two units can be compared on equal input.
 */
#pragma once

#include <cmath>
#include <complex>
#include <random>
#include <vector>

namespace effects_test
{
constexpr double pi = 3.14159265358979323846;

// A stereo buffer the units process in place.
struct Stereo
{
    std::vector<float> left, right;
    explicit Stereo (size_t n = 0) : left (n), right (n) {}
    size_t size() const { return left.size(); }
    float* channels[2] {};
    // The member array is refilled on every call, so the returned pointers hold only until the
    // next call or until a vector is resized. A copied Stereo gets its own addresses here too.
    float* const* pointers (size_t offset = 0)
    {
        channels[0] = left.data() + offset;
        channels[1] = right.data() + offset;
        return channels;
    }
};

inline std::vector<float> sine (double freq, double rate, size_t n, float amplitude = 0.5f)
{
    std::vector<float> s (n);
    for (size_t i = 0; i < n; ++i)
        s[i] = amplitude * static_cast<float> (std::sin (2.0 * pi * freq * static_cast<double> (i) / rate));
    return s;
}

inline std::vector<float> noise (size_t n, float amplitude, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> u (-amplitude, amplitude);
    std::vector<float> s (n);
    for (auto& v : s)
        v = u (rng);
    return s;
}

// The range leaves out `to` and must not be empty, as the sum is divided by its length.
inline double rms (const std::vector<float>& s, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += static_cast<double> (s[i]) * s[i];
    return std::sqrt (sum / static_cast<double> (to - from));
}

inline double db (double x) { return 20.0 * std::log10 (x); }

// Magnitude in dB at f of a biquad record's coefficients (b0, b1, b2, a1, a2).
template <typename Record>
double responseDb (const Record& b, double f, double rate)
{
    // z1 is one sample of delay at frequency f. The leading 1 in the denominator means the
    // coefficients must already be divided by a0.
    const auto z1 = std::polar (1.0, -2.0 * pi * f / rate), z2 = z1 * z1;
    const auto num = static_cast<double> (b.b0) + static_cast<double> (b.b1) * z1 + static_cast<double> (b.b2) * z2;
    const auto den = 1.0 + static_cast<double> (b.a1) * z1 + static_cast<double> (b.a2) * z2;
    return db (std::abs (num / den));
}

// Runs `process (channels, numChannels, n)` over a stereo buffer in blocks of `block`.
template <typename Process>
void inBlocks (Stereo& s, int block, Process&& process, int numChannels = 2)
{
    for (size_t start = 0; start < s.size(); start += static_cast<size_t> (block))
    {
        // The last block is shorter: 200 samples in blocks of 97 run as 97, 97 and 6.
        const int n = static_cast<int> (std::min (static_cast<size_t> (block), s.size() - start));
        process (s.pointers (start), numChannels, n);
    }
}
} // namespace effects_test
