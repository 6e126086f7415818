// Compiled with -mavx2 and without FMA (a fused multiply-add would round differently from the
// baseline); only called after the run-time check in RealFft.cpp.
#include "dsp/convolution/RealFftKernels.h"
#include "dsp/convolution/SplitComplexLanes.h"

#include <immintrin.h>

namespace
{
struct AvxOps
{
    using Reg = __m256;
    static constexpr int width = 8;
    static Reg load (const float* p) noexcept { return _mm256_loadu_ps (p); }
    static void store (float* p, Reg v) noexcept { _mm256_storeu_ps (p, v); }
    static Reg add (Reg a, Reg b) noexcept { return _mm256_add_ps (a, b); }
    static Reg sub (Reg a, Reg b) noexcept { return _mm256_sub_ps (a, b); }
    static Reg mul (Reg a, Reg b) noexcept { return _mm256_mul_ps (a, b); }
    static Reg reverse (Reg v) noexcept
    {
        // This shuffle works inside each 128-bit half only, so lanes 0 to 7 become 3, 2, 1, 0, 7,
        // 6, 5, 4; swapping the halves then completes the reversal to 7 down to 0.
        const Reg r = _mm256_permute_ps (v, _MM_SHUFFLE (0, 1, 2, 3));
        return _mm256_permute2f128_ps (r, r, 0x01);
    }
};

// Four lanes, for the split's first octave.
struct SseOps
{
    using Reg = __m128;
    static constexpr int width = 4;
    static Reg load (const float* p) noexcept { return _mm_loadu_ps (p); }
    static void store (float* p, Reg v) noexcept { _mm_storeu_ps (p, v); }
    static Reg add (Reg a, Reg b) noexcept { return _mm_add_ps (a, b); }
    static Reg sub (Reg a, Reg b) noexcept { return _mm_sub_ps (a, b); }
    static Reg mul (Reg a, Reg b) noexcept { return _mm_mul_ps (a, b); }
    static Reg reverse (Reg v) noexcept { return _mm_shuffle_ps (v, v, _MM_SHUFFLE (0, 1, 2, 3)); }
};
} // namespace

// complexForward calls this with h of 16 or more, so the quarter blocks of h / 2 values fill at
// least one register of eight.
void real_fft_kernels::forwardPairAvx2 (float* re, float* im, const float* tr, const float* ti, int m, int h) noexcept
{
    split_complex::forwardPair<AvxOps> (re, im, tr, ti, m, h);
}

namespace
{
// _MM_TRANSPOSE4_PS in each 128-bit half.
inline void transposeHalves (__m256& r0, __m256& r1, __m256& r2, __m256& r3) noexcept
{
    // Groups of four never cross the middle of a register, so the two halves can be transposed
    // independently, and a second call restores the original order.
    const auto t0 = _mm256_unpacklo_ps (r0, r1), t1 = _mm256_unpacklo_ps (r2, r3);
    const auto t2 = _mm256_unpackhi_ps (r0, r1), t3 = _mm256_unpackhi_ps (r2, r3);
    r0 = _mm256_shuffle_ps (t0, t1, _MM_SHUFFLE (1, 0, 1, 0));
    r1 = _mm256_shuffle_ps (t0, t1, _MM_SHUFFLE (3, 2, 3, 2));
    r2 = _mm256_shuffle_ps (t2, t3, _MM_SHUFFLE (1, 0, 1, 0));
    r3 = _mm256_shuffle_ps (t2, t3, _MM_SHUFFLE (3, 2, 3, 2));
}

using V = split_complex::Lanes<AvxOps>;

// Half-sizes 8 and 4 over the sixteen values at re, im: forwardPair's operations for h = 8.
// Returns the values in memory order, [0, 8) in lo and [8, 16) in hi.
inline void pairOfEight (const float* re, const float* im, V wab, V wc, V& lo, V& hi) noexcept
{
    using namespace split_complex;
    // One register spans two quarters of four values, so the first stage is a single butterfly:
    // the low half of wab serves the first quarter and the high half the second.
    const auto a = V::load (re, im), b = V::load (re + 8, im + 8);
    const auto y = add (a, b), z = mul (sub (a, b), wab); // [y0 | y1], [y2 | y3]
    // The second stage combines neighbours that now share a register. Selector 0x20 joins the two
    // low halves and 0x31 the two high ones, which gives p = [y0 | y2] and q = [y1 | y3].
    const V p { _mm256_permute2f128_ps (y.r, z.r, 0x20), _mm256_permute2f128_ps (y.i, z.i, 0x20) };
    const V q { _mm256_permute2f128_ps (y.r, z.r, 0x31), _mm256_permute2f128_ps (y.i, z.i, 0x31) };
    const auto s = add (p, q), d = mul (sub (p, q), wc); // [out0 | out2], [out1 | out3]
    // The sums and differences are out of memory order here; the same selectors turn them into
    // [out0 | out1] and [out2 | out3].
    lo = { _mm256_permute2f128_ps (s.r, d.r, 0x20), _mm256_permute2f128_ps (s.i, d.i, 0x20) };
    hi = { _mm256_permute2f128_ps (s.r, d.r, 0x31), _mm256_permute2f128_ps (s.i, d.i, 0x31) };
}
} // namespace

void real_fft_kernels::forwardTailAvx2 (float* re, float* im, const float* tr, const float* ti, int m) noexcept
{
    // The eight factors of half-size 8, from table entries 8 to 15.
    const auto wab = V::load (tr + 8, ti + 8);
    // The four factors of half-size 4 are repeated in both halves, because pairOfEight runs two
    // blocks of that stage side by side.
    const V wc { _mm256_broadcast_ps (reinterpret_cast<const __m128*> (tr + 4)), _mm256_broadcast_ps (reinterpret_cast<const __m128*> (ti + 4)) };
    // m must be a multiple of 32, or the last step would run past the arrays; complexForward sends
    // smaller transforms to the baseline tail.
    for (int g = 0; g < m; g += 32)
    {
        V v0, v1, v2, v3;
        pairOfEight (re + g, im + g, wab, wc, v0, v1);
        pairOfEight (re + g + 16, im + g + 16, wab, wc, v2, v3);
        // The four-point butterflies of RealFft's last pass, eight groups of four at a time.
        transposeHalves (v0.r, v1.r, v2.r, v3.r);
        transposeHalves (v0.i, v1.i, v2.i, v3.i);
        // After the transposes v0 holds values 0, 8, 16, 24 | 4, 12, 20, 28 of the block, the
        // first member of eight groups; v1, v2 and v3 hold the second, third and fourth.
        const auto b0r = _mm256_add_ps (v0.r, v2.r), b0i = _mm256_add_ps (v0.i, v2.i);
        const auto b2r = _mm256_sub_ps (v0.r, v2.r), b2i = _mm256_sub_ps (v0.i, v2.i);
        const auto b1r = _mm256_add_ps (v1.r, v3.r), b1i = _mm256_add_ps (v1.i, v3.i);
        // The difference of the second and fourth members times -i: the parts swap places and the
        // new imaginary part changes sign, so no multiplication is needed.
        const auto b3r = _mm256_sub_ps (v1.i, v3.i), b3i = _mm256_sub_ps (v3.r, v1.r);
        v0 = { _mm256_add_ps (b0r, b1r), _mm256_add_ps (b0i, b1i) };
        v1 = { _mm256_sub_ps (b0r, b1r), _mm256_sub_ps (b0i, b1i) };
        v2 = { _mm256_add_ps (b2r, b3r), _mm256_add_ps (b2i, b3i) };
        v3 = { _mm256_sub_ps (b2r, b3r), _mm256_sub_ps (b2i, b3i) };
        // Brings the groups back to memory order before the four stores.
        transposeHalves (v0.r, v1.r, v2.r, v3.r);
        transposeHalves (v0.i, v1.i, v2.i, v3.i);
        split_complex::store (re + g, im + g, v0);
        split_complex::store (re + g + 8, im + g + 8, v1);
        split_complex::store (re + g + 16, im + g + 16, v2);
        split_complex::store (re + g + 24, im + g + 24, v3);
    }
}

void real_fft_kernels::forwardSplitAvx2 (const float* zr, const float* zi, const float* wr, const float* wi, float* re, float* im, int m) noexcept
{
    // With m = 8 there is no octave from 8, and the group below would reach up to position 15.
    if (m < 16)
        return;
    // The octave from 8 holds four pairs; every one above at least eight.
    split_complex::forwardSplitGroup<SseOps> (zr, zi, wr, wi, re, im, 8, 12);
    // The mirrored group starts at 3 * base - 8 - p: for base 16 and p = 16 that is 24, so
    // positions 16 to 23 pair with 31 down to 24. Half an octave is a multiple of 8 from here on,
    // so no remainder arises.
    for (int base = 16; base < m; base <<= 1)
        for (int p = base; p < base + base / 2; p += 8)
            split_complex::forwardSplitGroup<AvxOps> (zr, zi, wr, wi, re, im, p, 3 * base - 8 - p);
}
