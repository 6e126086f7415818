// Compiled with -mavx2 -ffp-contract=off: every operation rounds as in the one-section loop.
#include "dsp/effects/StaggeredBiquadQuad.h"

#include <immintrin.h>

namespace staggered_biquad_quad
{
void runAvx2 (float* frames, int n, const float* c, float* s1Out, float* s2Out) noexcept
{
    if (n <= 0)
        return;
    // Section q's k-th coefficient sits at c[5q + k] and fills both of its channel lanes: spread
    // (3) takes a1 from c[3], c[8], c[13] and c[18].
    auto spread = [c] (int k) __attribute__ ((always_inline)) { return _mm256_setr_ps (c[k], c[k], c[5 + k], c[5 + k], c[10 + k], c[10 + k], c[15 + k], c[15 + k]); };
    const __m256 b0 = spread (0), b1 = spread (1), b2 = spread (2), a1 = spread (3), a2 = spread (4);
    __m256 s1 = _mm256_loadu_ps (s1Out), s2 = _mm256_loadu_ps (s2Out);
    __m256 y = _mm256_setzero_ps();

    // Each section takes the one before's output of the last step; the first the new frame.
    auto input = [&] (int i) __attribute__ ((always_inline))
    {
        // Moves pairs 0 to 2 of y up one section; pair 3 has already left through put. Pair 0 also
        // stays behind as a leftover, which the new frame replaces or, past the end, partial's
        // mask ignores.
        const __m256d moved = _mm256_permute4x64_pd (_mm256_castps_pd (y), _MM_SHUFFLE (2, 1, 0, 0));
        if (i >= n)
            return _mm256_castpd_ps (moved);
        const __m256d frame = _mm256_castpd128_pd256 (_mm_load_sd (reinterpret_cast<const double*> (frames + 2 * i)));
        return _mm256_castpd_ps (_mm256_blend_pd (moved, frame, 1));
    };
    auto tick = [&] (__m256 x) __attribute__ ((always_inline))
    {
        y = _mm256_add_ps (_mm256_mul_ps (b0, x), s1);
        s1 = _mm256_add_ps (_mm256_sub_ps (_mm256_mul_ps (b1, x), _mm256_mul_ps (a1, y)), s2);
        s2 = _mm256_sub_ps (_mm256_mul_ps (b2, x), _mm256_mul_ps (a2, y));
    };
    // Section 3's output at step i belongs to frame i - 3, which was read three steps ago, so
    // writing over it loses no input.
    auto put = [&] (int i) __attribute__ ((always_inline)) { _mm_storeh_pi (reinterpret_cast<__m64*> (frames + 2 * (i - 3)), _mm256_extractf128_ps (y, 1)); };
    // A step where some section has no frame: those keep their states.
    const __m256i section = _mm256_setr_epi32 (0, 0, 1, 1, 2, 2, 3, 3);
    auto partial = [&] (int i) __attribute__ ((always_inline))
    {
        const __m256 old1 = s1, old2 = s2;
        tick (input (i));
        const __m256i frame = _mm256_sub_epi32 (_mm256_set1_epi32 (i), section);
        // Taken means 0 <= i - q < n. With n = 2, step 2 faces frames 2, 1, 0 and -1, so just
        // sections 1 and 2 keep their new states.
        const __m256i taken = _mm256_andnot_si256 (_mm256_cmpgt_epi32 (_mm256_setzero_si256(), frame), _mm256_cmpgt_epi32 (_mm256_set1_epi32 (n), frame));
        s1 = _mm256_blendv_ps (old1, s1, _mm256_castsi256_ps (taken));
        s2 = _mm256_blendv_ps (old2, s2, _mm256_castsi256_ps (taken));
        if (i >= 3)
            put (i);
    };

    int i = 0;
    for (; i < n && i < 3; ++i)
        partial (i);
    for (; i < n; ++i)
    {
        tick (input (i));
        put (i);
    }
    // Drains the sections: with n = 10, steps 10 to 12 write frames 7 to 9. For n below 3 the
    // filling also ends here.
    for (; i < n + 3; ++i)
        partial (i);
    _mm256_storeu_ps (s1Out, s1);
    _mm256_storeu_ps (s2Out, s2);
}
} // namespace staggered_biquad_quad
