// Compiled with -mavx2 and without FMA (a fused multiply-add would round differently from the
// baseline); only called after the run-time check in RealFft.cpp.
#include "dsp/convolution/RealFftKernels.h"

#include <immintrin.h>

namespace
{
struct Vec
{
    __m256 r, i;
};

inline Vec load (const float* re, const float* im) noexcept { return { _mm256_loadu_ps (re), _mm256_loadu_ps (im) }; }
inline void store (float* re, float* im, Vec v) noexcept
{
    _mm256_storeu_ps (re, v.r);
    _mm256_storeu_ps (im, v.i);
}
inline Vec add (Vec a, Vec b) noexcept { return { _mm256_add_ps (a.r, b.r), _mm256_add_ps (a.i, b.i) }; }
inline Vec sub (Vec a, Vec b) noexcept { return { _mm256_sub_ps (a.r, b.r), _mm256_sub_ps (a.i, b.i) }; }
inline Vec mul (Vec a, Vec w) noexcept
{
    return { _mm256_sub_ps (_mm256_mul_ps (a.r, w.r), _mm256_mul_ps (a.i, w.i)), _mm256_add_ps (_mm256_mul_ps (a.r, w.i), _mm256_mul_ps (a.i, w.r)) };
}
} // namespace

void real_fft_kernels::forwardPairAvx2 (float* re, float* im, const float* tr, const float* ti, int m, int h) noexcept
{
    const int q = h / 2;
    for (int b = 0; b < m; b += 2 * h)
        for (int j = 0; j < q; j += 8)
        {
            float* r0 = re + b + j;
            float* i0 = im + b + j;
            const auto x0 = load (r0, i0), x1 = load (r0 + q, i0 + q), x2 = load (r0 + 2 * q, i0 + 2 * q), x3 = load (r0 + 3 * q, i0 + 3 * q);
            const auto wa = load (tr + h + j, ti + h + j), wb = load (tr + h + j + q, ti + h + j + q), wc = load (tr + q + j, ti + q + j);
            const auto y0 = add (x0, x2), y2 = mul (sub (x0, x2), wa);
            const auto y1 = add (x1, x3), y3 = mul (sub (x1, x3), wb);
            store (r0, i0, add (y0, y1));
            store (r0 + q, i0 + q, mul (sub (y0, y1), wc));
            store (r0 + 2 * q, i0 + 2 * q, add (y2, y3));
            store (r0 + 3 * q, i0 + 3 * q, mul (sub (y2, y3), wc));
        }
}
