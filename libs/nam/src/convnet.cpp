/*
 * Builds and runs a stack of two-tap dilated convolutions, each followed by a scale and shift and
 * an activation, with a weighted sum of the channels as the mono output. Batch normalisation is
 * folded into the scale and shift at load time, so playback follows one path with or without it.
 * Each block keeps its own history, and the two work matrices a and b carry the signal between
 * blocks. The builder works out the sizes and the exact weight count first, then reads the weights
 * in file order.
 */
#include "nam/convnet.h"

#include <algorithm>
#include <cmath>

#include "factories.h"
#include "json_read.h"

namespace nam::convnet
{
ConvNet::ConvNet (std::vector<Block> bl, activations::Activation act, Eigen::VectorXf hw, float hb, double rate)
    : DSP (1, 1, rate), blocks (std::move (bl)), activation (std::move (act)), headW (std::move (hw)), headB (hb)
{
}

// With two taps a block reaches back by its dilation, so the sum plus the current frame is the
// receptive field: dilations 1, 2 and 4 give 8.
int ConvNet::PrewarmSamples() const
{
    int p = 1;
    for (const auto& bl : blocks)
        p += bl.conv.dilationOf();
    return p;
}

void ConvNet::resetState (double, int maxBlock)
{
    // Work is done in pieces of at most kChunk frames, so a large host block does not enlarge
    // these buffers.
    const int chunk = std::min (maxBlock, detail::kChunk);
    for (auto& bl : blocks)
        bl.history.resize (bl.conv.inChannels(), bl.conv.lookback(), chunk);
    a = Eigen::MatrixXf::Zero (headW.size(), chunk);
    b = Eigen::MatrixXf::Zero (headW.size(), chunk);
}

void ConvNet::processBlock (const float* const* input, float* const* output, int numFrames) noexcept
{
    // The chunk length is taken from the matrix that resetState sized. Without a reset it would be
    // no usable step, but DSP::process returns early in that case.
    const int chunk = (int) a.cols();
    for (int offset = 0; offset < numFrames; offset += chunk)
    {
        const int n = std::min (chunk, numFrames - offset);
        // Views the input as a one-row matrix without copying it.
        Eigen::Map<const Eigen::MatrixXf> x (input[0] + offset, 1, n);
        for (size_t i = 0; i < blocks.size(); ++i)
        {
            auto& bl = blocks[i];
            // The first block reads the mono input and later ones read the previous result in a.
            // The history takes its copy before a is overwritten below.
            const int pos = i == 0 ? bl.history.write (x, n) : bl.history.write (a.leftCols (n), n);
            bl.conv.apply (bl.history.data(), pos, n, b);
            auto out = b.leftCols (n);
            // Works element by element, so writing over its own source is fine. Without batchnorm
            // the factors are ones and zeros and the values pass unchanged.
            out = (out.array().colwise() * bl.scale.array()).colwise() + bl.shift.array();
            activation.apply (out);
            a.leftCols (n) = out;
        }
        for (int t = 0; t < n; ++t)
            output[0][offset + t] = headB + headW.dot (a.col (t));
    }
}
} // namespace nam::convnet

namespace nam::detail
{
std::unique_ptr<DSP> createConvNet (const nlohmann::json& file, double expectedRate)
{
    const json& config = member (file, "config", "the model file");
    const std::string where = "ConvNet config";
    const int channels = readInt (member (config, "channels", where), "ConvNet \"channels\"", 1, kMaxChannels);
    const auto dilations = readIntList (member (config, "dilations", where), "ConvNet \"dilations\"", 1, kMaxDilation, kMaxLayers);
    if (dilations.empty())
        fail ("ConvNet \"dilations\" is empty");
    const bool batchnorm = readBool (member (config, "batchnorm", where), "ConvNet \"batchnorm\"");
    const auto activation = activations::Activation::fromJson (member (config, "activation", where), "ConvNet \"activation\"");
    // A value of 0 means that the activation fits any channel count.
    if (activation.requiredChannels() > 0 && activation.requiredChannels() != channels)
        fail ("ConvNet PReLU slopes do not match the channel count");

    // Summed in 64 bits and checked before any block is built, so oversized dilations are refused
    // before their buffers are asked for.
    long long field = 1, state = 0;
    size_t count = 0;
    for (size_t i = 0; i < dilations.size(); ++i)
    {
        const int in = i == 0 ? 1 : channels;
        // Batchnorm swaps the convolution's bias for four vectors and one eps. For 8 channels in
        // and out that is 128 + 33 = 161 weights, against 128 + 8 = 136 without it.
        count += Conv1D::countWeights (in, channels, 2, 1, ! batchnorm) + (batchnorm ? 4 * (size_t) channels + 1 : 0);
        field += dilations[i];
        state += (long long) in * (2LL * dilations[i] + 4 * kChunk);
    }
    if (field > kMaxReceptiveField || state > kMaxStateFloats)
        fail ("ConvNet dilations are too large");
    count += (size_t) channels + 1;

    const auto w = readWeights (file, count, "the ConvNet model");
    WeightReader reader (w);
    std::vector<convnet::Block> blocks;
    for (size_t i = 0; i < dilations.size(); ++i)
    {
        convnet::Block bl;
        bl.conv = Conv1D (i == 0 ? 1 : channels, channels, 2, dilations[i], 1, ! batchnorm);
        bl.conv.load (reader);
        bl.scale = Eigen::VectorXf::Ones (channels);
        bl.shift = Eigen::VectorXf::Zero (channels);
        if (batchnorm)
        {
            Eigen::VectorXf mean (channels), var (channels), weight (channels), bias (channels);
            // The file stores the four vectors one after another, not interleaved by channel, with
            // the block's single eps after them.
            for (auto* v : { &mean, &var, &weight, &bias })
                for (int c = 0; c < channels; ++c)
                    (*v)[c] = reader.next();
            const float eps = reader.next();
            for (int c = 0; c < channels; ++c)
            {
                const float denom = std::sqrt (var[c] + eps);
                // Written as a negated test so that NaN fails too, which is what the root of a
                // negative sum gives.
                if (! (denom > 0.0f) || ! std::isfinite (weight[c] / denom))
                    fail ("ConvNet batchnorm variance plus eps must be positive");
                // Rewrites (x - mean) * weight / denom + bias as x * scale + shift. Mean 2, weight
                // 3, denom 1.5 and bias 1 give scale 2 and shift 1 - 2 * 2 = -3.
                bl.scale[c] = weight[c] / denom;
                bl.shift[c] = bias[c] - mean[c] * bl.scale[c];
            }
        }
        blocks.push_back (std::move (bl));
    }
    Eigen::VectorXf headW (channels);
    for (int c = 0; c < channels; ++c)
        headW[c] = reader.next();
    const float headB = reader.next();
    return std::make_unique<convnet::ConvNet> (std::move (blocks), activation, std::move (headW), headB, expectedRate);
}
} // namespace nam::detail
