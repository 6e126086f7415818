#pragma once

#include "dsp/RealTime.h"
#include "dsp/SseIntrinsics.h"

// Two second-order sections in sequence over interleaved stereo frames, side by side in one register
// a frame apart: the first's channels (lanes 0 and 1) take frame i while the second's (lanes 2 and 3)
// take the first's output of frame i - 1. Each lane runs the transposed direct form II
// y = b0 x + s1, s1 = b1 x - a1 y + s2, s2 = b2 x - a2 y in that order.
struct StaggeredBiquadPair
{
    // b0, b1, b2, a1, a2 (a0 = 1).
    struct Coefficients
    {
        float b0, b1, b2, a1, a2;
    };

    // s1 and s2 hold, lane by lane: first left, first right, second left, second right.
    StaggeredBiquadPair (Coefficients first, Coefficients second, __m128 states1, __m128 states2)
        : b0 (_mm_setr_ps (first.b0, first.b0, second.b0, second.b0)), b1 (_mm_setr_ps (first.b1, first.b1, second.b1, second.b1)),
          b2 (_mm_setr_ps (first.b2, first.b2, second.b2, second.b2)), a1 (_mm_setr_ps (first.a1, first.a1, second.a1, second.a1)),
          a2 (_mm_setr_ps (first.a2, first.a2, second.a2, second.a2)), s1 (states1), s2 (states2)
    {
    }

    KORVEX_AUDIO_THREAD __m128 tick (__m128 x)
    {
        const __m128 y = _mm_add_ps (_mm_mul_ps (b0, x), s1);
        s1 = _mm_add_ps (_mm_sub_ps (_mm_mul_ps (b1, x), _mm_mul_ps (a1, y)), s2);
        s2 = _mm_sub_ps (_mm_mul_ps (b2, x), _mm_mul_ps (a2, y));
        return y;
    }

    // n interleaved stereo frames in place through both: the first step runs only the first
    // section, the last only the second (the other's states are put back).
    KORVEX_AUDIO_THREAD void run (float* frames, int n)
    {
        if (n <= 0)
            return;
        __m128 t1 = s1, t2 = s2;
        __m128 y = tick (loadFrame (frames));
        s1 = _mm_shuffle_ps (s1, t1, _MM_SHUFFLE (3, 2, 1, 0));
        s2 = _mm_shuffle_ps (s2, t2, _MM_SHUFFLE (3, 2, 1, 0));
        for (int i = 1; i < n; ++i)
        {
            y = tick (_mm_shuffle_ps (loadFrame (frames + 2 * i), y, _MM_SHUFFLE (1, 0, 1, 0)));
            storeFrame (frames + 2 * (i - 1), _mm_shuffle_ps (y, y, _MM_SHUFFLE (3, 2, 3, 2)));
        }
        t1 = s1, t2 = s2;
        y = tick (_mm_shuffle_ps (y, y, _MM_SHUFFLE (1, 0, 1, 0)));
        s1 = _mm_shuffle_ps (t1, s1, _MM_SHUFFLE (3, 2, 1, 0));
        s2 = _mm_shuffle_ps (t2, s2, _MM_SHUFFLE (3, 2, 1, 0));
        storeFrame (frames + 2 * (n - 1), _mm_shuffle_ps (y, y, _MM_SHUFFLE (3, 2, 3, 2)));
    }

    // The states lane by lane, as the constructor takes them.
    void storeStates (float (&states1)[4], float (&states2)[4]) const
    {
        alignas (16) float v1[4], v2[4];
        _mm_store_ps (v1, s1);
        _mm_store_ps (v2, s2);
        for (int i = 0; i < 4; ++i)
            states1[i] = v1[i], states2[i] = v2[i];
    }

    __m128 b0, b1, b2, a1, a2, s1, s2;

private:
    static __m128 loadFrame (const float* frame) { return _mm_castpd_ps (_mm_load_sd (reinterpret_cast<const double*> (frame))); }
    static void storeFrame (float* frame, __m128 v) { _mm_store_sd (reinterpret_cast<double*> (frame), _mm_castps_pd (v)); }
};
