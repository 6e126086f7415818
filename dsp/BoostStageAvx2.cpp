// Compiled with -mavx2 (no FMA: every operation rounds as in the stage's own loop); only called after
// the run-time check. Includes nothing with inline functions of its own, so no AVX2 copy of one can
// stand in for the baseline copy elsewhere.
#include "dsp/BoostStageKernels.h"

#include <immintrin.h>

namespace drovak::dsp::boost_stage_kernels
{
namespace
{
// The two biquads run side by side a frame apart: lanes 0 and 1 hold the high-pass at frame i,
// lanes 2 and 3 the low-pass at frame i - 1 on the high-pass's output of that frame.
template <bool Scaled>
void run (const double* in, double* out, int m, const double* c, double* state, const double* affine) noexcept
{
    if (m <= 0)
        return;
    __m128d gain = _mm_setzero_pd(), offset = _mm_setzero_pd();
    if constexpr (Scaled)
        gain = _mm_loadu_pd (affine), offset = _mm_loadu_pd (affine + 2);
    auto put = [&] (int i, __m256d y)
    {
        const __m128d l = _mm256_extractf128_pd (y, 1);
        if constexpr (Scaled)
            _mm_storeu_pd (out + 2 * i, _mm_add_pd (_mm_mul_pd (gain, l), offset));
        else
            _mm_storeu_pd (out + 2 * i, l);
    };
    auto pair = [c] (int high, int low) { return _mm256_loadu2_m128d (c + 2 * low, c + 2 * high); };
    const __m128d R = _mm_loadu_pd (c);
    const __m256d b0 = pair (1, 6), b1 = pair (2, 7), b2 = pair (3, 8), a1 = pair (4, 9), a2 = pair (5, 10);
    __m128d x1 = _mm_loadu_pd (state), y1 = _mm_loadu_pd (state + 2);
    __m256d s1 = _mm256_loadu2_m128d (state + 8, state + 4), s2 = _mm256_loadu2_m128d (state + 10, state + 6);
    auto dc = [&] (int i)
    {
        // y = x - x1 + R y1
        const __m128d x = _mm_loadu_pd (in + 2 * i);
        const __m128d d = _mm_add_pd (_mm_sub_pd (x, x1), _mm_mul_pd (R, y1));
        x1 = x, y1 = d;
        return d;
    };
    auto tick = [&] (__m256d x)
    {
        // y = b0 x + s1, s1 = b1 x - a1 y + s2, s2 = b2 x - a2 y
        const __m256d y = _mm256_add_pd (_mm256_mul_pd (b0, x), s1);
        s1 = _mm256_add_pd (_mm256_sub_pd (_mm256_mul_pd (b1, x), _mm256_mul_pd (a1, y)), s2);
        s2 = _mm256_sub_pd (_mm256_mul_pd (b2, x), _mm256_mul_pd (a2, y));
        return y;
    };
    // The first frame through the high-pass alone: the low-pass's states are put back.
    __m256d k1 = s1, k2 = s2;
    const __m128d d0 = dc (0);
    __m256d y = tick (_mm256_set_m128d (d0, d0));
    s1 = _mm256_blend_pd (s1, k1, 0b1100), s2 = _mm256_blend_pd (s2, k2, 0b1100);
    for (int i = 1; i < m; ++i)
    {
        y = tick (_mm256_insertf128_pd (_mm256_castpd128_pd256 (dc (i)), _mm256_castpd256_pd128 (y), 1));
        put (i - 1, y);
    }
    // The last through the low-pass alone.
    k1 = s1, k2 = s2;
    const __m128d h = _mm256_castpd256_pd128 (y);
    y = tick (_mm256_set_m128d (h, h));
    s1 = _mm256_blend_pd (s1, k1, 0b0011), s2 = _mm256_blend_pd (s2, k2, 0b0011);
    put (m - 1, y);
    _mm_storeu_pd (state, x1), _mm_storeu_pd (state + 2, y1);
    _mm256_storeu2_m128d (state + 8, state + 4, s1), _mm256_storeu2_m128d (state + 10, state + 6, s2);
}
} // namespace

void stageFiltersAvx2 (const double* in, double* out, int m, const double* coefficients, double* state, const double* affine) noexcept
{
    if (affine != nullptr)
        run<true> (in, out, m, coefficients, state, affine);
    else
        run<false> (in, out, m, coefficients, state, nullptr);
}
} // namespace drovak::dsp::boost_stage_kernels
