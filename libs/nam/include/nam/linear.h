#pragma once

#include <vector>

#include "nam/conv.h"
#include "nam/dsp.h"

namespace nam::linear
{
// FIR filter: y[n] = b + sum_i h[i] x[n - i].
class Linear : public DSP
{
public:
    Linear (std::vector<float> impulse, float bias, double expectedSampleRate);

protected:
    NAM_AUDIO_THREAD void processBlock (const float* const* input, float* const* output, int numFrames) noexcept override;
    void resetState (double sampleRate, int maxBlock) override;

private:
    std::vector<float> h;
    float b;
    History history;
};
} // namespace nam::linear
