#pragma once

#include "dsp/FilterDesign.h"
#include "dsp/RealTime.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
 #include <emmintrin.h>
 #define KORVEX_STEREO_SSE 1
#else
 #define KORVEX_STEREO_SSE 0
#endif

// A per-sample loop over the lanes is inlined whole (the stage states then live in registers).
#if defined(__GNUC__)
 #define KORVEX_FLATTEN __attribute__ ((flatten))
#else
 #define KORVEX_FLATTEN
#endif

namespace drovak::dsp
{
// Left and right as two double lanes, so a pedal runs both channels through one instruction
// stream. Each lane sees exactly the operations the scalar code does, so results are the same to
// the bit. (juce::dsp::SIMDRegister's width follows the build's instruction set, and it has no
// division or square root.)
struct Stereo
{
#if KORVEX_STEREO_SSE
    __m128d v;

    static Stereo both (double x) noexcept { return { _mm_set1_pd (x) }; }
    static Stereo of (double l, double r) noexcept { return { _mm_setr_pd (l, r) }; }
    double left() const noexcept { return _mm_cvtsd_f64 (v); }
    double right() const noexcept { return _mm_cvtsd_f64 (_mm_unpackhi_pd (v, v)); }
#else
    double l, r;

    static Stereo both (double x) noexcept { return { x, x }; }
    static Stereo of (double a, double b) noexcept { return { a, b }; }
    double left() const noexcept { return l; }
    double right() const noexcept { return r; }
#endif
    double lane (int i) const noexcept { return i == 0 ? left() : right(); }
};

#if KORVEX_STEREO_SSE
// All bits set in a lane where a comparison holds.
struct StereoMask
{
    __m128d m;
    int bits() const noexcept { return _mm_movemask_pd (m); }
};

inline Stereo operator+ (Stereo a, Stereo b) noexcept { return { _mm_add_pd (a.v, b.v) }; }
inline Stereo operator- (Stereo a, Stereo b) noexcept { return { _mm_sub_pd (a.v, b.v) }; }
inline Stereo operator* (Stereo a, Stereo b) noexcept { return { _mm_mul_pd (a.v, b.v) }; }
inline Stereo operator/ (Stereo a, Stereo b) noexcept { return { _mm_div_pd (a.v, b.v) }; }
inline Stereo sqrt (Stereo a) noexcept { return { _mm_sqrt_pd (a.v) }; }
inline Stereo abs (Stereo a) noexcept { return { _mm_andnot_pd (_mm_set1_pd (-0.0), a.v) }; }
inline Stereo operator- (Stereo a) noexcept { return { _mm_xor_pd (_mm_set1_pd (-0.0), a.v) }; }
inline StereoMask operator>= (Stereo a, Stereo b) noexcept { return { _mm_cmpge_pd (a.v, b.v) } ; }
inline StereoMask operator> (Stereo a, Stereo b) noexcept { return { _mm_cmpgt_pd (a.v, b.v) } ; }
inline StereoMask operator< (Stereo a, Stereo b) noexcept { return { _mm_cmplt_pd (a.v, b.v) } ; }
inline StereoMask operator<= (Stereo a, Stereo b) noexcept { return { _mm_cmple_pd (a.v, b.v) } ; }
// The lanes of std::clamp (v, lo, hi), a NaN passing through as it does there.
inline Stereo clamp (Stereo v, Stereo lo, Stereo hi) noexcept { return { _mm_min_pd (hi.v, _mm_max_pd (lo.v, v.v)) }; }
// a where the mask is set, b elsewhere.
inline Stereo select (StereoMask m, Stereo a, Stereo b) noexcept { return { _mm_or_pd (_mm_and_pd (m.m, a.v), _mm_andnot_pd (m.m, b.v)) }; }
// Zero where the mask is set.
inline Stereo zeroWhere (StereoMask m, Stereo a) noexcept { return { _mm_andnot_pd (m.m, a.v) }; }

// Both lanes rounded to float precision.
inline Stereo roundedToFloat (Stereo x) noexcept { return { _mm_cvtps_pd (_mm_cvtpd_ps (x.v)) }; }

// Sample i of two float channels, and back (rounded to nearest as a scalar conversion does).
inline Stereo loadStereo (const float* l, const float* r, int i) noexcept
{
    return { _mm_cvtps_pd (_mm_unpacklo_ps (_mm_load_ss (l + i), _mm_load_ss (r + i))) };
}
inline void storeStereo (float* l, float* r, int i, Stereo x) noexcept
{
    const __m128 f = _mm_cvtpd_ps (x.v);
    _mm_store_ss (l + i, f);
    _mm_store_ss (r + i, _mm_shuffle_ps (f, f, _MM_SHUFFLE (1, 1, 1, 1)));
}
#else
struct StereoMask
{
    bool l, r;
    int bits() const noexcept { return (l ? 1 : 0) | (r ? 2 : 0); }
};

inline Stereo operator+ (Stereo a, Stereo b) noexcept { return { a.l + b.l, a.r + b.r }; }
inline Stereo operator- (Stereo a, Stereo b) noexcept { return { a.l - b.l, a.r - b.r }; }
inline Stereo operator* (Stereo a, Stereo b) noexcept { return { a.l * b.l, a.r * b.r }; }
inline Stereo operator/ (Stereo a, Stereo b) noexcept { return { a.l / b.l, a.r / b.r }; }
inline Stereo sqrt (Stereo a) noexcept { return { std::sqrt (a.l), std::sqrt (a.r) }; }
inline Stereo abs (Stereo a) noexcept { return { std::abs (a.l), std::abs (a.r) }; }
inline Stereo operator- (Stereo a) noexcept { return { -a.l, -a.r }; }
inline StereoMask operator>= (Stereo a, Stereo b) noexcept { return { a.l >= b.l, a.r >= b.r }; }
inline StereoMask operator> (Stereo a, Stereo b) noexcept { return { a.l > b.l, a.r > b.r }; }
inline StereoMask operator< (Stereo a, Stereo b) noexcept { return { a.l < b.l, a.r < b.r }; }
inline StereoMask operator<= (Stereo a, Stereo b) noexcept { return { a.l <= b.l, a.r <= b.r }; }
inline Stereo clamp (Stereo v, Stereo lo, Stereo hi) noexcept { return { std::clamp (v.l, lo.l, hi.l), std::clamp (v.r, lo.r, hi.r) }; }
inline Stereo select (StereoMask m, Stereo a, Stereo b) noexcept { return { m.l ? a.l : b.l, m.r ? a.r : b.r }; }
inline Stereo zeroWhere (StereoMask m, Stereo a) noexcept { return { m.l ? 0.0 : a.l, m.r ? 0.0 : a.r }; }

inline Stereo roundedToFloat (Stereo x) noexcept { return { static_cast<float> (x.l), static_cast<float> (x.r) }; }

inline Stereo loadStereo (const float* l, const float* r, int i) noexcept { return { l[i], r[i] }; }
inline void storeStereo (float* l, float* r, int i, Stereo x) noexcept
{
    l[i] = static_cast<float> (x.l);
    r[i] = static_cast<float> (x.r);
}
#endif

inline Stereo operator+ (Stereo a, double b) noexcept { return a + Stereo::both (b); }
inline Stereo operator+ (double a, Stereo b) noexcept { return Stereo::both (a) + b; }
inline Stereo operator- (Stereo a, double b) noexcept { return a - Stereo::both (b); }
inline Stereo operator* (double a, Stereo b) noexcept { return Stereo::both (a) * b; }
inline Stereo operator* (Stereo a, double b) noexcept { return a * Stereo::both (b); }
inline Stereo& operator+= (Stereo& a, Stereo b) noexcept { return a = a + b; }

// flushTiny on both lanes: states this small are set to 0 so denormals never build up.
inline Stereo flushTiny (Stereo v) noexcept { return zeroWhere (abs (v) < Stereo::both (1.0e-20), v); }

// tanhAntiderivative on both lanes (x >= 0). From 0.5 up the same operations as the scalar function
// (the same bits); below it log1p (2 sinh^2 (x/2)) with sinh by its series to x^11 (to within 1e-17
// of x/2 <= 0.25), sharing the log1p series (t <= 0.128 there). The two forms meet within a few ulps.
KORVEX_AUDIO_THREAD inline Stereo stereoTanhAntiderivative (Stereo x) noexcept
{
    auto c = [] (double v) { return Stereo::both (v); };
#if KORVEX_STEREO_SSE
    // exp (y), -37 <= y <= 0: y = k ln 2 + r, e^r by its Taylor series, 2^k put into the exponent.
    // The rounding constant's low bits hold k.
    const __m128d magic = _mm_set1_pd (6755399441055744.0);
    const Stereo y { _mm_max_pd (_mm_mul_pd (_mm_set1_pd (-2.0), x.v), _mm_set1_pd (-37.0)) };
    const __m128d shifted = _mm_add_pd (_mm_mul_pd (y.v, _mm_set1_pd (1.4426950408889634)), magic);
    const Stereo k { _mm_sub_pd (shifted, magic) };
    const Stereo r = (y - k * c (0.6931471803691238)) - k * c (1.9082149292705877e-10);
    const Stereo p = c (1.0) + r * (c (1.0) + r * (c (0.5) + r * (c (1.0 / 6.0) + r * (c (1.0 / 24.0) + r * (c (1.0 / 120.0) + r * (c (1.0 / 720.0)
                     + r * (c (1.0 / 5040.0) + r * (c (1.0 / 40320.0) + r * (c (1.0 / 362880.0) + r * (c (1.0 / 3628800.0)
                     + r * (c (1.0 / 39916800.0) + r * c (1.0 / 479001600.0))))))))))));
    const __m128i exponent = _mm_slli_epi64 (_mm_add_epi64 (_mm_sub_epi64 (_mm_castpd_si128 (shifted), _mm_castpd_si128 (magic)),
                                                            _mm_set1_epi64x (1023)), 52);
    const Stereo large = p * Stereo { _mm_castsi128_pd (exponent) };
#else
    const Stereo large = Stereo::of (std::exp (std::max (-2.0 * x.l, -37.0)), std::exp (std::max (-2.0 * x.r, -37.0)));
#endif
    const Stereo h = 0.5 * x, h2 = h * h;
    const Stereo sh = h + h * h2 * (c (1.0 / 6.0) + h2 * (c (1.0 / 120.0) + h2 * (c (1.0 / 5040.0) + h2 * (c (1.0 / 362880.0) + h2 * c (1.0 / 39916800.0)))));
    const StereoMask above = x >= c (0.5);
    const Stereo t = select (above, large, 2.0 * sh * sh);
    // log (1 + t) = 2 atanh (s), s = t / (2 + t), its odd series.
    const Stereo s = t / (c (2.0) + t), u = s * s;
    const Stereo q = c (1.0) + u * (c (1.0 / 3.0) + u * (c (1.0 / 5.0) + u * (c (1.0 / 7.0) + u * (c (1.0 / 9.0) + u * (c (1.0 / 11.0)
                     + u * (c (1.0 / 13.0) + u * (c (1.0 / 15.0) + u * (c (1.0 / 17.0) + u * c (1.0 / 19.0)))))))));
    const Stereo log1pT = 2.0 * s * q, lnTwo = c (0.6931471805599453);
    return select (above, select (x > c (18.0), x - lnTwo, (log1pT + x) - lnTwo), log1pT);
}

// body (Stereo) -> Stereo over samples 0 .. n-1 of two channels, in place. With r null (mono) both
// lanes read the left channel and only the left lane is written back.
template <typename Body>
KORVEX_AUDIO_THREAD inline void forEachStereoSample (float* l, float* r, int n, Body&& body) noexcept
{
    if (r != nullptr)
        for (int i = 0; i < n; ++i)
            storeStereo (l, r, i, body (loadStereo (l, r, i)));
    else
        for (int i = 0; i < n; ++i)
            l[i] = static_cast<float> (body (loadStereo (l, l, i)).left());
}
// Chunks of up to stereoChunk samples of two channels as lanes: body (Stereo* x, int m) works on
// the chunk in place, stage by stage, so a stage without feedback (the saturators) runs its
// samples independently of each other instead of waiting on the previous sample's stages.
// With r null (mono) both lanes read the left channel and only the left lane is written back.
constexpr int stereoChunk = 64;

template <typename Body>
KORVEX_AUDIO_THREAD inline void forEachStereoChunk (float* l, float* r, int n, Body&& body) noexcept
{
    Stereo x[stereoChunk];
    for (int start = 0; start < n; start += stereoChunk)
    {
        const int m = std::min (stereoChunk, n - start);
        float* cl = l + start;
        float* cr = r != nullptr ? r + start : nullptr;
        for (int i = 0; i < m; ++i)
            x[i] = loadStereo (cl, cr != nullptr ? cr : cl, i);
        body (x, m);
        if (cr != nullptr)
            for (int i = 0; i < m; ++i)
                storeStereo (cl, cr, i, x[i]);
        else
            for (int i = 0; i < m; ++i)
                cl[i] = static_cast<float> (x[i].left());
    }
}
} // namespace drovak::dsp
