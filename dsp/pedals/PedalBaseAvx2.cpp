// Compiled with -mavx2 (no FMA: every operation rounds as in the base's own loop); only called after
// the run-time check. Includes nothing with inline functions of its own, so no AVX2 copy of one can
// stand in for the baseline copy elsewhere.
#include "dsp/pedals/PedalBaseKernels.h"

#include <immintrin.h>

namespace drovak::dsp::pedal_base_kernels
{
namespace
{
template <bool Multiply>
void settledWetOf (float* l, float* r, int n, const double* shape, float ceiling, double* state) noexcept
{
    const __m128d R = _mm_set1_pd (shape[0]);
    const __m256d wideR = _mm256_set1_pd (shape[0]), powers12 = _mm256_setr_pd (shape[0], shape[0], shape[1], shape[1]);
    const __m256d powers34 = _mm256_setr_pd (shape[2], shape[2], shape[3], shape[3]);
    const __m256d level = _mm256_set1_pd (shape[4]);
    const __m256 scale = _mm256_set1_ps (ceiling), one = _mm256_set1_ps (1.0f);
    __m128d x1 = _mm_loadu_pd (state), y1 = _mm_loadu_pd (state + 2);
    // u / (1 + (u / ceiling)^4)^(1/4) on eight floats.
    auto limit = [&] (__m256 u)
    {
        const __m256 q = Multiply ? _mm256_mul_ps (u, scale) : _mm256_div_ps (u, scale), q2 = _mm256_mul_ps (q, q);
        return _mm256_div_ps (u, _mm256_sqrt_ps (_mm256_sqrt_ps (_mm256_add_ps (one, _mm256_mul_ps (q2, q2)))));
    };
    auto toFloats = [&] (__m256d y) { return _mm256_cvtpd_ps (_mm256_mul_pd (level, y)); };
    int i = 0;
    // Frames in pairs, (l0, r0, l1, r1) and (l2, r2, l3, r3), the frame before them in the high half
    // of before. The feedback stays in two lanes (y1, then yc from it), the other outputs from both
    // halves of y1 beside it.
    const __m128d R4 = _mm_set1_pd (shape[3]);
    __m256d before = _mm256_insertf128_pd (_mm256_castpd128_pd256 (x1), x1, 1);
    for (; i + 4 <= n; i += 4)
    {
        const __m128 a = _mm_loadu_ps (l + i), b = _mm_loadu_ps (r + i);
        const __m256d f01 = _mm256_cvtps_pd (_mm_unpacklo_ps (a, b)), f23 = _mm256_cvtps_pd (_mm_unpackhi_ps (a, b));
        // (d0, d1) and (d2, d3)
        const __m256d d01 = _mm256_sub_pd (f01, _mm256_permute2f128_pd (before, f01, 0x21));
        const __m256d d23 = _mm256_sub_pd (f23, _mm256_permute2f128_pd (f01, f23, 0x21));
        // (d0, e1), e1 = d1 + R d0; e2 = d2 + R e1, e3 = d3 + R e2
        const __m256d withE1 = _mm256_add_pd (d01, _mm256_mul_pd (wideR, _mm256_permute2f128_pd (d01, d01, 0x00)));
        const __m256d d0e1 = _mm256_blend_pd (d01, withE1, 0b1100);
        const __m128d e2 = _mm_add_pd (_mm256_castpd256_pd128 (d23), _mm_mul_pd (R, _mm256_extractf128_pd (withE1, 1)));
        const __m128d e3 = _mm_add_pd (_mm256_extractf128_pd (d23, 1), _mm_mul_pd (R, e2));
        // (y0, ya) = (d0, e1) + (R, R^2) y1, (yb, yc) = (e2, e3) + (R^3, R^4) y1
        const __m256d y = _mm256_insertf128_pd (_mm256_castpd128_pd256 (y1), y1, 1);
        const __m256d y01 = _mm256_add_pd (d0e1, _mm256_mul_pd (powers12, y));
        const __m256d y23 = _mm256_add_pd (_mm256_insertf128_pd (_mm256_castpd128_pd256 (e2), e3, 1), _mm256_mul_pd (powers34, y));
        before = f23, y1 = _mm_add_pd (e3, _mm_mul_pd (R4, y1));
        const __m256 o = limit (_mm256_set_m128 (toFloats (y23), toFloats (y01)));
        const __m128 lo = _mm256_castps256_ps128 (o), hi = _mm256_extractf128_ps (o, 1);
        _mm_storeu_ps (l + i, _mm_shuffle_ps (lo, hi, _MM_SHUFFLE (2, 0, 2, 0)));
        _mm_storeu_ps (r + i, _mm_shuffle_ps (lo, hi, _MM_SHUFFLE (3, 1, 3, 1)));
    }
    if (i > 0)
        x1 = _mm256_extractf128_pd (before, 1);
    for (; i < n; ++i)
    {
        const __m128d x = _mm_cvtps_pd (_mm_unpacklo_ps (_mm_load_ss (l + i), _mm_load_ss (r + i)));
        const __m128d yi = _mm_add_pd (_mm_sub_pd (x, x1), _mm_mul_pd (R, y1));
        x1 = x, y1 = yi;
        const __m128 o = _mm256_castps256_ps128 (limit (_mm256_set_m128 (_mm_setzero_ps(), toFloats (_mm256_set_m128d (_mm_setzero_pd(), yi)))));
        _mm_store_ss (l + i, o);
        _mm_store_ss (r + i, _mm_shuffle_ps (o, o, _MM_SHUFFLE (1, 1, 1, 1)));
    }
    _mm_storeu_pd (state, x1);
    _mm_storeu_pd (state + 2, y1);
}
} // namespace

void settledWetAvx2 (float* l, float* r, int n, const double* shape, float ceiling, bool multiply, double* state) noexcept
{
    multiply ? settledWetOf<true> (l, r, n, shape, ceiling, state) : settledWetOf<false> (l, r, n, shape, ceiling, state);
}

void highPassAvx2 (float* l, float* r, int n, const double* coefficients, double* state) noexcept
{
    const __m128d b0 = _mm_set1_pd (coefficients[0]), b1 = _mm_set1_pd (coefficients[1]), b2 = _mm_set1_pd (coefficients[2]);
    const __m128d a1 = _mm_set1_pd (coefficients[3]), a2 = _mm_set1_pd (coefficients[4]);
    __m128d x1 = _mm_loadu_pd (state), x2 = _mm_loadu_pd (state + 2), y1 = _mm_loadu_pd (state + 4), y2 = _mm_loadu_pd (state + 6);
    auto step = [&] (__m128d x)
    {
        const __m128d y = _mm_sub_pd (_mm_add_pd (_mm_add_pd (_mm_mul_pd (b0, x), _mm_mul_pd (b1, x1)), _mm_sub_pd (_mm_mul_pd (b2, x2), _mm_mul_pd (a2, y2))),
                                      _mm_mul_pd (a1, y1));
        x2 = x1, x1 = x, y2 = y1, y1 = y;
        return y;
    };
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        const __m128 a = _mm_loadu_ps (l + i), b = _mm_loadu_ps (r + i);
        const __m256d f01 = _mm256_cvtps_pd (_mm_unpacklo_ps (a, b)), f23 = _mm256_cvtps_pd (_mm_unpackhi_ps (a, b));
        const __m128d y0 = step (_mm256_castpd256_pd128 (f01)), ya = step (_mm256_extractf128_pd (f01, 1));
        const __m128d yb = step (_mm256_castpd256_pd128 (f23)), yc = step (_mm256_extractf128_pd (f23, 1));
        const __m128 lo = _mm256_cvtpd_ps (_mm256_set_m128d (ya, y0)), hi = _mm256_cvtpd_ps (_mm256_set_m128d (yc, yb));
        _mm_storeu_ps (l + i, _mm_shuffle_ps (lo, hi, _MM_SHUFFLE (2, 0, 2, 0)));
        _mm_storeu_ps (r + i, _mm_shuffle_ps (lo, hi, _MM_SHUFFLE (3, 1, 3, 1)));
    }
    for (; i < n; ++i)
    {
        const __m128 o = _mm_cvtpd_ps (step (_mm_cvtps_pd (_mm_unpacklo_ps (_mm_load_ss (l + i), _mm_load_ss (r + i)))));
        _mm_store_ss (l + i, o);
        _mm_store_ss (r + i, _mm_shuffle_ps (o, o, _MM_SHUFFLE (1, 1, 1, 1)));
    }
    _mm_storeu_pd (state, x1), _mm_storeu_pd (state + 2, x2), _mm_storeu_pd (state + 4, y1), _mm_storeu_pd (state + 6, y2);
}
} // namespace drovak::dsp::pedal_base_kernels
