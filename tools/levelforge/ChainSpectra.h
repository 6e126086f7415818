#pragma once

#include <array>
#include <complex>
#include <vector>

namespace levelforge
{
// Everything is measured in one zero-padded transform of the whole clip: the chain after the models
// is linear, so a filter is a product of spectra and a cabinet is a product too (no time-domain
// convolution), and a blend of two models is the blend of their spectra.
constexpr int fftOrder = 19;
constexpr int fftSize = 1 << fftOrder;
constexpr int numBins = fftSize / 2 + 1;
constexpr double sampleRate = 48000.0;

using Spectrum = std::vector<std::complex<float>>;
using Power = std::vector<double>;

// The five normalised coefficients b0 b1 b2 a1 a2 of a biquad.
using Biquad = std::array<float, 5>;

Spectrum transform (const std::vector<float>& x);

// Long-term power of a clip longer than one transform: Hann-windowed halves overlapping, summed, scaled
// to one transform of unit-window clip.
Power longTermPower (const std::vector<float>& x);

// |H|^2 of a cascade at every bin.
Power cascadePower (const std::vector<Biquad>& sections);

// |K|^2 of the loudness measure's weighting (the broadcast pre-filter and low-cut at 48 kHz,
// the same filters as ampforge's loudnessDb).
const Power& loudnessWeighting();

// Mean square of the clip of `length` samples whose spectrum has this power, as loudness in dB
// (-0.691 + 10 log10), after the loudness weighting.
double loudnessDb (const Power& power, size_t length);
double weightedSum (const Power& power, const Power* alsoTimes = nullptr);

// Power of (1 - f) * a delayed by da + f * b delayed by db samples.
Power blendPower (const Spectrum& a, int da, const Spectrum& b, int db, double f);

// Bins whose frequency falls within [lo, hi) Hz.
std::pair<int, int> binRange (double lo, double hi);

} // namespace levelforge
