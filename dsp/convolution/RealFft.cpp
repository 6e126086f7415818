/*
 * Computes real transforms of n samples through a complex transform of half the size, m = n / 2.
 * forward packs even samples as real and odd ones as imaginary parts, runs complexForward, which
 * leaves the bins bit-reversed, then splits mirrored bins into the real signal's spectrum; inverse
 * takes the same steps backwards. Staying in bit-reversed order avoids a reordering pass, and
 * multiplyAdd works on that layout directly. The tables are fixed after construction, but both
 * directions write to workRe and workIm, so one object must not run two transforms at the same
 * time.
 */
#include "dsp/convolution/RealFft.h"
#include "dsp/convolution/RealFftKernels.h"
#include "dsp/convolution/SplitComplexLanes.h"

#include "dsp/CpuFeatures.h"
#include "dsp/SseIntrinsics.h"

#include <cassert>
#include <algorithm>
#include <cmath>

namespace
{
[[maybe_unused]] bool isPowerOfTwo (int v) { return v > 0 && (v & (v - 1)) == 0; }

// Four-point butterflies over groups of four neighbours: the last two stages of the forward
// transform (half-sizes 2 and 1), or the first two of the inverse one.
template <bool Forward>
inline void fourPoint (float& r0, float& i0, float& r1, float& i1, float& r2, float& i2, float& r3, float& i3) noexcept
{
    if constexpr (Forward)
    {
        // The outputs land in the order of bins 0, 2, 1, 3. Input 0, 1, 0, 0 gives b1 = 1 and b3 =
        // -i, so the results are 1, -1, -i, i.
        const float b0r = r0 + r2, b0i = i0 + i2, b2r = r0 - r2, b2i = i0 - i2;
        const float b1r = r1 + r3, b1i = i1 + i3;
        const float b3r = i1 - i3, b3i = r3 - r1; // (a1 - a3) * -i
        r0 = b0r + b1r; i0 = b0i + b1i;
        r1 = b0r - b1r; i1 = b0i - b1i;
        r2 = b2r + b3r; i2 = b2i + b3i;
        r3 = b2r - b3r; i3 = b2i - b3i;
    }
    else
    {
        // Takes bins in the order 0, 2, 1, 3 and returns four times the input of the forward case:
        // 1, -1, -i, i becomes 0, 4, 0, 0.
        const float b0r = r0 + r1, b0i = i0 + i1, b1r = r0 - r1, b1i = i0 - i1;
        const float b2r = r2 + r3, b2i = i2 + i3;
        const float tr = i3 - i2, ti = r2 - r3; // (a2 - a3) * i
        r0 = b0r + b2r; i0 = b0i + b2i;
        r2 = b0r - b2r; i2 = b0i - b2i;
        r1 = b1r + tr; i1 = b1i + ti;
        r3 = b1r - tr; i3 = b1i - ti;
    }
}

// The same operations in the same order as fourPoint, on four groups at once; a change to one must
// be made in the other.
template <bool Forward>
inline void fourPointVector (__m128& r0, __m128& i0, __m128& r1, __m128& i1, __m128& r2, __m128& i2, __m128& r3, __m128& i3) noexcept
{
    if constexpr (Forward)
    {
        const auto b0r = _mm_add_ps (r0, r2), b0i = _mm_add_ps (i0, i2);
        const auto b2r = _mm_sub_ps (r0, r2), b2i = _mm_sub_ps (i0, i2);
        const auto b1r = _mm_add_ps (r1, r3), b1i = _mm_add_ps (i1, i3);
        const auto b3r = _mm_sub_ps (i1, i3), b3i = _mm_sub_ps (r3, r1);
        r0 = _mm_add_ps (b0r, b1r); i0 = _mm_add_ps (b0i, b1i);
        r1 = _mm_sub_ps (b0r, b1r); i1 = _mm_sub_ps (b0i, b1i);
        r2 = _mm_add_ps (b2r, b3r); i2 = _mm_add_ps (b2i, b3i);
        r3 = _mm_sub_ps (b2r, b3r); i3 = _mm_sub_ps (b2i, b3i);
    }
    else
    {
        const auto b0r = _mm_add_ps (r0, r1), b0i = _mm_add_ps (i0, i1);
        const auto b1r = _mm_sub_ps (r0, r1), b1i = _mm_sub_ps (i0, i1);
        const auto b2r = _mm_add_ps (r2, r3), b2i = _mm_add_ps (i2, i3);
        const auto tr = _mm_sub_ps (i3, i2), ti = _mm_sub_ps (r2, r3);
        r0 = _mm_add_ps (b0r, b2r); i0 = _mm_add_ps (b0i, b2i);
        r2 = _mm_sub_ps (b0r, b2r); i2 = _mm_sub_ps (b0i, b2i);
        r1 = _mm_add_ps (b1r, tr); i1 = _mm_add_ps (b1i, ti);
        r3 = _mm_sub_ps (b1r, tr); i3 = _mm_sub_ps (b1i, ti);
    }
}

template <bool Forward>
void fourPointPass (float* re, float* im, int m) noexcept
{
    int g = 0;
    // Sixteen values at a time: four groups, transposed so each vector holds one position of four groups.
    for (; g + 16 <= m; g += 16)
    {
        auto r0 = _mm_loadu_ps (re + g), r1 = _mm_loadu_ps (re + g + 4), r2 = _mm_loadu_ps (re + g + 8), r3 = _mm_loadu_ps (re + g + 12);
        auto i0 = _mm_loadu_ps (im + g), i1 = _mm_loadu_ps (im + g + 4), i2 = _mm_loadu_ps (im + g + 8), i3 = _mm_loadu_ps (im + g + 12);
        _MM_TRANSPOSE4_PS (r0, r1, r2, r3);
        _MM_TRANSPOSE4_PS (i0, i1, i2, i3);
        fourPointVector<Forward> (r0, i0, r1, i1, r2, i2, r3, i3);
        // Transposing again puts the results back into memory order, group after group.
        _MM_TRANSPOSE4_PS (r0, r1, r2, r3);
        _MM_TRANSPOSE4_PS (i0, i1, i2, i3);
        _mm_storeu_ps (re + g, r0); _mm_storeu_ps (re + g + 4, r1); _mm_storeu_ps (re + g + 8, r2); _mm_storeu_ps (re + g + 12, r3);
        _mm_storeu_ps (im + g, i0); _mm_storeu_ps (im + g + 4, i1); _mm_storeu_ps (im + g + 8, i2); _mm_storeu_ps (im + g + 12, i3);
    }
    // Runs only for m = 8, as two groups; larger powers of two are multiples of 16 and leave
    // nothing over.
    for (; g < m; g += 4)
        fourPoint<Forward> (re[g], im[g], re[g + 1], im[g + 1], re[g + 2], im[g + 2], re[g + 3], im[g + 3]);
}
} // namespace

RealFft::RealFft (int size) : n (size), m (size / 2)
{
    // Sizes from 16 give m of at least 8, a multiple of 4, which the loops that step by four
    // values without a remainder loop depend on. The check exists in debug builds only.
    assert (isPowerOfTwo (size) && size >= 16 && size <= 32768);
    stageRe.assign (static_cast<size_t> (m), 0.0f);
    stageIm.assign (static_cast<size_t> (m), 0.0f);
    for (int h = 1; h < m; h <<= 1)
        for (int j = 0; j < h; ++j)
        {
            // The stages share one array without overlap, filling entries 1 to m - 1. For h = 4
            // and j = 1 the angle is pi / 4, so entry 5 holds 0.7071 and -0.7071. Working in
            // double keeps the error down to the final rounding.
            const double a = M_PI * j / h;
            stageRe[static_cast<size_t> (h + j)] = static_cast<float> (std::cos (a));
            stageIm[static_cast<size_t> (h + j)] = static_cast<float> (-std::sin (a));
        }
    // Ends as the base-2 logarithm of m: 3 for m = 8, where k = 3 (011) then reverses to 6 (110).
    int bits = 0;
    while ((1 << bits) < m)
        ++bits;
    reversed.resize (static_cast<size_t> (m));
    for (int k = 0; k < m; ++k)
    {
        int r = 0;
        for (int b = 0; b < bits; ++b)
            r |= ((k >> b) & 1) << (bits - 1 - b);
        reversed[static_cast<size_t> (k)] = r;
    }
    // Position p of the bit-reversed spectrum holds bin reversed[p].
    splitRe.resize (static_cast<size_t> (m));
    splitIm.resize (static_cast<size_t> (m));
    for (int p = 0; p < m; ++p)
    {
        // Storing the factors by position lets the split load neighbours straight into a vector.
        // For n = 16, position 1 holds bin 4, so the angle is pi / 2 and the factor is -i.
        const double a = 2.0 * M_PI * reversed[static_cast<size_t> (p)] / n;
        splitRe[static_cast<size_t> (p)] = static_cast<float> (std::cos (a));
        splitIm[static_cast<size_t> (p)] = static_cast<float> (-std::sin (a));
    }
    workRe.assign (static_cast<size_t> (m), 0.0f);
    workIm.assign (static_cast<size_t> (m), 0.0f);
}

namespace
{
struct SseOps
{
    using Reg = __m128;
    static constexpr int width = 4;
    static Reg load (const float* p) noexcept { return _mm_loadu_ps (p); }
    static void store (float* p, Reg v) noexcept { _mm_storeu_ps (p, v); }
    static Reg add (Reg a, Reg b) noexcept { return _mm_add_ps (a, b); }
    static Reg sub (Reg a, Reg b) noexcept { return _mm_sub_ps (a, b); }
    static Reg mul (Reg a, Reg b) noexcept { return _mm_mul_ps (a, b); }
    // Turns lanes 0, 1, 2, 3 into 3, 2, 1, 0, for the mirrored partner of a group.
    static Reg reverse (Reg v) noexcept { return _mm_shuffle_ps (v, v, _MM_SHUFFLE (0, 1, 2, 3)); }
};
using Vec = split_complex::Lanes<SseOps>;
inline Vec load (const float* re, const float* im) noexcept { return Vec::load (re, im); }
using split_complex::add;
using split_complex::mul;
using split_complex::mulConj;
using split_complex::store;
using split_complex::sub;
} // namespace

void real_fft_kernels::forwardPairBaseline (float* re, float* im, const float* tr, const float* ti, int m, int h) noexcept
{
    split_complex::forwardPair<SseOps> (re, im, tr, ti, m, h);
}

void real_fft_kernels::forwardTailBaseline (float* re, float* im, const float* tr, const float* ti, int m) noexcept
{
    // Finishes the transform from half-size 8: the pair covers half-sizes 8 and 4, the four-point
    // pass 2 and 1.
    split_complex::forwardPair<SseOps> (re, im, tr, ti, m, 8);
    fourPointPass<true> (re, im, m);
}

// Needs both a build that contains the AVX2 kernels and a processor that can run them.
bool real_fft_kernels::avx2Available() noexcept
{
#if KORVEX_REAL_FFT_AVX2
    return drovak::dsp::cpu_features::avx2();
#else
    return false;
#endif
}

// Stages go in pairs (half-sizes 2q then q) while they can, so each value is loaded and stored
// once per two stages.
void RealFft::complexForward (float* re, float* im) const noexcept
{
    const float* tr = stageRe.data();
    const float* ti = stageIm.data();
    // Dividing by four ends at 8 or 4, depending on the size. m = 64 runs 32, then 8 and the tail;
    // m = 32 runs 16, then 4, which leaves one single stage before the four-point pass.
    int h = m / 2;
#if KORVEX_REAL_FFT_AVX2
    if (real_fft_kernels::avx2Available())
    {
        for (; h >= 16; h /= 4)
            real_fft_kernels::forwardPairAvx2 (re, im, tr, ti, m, h);
        // The AVX2 tail works on 32 values per step, so m = 16 falls through to the baseline tail.
        // When h ends at 4, the baseline loop below has nothing left to do and the single stage
        // follows.
        if (h == 8 && m >= 32)
        {
            real_fft_kernels::forwardTailAvx2 (re, im, tr, ti, m);
            return;
        }
    }
#endif
    for (; h >= 16; h /= 4)
        real_fft_kernels::forwardPairBaseline (re, im, tr, ti, m, h);
    if (h == 8)
    {
        real_fft_kernels::forwardTailBaseline (re, im, tr, ti, m);
        return;
    }
    if (h == 4)
        for (int b = 0; b < m; b += 8)
        {
            const auto a = load (re + b, im + b), c = load (re + b + 4, im + b + 4);
            store (re + b, im + b, add (a, c));
            // The difference is multiplied after the subtraction; complexInverse mirrors this by
            // multiplying with the conjugate before its add and subtract.
            store (re + b + 4, im + b + 4, mul (sub (a, c), load (tr + 4, ti + 4)));
        }
    fourPointPass<true> (re, im, m);
}

void RealFft::complexInverse (float* re, float* im) const noexcept
{
    const float* tr = stageRe.data();
    const float* ti = stageIm.data();
    fourPointPass<false> (re, im, m);
    // Counts the stages left after the four-point pass, from half-size 4 to m / 2. An odd count,
    // such as 3 for m = 32, takes one single stage first so that the rest go in pairs; m = 16 has
    // 2 and needs none.
    int stages = 0;
    for (int h = 4; h < m; h <<= 1)
        ++stages;
    int q = 4;
    if (stages % 2 == 1)
    {
        for (int b = 0; b < m; b += 8)
        {
            const auto a = load (re + b, im + b), c = mulConj (load (re + b + 4, im + b + 4), load (tr + 4, ti + 4));
            store (re + b, im + b, add (a, c));
            store (re + b + 4, im + b + 4, sub (a, c));
        }
        q = 8;
    }
    for (; q < m; q *= 4)
    {
        // Joins half-sizes q and 2q in one pass over blocks of 4q values. For m = 32, q starts at
        // 8 and one pass with h = 16 completes the transform.
        const int h = 2 * q;
        for (int b = 0; b < m; b += 2 * h)
            for (int j = 0; j < q; j += 4)
            {
                float* r0 = re + b + j;
                float* i0 = im + b + j;
                const auto x0 = load (r0, i0), x1 = load (r0 + q, i0 + q), x2 = load (r0 + 2 * q, i0 + 2 * q), x3 = load (r0 + 3 * q, i0 + 3 * q);
                // wc serves both inner butterflies, since they belong to the same stage of
                // half-size q. The outer stage is twice as long, so its factors come from two
                // places: wa for the first q entries and wb for the next q.
                const auto wc = load (tr + q + j, ti + q + j), wa = load (tr + h + j, ti + h + j), wb = load (tr + h + j + q, ti + h + j + q);
                const auto c1 = mulConj (x1, wc), c3 = mulConj (x3, wc);
                const auto y0 = add (x0, c1), y1 = sub (x0, c1), y2 = add (x2, c3), y3 = sub (x2, c3);
                const auto c2 = mulConj (y2, wa), c4 = mulConj (y3, wb);
                store (r0, i0, add (y0, c2));
                store (r0 + 2 * q, i0 + 2 * q, sub (y0, c2));
                store (r0 + q, i0 + q, add (y1, c4));
                store (r0 + 3 * q, i0 + 3 * q, sub (y1, c4));
            }
    }
}

// Bins k and m - k, which the split between the half-size complex transform and the real one pairs,
// sit mirrored inside each octave [2^c, 2^(c+1)) of bit-reversed positions: p and 3 * 2^c - 1 - p.
template <typename Pair, typename Quad>
void RealFft::forEachPair (Pair&& pair, Quad&& quad, int below) const noexcept
{
    // Position 0 is left out, as it holds DC and Nyquist. Position 1 is bin m / 2 and pairs with
    // itself; then come 2 with 3, 4 with 7 and 5 with 6. From 8 on, whole groups are paired: p = 8
    // gives q = 12, so 8 to 11 meet 15 down to 12.
    for (int base = 1; base < std::min (m, below); base <<= 1)
    {
        const int half = std::max (1, base / 2);
        if (base < 8)
            for (int p = base; p < base + half; ++p)
                pair (p, 3 * base - 1 - p);
        else
            for (int p = base; p < base + half; p += 4)
                quad (p, 3 * base - 4 - p);
    }
}

void real_fft_kernels::forwardSplitBaseline (const float* zr, const float* zi, const float* wr, const float* wi, float* re, float* im, int m) noexcept
{
    // Walks the same groups as forEachPair does from octave 8 up. With m = 8 there are none, and
    // the scalar pairs have done everything.
    for (int base = 8; base < m; base <<= 1)
        for (int p = base; p < base + base / 2; p += 4)
            split_complex::forwardSplitGroup<SseOps> (zr, zi, wr, wi, re, im, p, 3 * base - 4 - p);
}

void RealFft::forward (const float* time, float* re, float* im) noexcept
{
    float* zr = workRe.data();
    float* zi = workIm.data();
    for (int j = 0; j < m; j += 4)
    {
        const auto a = _mm_loadu_ps (time + 2 * j), b = _mm_loadu_ps (time + 2 * j + 4);
        // Takes samples 0, 2, 4, 6 into the real part; the next line takes 1, 3, 5, 7 into the
        // imaginary part.
        _mm_storeu_ps (zr + j, _mm_shuffle_ps (a, b, _MM_SHUFFLE (2, 0, 2, 0)));
        _mm_storeu_ps (zi + j, _mm_shuffle_ps (a, b, _MM_SHUFFLE (3, 1, 3, 1)));
    }
    complexForward (zr, zi);

    // Sum and difference of the even and odd totals give DC and Nyquist. The factor 2 matches the
    // pairs below, which add two bins without halving: a lone 1 at sample 0 yields 2 in re[0] and
    // im[0], and 2 + 0i in the other bins.
    re[0] = 2.0f * (zr[0] + zi[0]);
    im[0] = 2.0f * (zr[0] - zi[0]);
    const float* wr = splitRe.data();
    const float* wi = splitIm.data();
    // The limit of 8 keeps this to positions 1 to 7, so the empty group handler is never called;
    // the kernels below take the octaves from 8.
    forEachPair (
        [&] (int p, int q) {
            // fer and fei are the even samples' part, for_ and foi the odd samples' part before
            // its factor. The partner bin is the conjugate of their difference, hence the swapped
            // sign in im[q]. When p equals q, both writes give the same bin.
            const float fer = zr[p] + zr[q], fei = zi[p] - zi[q];
            const float for_ = zi[p] + zi[q], foi = zr[q] - zr[p]; // (Zk - conj Zm) * -i
            const float tr = wr[p] * for_ - wi[p] * foi, ti = wr[p] * foi + wi[p] * for_;
            re[p] = fer + tr;
            im[p] = fei + ti;
            re[q] = fer - tr;
            im[q] = ti - fei;
        },
        [] (int, int) {}, 8);
#if KORVEX_REAL_FFT_AVX2
    if (real_fft_kernels::avx2Available())
    {
        real_fft_kernels::forwardSplitAvx2 (zr, zi, wr, wi, re, im, m);
        return;
    }
#endif
    real_fft_kernels::forwardSplitBaseline (zr, zi, wr, wi, re, im, m);
}

void RealFft::inverse (const float* re, const float* im, float* time) noexcept
{
    float* zr = workRe.data();
    float* zi = workIm.data();
    // Undoes the DC and Nyquist step without halving, so forward's values come back four times as
    // large. The complex inverse adds a factor of m, and 4m is the 2n of the round trip.
    zr[0] = re[0] + im[0];
    zi[0] = re[0] - im[0];
    const float* wr = splitRe.data();
    const float* wi = splitIm.data();
    forEachPair (
        [&] (int p, int q) {
            // The sum restores the even part and the difference, times the conjugate factor, the
            // odd part; they recombine as even + i * odd at p, and as the conjugate of even - i *
            // odd at q.
            const float fer = re[p] + re[q], fei = im[p] - im[q];
            const float dr = re[p] - re[q], di = im[p] + im[q];
            const float for_ = dr * wr[p] + di * wi[p], foi = di * wr[p] - dr * wi[p]; // D * conj (w)
            zr[p] = fer - foi;
            zi[p] = fei + for_;
            zr[q] = fer + foi;
            zi[q] = for_ - fei;
        },
        [&] (int p, int q) {
            const auto pr = _mm_loadu_ps (re + p), pi = _mm_loadu_ps (im + p);
            // Reversing lines up lane i of p with its mirror at q + 3 - i. The results for q are
            // reversed again before they are stored.
            const auto qr = SseOps::reverse (_mm_loadu_ps (re + q)), qi = SseOps::reverse (_mm_loadu_ps (im + q));
            const auto cr = _mm_loadu_ps (wr + p), ci = _mm_loadu_ps (wi + p);
            const auto fer = _mm_add_ps (pr, qr), fei = _mm_sub_ps (pi, qi);
            const auto dr = _mm_sub_ps (pr, qr), di = _mm_add_ps (pi, qi);
            const auto for_ = _mm_add_ps (_mm_mul_ps (dr, cr), _mm_mul_ps (di, ci));
            const auto foi = _mm_sub_ps (_mm_mul_ps (di, cr), _mm_mul_ps (dr, ci));
            _mm_storeu_ps (zr + p, _mm_sub_ps (fer, foi));
            _mm_storeu_ps (zi + p, _mm_add_ps (fei, for_));
            _mm_storeu_ps (zr + q, SseOps::reverse (_mm_add_ps (fer, foi)));
            _mm_storeu_ps (zi + q, SseOps::reverse (_mm_sub_ps (for_, fei)));
        },
        m);
    complexInverse (zr, zi);
    for (int j = 0; j < m; j += 4)
    {
        const auto a = _mm_loadu_ps (zr + j), b = _mm_loadu_ps (zi + j);
        // Interleaves the parts again, real values to even samples and imaginary ones to odd
        // samples.
        _mm_storeu_ps (time + 2 * j, _mm_unpacklo_ps (a, b));
        _mm_storeu_ps (time + 2 * j + 4, _mm_unpackhi_ps (a, b));
    }
}

void RealFft::multiplyAdd (float* accRe, float* accIm, const float* aRe, const float* aIm,
                           const float* bRe, const float* bIm, int bins) noexcept
{
    // Worked out before the loop, which treats bin 0 as one complex number and overwrites it. For
    // a = (2, 4) and b = (3, 5) the loop would add 6 - 20 = -14 and 10 + 12 = 22, where 6 and 20
    // are wanted.
    const float dc = accRe[0] + aRe[0] * bRe[0];
    const float nyquist = accIm[0] + aIm[0] * bIm[0];
    // bins must be a multiple of 4, since there is no remainder loop.
    for (int k = 0; k < bins; k += 4)
    {
        const auto ar = _mm_loadu_ps (aRe + k), ai = _mm_loadu_ps (aIm + k);
        const auto br = _mm_loadu_ps (bRe + k), bi = _mm_loadu_ps (bIm + k);
        const auto sr = _mm_sub_ps (_mm_mul_ps (ar, br), _mm_mul_ps (ai, bi));
        const auto si = _mm_add_ps (_mm_mul_ps (ar, bi), _mm_mul_ps (ai, br));
        _mm_storeu_ps (accRe + k, _mm_add_ps (_mm_loadu_ps (accRe + k), sr));
        _mm_storeu_ps (accIm + k, _mm_add_ps (_mm_loadu_ps (accIm + k), si));
    }
    accRe[0] = dc;
    accIm[0] = nyquist;
}
