#pragma once

#include "dsp/FilterDesign.h"
#include "dsp/RealTime.h"

#include <cfloat>
#include <cmath>

// Small per-sample pieces shared by the post-effects rack.
namespace effects
{
// A recursive state kept only while it is a normal, finite number: tiny values become 0 (no
// denormals), and so do NaN and Inf, so one bad sample can't stay in a feedback path for ever.
KORVEX_AUDIO_THREAD inline float flush (float v) noexcept
{
    const float a = std::abs (v);
    return (a >= 1.0e-20f && a <= FLT_MAX) ? v : 0.0f;
}

KORVEX_AUDIO_THREAD inline double flush (double v) noexcept
{
    const double a = std::abs (v);
    return (a >= 1.0e-20 && a <= DBL_MAX) ? v : 0.0;
}

// Input samples that are not finite count as silence.
KORVEX_AUDIO_THREAD inline float finiteOrZero (float v) noexcept { return std::abs (v) <= FLT_MAX ? v : 0.0f; }

// A raw control value, or its default when it is not finite.
inline float finiteOr (float v, float fallback) noexcept { return std::isfinite (v) ? v : fallback; }

// NaN-safe clamp: a value that is not a number comes out as lo.
inline float clampOr (float v, float lo, float hi) noexcept
{
    if (! (v >= lo))
        return lo;
    return v <= hi ? v : hi;
}

inline float clamp01 (float v) noexcept { return clampOr (v, 0.0f, 1.0f); }

// One-pole control smoother: v <- (v - target) * coef + target, snapping once the step is below 1e-5.
KORVEX_AUDIO_THREAD inline float smooth (float v, float target, float coef) noexcept
{
    if (v == target)
        return v;
    const float next = (v - target) * coef + target;
    return std::abs (next - v) < 1.0e-5f ? target : next;
}

// Smoothing coefficient for a time constant given as 1000 / T(ms), the form the units state it in.
inline float smoothingCoefficient (double perSecond, double sampleRate) { return static_cast<float> (std::exp (-perSecond / sampleRate)); }

// Biquad in transposed direct form II with float states.
struct Biquad
{
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float s1 = 0.0f, s2 = 0.0f;

    BiquadCoefficients& coefficients() { return coefficientsOf (*this); }
    void copyCoefficients (const Biquad& o) { b0 = o.b0; b1 = o.b1; b2 = o.b2; a1 = o.a1; a2 = o.a2; }
    void clear() { s1 = s2 = 0.0f; }

    KORVEX_AUDIO_THREAD float process (float x) noexcept
    {
        const float y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return y;
    }

    // Once per block or segment (the chain runs with denormals flushed): tiny states to 0, and
    // non-finite ones too.
    KORVEX_AUDIO_THREAD void settle() noexcept
    {
        s1 = flush (s1);
        s2 = flush (s2);
    }
};

// DC blocker y = x - x1 + R y1.
struct DcBlocker
{
    float R = 0.995f, x1 = 0.0f, y1 = 0.0f;

    void clear() { x1 = y1 = 0.0f; }
    KORVEX_AUDIO_THREAD float process (float x) noexcept
    {
        const float y = flush (x - x1 + R * y1);
        x1 = finiteOrZero (x);
        y1 = y;
        return y;
    }
};

inline float dcBlockerCoefficient (double sampleRate)
{
    const double r = 1.0 - 10.0 * 3.14159265358979323846 / sampleRate;
    return static_cast<float> (r < 0.9 ? 0.9 : (r > 0.99999 ? 0.99999 : r));
}
} // namespace effects
