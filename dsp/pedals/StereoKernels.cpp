#include "dsp/pedals/StereoKernels.h"

#include "dsp/CpuFeatures.h"
#include "dsp/FilterDesign.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace drovak::dsp::stereo_kernels
{
namespace
{
bool avx2Present() noexcept { return KORVEX_STEREO_KERNELS && cpu_features::avx2(); }
bool fmaPresent() noexcept { return KORVEX_STEREO_KERNELS && cpu_features::avx2AndFma(); }

std::atomic<bool> avx2Allowed { true }, fusedAllowed { true };

// e^t for t <= 0, t held at -24 or above: t = n ln 2 + r, e^r by a polynomial of degree 6 (fitted
// for the least relative error over |r| <= ln 2 / 2: 1.8e-8 with its float coefficients, before the
// arithmetic's rounding), 2^n put into the exponent. Adding and taking away 1.5 x 2^23 rounds to the nearest integer; its low bits hold n.
float exponential (float t) noexcept
{
    t = t > -24.0f ? t : -24.0f;
    const float magic = 12582912.0f;
    const float shifted = t * 1.44269504f + magic;
    const float n = shifted - magic;
    const float r = (t - n * 0.693145752f) - n * 1.42860677e-6f;
    const float p = 1.0f + r * (1.0f + r * (0.49999994f + r * (0.166664302f + r * (0.0416680053f + r * (0.00837420858f + r * 0.00138435909f)))));
    std::int32_t shiftedBits, magicBits;
    std::memcpy (&shiftedBits, &shifted, sizeof shiftedBits);
    std::memcpy (&magicBits, &magic, sizeof magicBits);
    const auto bits = static_cast<std::int32_t> (static_cast<std::uint32_t> (shiftedBits - magicBits + 127) << 23);
    float scale;
    std::memcpy (&scale, &bits, sizeof scale);
    return p * scale;
}

// e^z - 1 for -0.7 <= z <= 0: z times a polynomial of degree 5 (fitted for the least relative
// error there: 1.4e-8 with its float coefficients, before the arithmetic's rounding).
float exponentialLessOne (float z) noexcept
{
    return z * (1.0f + z * (0.499999315f + z * (0.166652933f + z * (0.0415769555f + z * (0.00807325449f + z * 0.00103571056f)))));
}

// ln (1 + q), q = numerator / (1 + high) in [-1/2, 0]: 2 atanh (s), s = q / (2 + q) (|s| <= 1/3), atanh (s) / s
// as a polynomial of degree 4 in s^2 (fitted for the least relative error there: 5e-9 with its float coefficients).
float logOnePlus (float numerator, float high) noexcept
{
    const float s = numerator / ((1.0f + high) * 2.0f + numerator), u = s * s;
    const float series = 1.0f + u * (0.333332032f + u * (0.200110823f + u * (0.139951631f + u * 0.14036572f)));
    return 2.0f * s * series;
}

// ln cosh v from e = e^-2v (v >= 0): the quotient's formula for the step from 0 to v.
float lnCoshFromZero (float v, float e) noexcept
{
    return v + logOnePlus (v < 0.35f ? exponentialLessOne (-2.0f * v) : e - 1.0f, 1.0f);
}
} // namespace

bool avx2Active() noexcept { return avx2Present() && avx2Allowed.load (std::memory_order_relaxed); }
void allowAvx2 (bool allowed) noexcept { avx2Allowed.store (allowed, std::memory_order_relaxed); }
bool fusedActive() noexcept { return avx2Active() && fmaPresent() && fusedAllowed.load (std::memory_order_relaxed); }
void allowFused (bool allowed) noexcept { fusedAllowed.store (allowed, std::memory_order_relaxed); }

double antiAliasedTanhExact (double d, double previous, const double* shape) noexcept
{
    auto F = [shape] (double v)
    {
        const bool positive = v >= 0.0;
        return tanhAntiderivative (std::abs ((positive ? shape[0] : shape[1]) * v)) * (positive ? shape[4] : shape[5]);
    };
    const double delta = d - previous;
    if (std::abs (delta) >= 1.0e-5)
        return (F (d) - F (previous)) / delta - shape[2];
    const double mid = 0.5 * (d + previous);
    const double km = mid >= 0.0 ? shape[0] : shape[1];
    return std::tanh (km * mid) / km - shape[2];
}

void antiAliasedTanhPortable (double* x, int n, const double* shape, double* state, int channels) noexcept
{
    const auto kPos = static_cast<float> (shape[0]), kNeg = static_cast<float> (shape[1]);
    const auto inversePos = static_cast<float> (1.0 / shape[0]), inverseNeg = static_cast<float> (1.0 / shape[1]);
    const auto squarePos = static_cast<float> (shape[4]), squareNeg = static_cast<float> (shape[5]);
    const double offset = shape[2], bias = shape[3];
    // Without a bias an input of -0 stays -0, on the negative side.
    const bool biased = offset != 0.0 || bias != 0.0;
    for (int i = 0; i < n; ++i)
    {
        double* const lane = state + (channels == 2 ? (i & 1) : 0);
        const double d = biased ? x[i] + bias : x[i], previous = lane[0];
        const auto a = static_cast<float> (d), b = static_cast<float> (previous);
        const bool positive = ! std::signbit (a);
        const float k = positive ? kPos : kNeg;
        const float ea = exponential (-2.0f * (k * std::abs (a))), eb = static_cast<float> (lane[2]);
        const float step = std::abs (a - b);
        if (step >= 1.0e-5f && step <= 1.0e30f && positive == ! std::signbit (b))
        {
            const float p = k * step;
            const float high = ea > eb ? ea : eb, low = ea < eb ? ea : eb;
            const float numerator = p < 0.35f ? high * exponentialLessOne (-2.0f * p) : low - high;
            const float y = (positive ? inversePos : inverseNeg) * (1.0f + logOnePlus (numerator, high) / p);
            x[i] = static_cast<double> (positive ? y : -y) - offset;
        }
        else if (step >= 1.0e-5f && step <= 1.0e30f)
        {
            // Across 0: ln cosh of each side from 0.
            const float here = lnCoshFromZero (k * std::abs (a), ea), below = lnCoshFromZero ((positive ? kNeg : kPos) * std::abs (b), eb);
            const float y = (here * (positive ? squarePos : squareNeg) - below * (positive ? squareNeg : squarePos)) / step;
            x[i] = static_cast<double> (positive ? y : -y) - offset;
        }
        else
            x[i] = antiAliasedTanhExact (d, previous, shape);
        lane[0] = d;
        lane[2] = ea;
    }
}

void antiAliasedTanh (double* x, int n, const double* shape, double* state, int channels) noexcept
{
#if KORVEX_STEREO_KERNELS
    if (fusedActive())
    {
        antiAliasedTanhFma (x, n, shape, state, channels);
        return;
    }
    if (avx2Active())
    {
        antiAliasedTanhAvx2 (x, n, shape, state, channels);
        return;
    }
#endif
    antiAliasedTanhPortable (x, n, shape, state, channels);
}
} // namespace drovak::dsp::stereo_kernels
