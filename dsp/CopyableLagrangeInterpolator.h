#pragma once

#include <array>
#include <cstddef>

// N-point Lagrange resampler with the framework interpolator's contract (produce a number of output
// samples at a speed ratio, report the input consumed), but with public, copyable state. Values are
// taken between the two middle points, where the polynomial is flattest.
template <int N>
struct LagrangeResampler
{
    static_assert (N >= 4, "at least four points");
    static constexpr int centre = (N - 1) / 2;
    // Input samples by which the output trails the input.
    static constexpr int delaySamples = N - 1 - centre;

    std::array<float, N> history {};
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
                index = index == N - 1 ? 0 : index + 1;
                pos -= 1.0;
            }
            output[i] = valueAt (static_cast<float> (pos));
            pos += speedRatio;
        }
        subSamplePos = pos;
        return used;
    }

private:
    static constexpr std::array<float, N> inverseDenominators()
    {
        std::array<float, N> inv {};
        for (int k = 0; k < N; ++k)
        {
            double d = 1.0;
            for (int j = 0; j < N; ++j)
                if (j != k)
                    d *= static_cast<double> (k - j);
            inv[static_cast<size_t> (k)] = static_cast<float> (1.0 / d);
        }
        return inv;
    }

    // The oldest point sits at t = 0; the value is taken at t = centre + offset.
    float valueAt (float offset) const noexcept
    {
        static constexpr auto inv = inverseDenominators();
        const float t = static_cast<float> (centre) + offset;
        std::array<float, N> right {};
        float p = 1.0f;
        for (int k = N - 1; k >= 0; --k)
        {
            right[static_cast<size_t> (k)] = p;
            p *= t - static_cast<float> (k);
        }
        float left = 1.0f, sum = 0.0f;
        int idx = index;
        for (int k = 0; k < N; ++k)
        {
            sum += history[static_cast<size_t> (idx)] * left * right[static_cast<size_t> (k)] * inv[static_cast<size_t> (k)];
            left *= t - static_cast<float> (k);
            idx = idx == N - 1 ? 0 : idx + 1;
        }
        return sum;
    }
};
