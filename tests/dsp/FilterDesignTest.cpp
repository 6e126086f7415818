/*
 * Checks the biquad design functions in two ways: by comparing coefficients directly, and by
 * evaluating the finished filter at chosen frequencies through magnitude. Coefficient checks cover
 * out-of-range inputs and exact identities, response checks cover gains in dB. The last test holds
 * tanhAntiderivative to log(cosh(x)) on both sides of 0.5.
 */
#include <gtest/gtest.h>

#include "dsp/FilterDesign.h"

#include <cmath>
#include <complex>
#include <functional>

namespace
{
double magnitude (const BiquadCoefficients& c, double f, double fs)
{
    // z1 is one sample of delay on the unit circle, e^(-j 2 pi f / fs), and a0 is taken as 1. The
    // sums run in double, so they add little to the rounding of the coefficients.
    const auto z1 = std::polar (1.0, -2.0 * 3.141592653589793 * f / fs), z2 = z1 * z1;
    const double b0 = c.b0, b1 = c.b1, b2 = c.b2, a1 = c.a1, a2 = c.a2;
    return std::abs ((b0 + b1 * z1 + b2 * z2) / (1.0 + a1 * z1 + a2 * z2));
}
} // namespace

TEST (FilterDesign, FrequencyClampsAndFloors)
{
    // A design at the clamped frequency must equal the design asked for at the out-of-range one.
    struct Case { std::function<void (BiquadCoefficients&, float)> design; float asked, used; };
    const float fs = 48000;
    // The upper bound is 0.49 of the rate: 0.49 * 48000 = 23520. NaN has to land on a bound as
    // well, since a NaN coefficient fails the comparisons below.
    const Case cases[] {
        { [&] (auto& c, float f) { designHighPassBiquad (c, fs, f, 0.7f); }, 2, 5 },
        { [&] (auto& c, float f) { designLowPassBiquad (c, fs, f, 0.7f); }, 2, 10 },
        { [&] (auto& c, float f) { designPeakingBiquad (c, fs, f, 1, 6); }, 30000, 23520 },
        { [&] (auto& c, float f) { designBandPassBiquad (c, fs, f, 1.35f); }, 30000, 23520 },
        { [&] (auto& c, float f) { designLowShelfBiquad (c, fs, f, 6, 1); }, NAN, 10 },
        { [&] (auto& c, float f) { designHighShelfBiquad (c, fs, f, 6, 1); }, 30000, 23520 },
    };
    for (const auto& c : cases)
    {
        BiquadCoefficients a, b;
        c.design (a, c.asked);
        c.design (b, c.used);
        EXPECT_FLOAT_EQ (a.b0, b.b0);
        EXPECT_FLOAT_EQ (a.a1, b.a1);
        EXPECT_FLOAT_EQ (a.a2, b.a2);
    }

    BiquadCoefficients q0, q005;
    designLowPassBiquad (q0, fs, 1000, 0);
    designLowPassBiquad (q005, fs, 1000, 0.05f);
    EXPECT_FLOAT_EQ (q0.a2, q005.a2);
}

TEST (FilterDesign, ShapesAndGains)
{
    const float fs = 48000;
    BiquadCoefficients c;
    // A peak of 0 dB is exactly the identity filter, at every rate, frequency and width.
    for (const float rate : { 22050.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f })
        for (float f = 5.0f; f < 30000.0f; f *= 1.37f)
            for (const float q : { 0.0f, 0.1f, 0.39f, 0.707f, 1.0f, 2.5f, 10.0f })
            {
                designPeakingBiquad (c, rate, f, q, 0.0f);
                // With b0 equal to the implied a0 of 1 and the other pairs equal, numerator and
                // denominator cancel. f runs past half of the lower rates, so clamped designs are
                // included.
                ASSERT_EQ (c.b0, 1.0f) << rate << " " << f << " " << q;
                ASSERT_EQ (c.b1, c.a1) << rate << " " << f << " " << q;
                ASSERT_EQ (c.b2, c.a2) << rate << " " << f << " " << q;
            }

    designBandPassBiquad (c, fs, 315, 1.35f);
    // b1 = 0 and b2 = -b0 put the zeros at 0 Hz and at half the sample rate.
    EXPECT_EQ (c.b1, 0.0f);
    EXPECT_FLOAT_EQ (c.b2, -c.b0);
    EXPECT_NEAR (magnitude (c, 315, fs), 1.0, 1e-4);

    designPeakingBiquad (c, fs, 2000, 1.4f, 6);
    EXPECT_NEAR (20 * std::log10 (magnitude (c, 2000, fs)), 6.0, 1e-3);
    designLowShelfBiquad (c, fs, 200, -9, 1);
    EXPECT_NEAR (20 * std::log10 (magnitude (c, 20, fs)), -9.0, 0.1);
    EXPECT_NEAR (20 * std::log10 (magnitude (c, 10000, fs)), 0.0, 0.05);
    designHighShelfBiquad (c, fs, 4000, 5, 1);
    EXPECT_NEAR (20 * std::log10 (magnitude (c, 20000, fs)), 5.0, 0.1);
    EXPECT_NEAR (20 * std::log10 (magnitude (c, 100, fs)), 0.0, 0.05);
}

TEST (FilterDesign, TanhAntiderivativeIsSmoothAcrossItsTwoForms)
{
    EXPECT_EQ (tanhAntiderivative (0.0), 0.0);
    for (double x : { 1e-6, 0.01, 0.3, 0.49999999, 0.5, 0.7, 3.0, 40.0, 400.0 })
        EXPECT_NEAR (tanhAntiderivative (x), std::log (std::cosh (std::min (x, 300.0))) + (x > 300.0 ? x - 300.0 : 0.0),
                     1e-12 * std::max (1.0, x)) << x;
    // Small arguments keep their relative accuracy (the saturators divide differences of them).
    for (double x = 1.0e-9; x < 0.5; x *= 1.37)
    {
        // cosh(x) = 1 + 2 sinh(x/2)^2, so log1p receives the small term unrounded. At x = 1e-9 it
        // is 5e-19, which would vanish if added to 1 in double.
        const double h = std::sinh (0.5 * x), expected = std::log1p (2.0 * h * h);
        EXPECT_NEAR (tanhAntiderivative (x), expected, 1.0e-15 * expected) << x;
    }
    // The difference quotient the saturators take stays equal to tanh across the switch-over.
    const double a = 0.5 - 1e-7, b = 0.5 + 1e-7;
    // The points are 2e-7 apart, so an offset of more than about 2e-13 between the two forms would
    // exceed the tolerance.
    EXPECT_NEAR ((tanhAntiderivative (b) - tanhAntiderivative (a)) / (b - a), std::tanh (0.5), 1e-6);
}
