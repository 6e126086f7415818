#pragma once

#include "dsp/RealTime.h"

#include <algorithm>
#include <vector>

// A fixed delay per channel. It can be fed without being read, so it stays current while the
// signal takes another path.
class LatencyDelay
{
public:
    void prepare (int channels, int delaySamples)
    {
        delay = std::max (0, delaySamples);
        size = delay + 1;
        lines.assign (static_cast<size_t> (channels), std::vector<float> (static_cast<size_t> (size), 0.0f));
        positions.assign (static_cast<size_t> (channels), 0);
    }

    void reset()
    {
        for (auto& line : lines)
            std::fill (line.begin(), line.end(), 0.0f);
        std::fill (positions.begin(), positions.end(), 0);
    }

    int getDelay() const { return delay; }

    // Delays the samples in place (process) or only records them (push).
    KORVEX_AUDIO_THREAD void process (int channel, float* samples, int n) noexcept { run (channel, samples, n, true); }
    KORVEX_AUDIO_THREAD void push (int channel, const float* samples, int n) noexcept { run (channel, const_cast<float*> (samples), n, false); }

private:
    KORVEX_AUDIO_THREAD void run (int channel, float* samples, int n, bool replace) noexcept
    {
        if (delay == 0 || channel < 0 || channel >= static_cast<int> (lines.size()))
            return;
        auto& line = lines[static_cast<size_t> (channel)];
        int pos = positions[static_cast<size_t> (channel)];
        for (int i = 0; i < n; ++i)
        {
            const float in = samples[i];
            const int readPos = pos + 1 == size ? 0 : pos + 1;   // the oldest sample, delay samples back
            line[static_cast<size_t> (pos)] = in;
            if (replace)
                samples[i] = line[static_cast<size_t> (readPos)];
            pos = readPos;
        }
        positions[static_cast<size_t> (channel)] = pos;
    }

    int delay = 0, size = 1;
    std::vector<std::vector<float>> lines;
    std::vector<int> positions;
};
