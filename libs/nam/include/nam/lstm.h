#pragma once

#include <vector>

#include "nam/dsp.h"
#include <Eigen/Dense>

namespace nam::lstm
{
struct Layer
{
    Eigen::MatrixXf w;  // 4H x (inputs + H), gates i, f, g, o
    Eigen::VectorXf b;
    Eigen::VectorXf h0, c0; // the file's initial state
    Eigen::VectorXf xh, gates, c; // running state: xh holds [x, h]
};

class LSTM : public DSP
{
public:
    LSTM (std::vector<Layer> layers, Eigen::VectorXf headWeights, float headBias, int inputSize, double expectedSampleRate);
    int PrewarmSamples() const override;

protected:
    NAM_AUDIO_THREAD void processBlock (const float* const* input, float* const* output, int numFrames) noexcept override;
    // Restores the file's initial state (the reference engine keeps the last one).
    void resetState (double sampleRate, int maxBlock) override;

private:
    void restoreInitialState();

    std::vector<Layer> layers;
    Eigen::VectorXf headW;
    float headB;
    int inputSize;
};
} // namespace nam::lstm
