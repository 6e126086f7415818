#pragma once

#include <array>
#include <cstddef>

// 5-point Lagrange resampler with the framework interpolator's contract (produce a number of output
// samples at a speed ratio, report the input consumed), but with public, copyable state.
struct CopyableLagrangeInterpolator
{
    std::array<float, 5> history {};
    int index = 0;
    double subSamplePos = 1.0;

    void reset()
    {
        history.fill (0.0f);
        index = 0;
        subSamplePos = 1.0;
    }

    int process (double speedRatio, const float* input, float* output, int numOutput) noexcept
    {
        double pos = subSamplePos;
        int used = 0;
        for (int i = 0; i < numOutput; ++i)
        {
            while (pos >= 1.0)
            {
                history[static_cast<size_t> (index)] = input[used++];
                index = index == 4 ? 0 : index + 1;
                pos -= 1.0;
            }
            output[i] = valueAt (static_cast<float> (pos));
            pos += speedRatio;
        }
        subSamplePos = pos;
        return used;
    }

private:
    // The oldest of the five points sits at t = 0; the value is taken at t = 2 + offset.
    float valueAt (float offset) const noexcept
    {
        const float d0 = 2.0f + offset, d1 = d0 - 1.0f, d2 = d0 - 2.0f, d3 = d0 - 3.0f, d4 = d0 - 4.0f;
        const auto y = [this] (int k) { return history[static_cast<size_t> ((index + k) % 5)]; };
        return y (0) * (d1 * d2 * d3 * d4) * (1.0f / 24.0f)
             - y (1) * (d0 * d2 * d3 * d4) * (1.0f / 6.0f)
             + y (2) * (d0 * d1 * d3 * d4) * (1.0f / 4.0f)
             - y (3) * (d0 * d1 * d2 * d4) * (1.0f / 6.0f)
             + y (4) * (d0 * d1 * d2 * d3) * (1.0f / 24.0f);
    }
};
