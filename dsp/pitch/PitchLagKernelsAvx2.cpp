/*
 * Adds one run of products to 24 correlation sums at once, held in six registers from the first
 * sample to the last so that memory is read and written once per sum.
 */
#include "dsp/pitch/PitchLagKernels.h"

#include <immintrin.h>

namespace pitch_lag_kernels
{
void addCoarseSumsAvx2 (const float* x, const double* even, const double* odd, int length, double* sums) noexcept
{
    constexpr int quads = group / 4;
    __m256d acc[quads];
    for (int q = 0; q < quads; ++q)
        acc[q] = _mm256_loadu_pd (sums + 4 * q);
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
        add (x[i], even + (i >> 1));
        add (x[i + 1], odd + (i >> 1));
    }
    // An odd length leaves one sample over, and its index is even, so it takes the even copy.
    if (i < length)
        add (x[i], even + (i >> 1));
    for (int q = 0; q < quads; ++q)
        _mm256_storeu_pd (sums + 4 * q, acc[q]);
}
} // namespace pitch_lag_kernels
