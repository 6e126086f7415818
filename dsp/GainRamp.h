#pragma once

#include "dsp/RealTime.h"
#include "dsp/SseIntrinsics.h"

#include <algorithm>
#include <limits>

// A gain moving linearly to each new target over max(n, minimumLength) samples from the sub-block
// of n samples it was set in, carried across the shorter sub-blocks that follow, so one-sample host
// blocks and MIDI splits never step it. From a sub-block of minimumLength samples or more it is the
// plain ramp across that sub-block.
//
// The gain reached so far is the caller's variable: code that sets it outright (a gain installed
// without a ramp) is followed, the next ramp starting from there.
class GainRamp
{
public:
    static constexpr int minimumLength = 64;

    void reset() noexcept
    {
        length = done = 0;
        reached = std::numeric_limits<float>::quiet_NaN();
    }

    // Multiplies n samples of each channel by the moving gain and leaves `gain` at the value reached.
    KORVEX_AUDIO_THREAD void process (float& gain, float target, float* const* channels, int numChannels, int n) noexcept
    {
        if (n <= 0)
            return;
        if (! (gain == reached) || target != to)
        {
            from = gain;
            to = target;
            done = 0;
            length = from == to ? 0 : std::max (n, minimumLength);
        }
        const int k = std::min (n, length - done);
        const float step = length > 0 ? (to - from) / static_cast<float> (length) : 0.0f;
        for (int ch = 0; ch < numChannels; ++ch)
        {
            float* x = channels[ch];
            // Four at a time: the sample counts are exact in float, so each gain is the scalar one.
            int i = 0;
            const __m128 start = _mm_set1_ps (from), slope = _mm_set1_ps (step), four = _mm_set1_ps (4.0f);
            __m128 position = _mm_setr_ps (static_cast<float> (done), static_cast<float> (done + 1), static_cast<float> (done + 2),
                                           static_cast<float> (done + 3));
            for (; i + 4 <= k; i += 4, position = _mm_add_ps (position, four))
                _mm_storeu_ps (x + i, _mm_mul_ps (_mm_loadu_ps (x + i), _mm_add_ps (start, _mm_mul_ps (position, slope))));
            for (; i < k; ++i)
                x[i] *= from + static_cast<float> (done + i) * step;
            if (to == 0.0f)
                std::fill (x + k, x + n, 0.0f);
            else if (to != 1.0f)
            {
                const __m128 settled = _mm_set1_ps (to);
                for (; i + 4 <= n; i += 4)
                    _mm_storeu_ps (x + i, _mm_mul_ps (_mm_loadu_ps (x + i), settled));
                for (; i < n; ++i)
                    x[i] *= to;
            }
        }
        done += k;
        gain = done >= length ? to : from + static_cast<float> (done) * step;
        reached = gain;
    }

private:
    float from = 1.0f, to = 1.0f, reached = std::numeric_limits<float>::quiet_NaN();
    int length = 0, done = 0;
};
