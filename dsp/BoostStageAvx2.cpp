// Compiled with -mavx2 (no FMA: every operation rounds as in the stage's own loop); only called after
// the run-time check. Includes nothing with inline functions of its own, so no AVX2 copy of one can
// stand in for the baseline copy elsewhere.
#include "dsp/BoostStageKernels.h"

#include <immintrin.h>

namespace drovak::dsp::boost_stage_kernels
{
void stageFiltersAvx2 (const double* in, double* out, int m, const double* c, double* state) noexcept
{
    auto at = [c] (int k) { return _mm_loadu_pd (c + 2 * k); };
    const __m128d R = at (0);
    const __m128d hb0 = at (1), hb1 = at (2), hb2 = at (3), ha1 = at (4), ha2 = at (5);
    const __m128d lb0 = at (6), lb1 = at (7), lb2 = at (8), la1 = at (9), la2 = at (10);
    __m128d x1 = _mm_loadu_pd (state), y1 = _mm_loadu_pd (state + 2);
    __m128d h1 = _mm_loadu_pd (state + 4), h2 = _mm_loadu_pd (state + 6);
    __m128d l1 = _mm_loadu_pd (state + 8), l2 = _mm_loadu_pd (state + 10);
    for (int i = 0; i < m; ++i)
    {
        const __m128d x = _mm_loadu_pd (in + 2 * i);
        // y = x - x1 + R y1
        const __m128d d = _mm_add_pd (_mm_sub_pd (x, x1), _mm_mul_pd (R, y1));
        x1 = x, y1 = d;
        // y = b0 x + s1, s1 = b1 x - a1 y + s2, s2 = b2 x - a2 y
        const __m128d h = _mm_add_pd (_mm_mul_pd (hb0, d), h1);
        h1 = _mm_add_pd (_mm_sub_pd (_mm_mul_pd (hb1, d), _mm_mul_pd (ha1, h)), h2);
        h2 = _mm_sub_pd (_mm_mul_pd (hb2, d), _mm_mul_pd (ha2, h));
        const __m128d l = _mm_add_pd (_mm_mul_pd (lb0, h), l1);
        l1 = _mm_add_pd (_mm_sub_pd (_mm_mul_pd (lb1, h), _mm_mul_pd (la1, l)), l2);
        l2 = _mm_sub_pd (_mm_mul_pd (lb2, h), _mm_mul_pd (la2, l));
        _mm_storeu_pd (out + 2 * i, l);
    }
    _mm_storeu_pd (state, x1), _mm_storeu_pd (state + 2, y1);
    _mm_storeu_pd (state + 4, h1), _mm_storeu_pd (state + 6, h2);
    _mm_storeu_pd (state + 8, l1), _mm_storeu_pd (state + 10, l2);
}
} // namespace drovak::dsp::boost_stage_kernels
