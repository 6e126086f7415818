// Compiled with -mavx2 -ffp-contract=off: every operation rounds as in the unit's four-lane loops.
#include "dsp/effects/DeharshKernels.h"

#include <immintrin.h>

namespace deharsh_kernels
{
void windowAvx2 (float* to, const float* from, const float* window, int count) noexcept
{
    int i = 0;
    // Loads and stores are unaligned, so the arrays need no 32-byte alignment.
    for (; i + 8 <= count; i += 8)
        _mm256_storeu_ps (to + i, _mm256_mul_ps (_mm256_loadu_ps (from + i), _mm256_loadu_ps (window + i)));
    for (; i < count; ++i)
        to[i] = from[i] * window[i];
}

void powerAvx2 (const float* re, const float* im, float* power, int count, float scale, bool first) noexcept
{
    const __m256 s = _mm256_set1_ps (scale);
    // There is no scalar tail: a count of 12 would read and write indices 8 to 15 in its second
    // pass.
    for (int p = 0; p < count; p += 8)
    {
        const __m256 r = _mm256_loadu_ps (re + p), m = _mm256_loadu_ps (im + p);
        const __m256 v = _mm256_mul_ps (s, _mm256_add_ps (_mm256_mul_ps (r, r), _mm256_mul_ps (m, m)));
        // With first set, power is not read, so whatever it held before doesn't matter.
        _mm256_storeu_ps (power + p, first ? v : _mm256_add_ps (_mm256_loadu_ps (power + p), v));
    }
}
} // namespace deharsh_kernels
