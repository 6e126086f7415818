/*
 * Computes biquad coefficients for six filter shapes, and the antiderivative of tanh. Each public
 * design call picks float or double through its argument types and uses a shared template, which
 * limits the frequency, takes the sine and cosine of its angle, derives a bandwidth or shelf term
 * and lets store() divide by a0. tanhAntiderivative() stands apart, on its own exponential and
 * logarithm series.
 */
#include "dsp/FilterDesign.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
template <typename T> constexpr T twoPi = static_cast<T> (6.283185307179586);
template <> constexpr float twoPi<float> = 6.2831855f;

template <typename T>
T clampFrequency (T freq, T sampleRate, T floor)
{
    // NaN fails every ordered comparison, so it is caught here and becomes the floor. The upper
    // limit keeps w0 below pi, where the sine vanishes: at 48 kHz, 30000 Hz becomes 23520.
    if (std::isnan (freq) || freq < floor)
        return floor;
    return std::min (freq, static_cast<T> (0.49) * sampleRate);
}

// Divided, not multiplied by 1/a0: a flat design then comes out exactly flat.
template <typename Record, typename T>
void store (Record& out, T b0, T b1, T b2, T a0, T a1, T a2)
{
    // a1 and a2 keep the sign they have in the denominator 1 + a1 z^-1 + a2 z^-2, so a filter
    // subtracts their products.
    out.b0 = b0 / a0;
    out.b1 = b1 / a0;
    out.b2 = b2 / a0;
    out.a1 = a1 / a0;
    out.a2 = a2 / a0;
}

template <typename T>
struct Angles
{
    T s, c;
    Angles (T sampleRate, T f)
    {
        const T w0 = twoPi<T> * f / sampleRate;
        s = std::sin (w0);
        c = std::cos (w0);
    }
};

template <typename T> T alphaFor (T s, T q) { return s * T (0.5) / std::max (q, static_cast<T> (0.05)); }
// The square root of the linear gain, since the designs reach A squared: 12 dB gives A = 1.995 and
// a gain of 3.98.
template <typename T> T shelfGain (T gainDb) { return std::pow (T (10), gainDb * static_cast<T> (0.025)); }
template <typename T>
T shelfR (T s, T A, T slope)
{
    // A slope above 1 can turn the sum negative, and the limit at 0 keeps the root real: A = 2
    // with slope 10 gives 2.5 x -0.9 + 2 = -0.25. The slope must not be 0.
    return s * std::sqrt (std::max (T (0), ((A + T (1) / A) * (T (1) / slope - T (1)) + T (2)) * A));
}

template <typename Record, typename T>
void peaking (Record& out, T sampleRate, T freq, T q, T gainDb)
{
    const Angles<T> w (sampleRate, clampFrequency (freq, sampleRate, T (10)));
    const T alpha = alphaFor (w.s, q);
    const T A = shelfGain (gainDb);
    // Negating gainDb turns A into 1 / A and swaps numerator and denominator, so a cut undoes the
    // equal boost.
    store (out, T (1) + alpha * A, T (-2) * w.c, T (1) - alpha * A, T (1) + alpha / A, T (-2) * w.c, T (1) - alpha / A);
}

template <typename Record, typename T>
void lowShelf (Record& out, T sampleRate, T freq, T gainDb, T slope)
{
    const Angles<T> w (sampleRate, clampFrequency (freq, sampleRate, T (10)));
    const T A = shelfGain (gainDb);
    const T r = shelfR (w.s, A, slope);
    const T c = w.c, one = 1, two = 2;
    // Gain is A squared at 0 Hz and 1 at half the sample rate.
    store (out,
           A * ((A + one) - (A - one) * c + r), two * A * ((A - one) - (A + one) * c), A * ((A + one) - (A - one) * c - r),
           (A + one) + (A - one) * c + r, -two * ((A - one) + (A + one) * c), (A + one) + (A - one) * c - r);
}

template <typename Record, typename T>
void highShelf (Record& out, T sampleRate, T freq, T gainDb, T slope)
{
    const Angles<T> w (sampleRate, clampFrequency (freq, sampleRate, T (10)));
    const T A = shelfGain (gainDb);
    const T r = shelfR (w.s, A, slope);
    const T c = w.c, one = 1, two = 2;
    // The low shelf with the sign of c and of both middle coefficients flipped, which mirrors it:
    // gain 1 at 0 Hz, A squared at half the sample rate.
    store (out,
           A * ((A + one) + (A - one) * c + r), -two * A * ((A - one) + (A + one) * c), A * ((A + one) + (A - one) * c - r),
           (A + one) - (A - one) * c + r, two * ((A - one) - (A + one) * c), (A + one) - (A - one) * c - r);
}

template <typename Record, typename T>
void highPass (Record& out, T sampleRate, T freq, T q)
{
    const Angles<T> w (sampleRate, clampFrequency (freq, sampleRate, T (5)));
    const T alpha = alphaFor (w.s, q);
    store (out, (T (1) + w.c) * T (0.5), -(T (1) + w.c), (T (1) + w.c) * T (0.5), T (1) + alpha, T (-2) * w.c, T (1) - alpha);
}

template <typename Record, typename T>
void lowPass (Record& out, T sampleRate, T freq, T q)
{
    const Angles<T> w (sampleRate, clampFrequency (freq, sampleRate, T (10)));
    const T alpha = alphaFor (w.s, q);
    store (out, (T (1) - w.c) * T (0.5), T (1) - w.c, (T (1) - w.c) * T (0.5), T (1) + alpha, T (-2) * w.c, T (1) - alpha);
}

template <typename Record, typename T>
void bandPass (Record& out, T sampleRate, T freq, T q)
{
    const Angles<T> w (sampleRate, clampFrequency (freq, sampleRate, T (10)));
    const T alpha = alphaFor (w.s, q);
    // Numerator and denominator have the same size at the centre frequency, so the peak gain is 1
    // whatever q is.
    store (out, alpha, T (0), -alpha, T (1) + alpha, T (-2) * w.c, T (1) - alpha);
}
} // namespace

void designPeakingBiquad (BiquadCoefficients& out, float sampleRate, float freq, float q, float gainDb) { peaking (out, sampleRate, freq, q, gainDb); }
void designLowShelfBiquad (BiquadCoefficients& out, float sampleRate, float freq, float gainDb, float slope) { lowShelf (out, sampleRate, freq, gainDb, slope); }
void designHighShelfBiquad (BiquadCoefficients& out, float sampleRate, float freq, float gainDb, float slope) { highShelf (out, sampleRate, freq, gainDb, slope); }
void designHighPassBiquad (BiquadCoefficients& out, float sampleRate, float freq, float q) { highPass (out, sampleRate, freq, q); }
void designLowPassBiquad (BiquadCoefficients& out, float sampleRate, float freq, float q) { lowPass (out, sampleRate, freq, q); }
void designBandPassBiquad (BiquadCoefficients& out, float sampleRate, float freq, float q) { bandPass (out, sampleRate, freq, q); }

void designPeakingBiquad (BiquadCoefficients64& out, double sampleRate, double freq, double q, double gainDb) { peaking (out, sampleRate, freq, q, gainDb); }
void designLowShelfBiquad (BiquadCoefficients64& out, double sampleRate, double freq, double gainDb, double slope) { lowShelf (out, sampleRate, freq, gainDb, slope); }
void designHighShelfBiquad (BiquadCoefficients64& out, double sampleRate, double freq, double gainDb, double slope) { highShelf (out, sampleRate, freq, gainDb, slope); }
void designHighPassBiquad (BiquadCoefficients64& out, double sampleRate, double freq, double q) { highPass (out, sampleRate, freq, q); }
void designLowPassBiquad (BiquadCoefficients64& out, double sampleRate, double freq, double q) { lowPass (out, sampleRate, freq, q); }
void designBandPassBiquad (BiquadCoefficients64& out, double sampleRate, double freq, double q) { bandPass (out, sampleRate, freq, q); }

namespace
{
// exp (y) for -37 <= y <= 0 to within 2e-16: y = k ln 2 + r with |r| <= ln 2 / 2, e^r by its Taylor
// series to r^12, 2^k put into the exponent.
inline double expNegative (double y) noexcept
{
    // Adding and taking away 1.5 x 2^52 rounds to the nearest integer.
    const double k = (y * 1.4426950408889634 + 6755399441055744.0) - 6755399441055744.0;
    // ln 2 is taken away in two parts: the first has enough trailing zero bits for its product
    // with k to be exact, and the second restores the missing digits.
    const double r = (y - k * 0.6931471803691238) - k * 1.9082149292705877e-10;
    const double p = 1.0 + r * (1.0 + r * (0.5 + r * (1.0 / 6.0 + r * (1.0 / 24.0 + r * (1.0 / 120.0 + r * (1.0 / 720.0 + r * (1.0 / 5040.0
                     + r * (1.0 / 40320.0 + r * (1.0 / 362880.0 + r * (1.0 / 3628800.0 + r * (1.0 / 39916800.0 + r * (1.0 / 479001600.0))))))))))));
    // k runs from -53 to 0 for the stated range, so the biased exponent stays within 970 to 1023
    // and the scale is a normal number.
    const auto bits = static_cast<std::uint64_t> (static_cast<std::int64_t> (k) + 1023) << 52;
    double scale;
    std::memcpy (&scale, &bits, sizeof scale);
    return p * scale;
}

// log (1 + t) for 0 <= t <= 0.37 to within 2e-16: 2 atanh (s) with s = t / (2 + t) <= 0.156, its
// odd series to s^19.
inline double log1pSmall (double t) noexcept
{
    const double s = t / (2.0 + t), u = s * s;
    const double p = 1.0 + u * (1.0 / 3.0 + u * (1.0 / 5.0 + u * (1.0 / 7.0 + u * (1.0 / 9.0 + u * (1.0 / 11.0 + u * (1.0 / 13.0
                     + u * (1.0 / 15.0 + u * (1.0 / 17.0 + u * (1.0 / 19.0)))))))));
    return 2.0 * s * p;
}
} // namespace

// Returns log (cosh (x)), which is 0 at x = 0. Expects x >= 0: the function is even, so pass the
// magnitude.
double tanhAntiderivative (double x)
{
    // Both forms are exact (cosh x - 1 = 2 sinh^2 (x/2) keeps small values accurate), so they meet
    // at the switch-over to double precision.
    if (x >= 0.5)
    {
        // Beyond 18, exp (-2x) is below half an ulp of x: the sum is x - ln 2 to the bit.
        if (x > 18.0)
            return x - 0.6931471805599453;
        // For x from 0.5 to 18 the exponent lies in -36 to -1 and the exponential stays under
        // 0.368, inside the ranges of both helpers. x = 1 gives 0.1269 + 1 - 0.6931 = 0.4338.
        return log1pSmall (expNegative (-2.0 * x)) + x - 0.6931471805599453;
    }
    // sinh (x/2) by its series to (x/2)^11 (within 1e-17 for x/2 <= 0.25); 2 sinh^2 <= 0.128.
    const double h = 0.5 * x, h2 = h * h;
    const double sh = h + h * h2 * (1.0 / 6.0 + h2 * (1.0 / 120.0 + h2 * (1.0 / 5040.0 + h2 * (1.0 / 362880.0 + h2 * (1.0 / 39916800.0)))));
    // For x = 1e-9, cosh x would round to 1 and its log to 0; this form returns 5e-19.
    return log1pSmall (2.0 * sh * sh);
}
