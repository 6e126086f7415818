/*
 * Turns clips into single figures for level, model error, distortion and brightness, and also
 * makes test sines and stores clips as raw floats. The functions share nothing but the constant
 * pi, so they can be called in any order. The local transform serves only the centroid; the
 * distortion measure correlates with individual frequencies directly, since it needs just a few of
 * them.
 */
#include "Measure.h"

#include "AmpFilters.h"

#include <cmath>
#include <complex>
#include <fstream>
#include <stdexcept>

namespace ampforge
{
namespace
{
constexpr double pi = 3.14159265358979323846;

// In-place radix-2 transform, so the size must be a power of two. The first loop puts the input in
// bit-reversed order, which the passes of doubling length below rely on.
void fft (std::vector<std::complex<double>>& a)
{
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i)
    {
        size_t bit = n >> 1;
        // Adds one to j with the carry running from the top bit down. With n = 8, j goes 0, 4, 2,
        // 6, 1 and so on; swapping only when i < j keeps a pair such as 1 and 4 from being swapped
        // back.
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap (a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1)
    {
        const std::complex<double> w (std::cos (-2 * pi / (double) len), std::sin (-2 * pi / (double) len));
        for (size_t i = 0; i < n; i += len)
        {
            std::complex<double> wk (1, 0);
            for (size_t k = 0; k < len / 2; ++k)
            {
                const auto u = a[i + k], v = a[i + k + len / 2] * wk;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                wk *= w;
            }
        }
    }
}
} // namespace

// The coefficients hold for 48 kHz input only. The tiny floor keeps the logarithm finite: an empty
// or silent clip reads about -200.7 dB, while a weighted mean square of 0.01 reads -20.691 dB.
double loudnessDb (const std::vector<float>& x)
{
    Biquad shelf, lowCut;
    shelf.b0 = 1.53512485958697;
    shelf.b1 = -2.69169618940638;
    shelf.b2 = 1.19839281085285;
    shelf.a1 = -1.69065929318241;
    shelf.a2 = 0.73248077421585;
    lowCut.b0 = 1.0;
    lowCut.b1 = -2.0;
    lowCut.b2 = 1.0;
    lowCut.a1 = -1.99004745483398;
    lowCut.a2 = 0.99007225036621;
    double sum = 0;
    for (float v : x)
    {
        const double y = lowCut.process (shelf.process (v));
        sum += y * y;
    }
    const double ms = x.empty() ? 0.0 : sum / (double) x.size();
    return -0.691 + 10.0 * std::log10 (ms + 1e-20);
}

// Compares only the length both clips share. A prediction of 0.9 times the target gives 0.01 and a
// silent prediction gives 1; a silent target, or a skip past the end, returns 0 instead of
// dividing by zero.
double errorToSignal (const std::vector<float>& target, const std::vector<float>& prediction, size_t skip)
{
    double e = 0, s = 0;
    const size_t n = std::min (target.size(), prediction.size());
    for (size_t i = skip; i < n; ++i)
    {
        const double d = (double) target[i] - (double) prediction[i];
        e += d * d;
        s += (double) target[i] * (double) target[i];
    }
    return s > 0 ? e / s : 0.0;
}

double harmonicDistortion (const std::vector<float>& response, double hz, double sampleRate)
{
    // Last whole second: bins fall exactly on the harmonics.
    const size_t n = (size_t) sampleRate;
    if (response.size() < n)
        throw std::runtime_error ("response too short");
    // Taking the end of the response leaves the start-up transient out of the measure.
    const size_t off = response.size() - n;
    auto power = [&] (double f) {
        double re = 0, im = 0;
        for (size_t i = 0; i < n; ++i)
        {
            const double ph = 2 * pi * f * (double) i / sampleRate;
            re += response[off + i] * std::cos (ph);
            im -= response[off + i] * std::sin (ph);
        }
        // Summing both quadratures makes the result independent of the response's phase. The
        // missing scale factor cancels in the final ratio.
        return re * re + im * im;
    };
    const double fundamental = power (hz);
    double harmonics = 0;
    // Harmonics at or above half the sample rate are left out because they would fold onto other
    // frequencies: 5000 Hz at 48 kHz counts only harmonics 2 to 4.
    for (int k = 2; k <= 10 && k * hz < sampleRate / 2; ++k)
        harmonics += power (k * hz);
    return std::sqrt (harmonics / (fundamental + 1e-30));
}

double spectralCentroid (const std::vector<float>& x, double sampleRate)
{
    const size_t n = 4096;
    std::vector<double> acc (n / 2 + 1, 0.0);
    std::vector<std::complex<double>> buf (n);
    // Hann-windowed frames overlap by half. A tail that does not fill a frame is ignored, so a
    // clip under 4096 samples returns 0.
    for (size_t start = 0; start + n <= x.size(); start += n / 2)
    {
        for (size_t i = 0; i < n; ++i)
            buf[i] = x[start + i] * (0.5 - 0.5 * std::cos (2 * pi * (double) i / (double) n));
        fft (buf);
        for (size_t k = 0; k <= n / 2; ++k)
            acc[k] += std::norm (buf[k]);
    }
    double num = 0, den = 0;
    // Starts at bin 1 so that a DC offset cannot pull the mean down; at 48 kHz each bin is about
    // 11.7 Hz wide.
    for (size_t k = 1; k <= n / 2; ++k)
    {
        num += acc[k] * (double) k * sampleRate / (double) n;
        den += acc[k];
    }
    return den > 0 ? num / den : 0.0;
}

std::vector<float> sine (double hz, double amplitude, double seconds, double sampleRate)
{
    std::vector<float> s ((size_t) (seconds * sampleRate));
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = (float) (amplitude * std::sin (2 * pi * hz * (double) i / sampleRate));
    return s;
}

std::vector<float> readFloats (const std::string& path)
{
    // Opening at the end lets tellg give the file size; the seek back to 0 must come before the
    // read. Bytes beyond the last whole float are dropped.
    std::ifstream f (path, std::ios::binary | std::ios::ate);
    if (! f)
        throw std::runtime_error ("cannot read " + path);
    const auto bytes = (size_t) f.tellg();
    std::vector<float> x (bytes / sizeof (float));
    f.seekg (0);
    f.read (reinterpret_cast<char*> (x.data()), (std::streamsize) (x.size() * sizeof (float)));
    return x;
}

void writeFloats (const std::string& path, const std::vector<float>& x)
{
    std::ofstream f (path, std::ios::binary);
    if (! f)
        throw std::runtime_error ("cannot write " + path);
    f.write (reinterpret_cast<const char*> (x.data()), (std::streamsize) (x.size() * sizeof (float)));
}

} // namespace ampforge
