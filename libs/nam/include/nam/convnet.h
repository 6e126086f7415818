/*
 * Declares a mono-headed chain of dilated convolution blocks that runs as a DSP model, with one
 * activation shared by the blocks. Each block keeps its own past frames, since its convolution
 * reaches back beyond the current call.
 */
#pragma once

#include <vector>

#include "nam/activations.h"
#include "nam/conv.h"
#include "nam/dsp.h"

namespace nam::convnet
{
struct Block
{
    Conv1D conv;             // kernel 2
    Eigen::VectorXf scale;   // batchnorm folded to a per-channel scale and shift
    Eigen::VectorXf shift;
    // With kernel 2 the lookback equals the dilation: at dilation 4, frame n also reads frame n -
    // 4.
    History history;
};

class ConvNet : public DSP
{
public:
    ConvNet (std::vector<Block> blocks, activations::Activation activation, Eigen::VectorXf headWeights,
             float headBias, double expectedSampleRate);
    int PrewarmSamples() const override;

protected:
    NAM_AUDIO_THREAD void processBlock (const float* const* input, float* const* output, int numFrames) noexcept override;
    void resetState (double sampleRate, int maxBlock) override;

private:
    std::vector<Block> blocks;
    activations::Activation activation;
    Eigen::VectorXf headW;
    float headB;
    Eigen::MatrixXf a, b; // ping-pong scratch, channels x chunk
};
} // namespace nam::convnet
