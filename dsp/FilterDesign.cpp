#include "dsp/FilterDesign.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float twoPi = 6.2831855f;

float clampFrequency (float freq, float sampleRate, float floor)
{
    if (std::isnan (freq) || freq < floor)
        return floor;
    return std::min (freq, 0.49f * sampleRate);
}

void store (BiquadCoefficients& out, float b0, float b1, float b2, float a0, float a1, float a2)
{
    // Divided, not multiplied by 1/a0: a flat design then comes out exactly flat.
    out = { b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0 };
}

struct Angles
{
    float s, c;
    Angles (float sampleRate, float f)
    {
        const float w0 = twoPi * f / sampleRate;
        s = std::sin (w0);
        c = std::cos (w0);
    }
};

float alphaFor (float s, float q) { return s * 0.5f / std::max (q, 0.05f); }
float shelfR (float s, float A, float slope)
{
    return s * std::sqrt (std::max (0.0f, ((A + 1.0f / A) * (1.0f / slope - 1.0f) + 2.0f) * A));
}
} // namespace

void designPeakingBiquad (BiquadCoefficients& out, float sampleRate, float freq, float q, float gainDb)
{
    const Angles w (sampleRate, clampFrequency (freq, sampleRate, 10.0f));
    const float alpha = alphaFor (w.s, q);
    const float A = std::pow (10.0f, gainDb * 0.025f);
    store (out, 1.0f + alpha * A, -2.0f * w.c, 1.0f - alpha * A, 1.0f + alpha / A, -2.0f * w.c, 1.0f - alpha / A);
}

void designLowShelfBiquad (BiquadCoefficients& out, float sampleRate, float freq, float gainDb, float slope)
{
    const Angles w (sampleRate, clampFrequency (freq, sampleRate, 10.0f));
    const float A = std::pow (10.0f, gainDb * 0.025f);
    const float r = shelfR (w.s, A, slope);
    const float c = w.c;
    store (out,
           A * ((A + 1.0f) - (A - 1.0f) * c + r), 2.0f * A * ((A - 1.0f) - (A + 1.0f) * c), A * ((A + 1.0f) - (A - 1.0f) * c - r),
           (A + 1.0f) + (A - 1.0f) * c + r, -2.0f * ((A - 1.0f) + (A + 1.0f) * c), (A + 1.0f) + (A - 1.0f) * c - r);
}

void designHighShelfBiquad (BiquadCoefficients& out, float sampleRate, float freq, float gainDb, float slope)
{
    const Angles w (sampleRate, clampFrequency (freq, sampleRate, 10.0f));
    const float A = std::pow (10.0f, gainDb * 0.025f);
    const float r = shelfR (w.s, A, slope);
    const float c = w.c;
    store (out,
           A * ((A + 1.0f) + (A - 1.0f) * c + r), -2.0f * A * ((A - 1.0f) + (A + 1.0f) * c), A * ((A + 1.0f) + (A - 1.0f) * c - r),
           (A + 1.0f) - (A - 1.0f) * c + r, 2.0f * ((A - 1.0f) - (A + 1.0f) * c), (A + 1.0f) - (A - 1.0f) * c - r);
}

void designHighPassBiquad (BiquadCoefficients& out, float sampleRate, float freq, float q)
{
    const Angles w (sampleRate, clampFrequency (freq, sampleRate, 5.0f));
    const float alpha = alphaFor (w.s, q);
    store (out, (1.0f + w.c) * 0.5f, -(1.0f + w.c), (1.0f + w.c) * 0.5f, 1.0f + alpha, -2.0f * w.c, 1.0f - alpha);
}

void designLowPassBiquad (BiquadCoefficients& out, float sampleRate, float freq, float q)
{
    const Angles w (sampleRate, clampFrequency (freq, sampleRate, 10.0f));
    const float alpha = alphaFor (w.s, q);
    store (out, (1.0f - w.c) * 0.5f, 1.0f - w.c, (1.0f - w.c) * 0.5f, 1.0f + alpha, -2.0f * w.c, 1.0f - alpha);
}

void designBandPassBiquad (BiquadCoefficients& out, float sampleRate, float freq, float q)
{
    const Angles w (sampleRate, clampFrequency (freq, sampleRate, 10.0f));
    const float alpha = alphaFor (w.s, q);
    store (out, alpha, 0.0f, -alpha, 1.0f + alpha, -2.0f * w.c, 1.0f - alpha);
}

double tanhAntiderivative (double x)
{
    // Both forms are exact (cosh x - 1 = 2 sinh^2 (x/2) keeps small values accurate), so they meet
    // at the switch-over to double precision.
    if (x >= 0.5)
        return std::log1p (std::exp (-2.0 * x)) + x - 0.6931471805599453;
    const double h = std::sinh (0.5 * x);
    return std::log1p (2.0 * h * h);
}
