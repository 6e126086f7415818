// Compiled with -mavx2 -ffp-contract=off: every operation rounds as in the portable run.
#include "dsp/BiquadCascadeKernels.h"

#include <immintrin.h>

#include <cstdint>

namespace biquad_cascade_kernels
{
namespace
{
constexpr int piece = 128;
alignas (16) const float unused[5] {};

__attribute__ ((always_inline)) inline void interleave (const float* left, const float* right, float* frames, int n)
{
    int i = 0;
    for (; i + 8 <= n; i += 8)
    {
        const __m256 l = _mm256_loadu_ps (left + i), r = _mm256_loadu_ps (right + i);
        const __m256 lo = _mm256_unpacklo_ps (l, r), hi = _mm256_unpackhi_ps (l, r);
        _mm256_store_ps (frames + 2 * i, _mm256_permute2f128_ps (lo, hi, 0x20));
        _mm256_store_ps (frames + 2 * i + 8, _mm256_permute2f128_ps (lo, hi, 0x31));
    }
    for (; i < n; ++i)
    {
        frames[2 * i] = left[i];
        frames[2 * i + 1] = right[i];
    }
}

__attribute__ ((always_inline)) inline void deinterleave (const float* frames, float* left, float* right, int n)
{
    int i = 0;
    for (; i + 8 <= n; i += 8)
    {
        const __m256 a = _mm256_load_ps (frames + 2 * i), b = _mm256_load_ps (frames + 2 * i + 8);
        const __m256 lo = _mm256_permute2f128_ps (a, b, 0x20), hi = _mm256_permute2f128_ps (a, b, 0x31);
        _mm256_storeu_ps (left + i, _mm256_shuffle_ps (lo, hi, _MM_SHUFFLE (2, 0, 2, 0)));
        _mm256_storeu_ps (right + i, _mm256_shuffle_ps (lo, hi, _MM_SHUFFLE (3, 1, 3, 1)));
    }
    for (; i < n; ++i)
    {
        left[i] = frames[2 * i];
        right[i] = frames[2 * i + 1];
    }
}

// States within 1e-8 of zero (and NaN) become zero where the mask is set.
__attribute__ ((always_inline)) inline __m256 snapped (__m256 v, __m256 mask)
{
    const __m256 magnitude = _mm256_castsi256_ps (_mm256_set1_epi32 (0x7fffffff)), tiny = _mm256_set1_ps (1.0e-8f);
    return _mm256_blendv_ps (v, _mm256_and_ps (v, _mm256_cmp_ps (_mm256_and_ps (v, magnitude), tiny, _CMP_GT_OQ)), mask);
}

// m sections (1..4) over n frames in place, the first being frame `first` of the call; the lanes past
// them run on zero coefficients and are dropped. With a period, the states of the first `periodic`
// sections (1..m) snap after every frame that ends a period (a power of two, at least m).
template <int m>
void runSections (const float* const* coefficients, float* states, float* frames, int n, int first, int period, int periodic)
{
    const float* c[4];
    for (int q = 0; q < 4; ++q)
        c[q] = q < m ? coefficients[q] : unused;
    // Lane pairs q hold section q's values: b0 b0 b1 b1 ... from each section's first four.
    const __m128 c0 = _mm_loadu_ps (c[0]), c1 = _mm_loadu_ps (c[1]), c2 = _mm_loadu_ps (c[2]), c3 = _mm_loadu_ps (c[3]);
    const __m256 lo = _mm256_set_m128 (_mm_unpacklo_ps (c2, c3), _mm_unpacklo_ps (c0, c1));
    const __m256 hi = _mm256_set_m128 (_mm_unpackhi_ps (c2, c3), _mm_unpackhi_ps (c0, c1));
    const __m256 b0 = _mm256_permute_ps (lo, _MM_SHUFFLE (1, 1, 0, 0)), b1 = _mm256_permute_ps (lo, _MM_SHUFFLE (3, 3, 2, 2));
    const __m256 b2 = _mm256_permute_ps (hi, _MM_SHUFFLE (1, 1, 0, 0)), a1 = _mm256_permute_ps (hi, _MM_SHUFFLE (3, 3, 2, 2));
    const __m256 a2 = _mm256_setr_ps (c[0][4], c[0][4], c[1][4], c[1][4], c[2][4], c[2][4], c[3][4], c[3][4]);

    // states: s1 s1 s2 s2 per section; as pairs of floats, four sections are s1 s2 | s1 s2 ...
    alignas (32) float held[16] {};
    for (int k = 0; k < 4 * m; ++k)
        held[k] = states[k];
    __m256 s1, s2;
    {
        const __m256d p = _mm256_castps_pd (_mm256_load_ps (held)), r = _mm256_castps_pd (_mm256_load_ps (held + 8));
        s1 = _mm256_castpd_ps (_mm256_permute4x64_pd (_mm256_unpacklo_pd (p, r), _MM_SHUFFLE (3, 1, 2, 0)));
        s2 = _mm256_castpd_ps (_mm256_permute4x64_pd (_mm256_unpackhi_pd (p, r), _MM_SHUFFLE (3, 1, 2, 0)));
    }

    __m256 y = _mm256_setzero_ps();
    // Section 0 takes frame i (none past the last), the others the section before's last output.
    auto input = [&] (int i, bool framed) __attribute__ ((always_inline))
    {
        auto frame = [&] { return _mm256_castpd128_pd256 (_mm_load_sd (reinterpret_cast<const double*> (frames + 2 * i))); };
        if constexpr (m == 1)
            return _mm256_castpd_ps (frame());
        else
        {
            const __m256d moved = _mm256_permute4x64_pd (_mm256_castps_pd (y), _MM_SHUFFLE (2, 1, 0, 0));
            return _mm256_castpd_ps (framed ? _mm256_blend_pd (moved, frame(), 1) : moved);
        }
    };
    auto tick = [&] (__m256 x) __attribute__ ((always_inline))
    {
        y = _mm256_add_ps (_mm256_mul_ps (b0, x), s1);
        s1 = _mm256_add_ps (_mm256_sub_ps (_mm256_mul_ps (b1, x), _mm256_mul_ps (a1, y)), s2);
        s2 = _mm256_sub_ps (_mm256_mul_ps (b2, x), _mm256_mul_ps (a2, y));
    };
    // The last section's output of this step is frame i - (m - 1).
    auto put = [&] (int i) __attribute__ ((always_inline))
    {
        auto* out = reinterpret_cast<__m64*> (frames + 2 * (i - (m - 1)));
        if constexpr (m == 1)
            _mm_storel_pi (out, _mm256_castps256_ps128 (y));
        else if constexpr (m == 2)
            _mm_storeh_pi (out, _mm256_castps256_ps128 (y));
        else if constexpr (m == 3)
            _mm_storel_pi (out, _mm256_extractf128_ps (y, 1));
        else
            _mm_storeh_pi (out, _mm256_extractf128_ps (y, 1));
    };
    // A step where some section has no frame: those keep their states (and snap as their frame asks).
    const __m256i section = _mm256_setr_epi32 (0, 0, 1, 1, 2, 2, 3, 3);
    const __m256 snapping = _mm256_castsi256_ps (_mm256_cmpgt_epi32 (_mm256_set1_epi32 (periodic), section));
    auto partial = [&] (int i) __attribute__ ((always_inline))
    {
        const __m256 old1 = s1, old2 = s2;
        tick (input (i, i < n));
        const __m256i frame = _mm256_sub_epi32 (_mm256_set1_epi32 (i), section);
        const __m256i taken = _mm256_andnot_si256 (_mm256_cmpgt_epi32 (_mm256_setzero_si256(), frame), _mm256_cmpgt_epi32 (_mm256_set1_epi32 (n), frame));
        s1 = _mm256_blendv_ps (old1, s1, _mm256_castsi256_ps (taken));
        s2 = _mm256_blendv_ps (old2, s2, _mm256_castsi256_ps (taken));
        if (period > 0)
        {
            const __m256i ends = _mm256_and_si256 (_mm256_add_epi32 (frame, _mm256_set1_epi32 (first + 1)), _mm256_set1_epi32 (period - 1));
            const __m256 mask = _mm256_and_ps (snapping, _mm256_castsi256_ps (_mm256_and_si256 (taken, _mm256_cmpeq_epi32 (ends, _mm256_setzero_si256()))));
            s1 = snapped (s1, mask);
            s2 = snapped (s2, mask);
        }
        if (i >= m - 1)
            put (i);
    };

    int i = 0;
    for (; i < n && i < m - 1; ++i)
        partial (i);
    // The steps in between run free but for the m after each period's end (section q snaps on the q-th).
    alignas (32) static const std::int32_t pairs[4][8] { { -1, -1 }, { 0, 0, -1, -1 }, { 0, 0, 0, 0, -1, -1 }, { 0, 0, 0, 0, 0, 0, -1, -1 } };
    int end = period > 0 ? period - 1 - (first & (period - 1)) : n; // the step at which section 0 ends a period
    while (period > 0 && end + m - 1 < i)
        end += period;
    while (i < n)
    {
        for (const int stop = end < n ? end : n; i < stop; ++i)
        {
            tick (input (i, true));
            put (i);
        }
        for (int q = i - end; i < n && q < m; ++i, ++q)
        {
            tick (input (i, true));
            const __m256 mask = _mm256_and_ps (snapping, _mm256_load_ps (reinterpret_cast<const float*> (pairs[q])));
            s1 = snapped (s1, mask);
            s2 = snapped (s2, mask);
            put (i);
        }
        end += period;
    }
    for (; i < n + m - 1; ++i)
        partial (i);

    const __m256d p = _mm256_permute4x64_pd (_mm256_castps_pd (s1), _MM_SHUFFLE (3, 1, 2, 0));
    const __m256d r = _mm256_permute4x64_pd (_mm256_castps_pd (s2), _MM_SHUFFLE (3, 1, 2, 0));
    _mm256_store_ps (held, _mm256_castpd_ps (_mm256_unpacklo_pd (p, r)));
    _mm256_store_ps (held + 8, _mm256_castpd_ps (_mm256_unpackhi_pd (p, r)));
    for (int k = 0; k < 4 * m; ++k)
        states[k] = held[k];
}
} // namespace

void processStereoAvx2 (const float* const* coefficients, std::size_t count, float* states, float* left, float* right, int n, int snapEvery,
                        std::size_t periodic) noexcept
{
    alignas (32) float frames[2 * piece];
    for (int start = 0; start < n; start += piece)
    {
        const int k = n - start < piece ? n - start : piece;
        interleave (left + start, right + start, frames, k);
        // The sections of a pass that snap with the period, and the period (none when no section does).
        auto snapping = [&] (std::size_t s, int m) { return s < periodic ? (periodic - s < static_cast<std::size_t> (m) ? static_cast<int> (periodic - s) : m) : 0; };
        auto periodOf = [&] (std::size_t s, int m) { return snapping (s, m) > 0 ? snapEvery : 0; };
        std::size_t s = 0;
        for (; s + 4 <= count; s += 4)
            runSections<4> (coefficients + s, states + 4 * s, frames, k, start, periodOf (s, 4), snapping (s, 4));
        switch (count - s)
        {
            case 3: runSections<3> (coefficients + s, states + 4 * s, frames, k, start, periodOf (s, 3), snapping (s, 3)); break;
            case 2: runSections<2> (coefficients + s, states + 4 * s, frames, k, start, periodOf (s, 2), snapping (s, 2)); break;
            case 1: runSections<1> (coefficients + s, states + 4 * s, frames, k, start, periodOf (s, 1), snapping (s, 1)); break;
            default: break;
        }
        deinterleave (frames, left + start, right + start, k);
    }
    if (n <= 0)
        return;
    // The portable run's snap: |v| <= 1e-8 (and NaN) becomes zero.
    const __m256 magnitude = _mm256_castsi256_ps (_mm256_set1_epi32 (0x7fffffff)), tiny = _mm256_set1_ps (1.0e-8f);
    std::size_t k = 0;
    for (; k + 8 <= 4 * count; k += 8)
    {
        const __m256 v = _mm256_loadu_ps (states + k);
        _mm256_storeu_ps (states + k, _mm256_and_ps (v, _mm256_cmp_ps (_mm256_and_ps (v, magnitude), tiny, _CMP_GT_OQ)));
    }
    for (; k < 4 * count; ++k)
        states[k] = (states[k] < -1.0e-8f || states[k] > 1.0e-8f) ? states[k] : 0.0f;
}
} // namespace biquad_cascade_kernels
