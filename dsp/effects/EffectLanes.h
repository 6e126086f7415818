#pragma once

#include "dsp/FloatLanes.h"
#include "dsp/RealTime.h"
#include "dsp/SseIntrinsics.h"
#include "dsp/StaggeredBiquadPair.h"
#include "dsp/effects/EffectFilters.h"

#include <cfloat>

// The rack's per-sample pieces for two channels side by side in vector lanes 0 and 1: the same
// arithmetic in the same order as their one-channel forms in EffectFilters.h, so the same bits.
namespace effects
{
inline __m128 lanes (float left, float right) { return _mm_setr_ps (left, right, 0.0f, 0.0f); }
inline float lane1 (__m128 v) { return _mm_cvtss_f32 (_mm_shuffle_ps (v, v, _MM_SHUFFLE (1, 1, 1, 1))); }
inline double lane1 (__m128d v) { return _mm_cvtsd_f64 (_mm_unpackhi_pd (v, v)); }
inline __m128 select (__m128 mask, __m128 a, __m128 b) { return _mm_or_ps (_mm_and_ps (mask, a), _mm_andnot_ps (mask, b)); }
inline __m128d select (__m128d mask, __m128d a, __m128d b) { return _mm_or_pd (_mm_and_pd (mask, a), _mm_andnot_pd (mask, b)); }

using float_lanes::absolute;
using float_lanes::finiteLanes;
inline __m128d absolute (__m128d v) { return _mm_andnot_pd (_mm_set1_pd (-0.0), v); }

// flush, lane by lane.
KORVEX_AUDIO_THREAD inline __m128 flushLanes (__m128 v)
{
    const __m128 a = absolute (v);
    return _mm_and_ps (v, _mm_and_ps (_mm_cmpge_ps (a, _mm_set1_ps (1.0e-20f)), _mm_cmple_ps (a, _mm_set1_ps (FLT_MAX))));
}

// Two channels' Biquads that share one set of coefficients (the left one's).
struct BiquadLanes
{
    __m128 b0, b1, b2, a1, a2, s1, s2;

    BiquadLanes (const Biquad& l, const Biquad& r)
        : b0 (_mm_set1_ps (l.b0)), b1 (_mm_set1_ps (l.b1)), b2 (_mm_set1_ps (l.b2)), a1 (_mm_set1_ps (l.a1)), a2 (_mm_set1_ps (l.a2)),
          s1 (lanes (l.s1, r.s1)), s2 (lanes (l.s2, r.s2))
    {
    }
    void store (Biquad& l, Biquad& r) const
    {
        l.s1 = _mm_cvtss_f32 (s1);
        r.s1 = lane1 (s1);
        l.s2 = _mm_cvtss_f32 (s2);
        r.s2 = lane1 (s2);
    }
    KORVEX_AUDIO_THREAD __m128 process (__m128 x)
    {
        const __m128 y = _mm_add_ps (_mm_mul_ps (b0, x), s1);
        s1 = _mm_add_ps (_mm_sub_ps (_mm_mul_ps (b1, x), _mm_mul_ps (a1, y)), s2);
        s2 = _mm_sub_ps (_mm_mul_ps (b2, x), _mm_mul_ps (a2, y));
        return y;
    }
};

// tanh of two floats, worked out in double and rounded once: exp (-2|x|) as 2^k e^r (|r| <= ln 2 / 2,
// its Taylor series to r^12), the odd series below 1e-3 where 1 - e would cancel.
KORVEX_AUDIO_THREAD inline __m128 tanhLanes (__m128 x)
{
    const __m128d v = _mm_cvtps_pd (x);
    const __m128d a = _mm_min_pd (absolute (v), _mm_set1_pd (18.0));
    const __m128d y = _mm_mul_pd (_mm_set1_pd (-2.0), a);
    // Adding and taking away 1.5 x 2^52 rounds to the nearest integer; its low bits are that integer.
    const __m128d magic = _mm_set1_pd (6755399441055744.0);
    const __m128d shifted = _mm_add_pd (_mm_mul_pd (y, _mm_set1_pd (1.4426950408889634)), magic);
    const __m128d k = _mm_sub_pd (shifted, magic);
    const __m128d r = _mm_sub_pd (_mm_sub_pd (y, _mm_mul_pd (k, _mm_set1_pd (0.6931471803691238))), _mm_mul_pd (k, _mm_set1_pd (1.9082149292705877e-10)));
    static constexpr double taylor[] { 1.0 / 39916800.0, 1.0 / 3628800.0, 1.0 / 362880.0, 1.0 / 40320.0, 1.0 / 5040.0, 1.0 / 720.0,
                                       1.0 / 120.0, 1.0 / 24.0, 1.0 / 6.0, 0.5, 1.0, 1.0 };
    __m128d p = _mm_set1_pd (1.0 / 479001600.0);
#pragma GCC unroll 12
    for (const double c : taylor)
        p = _mm_add_pd (_mm_set1_pd (c), _mm_mul_pd (r, p));
    const __m128i bits = _mm_slli_epi64 (_mm_add_epi64 (_mm_sub_epi64 (_mm_castpd_si128 (shifted), _mm_castpd_si128 (magic)), _mm_set1_epi64x (1023)), 52);
    const __m128d e = _mm_mul_pd (p, _mm_castsi128_pd (bits));
    const __m128d one = _mm_set1_pd (1.0);
    const __m128d big = _mm_div_pd (_mm_sub_pd (one, e), _mm_add_pd (one, e));
    const __m128d aa = _mm_mul_pd (a, a);
    const __m128d small = _mm_mul_pd (a, _mm_add_pd (one, _mm_mul_pd (aa, _mm_add_pd (_mm_set1_pd (-1.0 / 3), _mm_mul_pd (aa, _mm_set1_pd (2.0 / 15))))));
    const __m128d t = select (_mm_cmplt_pd (a, _mm_set1_pd (1.0e-3)), small, big);
    return _mm_cvtpd_ps (_mm_or_pd (t, _mm_and_pd (v, _mm_set1_pd (-0.0))));
}
// A stereo frame as the low two lanes of a vector.
inline __m128 loadFrame (const float* frame) { return _mm_castpd_ps (_mm_load_sd (reinterpret_cast<const double*> (frame))); }
inline void storeFrame (float* frame, __m128 v) { _mm_store_sd (reinterpret_cast<double*> (frame), _mm_castps_pd (v)); }

// Two stereo Biquads in sequence, a frame apart in one register (StaggeredBiquadPair), each
// pair sharing the coefficients of its left Biquad. Each lane does BiquadLanes' arithmetic, so the
// same bits.
struct StaggeredBiquads : StaggeredBiquadPair
{
    StaggeredBiquads (const Biquad& firstLeft, const Biquad& firstRight, const Biquad& secondLeft, const Biquad& secondRight)
        : StaggeredBiquadPair ({ firstLeft.b0, firstLeft.b1, firstLeft.b2, firstLeft.a1, firstLeft.a2 },
                               { secondLeft.b0, secondLeft.b1, secondLeft.b2, secondLeft.a1, secondLeft.a2 },
                               _mm_setr_ps (firstLeft.s1, firstRight.s1, secondLeft.s1, secondRight.s1),
                               _mm_setr_ps (firstLeft.s2, firstRight.s2, secondLeft.s2, secondRight.s2))
    {
    }
    void store (Biquad& firstLeft, Biquad& firstRight, Biquad& secondLeft, Biquad& secondRight) const
    {
        float v1[4], v2[4];
        storeStates (v1, v2);
        firstLeft.s1 = v1[0], firstRight.s1 = v1[1], secondLeft.s1 = v1[2], secondRight.s1 = v1[3];
        firstLeft.s2 = v2[0], firstRight.s2 = v2[1], secondLeft.s2 = v2[2], secondRight.s2 = v2[3];
    }
};
} // namespace effects
