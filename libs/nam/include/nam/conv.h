#pragma once

#include <Eigen/Dense>
#include <cstddef>
#include <vector>

#include "nam/dsp.h"

namespace nam
{
namespace detail
{
class WeightReader;
}

// Dilated 1-D convolution with groups; kernel 1 is the 1x1 convolution. Tap k reads
// x[n - dilation * (kernel - 1 - k)], so the last tap is the current frame.
class Conv1D
{
public:
    Conv1D() = default;
    Conv1D (int inChannels, int outChannels, int kernel, int dilation, int groups, bool bias);

    static std::size_t countWeights (int inChannels, int outChannels, int kernel, int groups, bool bias);
    std::size_t weightCount() const { return countWeights (in, out, kernel, groups, hasBias); }
    void load (detail::WeightReader& reader);

    // out (outChannels x n) = convolution of src, whose column offset + t holds frame t.
    NAM_AUDIO_THREAD void apply (const Eigen::Ref<const Eigen::MatrixXf>& src, int offset, int n,
                                 Eigen::Ref<Eigen::MatrixXf> out) const noexcept;
    NAM_AUDIO_THREAD void applyAdd (const Eigen::Ref<const Eigen::MatrixXf>& src, int offset, int n,
                                    Eigen::Ref<Eigen::MatrixXf> out) const noexcept;

    // Keeps the given output rows and input columns (one group only).
    Conv1D slice (const std::vector<int>& rows, const std::vector<int>& cols) const;

    int inChannels() const { return in; }
    int outChannels() const { return out; }
    int kernelSize() const { return kernel; }
    int dilationOf() const { return dilation; }
    int lookback() const { return dilation * (kernel - 1); }
    int groupCount() const { return groups; }
    bool biased() const { return hasBias; }
    // Weight of output row o, input column i (within its group), tap k.
    float weight (int o, int i, int k) const;
    float biasOf (int o) const { return hasBias ? bias[o] : 0.0f; }

private:
    int in = 0, out = 0, kernel = 1, dilation = 1, groups = 1;
    bool hasBias = false;
    std::vector<Eigen::MatrixXf> taps; // [group * kernel + k], (out / groups) x (in / groups)
    Eigen::VectorXf bias;
};

// Past frames of a signal, oldest first, contiguous so a convolution tap reads a plain block.
// When the end is reached the last `lookback` frames move back to the front.
class History
{
public:
    void resize (int channels, int lookback, int maxBlock);
    void clear();
    // Appends n frames; returns the column of the first of them.
    NAM_AUDIO_THREAD int write (const Eigen::Ref<const Eigen::MatrixXf>& frames, int n) noexcept;
    const Eigen::MatrixXf& data() const { return buffer; }
    Eigen::MatrixXf& data() { return buffer; }
    int lookbackFrames() const { return lookback; }
    int position() const { return pos; }

private:
    Eigen::MatrixXf buffer;
    int lookback = 0, pos = 0;
};

} // namespace nam
