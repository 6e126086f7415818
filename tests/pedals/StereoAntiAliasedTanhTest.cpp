#include <gtest/gtest.h>

#include "dsp/pedals/StereoStages.h"

#include <cmath>
#include <limits>
#include <random>
#include <vector>

using namespace drovak::dsp;

namespace
{
struct Shape
{
    double bias, asym;
};
// The pedals' shapes: symmetric, a positive and a negative asymmetry, a bias.
constexpr Shape shapes[] { { 0.0, 0.0 }, { 0.03, 0.06 }, { 0.0, -0.392 }, { 0.015, 0.08 }, { 0.045, 0.12 } };

// The stage's output for the step from x1 to d, in long double: the difference quotient of
// ln cosh (k x) / k^2, or tanh at the midpoint for a step below 1e-5, less the offset.
long double reference (const AntiAliasedTanh& t, double x1, double d)
{
    auto F = [&] (long double x)
    {
        const long double k = x >= 0 ? t.kPos : t.kNeg, a = std::fabs (k * x);
        return (a - std::log (2.0L) + std::log1p (std::exp (-2.0L * a))) / (k * k);
    };
    const double delta = d - x1;
    if (std::abs (delta) >= 1.0e-5)
        return (F (d) - F (x1)) / static_cast<long double> (delta) - t.offset;
    const long double mid = 0.5L * (static_cast<long double> (d) + x1), k = mid >= 0 ? t.kPos : t.kNeg;
    return std::tanh (k * mid) / k - t.offset;
}

// A sequence of stage inputs whose neighbours are the cases: near-equal steps (on both sides of
// 1e-5), small and large steps, magnitudes up to 100, sign changes, zero, held values.
std::vector<double> cases()
{
    std::vector<double> u;
    const double levels[] { 0.0, 1.0e-7, 0.003, 0.2, 0.4, 0.9, 1.7, 3.0, 8.5, 9.5, 20.0, 45.0, 99.0 };
    const double steps[] { 0.0, 2.0e-6, 9.9e-6, 1.01e-5, 3.0e-5, 1.0e-3, 0.02, 0.3, 0.33, 0.6, 2.0, 7.0, 30.0 };
    for (const double level : levels)
        for (const double step : steps)
            for (const double sign : { 1.0, -1.0 })
                u.push_back (sign * level), u.push_back (sign * (level + step)), u.push_back (sign * std::max (level - step, 0.0));
    // Through zero, by small and large steps.
    for (const double v : { 1.0e-6, -3.0e-6, 2.0e-5, -0.01, 0.4, -0.5, 2.0, -60.0, 100.0, -100.0, 0.0, -0.0, 5.0e-6 })
        u.push_back (v);
    std::mt19937 random (11);
    std::normal_distribution<double> noise (0.0, 1.0);
    for (int i = 0; i < 3000; ++i)
    {
        const double scale = i % 4 == 0 ? 40.0 : (i % 4 == 1 ? 0.05 : 3.0);
        u.push_back (i % 9 == 0 ? u.back() + 1.0e-5 * noise (random) : scale * noise (random));
    }
    return u;
}

// Chunks of up to this many frames: past the 128 a pedal passes, and more than one of the wide
// kernels' runs of vectors.
constexpr int longestChunk = 160;

// The kernel the stage picks: the portable one, the AVX2 one or the fused one (each where the
// processor has it, the next narrower one otherwise).
enum class Kernel
{
    portable,
    wide,
    fused
};
constexpr Kernel kernels[] { Kernel::portable, Kernel::wide, Kernel::fused };

void use (Kernel kernel)
{
    stereo_kernels::allowAvx2 (kernel != Kernel::portable);
    stereo_kernels::allowFused (kernel == Kernel::fused);
}
} // namespace

// Against the long-double formula, both lanes (the right one negated and scaled), in chunks of
// every length up to the lanes' widest vector and beyond, on the portable and the wide kernel.
TEST (StereoAntiAliasedTanh, MatchesTheFormulaToSinglePrecision)
{
    const auto u = cases();
    for (const Kernel kernel : kernels)
    {
        use (kernel);
        for (const auto& shape : shapes)
        {
            AntiAliasedTanh scalar;
            scalar.setShape (shape.bias, shape.asym);
            StereoAntiAliasedTanh stage;
            stage.setShape (shape.bias, shape.asym);
            double largest = 0.0, previousLeft = 0.0, previousRight = 0.0;
            size_t i = 0;
            for (int m = 1; i < u.size(); m = m % 9 + 1)
            {
                Stereo x[16];
                const int count = std::min (m, static_cast<int> (u.size() - i));
                for (int j = 0; j < count; ++j)
                    x[j] = Stereo::of (u[i + static_cast<size_t> (j)], -0.7 * u[i + static_cast<size_t> (j)]);
                stage.process (x, count);
                for (int j = 0; j < count; ++j, ++i)
                {
                    const double left = u[i] + scalar.bias, right = -0.7 * u[i] + scalar.bias;
                    const double errors[] { static_cast<double> (x[j].left() - reference (scalar, previousLeft, left)),
                                            static_cast<double> (x[j].right() - reference (scalar, previousRight, right)) };
                    for (const double e : errors)
                    {
                        EXPECT_LT (std::abs (e), 8.0e-7) << int (kernel) << " " << shape.asym << " " << i << " " << u[i];
                        largest = std::max (largest, std::abs (e));
                    }
                    previousLeft = left, previousRight = right;
                }
            }
            // Not the double stage's bits: the single-precision quotient is in use.
            EXPECT_GT (largest, 1.0e-9) << int (kernel);
        }
    }
    use (Kernel::fused);
}

// Steps across 0 (and from or to 0 on the other side) between magnitudes on both sides of the
// series' switch-over, small and large: against the long-double formula on both kernels, the same
// bits from both, and the single-precision quotient in use (not the double fallback).
TEST (StereoAntiAliasedTanh, StepsAcrossZeroMatchTheFormula)
{
    const double magnitudes[] { 0.0, 3.0e-6, 6.0e-6, 2.0e-5, 1.0e-3, 0.02, 0.17, 0.18, 0.2, 0.5, 1.2, 3.0, 9.0, 20.0, 99.0 };
    for (const auto& shape : shapes)
    {
        AntiAliasedTanh scalar;
        scalar.setShape (shape.bias, shape.asym);
        // Stage values d (the input less the bias): m, -n, m, ... for each pair of magnitudes.
        std::vector<double> d;
        for (const double m : magnitudes)
            for (const double n : magnitudes)
                d.push_back (m), d.push_back (-n), d.push_back (m);
        std::vector<Stereo> outputs[3];
        for (const Kernel kernel : kernels)
        {
            use (kernel);
            StereoAntiAliasedTanh stage;
            stage.setShape (shape.bias, shape.asym);
            double largest = 0.0, previousLeft = 0.0, previousRight = 0.0;
            for (size_t i = 0; i < d.size(); i += 7)
            {
                Stereo x[7];
                const size_t count = std::min<size_t> (7, d.size() - i);
                for (size_t j = 0; j < count; ++j)
                    x[j] = Stereo::of (d[i + j] - scalar.bias, -d[i + j] - scalar.bias);
                stage.process (x, static_cast<int> (count));
                for (size_t j = 0; j < count; ++j)
                {
                    const double left = d[i + j], right = -d[i + j];
                    const double errors[] { x[j].left() - static_cast<double> (reference (scalar, previousLeft, left)),
                                            x[j].right() - static_cast<double> (reference (scalar, previousRight, right)) };
                    for (const double e : errors)
                    {
                        EXPECT_LT (std::abs (e), 8.0e-7) << int (kernel) << " " << shape.asym << " " << previousLeft << " " << left;
                        if (std::abs (left - previousLeft) >= 1.0e-4 && (left < 0.0) != (previousLeft < 0.0))
                            largest = std::max (largest, std::abs (e));
                    }
                    previousLeft = left, previousRight = right;
                    outputs[static_cast<int> (kernel)].push_back (x[j]);
                }
            }
            EXPECT_GT (largest, 1.0e-9) << int (kernel) << " " << shape.asym;
        }
        if (stereo_kernels::avx2Active())
        {
            for (size_t i = 0; i < outputs[0].size(); ++i)
                for (int lane = 0; lane < 2; ++lane)
                    ASSERT_EQ (outputs[0][i].lane (lane), outputs[1][i].lane (lane)) << shape.asym << " " << i << " " << lane;
        }
    }
    use (Kernel::fused);
}

// The wide kernel gives the portable kernel's bits, lane for lane, whatever the chunk lengths, with
// a bias and without one.
TEST (StereoAntiAliasedTanh, WideKernelMatchesThePortableOne)
{
    if (! stereo_kernels::avx2Active())
        GTEST_SKIP() << "no wide kernel on this processor";
    const auto u = cases();
    for (const auto& shape : { Shape { 0.015, 0.08 }, Shape { 0.0, 0.04 } })
    {
        StereoAntiAliasedTanh portable, wide;
        portable.setShape (shape.bias, shape.asym);
        wide.setShape (shape.bias, shape.asym);
        size_t i = 0;
        for (int m = 1; i + longestChunk < u.size(); m = (5 * m + 3) % longestChunk + 1)
        {
            Stereo x[longestChunk], y[longestChunk];
            for (int j = 0; j < m; ++j)
                x[j] = y[j] = Stereo::of (u[i + static_cast<size_t> (j)], u[i + static_cast<size_t> (j) + 1]);
            use (Kernel::portable);
            portable.process (x, m);
            use (Kernel::wide);
            wide.process (y, m);
            for (int j = 0; j < m; ++j)
                for (int lane = 0; lane < 2; ++lane)
                    ASSERT_EQ (x[j].lane (lane), y[j].lane (lane)) << shape.bias << " " << i + static_cast<size_t> (j) << " " << lane;
            i += static_cast<size_t> (m);
        }
    }
    use (Kernel::fused);
}

// A value that is not finite gives what the double stage gives (not a number, in that sample and
// the next), the other lane keeps its output, and a cleared stage is as new.
TEST (StereoAntiAliasedTanh, NonFiniteInputsAsTheDoubleStage)
{
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    for (const Kernel kernel : kernels)
    {
        use (kernel);
        for (const double bad : { nan, inf, -inf, 1.0e300 })
        {
            AntiAliasedTanh scalar;
            scalar.setShape (0.03, 0.06);
            StereoAntiAliasedTanh stage;
            stage.setShape (0.03, 0.06);
            const double left[] { 0.5, 0.7, bad, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7 };
            Stereo x[9];
            for (int j = 0; j < 9; ++j)
                x[j] = Stereo::of (left[j], 0.1 * j);
            stage.process (x, 9);
            for (int j = 0; j < 9; ++j)
            {
                const double expected = scalar.process (left[j]);
                if (std::isnan (expected))
                    EXPECT_TRUE (std::isnan (x[j].left())) << bad << " " << j;
                else
                    EXPECT_NEAR (x[j].left(), expected, 1.0e-6) << bad << " " << j;
                EXPECT_TRUE (std::isfinite (x[j].right())) << bad << " " << j;
            }
            stage.clear(), scalar.clear();
            Stereo y = stage.process (Stereo::both (0.4));
            EXPECT_NEAR (y.left(), scalar.process (0.4), 1.0e-6);
            EXPECT_EQ (y.left(), y.right());
        }
    }
    use (Kernel::fused);
}

// One channel through the kernels (the boost's saturators): each value follows the one before it,
// against the long-double formula (the portable and the fused kernel), and the wide kernel gives the
// portable kernel's bits, in chunks of every length around the wide kernel's vector.
TEST (StereoAntiAliasedTanh, OneChannelMatchesTheFormulaAndThePortableKernel)
{
    const auto u = cases();
    for (const auto& shape : shapes)
    {
        AntiAliasedTanh scalar;
        scalar.setShape (shape.bias, shape.asym);
        StereoAntiAliasedTanh stage;
        stage.setShape (shape.bias, shape.asym);
        double portableState[4] { 0.0, 0.0, 1.0, 1.0 }, wideState[4] { 0.0, 0.0, 1.0, 1.0 }, fusedState[4] { 0.0, 0.0, 1.0, 1.0 };
        double previous = 0.0;
        size_t i = 0;
        for (int m = 1; i < u.size(); m = m % 19 + 1)
        {
            const int count = std::min (m, static_cast<int> (u.size() - i));
            std::vector<double> x (u.begin() + static_cast<long> (i), u.begin() + static_cast<long> (i) + count), y = x, z = x;
            stereo_kernels::antiAliasedTanhPortable (x.data(), count, stage.shape, portableState, 1);
#if KORVEX_STEREO_KERNELS
            if (stereo_kernels::avx2Active())
            {
                stereo_kernels::antiAliasedTanhAvx2 (y.data(), count, stage.shape, wideState, 1);
                for (int j = 0; j < count; ++j)
                    ASSERT_EQ (x[static_cast<size_t> (j)], y[static_cast<size_t> (j)]) << shape.asym << " " << i + static_cast<size_t> (j);
            }
            if (stereo_kernels::fusedActive())
                stereo_kernels::antiAliasedTanhFma (z.data(), count, stage.shape, fusedState, 1);
#endif
            for (int j = 0; j < count; ++j, ++i)
            {
                const double d = u[i] + scalar.bias;
                const auto expected = reference (scalar, previous, d);
                EXPECT_LT (std::abs (static_cast<double> (x[static_cast<size_t> (j)] - expected)), 8.0e-7) << shape.asym << " " << i << " " << u[i];
                EXPECT_LT (std::abs (static_cast<double> (z[static_cast<size_t> (j)] - expected)), 8.0e-7) << shape.asym << " " << i << " " << u[i];
                previous = d;
            }
        }
    }
}

// The fused kernel rounds differently from the unfused one, by a few units in the last place of a
// float (below 6e-7), on the same chunks.
TEST (StereoAntiAliasedTanh, FusedKernelStaysWithinRoundingOfTheUnfusedOne)
{
    if (! stereo_kernels::fusedActive())
        GTEST_SKIP() << "no fused kernel on this processor";
    const auto u = cases();
    for (const auto& shape : shapes)
    {
        StereoAntiAliasedTanh unfused, fused;
        unfused.setShape (shape.bias, shape.asym);
        fused.setShape (shape.bias, shape.asym);
        double largest = 0.0;
        size_t i = 0;
        for (int m = 1; i + longestChunk < u.size(); m = (5 * m + 3) % longestChunk + 1)
        {
            Stereo x[longestChunk], y[longestChunk];
            for (int j = 0; j < m; ++j)
                x[j] = y[j] = Stereo::of (u[i + static_cast<size_t> (j)], -u[i + static_cast<size_t> (j) + 1]);
            use (Kernel::wide);
            unfused.process (x, m);
            use (Kernel::fused);
            fused.process (y, m);
            for (int j = 0; j < m; ++j)
                for (int lane = 0; lane < 2; ++lane)
                    largest = std::max (largest, std::abs (x[j].lane (lane) - y[j].lane (lane)));
            i += static_cast<size_t> (m);
        }
        EXPECT_LT (largest, 6.0e-7) << shape.asym;
        EXPECT_GT (largest, 0.0) << shape.asym;
    }
}
