#pragma once

// The anti-aliased tanh's chunk on eight float lanes, for StereoKernelsAvx2.cpp (the portable
// kernel's operations, unfused) and, built with FMA, StereoKernelsFusedAvx2.cpp (each product fused into
// the sum that takes it). All of it has internal linkage (each file its own copy), and it includes
// nothing with inline functions of its own, so no copy of one can stand in for another elsewhere.
#include "dsp/pedals/StereoKernels.h"

#include <immintrin.h>

#if defined(__FMA__)
 #define KORVEX_TANH_LANES_FMA 1
#else
 #define KORVEX_TANH_LANES_FMA 0
#endif

namespace drovak::dsp::stereo_kernels
{
namespace
{
inline __m256 all (float v) { return _mm256_set1_ps (v); }
inline __m256 plus (__m256 a, __m256 b) { return _mm256_add_ps (a, b); }
inline __m256 times (__m256 a, __m256 b) { return _mm256_mul_ps (a, b); }
// a b + c, rounded once when Fused.
template <bool Fused>
inline __m256 mulAdd (__m256 a, __m256 b, __m256 c)
{
#if defined(__FMA__)
    if constexpr (Fused)
        return _mm256_fmadd_ps (a, b, c);
#endif
    static_assert (! Fused || KORVEX_TANH_LANES_FMA, "the fused copy is built with FMA");
    return plus (times (a, b), c);
}
// c - a b, rounded once when Fused.
template <bool Fused>
inline __m256 negatedMulAdd (__m256 a, __m256 b, __m256 c)
{
#if defined(__FMA__)
    if constexpr (Fused)
        return _mm256_fnmadd_ps (a, b, c);
#endif
    return _mm256_sub_ps (c, times (a, b));
}
// c + v p
template <bool Fused>
inline __m256 term (float c, __m256 v, __m256 p) { return mulAdd<Fused> (v, p, all (c)); }

// The portable kernel's exponential on eight lanes, operation for operation. Its 2^n is added to
// the exponent of the polynomial's value (in [0.7, 1.5], so the product stays normal: the same bits as
// multiplying); the rounding constant's low bits hold n, and its own bits shifted by 23 are 0.
template <bool Fused>
inline __m256 exponential8 (__m256 t)
{
    t = _mm256_max_ps (t, all (-24.0f));
    const __m256 magic = all (12582912.0f);
    const __m256 shifted = mulAdd<Fused> (t, all (1.44269504f), magic);
    const __m256 n = _mm256_sub_ps (shifted, magic);
    const __m256 r = negatedMulAdd<Fused> (n, all (1.42860677e-6f), negatedMulAdd<Fused> (n, all (0.693145752f), t));
    __m256 p = term<Fused> (0.00837420858f, r, all (0.00138435909f));
    p = term<Fused> (0.0416680053f, r, p), p = term<Fused> (0.166664302f, r, p), p = term<Fused> (0.49999994f, r, p);
    p = term<Fused> (1.0f, r, p), p = term<Fused> (1.0f, r, p);
    return _mm256_castsi256_ps (_mm256_add_epi32 (_mm256_castps_si256 (p), _mm256_slli_epi32 (_mm256_castps_si256 (shifted), 23)));
}

// The portable kernel's e^z - 1 (-0.7 <= z <= 0) on eight lanes.
template <bool Fused>
inline __m256 exponentialLessOne8 (__m256 z)
{
    __m256 w = term<Fused> (0.00807325449f, z, all (0.00103571056f));
    w = term<Fused> (0.0415769555f, z, w), w = term<Fused> (0.166652933f, z, w), w = term<Fused> (0.499999315f, z, w);
    w = term<Fused> (1.0f, z, w);
    return times (z, w);
}

// The portable kernel's ln (1 + numerator / (1 + high)) on eight lanes, times scale / 2 (a power of
// two, so exactly that multiple of it).
template <bool Fused>
inline __m256 logOnePlus8 (__m256 numerator, __m256 high, float scale = 2.0f)
{
    const __m256 s = _mm256_div_ps (numerator, mulAdd<Fused> (plus (all (1.0f), high), all (2.0f), numerator)), u = times (s, s);
    __m256 series = term<Fused> (0.139951631f, u, all (0.14036572f));
    series = term<Fused> (0.200110823f, u, series), series = term<Fused> (0.333332032f, u, series), series = term<Fused> (1.0f, u, series);
    return times (times (all (scale), s), series);
}

// The portable kernel's ln cosh v from e = e^-2v on eight lanes.
template <bool Fused>
inline __m256 lnCoshFromZero8 (__m256 v, __m256 e)
{
    const __m256 one = all (1.0f);
    return plus (v, logOnePlus8<Fused> (_mm256_blendv_ps (_mm256_sub_ps (e, one), exponentialLessOne8<Fused> (times (all (-2.0f), v)), _mm256_cmp_ps (v, all (0.35f), _CMP_LT_OQ)),
                                 one));
}

// Each lane's previous value of C interleaved channels: (p6, p7, v0 .. v5) for two, the previous
// vector's last two first; (p7, v0 .. v6) for one.
template <int C>
inline __m256 previousLanes (__m256 before, __m256 v)
{
    const __m256i joined = _mm256_castps_si256 (_mm256_permute2f128_ps (before, v, 0x21));
    return _mm256_castsi256_ps (_mm256_alignr_epi8 (_mm256_castps_si256 (v), joined, 16 - 4 * C));
}

// The portable kernel's operations, with factors moved where that gives the same bits: -2 k (a
// power of two times k) taken once, z = -2 p in place of p (ln (..) / p as -2 ln (..) / z), the
// output's sign put into the negative side's 1 / k and squares. Biased is false for a shape of bias
// and offset 0, whose sum and difference are then left out.
template <int C, bool Fused, bool Biased>
void antiAliasedTanhOf (double* x, int n, const double* shape, double* state) noexcept
{
    const auto kPos = static_cast<float> (shape[0]), kNeg = static_cast<float> (shape[1]);
    const __m256 twiceNegatedPos = all (-2.0f * kPos), twiceNegatedNeg = all (-2.0f * kNeg);
    const __m256 inversePos = all (static_cast<float> (1.0 / shape[0])), inverseNeg = all (-static_cast<float> (1.0 / shape[1]));
    const __m256d offset = _mm256_set1_pd (shape[2]), bias = _mm256_set1_pd (shape[3]);
    // |v| as v and this (a memory operand, where the sign bit would take a register).
    const __m256 magnitudeBits = _mm256_castsi256_ps (_mm256_set1_epi32 (0x7fffffff));
    const __m256 signBit = all (-0.0f);
    const float before = C == 2 ? static_cast<float> (state[0]) : 0.0f, beforeE = C == 2 ? static_cast<float> (state[2]) : 0.0f;
    __m256 previousA = _mm256_setr_ps (0, 0, 0, 0, 0, 0, before, static_cast<float> (state[C - 1]));
    __m256 previousE = _mm256_setr_ps (0, 0, 0, 0, 0, 0, beforeE, static_cast<float> (state[C + 1]));
    // d of the vector before (its last two lanes), for the lanes in double; the last samples' d, read
    // before the chunk is overwritten.
    __m256d before1 = _mm256_setr_pd (0.0, 0.0, state[0], state[C - 1]);
    auto dOf = [&] (int i) { return i < 0 ? 0.0 : (Biased ? x[i] + shape[3] : x[i]); };
    const double lastD[2] { dOf (n - 2), dOf (n - 1) };
    // Vectors with lanes that take the exact form, those lanes done after each run of up to
    // runLength vectors (a call inside the loop would have it keep its values in memory): d of the
    // vector from 4 and the two before it at 2 and 3, where its output goes and which lanes.
    constexpr int runLength = 16;
    alignas (32) double held[runLength][12];
    double* heldOut[runLength];
    int heldLanes[runLength];
    int pending = 0;
    auto finishExact = [&]
    {
        for (int v = 0; v < pending; ++v)
            for (int exact = heldLanes[v]; exact != 0; exact &= exact - 1)
            {
                const int j = __builtin_ctz (static_cast<unsigned> (exact));
                heldOut[v][j] = antiAliasedTanhExact (held[v][j + 4], held[v][j + 4 - C], shape);
            }
        pending = 0;
    };
    // Eight lanes from in to out; the first count of them are samples.
    auto vector = [&] (const double* in, double* out, int count) __attribute__ ((always_inline))
    {
        __m256d d0 = _mm256_loadu_pd (in), d1 = _mm256_loadu_pd (in + 4);
        if constexpr (Biased)
            d0 = _mm256_add_pd (d0, bias), d1 = _mm256_add_pd (d1, bias);
        const __m256 a = _mm256_set_m128 (_mm256_cvtpd_ps (d1), _mm256_cvtpd_ps (d0));
        const __m256 b = previousLanes<C> (previousA, a);
        // A lane's side is its sign bit (a blend's mask): -0 on the negative side.
        const __m256 twiceNegatedK = _mm256_blendv_ps (twiceNegatedPos, twiceNegatedNeg, a);
        const __m256 ea = exponential8<Fused> (times (twiceNegatedK, _mm256_and_ps (a, magnitudeBits)));
        const __m256 eb = previousLanes<C> (previousE, ea);
        const __m256 step = _mm256_and_ps (_mm256_sub_ps (a, b), magnitudeBits);
        const __m256 irregular = _mm256_or_ps (_mm256_cmp_ps (step, all (1.0e-5f), _CMP_NGE_UQ), _mm256_cmp_ps (step, all (1.0e30f), _CMP_NLE_UQ));
        const __m256 z = times (twiceNegatedK, step);
        const __m256 high = _mm256_max_ps (ea, eb), low = _mm256_min_ps (ea, eb);
        const __m256 numerator = _mm256_blendv_ps (_mm256_sub_ps (low, high), times (high, exponentialLessOne8<Fused> (z)),
                                                   _mm256_cmp_ps (z, all (-0.7f), _CMP_GT_OQ));
        __m256 y = times (_mm256_blendv_ps (inversePos, inverseNeg, a), plus (all (1.0f), _mm256_div_ps (logOnePlus8<Fused> (numerator, high, -4.0f), z)));
        // Steps across 0 (signs that differ), steps below 1e-5, values not finite.
        const __m256 across = _mm256_xor_ps (a, b);
        const int special = _mm256_movemask_ps (_mm256_or_ps (across, irregular));
        // Steps across 0 that are not irregular (those take the exact form below): ln cosh of each
        // side from 0, the negative side's squares negated.
        if (special != 0 && (_mm256_movemask_ps (across) & ~_mm256_movemask_ps (irregular)) != 0)
        {
            const __m256 squarePos = all (static_cast<float> (shape[4])), squareNeg = all (static_cast<float> (shape[5]));
            const __m256 here = lnCoshFromZero8<Fused> (times (_mm256_blendv_ps (all (kPos), all (kNeg), a), _mm256_and_ps (a, magnitudeBits)), ea);
            const __m256 below = lnCoshFromZero8<Fused> (times (_mm256_blendv_ps (all (kNeg), all (kPos), a), _mm256_and_ps (b, magnitudeBits)), eb);
            const __m256 difference = _mm256_sub_ps (times (here, _mm256_blendv_ps (squarePos, _mm256_xor_ps (squareNeg, signBit), a)),
                                                     times (below, _mm256_blendv_ps (squareNeg, _mm256_xor_ps (squarePos, signBit), a)));
            y = _mm256_blendv_ps (y, _mm256_div_ps (difference, step), across);
        }
        __m256d y0 = _mm256_cvtps_pd (_mm256_castps256_ps128 (y)), y1 = _mm256_cvtps_pd (_mm256_extractf128_ps (y, 1));
        if constexpr (Biased)
            y0 = _mm256_sub_pd (y0, offset), y1 = _mm256_sub_pd (y1, offset);
        _mm256_storeu_pd (out, y0), _mm256_storeu_pd (out + 4, y1);
        // The rest lanes: steps below 1e-5, values not finite.
        if (special != 0)
            if (const int exact = _mm256_movemask_ps (irregular) & ((1 << count) - 1); exact != 0)
            {
                _mm256_store_pd (held[pending], before1), _mm256_store_pd (held[pending] + 4, d0), _mm256_store_pd (held[pending] + 8, d1);
                heldOut[pending] = out;
                heldLanes[pending++] = exact;
            }
        previousA = a, previousE = ea;
        before1 = d1;
    };
    int i = 0;
    const int whole = n - n % 8;
    while (i < whole)
    {
        for (const int end = whole - i > 8 * runLength ? i + 8 * runLength : whole; i < end; i += 8)
            vector (x + i, x + i, 8);
        if (pending != 0)
            finishExact();
    }
    int last = 8;
    if (i < n)
    {
        last = n - i;
        alignas (32) double rest[8] {};
        for (int j = 0; j < last; ++j)
            rest[j] = x[i + j];
        vector (rest, rest, last);
        finishExact();
        for (int j = 0; j < last; ++j)
            x[i + j] = rest[j];
    }
    if (n > 0)
    {
        alignas (32) float e[8];
        _mm256_store_ps (e, previousE);
        if constexpr (C == 2)
            state[0] = lastD[0], state[1] = lastD[1], state[2] = e[last - 2], state[3] = e[last - 1];
        else
            state[0] = lastD[1], state[2] = e[last - 1];
    }
}

// The chunk of C interleaved channels (1 or 2).
template <bool Fused>
void antiAliasedTanhLanes (double* x, int n, const double* shape, double* state, int channels) noexcept
{
    const bool biased = shape[2] != 0.0 || shape[3] != 0.0;
    if (channels == 2)
        biased ? antiAliasedTanhOf<2, Fused, true> (x, n, shape, state) : antiAliasedTanhOf<2, Fused, false> (x, n, shape, state);
    else
        biased ? antiAliasedTanhOf<1, Fused, true> (x, n, shape, state) : antiAliasedTanhOf<1, Fused, false> (x, n, shape, state);
}
} // namespace
} // namespace drovak::dsp::stereo_kernels
