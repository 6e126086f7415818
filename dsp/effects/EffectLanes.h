#pragma once

#include "dsp/RealTime.h"
#include "dsp/SseIntrinsics.h"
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

inline __m128 absolute (__m128 v) { return _mm_andnot_ps (_mm_set1_ps (-0.0f), v); }
inline __m128d absolute (__m128d v) { return _mm_andnot_pd (_mm_set1_pd (-0.0), v); }

// flush and finiteOrZero, lane by lane.
KORVEX_AUDIO_THREAD inline __m128 flushLanes (__m128 v)
{
    const __m128 a = absolute (v);
    return _mm_and_ps (v, _mm_and_ps (_mm_cmpge_ps (a, _mm_set1_ps (1.0e-20f)), _mm_cmple_ps (a, _mm_set1_ps (FLT_MAX))));
}
KORVEX_AUDIO_THREAD inline __m128 finiteLanes (__m128 v) { return _mm_and_ps (v, _mm_cmple_ps (absolute (v), _mm_set1_ps (FLT_MAX))); }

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

// A stereo frame as the low two lanes of a vector.
inline __m128 loadFrame (const float* frame) { return _mm_castpd_ps (_mm_load_sd (reinterpret_cast<const double*> (frame))); }
inline void storeFrame (float* frame, __m128 v) { _mm_store_sd (reinterpret_cast<double*> (frame), _mm_castps_pd (v)); }
} // namespace effects
