// Compiled with -mavx2 (no FMA: every operation rounds as in the base's own loop); only called after
// the run-time check. Includes nothing with inline functions of its own, so no AVX2 copy of one can
// stand in for the baseline copy elsewhere.
#include "dsp/pedals/PedalBaseKernels.h"

#include <immintrin.h>

namespace drovak::dsp::pedal_base_kernels
{
void settledWetAvx2 (float* l, float* r, int n, const double* shape, float ceiling, bool multiply, double* state) noexcept
{
    const __m128d R = _mm_set1_pd (shape[0]), R2 = _mm_set1_pd (shape[1]), R3 = _mm_set1_pd (shape[2]), R4 = _mm_set1_pd (shape[3]);
    const __m256d level = _mm256_set1_pd (shape[4]);
    const __m256 scale = _mm256_set1_ps (ceiling), one = _mm256_set1_ps (1.0f);
    __m128d x1 = _mm_loadu_pd (state), y1 = _mm_loadu_pd (state + 2);
    // u / (1 + (u / ceiling)^4)^(1/4) on eight floats.
    auto limit = [&] (__m256 u)
    {
        const __m256 q = multiply ? _mm256_mul_ps (u, scale) : _mm256_div_ps (u, scale), q2 = _mm256_mul_ps (q, q);
        return _mm256_div_ps (u, _mm256_sqrt_ps (_mm256_sqrt_ps (_mm256_add_ps (one, _mm256_mul_ps (q2, q2)))));
    };
    auto toFloats = [&] (__m128d a, __m128d b) { return _mm256_cvtpd_ps (_mm256_mul_pd (level, _mm256_set_m128d (b, a))); };
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        // (l0, r0, l1, r1) and (l2, r2, l3, r3)
        const __m128 a = _mm_loadu_ps (l + i), b = _mm_loadu_ps (r + i);
        const __m256d f01 = _mm256_cvtps_pd (_mm_unpacklo_ps (a, b)), f23 = _mm256_cvtps_pd (_mm_unpackhi_ps (a, b));
        const __m128d x0 = _mm256_castpd256_pd128 (f01), xa = _mm256_extractf128_pd (f01, 1);
        const __m128d xb = _mm256_castpd256_pd128 (f23), xc = _mm256_extractf128_pd (f23, 1);
        const __m128d d0 = _mm_sub_pd (x0, x1), d1 = _mm_sub_pd (xa, x0), d2 = _mm_sub_pd (xb, xa), d3 = _mm_sub_pd (xc, xb);
        const __m128d e1 = _mm_add_pd (d1, _mm_mul_pd (R, d0));
        const __m128d e2 = _mm_add_pd (d2, _mm_mul_pd (R, e1));
        const __m128d e3 = _mm_add_pd (d3, _mm_mul_pd (R, e2));
        const __m128d y0 = _mm_add_pd (d0, _mm_mul_pd (R, y1));
        const __m128d ya = _mm_add_pd (e1, _mm_mul_pd (R2, y1));
        const __m128d yb = _mm_add_pd (e2, _mm_mul_pd (R3, y1));
        const __m128d yc = _mm_add_pd (e3, _mm_mul_pd (R4, y1));
        x1 = xc, y1 = yc;
        const __m256 o = limit (_mm256_set_m128 (toFloats (yb, yc), toFloats (y0, ya)));
        const __m128 lo = _mm256_castps256_ps128 (o), hi = _mm256_extractf128_ps (o, 1);
        _mm_storeu_ps (l + i, _mm_shuffle_ps (lo, hi, _MM_SHUFFLE (2, 0, 2, 0)));
        _mm_storeu_ps (r + i, _mm_shuffle_ps (lo, hi, _MM_SHUFFLE (3, 1, 3, 1)));
    }
    for (; i < n; ++i)
    {
        const __m128d x = _mm_cvtps_pd (_mm_unpacklo_ps (_mm_load_ss (l + i), _mm_load_ss (r + i)));
        const __m128d y = _mm_add_pd (_mm_sub_pd (x, x1), _mm_mul_pd (R, y1));
        x1 = x, y1 = y;
        const __m128 o = _mm256_castps256_ps128 (limit (_mm256_set_m128 (_mm_setzero_ps(), toFloats (y, _mm_setzero_pd()))));
        _mm_store_ss (l + i, o);
        _mm_store_ss (r + i, _mm_shuffle_ps (o, o, _MM_SHUFFLE (1, 1, 1, 1)));
    }
    _mm_storeu_pd (state, x1);
    _mm_storeu_pd (state + 2, y1);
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
