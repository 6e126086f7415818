/*
 * Turns pairs of signals into response curves: a log-spaced grid, a rate converter and a
 * cross-spectrum estimate. The functions share no state. Signals at different rates must go
 * through resample first, because magnitudeResponseDb pairs input and output sample by sample at
 * one rate. Its results line up index by index with the grid passed in.
 */
#include "Spectrum.h"

#include <JuceHeader.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <numeric>

namespace voicingtool
{

// Neighbouring points keep one ratio: 30 Hz to 20 kHz in 240 points steps by about 2.8 %. The
// exponent divides by points - 1, so points must be at least 2.
std::vector<double> logGrid (double lowHz, double highHz, int points)
{
    std::vector<double> f ((size_t) points);
    for (int i = 0; i < points; ++i)
        f[(size_t) i] = lowHz * std::pow (highHz / lowHz, (double) i / (double) (points - 1));
    return f;
}

namespace
{
double besselI0 (double x)
{
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 60; ++k)
    {
        // Term k of the series is ((x/2)^k / k!)^2, so one factor leads to the next. At x = 9 the
        // terms grow up to k = 4, then shrink.
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
        if (term < 1e-17 * sum)
            break;
    }
    return sum;
}
} // namespace

std::vector<float> resample (const std::vector<float>& x, double fromRate, double toRate)
{
    const auto from = (int64_t) std::llround (fromRate), to = (int64_t) std::llround (toRate);
    if (from == to)
        return x;
    // From 48000 to 44100 Hz, g is 300, up 147 and down 160: output 1 sits at 160/147, which is
    // input sample 1 and phase 13.
    const int64_t g = std::gcd (from, to);
    const int64_t up = to / g, down = from / g; // output n sits at input position n * down / up

    // Cut-off a little below the lower Nyquist, in cycles per input sample (times two).
    const double c = 0.96 * (double) std::min (from, to) / (double) from;
    // The sinc crosses zero every 1/c input samples, so this spans 32 crossings on each side
    // whatever the cut-off.
    const int half = (int) std::ceil (32.0 / c);
    const double beta = 9.0;
    const double norm = besselI0 (beta);
    std::vector<double> table ((size_t) (up * 2 * half));
    for (int64_t phase = 0; phase < up; ++phase)
        for (int j = -half + 1; j <= half; ++j)
        {
            const double tau = (double) phase / (double) up - j;
            const double r = tau / half;
            // At phase 0 and j = half, r is exactly -1; the test gives that edge no weight.
            const double w = std::abs (r) >= 1.0 ? 0.0 : besselI0 (beta * std::sqrt (1.0 - r * r)) / norm;
            const double s = std::abs (tau) < 1e-12 ? 1.0 : std::sin (juce::MathConstants<double>::pi * c * tau) / (juce::MathConstants<double>::pi * c * tau);
            table[(size_t) (phase * 2 * half + j + half - 1)] = c * s * w;
        }

    const auto outLength = (size_t) ((int64_t) x.size() * up / down);
    std::vector<float> y (outLength);
    for (size_t n = 0; n < outLength; ++n)
    {
        const int64_t pos = (int64_t) n * down;
        const int64_t k0 = pos / up, phase = pos % up;
        const double* h = &table[(size_t) (phase * 2 * half)];
        double acc = 0.0;
        for (int j = -half + 1; j <= half; ++j)
        {
            const int64_t k = k0 + j;
            if (k >= 0 && k < (int64_t) x.size())
                acc += x[(size_t) k] * h[j + half - 1];
        }
        y[n] = (float) acc;
    }
    return y;
}

std::vector<double> magnitudeResponseDb (const std::vector<float>& input, const std::vector<float>& output, double rate,
                                         int delay, const std::vector<double>& grid, double bandOctaves)
{
    // About 3 Hz per bin at any rate.
    int order = 14;
    // 48 kHz stays at order 14 (2.93 Hz per bin) and 96 kHz takes 15. The 0.99 tolerates rates
    // slightly above those steps.
    while ((double) (1 << order) < rate / 48000.0 * 16384.0 * 0.99)
        ++order;
    const int N = 1 << order;
    juce::dsp::FFT fft (order);
    std::vector<float> window ((size_t) N), bx ((size_t) (2 * N)), by ((size_t) (2 * N));
    for (int i = 0; i < N; ++i)
        window[(size_t) i] = (float) (0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * i / N));

    const int bins = N / 2 + 1;
    std::vector<std::complex<double>> sxy ((size_t) bins);
    std::vector<double> sxx ((size_t) bins);
    const size_t length = std::min (input.size(), output.size());
    // Frames overlap by half. Starting beyond the delay keeps the input index from going below
    // zero. Signals too short for one frame leave the sums at zero, which ends as -300 dB.
    for (size_t start = (size_t) std::max (0, delay) + (size_t) (0.1 * rate); start + (size_t) N <= length; start += (size_t) N / 2)
    {
        for (int i = 0; i < N; ++i)
        {
            by[(size_t) i] = output[start + (size_t) i] * window[(size_t) i];
            bx[(size_t) i] = input[start + (size_t) i - (size_t) delay] * window[(size_t) i];
        }
        fft.performRealOnlyForwardTransform (bx.data(), true);
        fft.performRealOnlyForwardTransform (by.data(), true);
        for (int b = 0; b < bins; ++b)
        {
            const std::complex<double> X (bx[(size_t) (2 * b)], bx[(size_t) (2 * b + 1)]);
            const std::complex<double> Y (by[(size_t) (2 * b)], by[(size_t) (2 * b + 1)]);
            sxy[(size_t) b] += Y * std::conj (X);
            sxx[(size_t) b] += std::norm (X);
        }
    }

    std::vector<double> db (grid.size());
    const double binHz = rate / N;
    for (size_t k = 0; k < grid.size(); ++k)
    {
        // A raised-cosine window in log frequency, its half-power width `bandOctaves`: bins that
        // enter and leave it do so gently whatever the bin spacing.
        const double lo = grid[k] * std::pow (2.0, -bandOctaves), hi = grid[k] * std::pow (2.0, bandOctaves);
        int b0 = std::max (1, (int) std::ceil (lo / binHz)), b1 = std::min (bins - 2, (int) std::floor (hi / binHz));
        double num = 0.0, den = 0.0;
        for (int b = b0; b <= b1; ++b)
        {
            const double x = std::log2 (b * binHz / grid[k]) / bandOctaves;
            const double w = std::pow (std::cos (0.5 * juce::MathConstants<double>::pi * x), 2.0);
            if (sxx[(size_t) b] > 0.0 && w > 0.0)
            {
                // |Sxy|^2 / Sxx equals |H|^2 times Sxx, so dividing by den leaves the
                // power-weighted mean; the number of frames and the window's gain cancel.
                num += w * std::norm (sxy[(size_t) b]) / sxx[(size_t) b];
                den += w * sxx[(size_t) b];
            }
        }
        // A narrow band at a low frequency can fall between two bins: the nearest bin then stands
        // in.
        if (den <= 0.0)
        {
            const int b = std::clamp ((int) std::lround (grid[k] / binHz), 1, bins - 2);
            if (sxx[(size_t) b] > 0.0)
            {
                num = std::norm (sxy[(size_t) b]) / sxx[(size_t) b];
                den = sxx[(size_t) b];
            }
        }
        db[k] = den > 0.0 && num > 0.0 ? 10.0 * std::log10 (num / den) : -300.0;
    }
    return db;
}

} // namespace voicingtool
