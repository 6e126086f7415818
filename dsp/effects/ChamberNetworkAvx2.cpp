// Compiled with -mavx2 -ffp-contract=off: every operation rounds as in the span-wide loop.
#include "dsp/effects/ChamberNetworkKernel.h"

#include <immintrin.h>

namespace chamber_network
{
namespace
{
// flushLanes on eight lanes: tiny and non-finite values to 0.
inline __m256 flush (__m256 v)
{
    // Clearing the sign bit gives the magnitude, so both limits below hold for either sign.
    const __m256 a = _mm256_andnot_ps (_mm256_set1_ps (-0.0f), v);
    // The ordered compares are false for NaN and infinity fails the upper limit, so their masks
    // are zero and so is the result. A value of -3e-21 becomes 0, while 1e-20 itself stays.
    return _mm256_and_ps (v, _mm256_and_ps (_mm256_cmp_ps (a, _mm256_set1_ps (1.0e-20f), _CMP_GE_OQ),
                                            _mm256_cmp_ps (a, _mm256_set1_ps (3.40282347e+38f), _CMP_LE_OQ)));
}

// Swaps rows and columns in place: the unpacks and shuffles gather four rows' values within each
// 128-bit half, then 0x20 joins the low halves (columns 0 to 3) and 0x31 the high ones (4 to 7). A
// second call undoes the first.
inline void transpose (__m256 (&r)[8])
{
    const __m256 t0 = _mm256_unpacklo_ps (r[0], r[1]), t1 = _mm256_unpackhi_ps (r[0], r[1]);
    const __m256 t2 = _mm256_unpacklo_ps (r[2], r[3]), t3 = _mm256_unpackhi_ps (r[2], r[3]);
    const __m256 t4 = _mm256_unpacklo_ps (r[4], r[5]), t5 = _mm256_unpackhi_ps (r[4], r[5]);
    const __m256 t6 = _mm256_unpacklo_ps (r[6], r[7]), t7 = _mm256_unpackhi_ps (r[6], r[7]);
    const __m256 u0 = _mm256_shuffle_ps (t0, t2, _MM_SHUFFLE (1, 0, 1, 0)), u1 = _mm256_shuffle_ps (t0, t2, _MM_SHUFFLE (3, 2, 3, 2));
    const __m256 u2 = _mm256_shuffle_ps (t1, t3, _MM_SHUFFLE (1, 0, 1, 0)), u3 = _mm256_shuffle_ps (t1, t3, _MM_SHUFFLE (3, 2, 3, 2));
    const __m256 u4 = _mm256_shuffle_ps (t4, t6, _MM_SHUFFLE (1, 0, 1, 0)), u5 = _mm256_shuffle_ps (t4, t6, _MM_SHUFFLE (3, 2, 3, 2));
    const __m256 u6 = _mm256_shuffle_ps (t5, t7, _MM_SHUFFLE (1, 0, 1, 0)), u7 = _mm256_shuffle_ps (t5, t7, _MM_SHUFFLE (3, 2, 3, 2));
    r[0] = _mm256_permute2f128_ps (u0, u4, 0x20);
    r[1] = _mm256_permute2f128_ps (u1, u5, 0x20);
    r[2] = _mm256_permute2f128_ps (u2, u6, 0x20);
    r[3] = _mm256_permute2f128_ps (u3, u7, 0x20);
    r[4] = _mm256_permute2f128_ps (u0, u4, 0x31);
    r[5] = _mm256_permute2f128_ps (u1, u5, 0x31);
    r[6] = _mm256_permute2f128_ps (u2, u6, 0x31);
    r[7] = _mm256_permute2f128_ps (u3, u7, 0x31);
}
} // namespace

// Takes the outputs from the rows as they come in, then overwrites the same rows with the
// feedback, so a group is fully read before it is written.
void mixAvx2 (float* const* rows, const float* input, float* left, float* right, int n, const float* gain, const float* damping,
              float* state) noexcept
{
    // Eight samples at a time: the mix and the outputs with samples in lanes, the damping (a
    // recursion in time) with lines in lanes.
    const __m256 sign = _mm256_loadu_ps (inputSign), damp = _mm256_loadu_ps (damping);
    __m256 s = _mm256_loadu_ps (state);
    for (int j = 0; j < n; j += 8)
    {
        __m256 o[8];
        __m256 sum = _mm256_setzero_ps(), L = _mm256_setzero_ps(), R = _mm256_setzero_ps();
#pragma GCC unroll 8
        for (int k = 0; k < 8; ++k)
        {
            o[k] = _mm256_loadu_ps (rows[k] + j);
            sum = _mm256_add_ps (sum, o[k]);
            // A weight of 0 would add a zero: left out.
            if (leftWeight[k] != 0.0f)
                L = _mm256_add_ps (L, _mm256_mul_ps (o[k], _mm256_set1_ps (leftWeight[k])));
            if (rightWeight[k] != 0.0f)
                R = _mm256_add_ps (R, _mm256_mul_ps (o[k], _mm256_set1_ps (rightWeight[k])));
        }
        _mm256_storeu_ps (left + j, L);
        _mm256_storeu_ps (right + j, R);
        // Subtracting 2 / 8 of the sum is a Householder reflection, which keeps the energy: a lone
        // 1 in one line becomes 0.75 there and -0.25 in the seven others, and 0.5625 + 7 * 0.0625
        // = 1.
        const __m256 q = _mm256_mul_ps (_mm256_set1_ps (0.25f), sum);
#pragma GCC unroll 8
        for (int k = 0; k < 8; ++k)
            o[k] = _mm256_mul_ps (_mm256_sub_ps (o[k], q), _mm256_set1_ps (gain[k]));
        transpose (o);

        // For n = 20 the last group starts at 16 and has m = 4 real samples.
        const int m = n - j < 8 ? n - j : 8;
#pragma GCC unroll 8
        for (int t = 0; t < 8; ++t)
        {
            // The padding samples must not move the damping state, or the next call would start
            // from values that were never played.
            if (t < m)
                s = flush (_mm256_add_ps (o[t], _mm256_mul_ps (_mm256_sub_ps (s, o[t]), damp)));
            o[t] = flush (_mm256_add_ps (_mm256_mul_ps (_mm256_set1_ps (input[j + t]), sign), s));
        }
        // Back to one line per register, as the rows are stored.
        transpose (o);
#pragma GCC unroll 8
        for (int k = 0; k < 8; ++k)
            _mm256_storeu_ps (rows[k] + j, o[k]);
    }
    _mm256_storeu_ps (state, s);
}
} // namespace chamber_network
