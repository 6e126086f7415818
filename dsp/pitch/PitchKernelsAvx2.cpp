/*
 * Computes correlation sums, a dot product and a staggered biquad cascade with AVX2, doing the
 * arithmetic in vectors while each running sum still grows in the order of a scalar loop. Nothing
 * is kept between calls: the sums and filter states come in through the arguments and go back the
 * same way. Loads and stores are unaligned, so the arrays need no special alignment, but the
 * processor must have AVX2.
 */
#include "dsp/pitch/PitchKernels.h"

#include <immintrin.h>

namespace pitch_kernels
{
void addCoarseSumsAvx2 (const float* x, const double* even, const double* odd, int length, double* sums) noexcept
{
    constexpr int quads = group / 4;
    __m256d acc[quads];
    for (int q = 0; q < quads; ++q)
        acc[q] = _mm256_loadu_pd (sums + 4 * q);
    // Multiply and add stay separate intrinsics, because a fused step rounds once instead of twice
    // and would change the sums.
    const auto add = [&acc] (float v, const double* s) __attribute__ ((always_inline))
    {
        const __m256d xi = _mm256_set1_pd (static_cast<double> (v));
#pragma GCC unroll 6
        for (int q = 0; q < quads; ++q)
            acc[q] = _mm256_add_pd (acc[q], _mm256_mul_pd (xi, _mm256_loadu_pd (s + 4 * q)));
    };
    int i = 0;
    for (; i + 2 <= length; i += 2)
    {
        // Both samples of a pair use the same offset: x[4] meets even + 2 and x[5] meets odd + 2.
        add (x[i], even + (i >> 1));
        add (x[i + 1], odd + (i >> 1));
    }
    if (i < length)
        add (x[i], even + (i >> 1));
    for (int q = 0; q < quads; ++q)
        _mm256_storeu_pd (sums + 4 * q, acc[q]);
}

double addProductsAvx2 (const double* a, const double* b, int length, double cross) noexcept
{
    int i = 0;
    for (; i + 4 <= length; i += 4)
    {
        const __m256d p = _mm256_mul_pd (_mm256_loadu_pd (a + i), _mm256_loadu_pd (b + i));
        const __m128d low = _mm256_castpd256_pd128 (p), high = _mm256_extractf128_pd (p, 1);
        // The four products are added singly from the lowest lane up. Adding them as a vector
        // would regroup the sum and round it differently.
        cross += _mm_cvtsd_f64 (low);
        cross += _mm_cvtsd_f64 (_mm_unpackhi_pd (low, low));
        cross += _mm_cvtsd_f64 (high);
        cross += _mm_cvtsd_f64 (_mm_unpackhi_pd (high, high));
    }
    for (; i < length; ++i)
        cross += a[i] * b[i];
    return cross;
}

void upFilterBlockAvx2 (const float* x, float* y, int n, int count, const float (&coefficients)[5][8], float* z1, float* z2) noexcept
{
    const __m256 b0 = _mm256_loadu_ps (coefficients[0]), b1 = _mm256_loadu_ps (coefficients[1]), b2 = _mm256_loadu_ps (coefficients[2]);
    const __m256 a1 = _mm256_loadu_ps (coefficients[3]), a2 = _mm256_loadu_ps (coefficients[4]);
    __m256 s1 = _mm256_loadu_ps (z1), s2 = _mm256_loadu_ps (z2);
    // Starting from zero loses nothing between blocks: the closing ramp takes the last sample
    // through each section, so only the states carry over.
    __m256 out = _mm256_setzero_ps();
    const __m256 lane = _mm256_setr_ps (0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f);
    const __m256i up = _mm256_setr_epi32 (0, 0, 1, 2, 3, 4, 5, 6);
    const int last = count - 1;
    const __m256i pick = _mm256_set1_epi32 (last);
    const auto tick = [&] (int t, bool edge) __attribute__ ((always_inline))
    {
        const __m256 in = _mm256_set1_ps (t < n ? x[t] : 0.0f);
        // [x, out0, ..., out6].
        const __m256 v = _mm256_blend_ps (_mm256_permutevar8x32_ps (out, up), in, 1);
        const __m256 yv = _mm256_add_ps (_mm256_mul_ps (b0, v), s1);
        const __m256 n1 = _mm256_add_ps (_mm256_sub_ps (_mm256_mul_ps (b1, v), _mm256_mul_ps (a1, yv)), s2);
        const __m256 n2 = _mm256_sub_ps (_mm256_mul_ps (b2, v), _mm256_mul_ps (a2, yv));
        if (edge)
        {
            // Only lanes k with 0 <= t - k < n move on.
            const __m256 upTo = _mm256_set1_ps (static_cast<float> (t)), from = _mm256_set1_ps (static_cast<float> (t - n + 1));
            const __m256 m = _mm256_and_ps (_mm256_cmp_ps (lane, upTo, _CMP_LE_OQ), _mm256_cmp_ps (lane, from, _CMP_GE_OQ));
            s1 = _mm256_blendv_ps (s1, n1, m);
            s2 = _mm256_blendv_ps (s2, n2, m);
        }
        else
        {
            s1 = n1, s2 = n2;
        }
        out = yv;
        // Sample i leaves the last section at tick i + last; with four sections y[0] is written at
        // tick 3.
        if (t >= last)
            y[t - last] = _mm_cvtss_f32 (_mm256_castps256_ps128 (_mm256_permutevar8x32_ps (yv, pick)));
    };
    runStaggered (n, last, tick);
    _mm256_storeu_ps (z1, s1), _mm256_storeu_ps (z2, s2);
}
} // namespace pitch_kernels
