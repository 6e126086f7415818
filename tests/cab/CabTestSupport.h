#pragma once

#include "dsp/CabMicResponse.h"

#include <cmath>
#include <vector>

namespace cabtest
{
using qarnamp::CabMicResponse;
using qarnamp::CabMicSettings;

// One designer for the whole test program: it is read-only once built.
inline const CabMicResponse& designer()
{
    static const CabMicResponse instance;
    return instance;
}

inline double binHz (int k) { return k * CabMicResponse::irSampleRate / CabMicResponse::fftSize; }

inline double bandOfHz (double hz)
{
    return std::clamp (34.671176973969054 * std::log (std::max (hz, 1.0) / 20.0), 0.0, 239.0);
}

inline int binOfHz (double hz) { return (int) std::lround (hz * CabMicResponse::fftSize / CabMicResponse::irSampleRate); }

// A band row read at a bin, linearly between bands.
template <typename Row>
double rowAtBin (const Row& row, int k)
{
    const double position = bandOfHz (binHz (k));
    const int b = std::min ((int) position, 238);
    return row[(size_t) b] + (row[(size_t) b + 1] - row[(size_t) b]) * (position - b);
}

// Magnitudes (bins 0 ... fftSize/2) of a response zero-padded to the designer's transform length.
inline std::vector<double> magnitudes (const float* samples, int n)
{
    juce::dsp::FFT fft (CabMicResponse::fftOrder);
    std::vector<juce::dsp::Complex<float>> x ((size_t) CabMicResponse::fftSize), y (x.size());
    for (int i = 0; i < std::min (n, CabMicResponse::fftSize); ++i)
        x[(size_t) i] = samples[i];
    fft.perform (x.data(), y.data(), false);
    std::vector<double> m ((size_t) CabMicResponse::numBins);
    for (size_t k = 0; k < m.size(); ++k)
        m[k] = std::abs (y[k]);
    return m;
}

inline double toDb (double v) { return 20.0 * std::log10 (std::max (v, 1.0e-30)); }

// Mean dB over bands first ... last of a magnitude spectrum, each band read at its centre bin.
inline std::vector<double> bandLevelsDb (const std::vector<float>& m, int first = 0, int last = 239)
{
    std::vector<double> out;
    for (int b = first; b <= last; ++b)
        out.push_back (toDb (m[(size_t) binOfHz (20.0 * std::exp (b / 34.671176973969054))]));
    return out;
}

inline double rms (const float* x, int n)
{
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += (double) x[i] * x[i];
    return std::sqrt (sum / n);
}

inline CabMicSettings oneMic (int type, float position = 0.5f, float distance = 0.0f, float levelDb = 0.0f,
                              bool offAxis = false, bool phase = false)
{
    CabMicSettings s;
    s.micType = { type, 2 };
    s.position = { position, 0.5f };
    s.distance = { distance, 0.0f };
    s.levelDb = { levelDb, 0.0f };
    s.offAxis = { offAxis, false };
    s.phaseInvert = { phase, false };
    return s;
}

// Microphone 2 of `s` set from slot 0 of `second`.
inline CabMicSettings withSecond (CabMicSettings s, const CabMicSettings& second, bool stereo = false)
{
    s.micType[1] = second.micType[0];
    s.position[1] = second.position[0];
    s.distance[1] = second.distance[0];
    s.levelDb[1] = second.levelDb[0];
    s.offAxis[1] = second.offAxis[0];
    s.phaseInvert[1] = second.phaseInvert[0];
    s.mic2Enabled = true;
    s.stereo = stereo;
    return s;
}

inline double maxAbsDifference (const float* a, const float* b, int n)
{
    double d = 0.0;
    for (int i = 0; i < n; ++i)
        d = std::max (d, (double) std::abs (a[i] - b[i]));
    return d;
}
} // namespace cabtest
