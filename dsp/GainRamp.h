#pragma once

#include "dsp/RealTime.h"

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
            for (int i = 0; i < k; ++i)
                x[i] *= from + static_cast<float> (done + i) * step;
            if (to == 0.0f)
                std::fill (x + k, x + n, 0.0f);
            else if (to != 1.0f)
                for (int i = k; i < n; ++i)
                    x[i] *= to;
        }
        done += k;
        gain = done >= length ? to : from + static_cast<float> (done) * step;
        reached = gain;
    }

private:
    float from = 1.0f, to = 1.0f, reached = std::numeric_limits<float>::quiet_NaN();
    int length = 0, done = 0;
};
