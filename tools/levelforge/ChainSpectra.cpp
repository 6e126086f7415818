/*
 * Measures loudness in the frequency domain: clips become one-sided spectra, filters become power
 * factors per bin, and the two are multiplied. transform keeps the phase that blendPower needs to
 * mix two models, while longTermPower keeps power alone. The resulting power, times cascadePower,
 * goes to weightedSum or loudnessDb, which apply the loudness weighting themselves. Vectors are
 * matched by bin index, so those combined must have the same length.
 */
#include "ChainSpectra.h"

#include <JuceHeader.h>

#include <cmath>

namespace levelforge
{
namespace
{
const std::vector<std::complex<double>>& unitDelays()
{
    // C++ initialises a local static once even when several threads arrive together, so parallel
    // jobs can share this table. Its last entry, k = fftSize / 2, is -1 up to rounding.
    static const auto z = [] {
        std::vector<std::complex<double>> v ((size_t) numBins);
        for (int k = 0; k < numBins; ++k)
            v[(size_t) k] = std::polar (1.0, -juce::MathConstants<double>::twoPi * k / fftSize);
        return v;
    }();
    return z;
}

// c holds b0 b1 b2 a1 a2 with a0 taken as 1, so the coefficients must already be normalised.
double sectionPower (const double* c, std::complex<double> z1)
{
    const auto z2 = z1 * z1;
    const auto num = c[0] + c[1] * z1 + c[2] * z2;
    const auto den = 1.0 + c[3] * z1 + c[4] * z2;
    return std::norm (num) / std::norm (den);
}
} // namespace

Spectrum transform (const std::vector<float>& x)
{
    juce::dsp::FFT fft (fftOrder);
    // JUCE's real transform works in place and needs twice fftSize floats. Samples past fftSize
    // (about 10.9 s) are dropped and a shorter clip is zero-padded.
    std::vector<float> buffer ((size_t) fftSize * 2, 0.0f);
    std::copy_n (x.begin(), std::min (x.size(), (size_t) fftSize), buffer.begin());
    fft.performRealOnlyForwardTransform (buffer.data(), true);
    Spectrum s ((size_t) numBins);
    for (int k = 0; k < numBins; ++k)
        s[(size_t) k] = { buffer[(size_t) (2 * k)], buffer[(size_t) (2 * k + 1)] };
    return s;
}

Power longTermPower (const std::vector<float>& x)
{
    juce::dsp::FFT fft (fftOrder);
    std::vector<float> window ((size_t) fftSize), buffer ((size_t) fftSize * 2);
    double windowPower = 0;
    for (int i = 0; i < fftSize; ++i)
    {
        window[(size_t) i] = (float) (0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / fftSize));
        windowPower += (double) window[(size_t) i] * window[(size_t) i];
    }
    Power p ((size_t) numBins, 0.0);
    int segments = 0;
    // Only full segments count: a clip of 1.5 * fftSize samples gives two, and one shorter than
    // fftSize gives none, hence zero power in every bin.
    for (size_t start = 0; start + (size_t) fftSize <= x.size(); start += (size_t) fftSize / 2, ++segments)
    {
        std::fill (buffer.begin(), buffer.end(), 0.0f);
        for (size_t i = 0; i < (size_t) fftSize; ++i)
            buffer[i] = x[start + i] * window[i];
        fft.performRealOnlyForwardTransform (buffer.data(), true);
        for (size_t k = 0; k < (size_t) numBins; ++k)
            p[k] += (double) buffer[2 * k] * buffer[2 * k] + (double) buffer[2 * k + 1] * buffer[2 * k + 1];
    }
    // Takes out the window's energy and the segment count, leaving the power that fftSize
    // unwindowed samples of the same level would have.
    const double scale = segments > 0 ? (double) fftSize / (windowPower * segments) : 0.0;
    for (auto& v : p)
        v *= scale;
    return p;
}

Power cascadePower (const std::vector<Biquad>& sections)
{
    std::vector<std::array<double, 5>> c;
    for (const auto& s : sections)
        c.push_back ({ s[0], s[1], s[2], s[3], s[4] });
    const auto& z = unitDelays();
    Power p ((size_t) numBins, 1.0);
    for (size_t k = 0; k < p.size(); ++k)
        for (const auto& section : c)
            p[k] *= sectionPower (section.data(), z[k]);
    return p;
}

const Power& loudnessWeighting()
{
    static const Power k = [] {
        const double shelf[5] { 1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241, 0.73248077421585 };
        const double lowCut[5] { 1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621 };
        const auto& z = unitDelays();
        Power p ((size_t) numBins);
        for (size_t i = 0; i < p.size(); ++i)
            p[i] = sectionPower (shelf, z[i]) * sectionPower (lowCut, z[i]);
        return p;
    }();
    return k;
}

double weightedSum (const Power& power, const Power* alsoTimes)
{
    const auto& k = loudnessWeighting();
    double sum = 0;
    for (size_t i = 0; i < power.size(); ++i)
    {
        // A one-sided spectrum counts every bin but the first and last twice.
        const double twice = (i == 0 || i + 1 == power.size()) ? 1.0 : 2.0;
        sum += twice * power[i] * k[i] * (alsoTimes != nullptr ? (*alsoTimes)[i] : 1.0);
    }
    return sum;
}

double loudnessDb (const Power& power, size_t length)
{
    // By Parseval's theorem the bins sum to fftSize times the clip's energy. The length is the
    // clip's own, since zero padding adds no energy.
    const double meanSquare = weightedSum (power) / ((double) fftSize * (double) length);
    return -0.691 + 10.0 * std::log10 (meanSquare + 1e-20);
}

Power blendPower (const Spectrum& a, int da, const Spectrum& b, int db, double f)
{
    const auto& z = unitDelays();
    Power p (a.size());
    for (size_t k = 0; k < a.size(); ++k)
    {
        const std::complex<double> ya (a[k]), yb (b[k]);
        std::complex<double> za (1.0), zb (1.0);
        for (int i = 0; i < da; ++i)
            za *= z[k];
        for (int i = 0; i < db; ++i)
            zb *= z[k];
        // Summed before squaring, because the phases decide how far the two models reinforce or
        // cancel each other.
        const auto y = (1.0 - f) * ya * za + f * yb * zb;
        p[k] = std::norm (y);
    }
    return p;
}

std::pair<int, int> binRange (double lo, double hi)
{
    const double perBin = sampleRate / fftSize;
    // Rounding both edges up keeps adjoining bands from sharing a bin: at 0.0916 Hz per bin, 30 to
    // 31 Hz gives 328 up to but excluding 339.
    const int first = juce::jlimit (0, numBins, (int) std::ceil (lo / perBin));
    const int last = juce::jlimit (first, numBins, (int) std::ceil (hi / perBin));
    return { first, last };
}

} // namespace levelforge
