#pragma once

#include "dsp/FilterDesign.h"
#include "dsp/RealTime.h"

#include <algorithm>
#include <cmath>

namespace drovak::dsp
{
// Recursive states this small are set to 0 so denormals never build up.
inline double flushTiny (double v) noexcept { return std::abs (v) < 1.0e-20 ? 0.0 : v; }

// Transposed direct form II in double: the low corners of the pedals sit a few Hz above 0 at
// 8x the host rate, where float coefficients and states misplace the poles.
struct PedalBiquad : BiquadCoefficients64
{
    double s1 = 0.0, s2 = 0.0;

    KORVEX_AUDIO_THREAD double process (double x) noexcept
    {
        const double y = b0 * x + s1;
        s1 = flushTiny (b1 * x - a1 * y + s2);
        s2 = flushTiny (b2 * x - a2 * y);
        return y;
    }
    void setIdentity() noexcept { static_cast<BiquadCoefficients64&> (*this) = {}; }
    void clear() noexcept { s1 = s2 = 0.0; }
};

struct OnePoleLowPass
{
    double sampleRate = 48000.0;
    double g = 0.1;
    double y = 0.0;

    // fc limited to at most 0.49 x rate, and to at least minHz.
    void setCorner (double fc, double minHz = 0.0) noexcept
    {
        fc = std::clamp (fc, minHz, 0.49 * sampleRate);
        g = 1.0 - std::exp (-6.283185307179586 * fc / sampleRate);
    }
    KORVEX_AUDIO_THREAD double process (double x) noexcept
    {
        y = flushTiny (y + g * (x - y));
        return y;
    }
    void clear() noexcept { y = 0.0; }
};

struct DcBlocker
{
    double R = 0.995;
    double x1 = 0.0, y1 = 0.0;

    // A corner of about 5 Hz at any rate.
    static double coefficientFor (double rate) noexcept { return std::clamp (1.0 - 31.41592653589793 / rate, 0.9, 0.99999); }
    void prepare (double rate) noexcept { R = coefficientFor (rate); clear(); }
    KORVEX_AUDIO_THREAD double process (double x) noexcept
    {
        const double y = x - x1 + R * y1;
        x1 = x;
        y1 = flushTiny (y);
        return y;
    }
    void clear() noexcept { x1 = y1 = 0.0; }
};

// Asymmetric tanh with first-order antiderivative anti-aliasing, in double: the antiderivative of a
// large argument is large, and float would spike the difference quotient near waveform peaks.
struct AntiAliasedTanh
{
    double kPos = 1.0, kNeg = 1.0, offset = 0.0, bias = 0.0;
    // 1 / k^2 for each side: the antiderivative is scaled by a product instead of a quotient.
    double inversePos = 1.0, inverseNeg = 1.0;
    double x1 = 0.0, F1 = 0.0;

    void setShape (double biasValue, double asym) noexcept
    {
        bias = biasValue;
        kPos = 1.0 + asym;
        kNeg = 1.0 - 0.55 * asym;
        inversePos = 1.0 / (kPos * kPos);
        inverseNeg = 1.0 / (kNeg * kNeg);
        const double k = bias >= 0.0 ? kPos : kNeg;
        offset = std::tanh (k * bias) / k;
    }

    KORVEX_AUDIO_THREAD double process (double u) noexcept
    {
        const double d = u + bias;
        const bool positive = d >= 0.0;
        const double k = positive ? kPos : kNeg;
        const double F = tanhAntiderivative (std::abs (k * d)) * (positive ? inversePos : inverseNeg);
        double y;
        const double delta = d - x1;
        if (std::abs (delta) >= 1.0e-5)
            y = (F - F1) / delta;
        else
        {
            const double mid = 0.5 * (d + x1);
            const double km = mid >= 0.0 ? kPos : kNeg;
            y = std::tanh (km * mid) / km;
        }
        x1 = d;
        F1 = F;
        return y - offset;
    }
    void clear() noexcept { x1 = F1 = 0.0; }
};

// A clip to +-1 with first-order antiderivative anti-aliasing.
struct AntiAliasedHardClip
{
    double x1 = 0.0, F1 = 0.0;

    KORVEX_AUDIO_THREAD double process (double x) noexcept
    {
        const double ax = std::abs (x);
        const double F = ax <= 1.0 ? 0.5 * x * x : ax - 0.5;
        const double delta = x - x1;
        const double y = std::abs (delta) >= 1.0e-5 ? (F - F1) / delta : std::clamp (0.5 * (x + x1), -1.0, 1.0);
        x1 = x;
        F1 = F;
        return y;
    }
    void clear() noexcept { x1 = F1 = 0.0; }
};
} // namespace drovak::dsp
