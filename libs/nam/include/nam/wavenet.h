/*
 * Describes a WaveNet in plain config structs and declares the objects that run it. Each level
 * builds from the one below: the model owns layer arrays, an array owns layers, and a layer owns
 * its convolutions, FiLM stages and the history of its input. After construction, load takes
 * weights from a shared reader, so the order of the calls decides which weights go where; resize
 * then sets the buffers before process runs. A signal matrix keeps one frame per column. A layer
 * rewrites x in place and adds to headSum, and an array exposes both results through layerOutput
 * and headOutput.
 */
#pragma once

#include <array>
#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

#include "nam/activations.h"
#include "nam/conv.h"
#include "nam/dsp.h"

namespace nam::wavenet
{
enum class GatingMode
{
    None,
    Gated,
    Blended
};

// FiLM positions, in the order their weights appear.
enum FilmSlot
{
    ConvPre,
    ConvPost,
    InputMixinPre,
    InputMixinPost,
    ActivationPre,
    ActivationPost,
    Layer1x1Post,
    Head1x1Post,
    // Not a position but the number of positions; it sizes the films arrays in the config and in
    // Layer, so a new slot has to go before it.
    kFilmSlots
};

struct FiLMConfig
{
    bool active = false;
    bool shift = true;
    int groups = 1;
};

struct LayerConfig
{
    int dilation = 1;
    int kernel = 1;
    activations::Activation activation;
    GatingMode gating = GatingMode::None;
    activations::Activation secondary { activations::Kind::Sigmoid };
};

struct LayerArrayConfig
{
    int inputSize = 1, conditionSize = 1, channels = 1, bottleneck = 1;
    std::vector<LayerConfig> layers;
    bool layer1x1Active = true;
    int layer1x1Groups = 1;
    bool head1x1Active = false;
    // The 0 is a placeholder for an unused stage: headInputSize reads this value when
    // head1x1Active is set and ignores it otherwise.
    int head1x1OutChannels = 0, head1x1Groups = 1;
    int groupsInput = 1, groupsInputMixin = 1;
    std::array<FiLMConfig, kFilmSlots> films {};
    int headOutChannels = 1, headKernel = 1, headDilation = 1;
    bool headBias = false;
    bool slimmable = false;
    std::vector<int> allowedChannels;

    // Row count that the head sum has to have. With bottleneck 8 and no head 1x1 it is 8; with an
    // active head 1x1 of 4 outputs it is 4.
    int headInputSize() const { return head1x1Active ? head1x1OutChannels : bottleneck; }
};

struct PostHeadConfig
{
    bool present = false;
    int channels = 0, outChannels = 0;
    std::vector<int> kernels;
    activations::Activation activation;
};

struct WaveNetConfig
{
    int inChannels = 1;
    std::vector<LayerArrayConfig> arrays;
    PostHeadConfig postHead;
    // Not owned: the parsed JSON has to outlive this config for as long as the pointer is
    // followed. Null means that there is no condition model.
    const nlohmann::json* conditionModel = nullptr; // points into the parsed file
};

// Checks the shape and every size against sane bounds; throws ModelError.
WaveNetConfig parseConfig (const nlohmann::json& config);
// Worked out from the config alone, without reading a weight.
std::size_t countWeights (const WaveNetConfig& config);
// Rows a FiLM in the given slot modulates.
int filmDimension (const LayerArrayConfig& array, int slot, GatingMode gating);

struct FiLM
{
    bool active = false;
    bool shift = true;
    int dim = 0;
    // For dim 8 this has 16 output rows when shift is set and 8 when it is not.
    Conv1D conv; // condition -> dim (scale) [+ dim (shift)]
    // The caller lends scratch, because apply is const and keeps no working buffer itself.
    NAM_AUDIO_THREAD void apply (Eigen::Ref<Eigen::MatrixXf> target, const Eigen::Ref<const Eigen::MatrixXf>& cond, int n,
                                 Eigen::MatrixXf& scratch) const noexcept;
};

class Layer
{
public:
    Layer (const LayerArrayConfig& array, const LayerConfig& layer);
    void load (detail::WeightReader& reader);
    void resize (int chunk);
    // Zeroes the remembered input and rewinds its write position; weights and buffer sizes stay.
    void clear() { history.clear(); }
    // x: the layer's input, replaced by the next layer's input; headSum gets this layer's share.
    NAM_AUDIO_THREAD void process (Eigen::Ref<Eigen::MatrixXf> x, const Eigen::Ref<const Eigen::MatrixXf>& cond,
                                   Eigen::Ref<Eigen::MatrixXf> headSum, int n) noexcept;
    int lookback() const { return conv.lookback(); }
    // Returns a separate, narrower layer and leaves this one as it was.
    Layer sliced (int newChannels, int newBottleneck) const;

    const Conv1D& convolution() const { return conv; }
    const Conv1D& inputMixin() const { return mixin; }
    const Conv1D& layer1x1() const { return l1; }
    const activations::Activation& activation() const { return act; }
    const History& inputHistory() const { return history; }
    History& inputHistory() { return history; }

private:
    int channels, bottleneck, conditionSize;
    GatingMode gating;
    activations::Activation act, secondary;
    Conv1D conv, mixin, l1, h1;
    bool l1Active, h1Active;
    std::array<FiLM, kFilmSlots> films;
    History history;
    // Working matrices kept as members, so that process can reuse their storage instead of
    // allocating on the audio thread.
    Eigen::MatrixXf xf, z, mix, condf, a, l1out, h1out, filmScratch;
};

class LayerArray
{
public:
    LayerArray (const LayerArrayConfig& config);
    void load (detail::WeightReader& reader);
    void resize (int chunk);
    void clear();
    NAM_AUDIO_THREAD void process (const Eigen::Ref<const Eigen::MatrixXf>& input, const Eigen::Ref<const Eigen::MatrixXf>& cond,
                                   const Eigen::MatrixXf* headSeed, int n) noexcept;
    int lookback() const;
    LayerArray sliced (int newInputSize, int newChannels) const;

    // A reference to the array's own matrix, not a copy; take a copy of whatever has to survive
    // the next process call.
    const Eigen::MatrixXf& layerOutput() const { return x; }
    const Eigen::MatrixXf& headOutput() const { return headOut; }
    const LayerArrayConfig& config() const { return cfg; }
    const Conv1D& rechannelConv() const { return rechannel; }
    const Conv1D& headConv() const { return head; }
    const std::vector<Layer>& layerList() const { return layers; }

private:
    LayerArrayConfig cfg;
    Conv1D rechannel, head;
    std::vector<Layer> layers;
    // The head convolution can have a kernel longer than one frame, so it needs past head sums as
    // well as the current ones.
    History headHistory;
    Eigen::MatrixXf x, headSum, headOut;
};

// The readable reference implementation of every WaveNet option.
class WaveNet : public DSP
{
public:
    // Takes ownership of conditionModel, which may be null.
    WaveNet (const WaveNetConfig& config, const std::vector<float>& weights, std::unique_ptr<DSP> conditionModel,
             double expectedSampleRate);
    int PrewarmSamples() const override;
    float headScale() const { return scale; }
    const std::vector<LayerArray>& arrays() const { return layerArrays; }
    // Keeps the leading channels of every array (one entry per array); before Reset.
    void slimTo (const std::vector<int>& channelsPerArray);

protected:
    NAM_AUDIO_THREAD void processBlock (const float* const* input, float* const* output, int numFrames) noexcept override;
    void resetState (double sampleRate, int maxBlock) override;

private:
    // One convolution after the arrays, paired with the past input that its kernel reaches back
    // to.
    struct PostBlock
    {
        Conv1D conv;
        History history;
        Eigen::MatrixXf out;
    };
    std::vector<LayerArray> layerArrays;
    std::vector<PostBlock> post;
    activations::Activation postActivation;
    std::unique_ptr<DSP> condition;
    float scale = 1.0f;
    int chunk = 0;
    Eigen::MatrixXf in, cond, y;
    // A DSP takes one contiguous buffer per channel, while the matrices here store frame after
    // frame. This holds the per-channel form, and the two pointer lists address the channels.
    std::vector<float> condPlanar;
    std::vector<const float*> condInPtrs;
    std::vector<float*> condOutPtrs;
};

} // namespace nam::wavenet
