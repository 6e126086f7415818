/*
 * Runs the network chunk by chunk and can cut it to fewer channels. Each layer adds its result to
 * the running signal x and to a head sum, and each array's head output seeds the next array's sum.
 * The constructors read one flat weight stream in a fixed order. resetState sizes the buffers and
 * must run before audio is processed; slimTo replaces the arrays, so it has to come before that
 * reset.
 */
#include "nam/wavenet.h"

#include <algorithm>

#include "factories.h"
#include "json_read.h"

namespace nam::wavenet
{
namespace
{
std::vector<int> leading (int count, int offset = 0)
{
    std::vector<int> v;
    for (int i = 0; i < count; ++i)
        v.push_back (offset + i);
    return v;
}

// The kept rows of a tensor made of `parts` stacked blocks of `full` rows each.
std::vector<int> stackedRows (int full, int kept, int parts)
{
    // With full 8, kept 3 and parts 2 this gives 0, 1, 2, 8, 9, 10.
    std::vector<int> v;
    for (int p = 0; p < parts; ++p)
        for (int i = 0; i < kept; ++i)
            v.push_back (p * full + i);
    return v;
}
} // namespace

void FiLM::apply (Eigen::Ref<Eigen::MatrixXf> target, const Eigen::Ref<const Eigen::MatrixXf>& cond, int n,
                  Eigen::MatrixXf& scratch) const noexcept
{
    // The scratch matrix is sized for the layer's widest FiLM, so take only the rows this
    // convolution fills.
    auto s = scratch.topRows (conv.outChannels());
    conv.apply (cond, 0, n, s);
    auto t = target.leftCols (n);
    // The first dim rows scale the target and the next dim rows, if present, are added afterwards:
    // 0.5 with scale 2 and shift 0.1 becomes 1.1.
    t.array() *= s.topLeftCorner (dim, n).array();
    if (shift)
        t.array() += s.block (dim, 0, dim, n).array();
}

// A gated or blended layer needs two stacked blocks of bottleneck rows, signal and gate, so its
// convolution has twice the outputs. The mixin takes that width from conv, which must therefore be
// declared before it in the class.
Layer::Layer (const LayerArrayConfig& a, const LayerConfig& l)
    : channels (a.channels), bottleneck (a.bottleneck), conditionSize (a.conditionSize), gating (l.gating),
      act (l.activation), secondary (l.secondary),
      conv (a.channels, l.gating == GatingMode::None ? a.bottleneck : 2 * a.bottleneck, l.kernel, l.dilation, a.groupsInput, true),
      mixin (a.conditionSize, conv.outChannels(), 1, 1, a.groupsInputMixin, false),
      l1Active (a.layer1x1Active), h1Active (a.head1x1Active)
{
    if (l1Active)
        l1 = Conv1D (bottleneck, channels, 1, 1, a.layer1x1Groups, true);
    if (h1Active)
        h1 = Conv1D (bottleneck, a.head1x1OutChannels, 1, 1, a.head1x1Groups, true);
    for (int s = 0; s < kFilmSlots; ++s)
    {
        const auto& fc = a.films[(size_t) s];
        auto& f = films[(size_t) s];
        f.active = fc.active;
        f.shift = fc.shift;
        f.dim = filmDimension (a, s, gating);
        if (f.active)
            f.conv = Conv1D (conditionSize, f.dim * (f.shift ? 2 : 1), 1, 1, fc.groups, true);
    }
}

// The stream carries no names, so this order is the file format: convolution, mixin, the active
// 1x1s, then the active FiLMs by slot. Swapping two steps would load wrong numbers without an
// error here.
void Layer::load (detail::WeightReader& reader)
{
    conv.load (reader);
    mixin.load (reader);
    if (l1Active)
        l1.load (reader);
    if (h1Active)
        h1.load (reader);
    for (auto& f : films)
        if (f.active)
            f.conv.load (reader);
}

// Sizes the work buffers for at most chunk frames; process then touches only the first n columns.
// The outputs of inactive 1x1s get zero rows.
void Layer::resize (int chunk)
{
    history.resize (channels, conv.lookback(), chunk);
    xf = Eigen::MatrixXf::Zero (channels, chunk);
    z = Eigen::MatrixXf::Zero (conv.outChannels(), chunk);
    mix = Eigen::MatrixXf::Zero (conv.outChannels(), chunk);
    condf = Eigen::MatrixXf::Zero (conditionSize, chunk);
    a = Eigen::MatrixXf::Zero (bottleneck, chunk);
    l1out = Eigen::MatrixXf::Zero (l1Active ? channels : 0, chunk);
    h1out = Eigen::MatrixXf::Zero (h1Active ? h1.outChannels() : 0, chunk);
    int filmRows = 0;
    for (const auto& f : films)
        if (f.active)
            filmRows = std::max (filmRows, f.conv.outChannels());
    filmScratch = Eigen::MatrixXf::Zero (filmRows, chunk);
}

// x is both input and output: the layer adds its residual to it at the end. headSum is only added
// to, so the caller has to clear or seed it first. n must not exceed the chunk given to resize.
void Layer::process (Eigen::Ref<Eigen::MatrixXf> x, const Eigen::Ref<const Eigen::MatrixXf>& cond,
                     Eigen::Ref<Eigen::MatrixXf> headSum, int n) noexcept
{
    int pos;
    if (films[ConvPre].active)
    {
        // The FiLM works on a copy, because the residual sum at the end needs x unmodulated.
        xf.leftCols (n) = x.leftCols (n);
        films[ConvPre].apply (xf, cond, n, filmScratch);
        pos = history.write (xf, n);
    }
    else
        pos = history.write (x, n);

    conv.apply (history.data(), pos, n, z);
    auto zz = z.leftCols (n);
    if (films[ConvPost].active)
        films[ConvPost].apply (z, cond, n, filmScratch);

    if (films[InputMixinPre].active)
    {
        // Copied since the other FiLMs and layers still need the original condition.
        condf.leftCols (n) = cond.leftCols (n);
        films[InputMixinPre].apply (condf, cond, n, filmScratch);
        mixin.apply (condf, 0, n, mix);
    }
    else
        mixin.apply (cond, 0, n, mix);
    if (films[InputMixinPost].active)
        films[InputMixinPost].apply (mix, cond, n, filmScratch);
    zz += mix.leftCols (n);
    if (films[ActivationPre].active)
        films[ActivationPre].apply (z, cond, n, filmScratch);

    auto aa = a.leftCols (n);
    if (gating == GatingMode::None)
    {
        aa = zz;
        act.apply (aa);
    }
    else
    {
        auto top = z.topLeftCorner (bottleneck, n);
        auto bottom = z.block (bottleneck, 0, bottleneck, n);
        // act overwrites top in place, so blending has to save the raw values in aa first.
        if (gating == GatingMode::Blended)
            aa = top;
        act.apply (top);
        secondary.apply (bottom);
        // Gated multiplies signal by gate. Blended mixes activated and raw signal: activated 1,
        // raw 2 and gate 0.25 give 0.25 * 1 + 0.75 * 2 = 1.75.
        if (gating == GatingMode::Gated)
            aa.array() = top.array() * bottom.array();
        else
            aa.array() = bottom.array() * top.array() + (1.0f - bottom.array()) * aa.array();
    }
    if (films[ActivationPost].active)
        films[ActivationPost].apply (a, cond, n, filmScratch);

    if (h1Active)
    {
        h1.apply (a, 0, n, h1out);
        if (films[Head1x1Post].active)
            films[Head1x1Post].apply (h1out, cond, n, filmScratch);
        headSum.leftCols (n) += h1out.leftCols (n);
    }
    else
        headSum.leftCols (n) += aa;

    if (l1Active)
    {
        l1.apply (a, 0, n, l1out);
        if (films[Layer1x1Post].active)
            films[Layer1x1Post].apply (l1out, cond, n, filmScratch);
        x.leftCols (n) += l1out.leftCols (n);
    }
    else
        x.leftCols (n) += aa;
}

// Returns a copy that keeps the leading channels of its tensors. The condition size and the head
// 1x1 outputs do not shrink, so the FiLMs on those keep their width. The copy still carries
// buffers of the old shape, so resize must run before process.
Layer Layer::sliced (int newChannels, int newBottleneck) const
{
    Layer s = *this;
    const int parts = gating == GatingMode::None ? 1 : 2;
    const auto zRows = stackedRows (bottleneck, newBottleneck, parts);
    s.channels = newChannels;
    s.bottleneck = newBottleneck;
    s.conv = conv.slice (zRows, leading (newChannels));
    s.mixin = mixin.slice (zRows, leading (conditionSize));
    if (l1Active)
        s.l1 = l1.slice (leading (newChannels), leading (newBottleneck));
    if (h1Active)
        s.h1 = h1.slice (leading (h1.outChannels()), leading (newBottleneck));
    s.act = act.keepChannels (leading (newBottleneck));
    s.secondary = secondary.keepChannels (leading (newBottleneck));
    for (int slot = 0; slot < kFilmSlots; ++slot)
    {
        auto& f = s.films[(size_t) slot];
        if (! f.active)
            continue;
        int dim = f.dim;
        if (slot == ConvPre || slot == Layer1x1Post)
            dim = newChannels;
        else if (slot == ConvPost || slot == InputMixinPost || slot == ActivationPre)
            dim = parts * newBottleneck;
        else if (slot == ActivationPost)
            dim = newBottleneck;
        // A gated tensor keeps the leading rows of each of its two halves.
        std::vector<int> rows;
        const bool halves = parts == 2 && (slot == ConvPost || slot == InputMixinPost || slot == ActivationPre);
        const auto kept = halves ? zRows : leading (dim);
        // Shift rows sit f.dim below the scale rows. For a gated slot with bottleneck 8 cut to 2,
        // f.dim is 16 and the kept rows are 0, 1, 8, 9, then 16, 17, 24, 25. f.dim may change only
        // after this loop.
        for (int part = 0; part < (f.shift ? 2 : 1); ++part)
            for (int r : kept)
                rows.push_back (part * f.dim + r);
        f.conv = f.conv.slice (rows, leading (conditionSize));
        f.dim = dim;
    }
    return s;
}

LayerArray::LayerArray (const LayerArrayConfig& c)
    : cfg (c), rechannel (c.inputSize, c.channels, 1, 1, 1, false),
      head (c.headInputSize(), c.headOutChannels, c.headKernel, c.headDilation, 1, c.headBias)
{
    layers.reserve (c.layers.size());
    for (const auto& l : c.layers)
        layers.emplace_back (c, l);
}

void LayerArray::load (detail::WeightReader& reader)
{
    rechannel.load (reader);
    for (auto& l : layers)
        l.load (reader);
    head.load (reader);
}

void LayerArray::resize (int chunk)
{
    for (auto& l : layers)
        l.resize (chunk);
    headHistory.resize (head.inChannels(), head.lookback(), chunk);
    x = Eigen::MatrixXf::Zero (cfg.channels, chunk);
    headSum = Eigen::MatrixXf::Zero (head.inChannels(), chunk);
    headOut = Eigen::MatrixXf::Zero (head.outChannels(), chunk);
}

void LayerArray::clear()
{
    for (auto& l : layers)
        l.clear();
    headHistory.clear();
}

// The layers run in series, so the samples each one looks back add up: 2, 4 and 8 with a head of 0
// make 14.
int LayerArray::lookback() const
{
    int total = head.lookback();
    for (const auto& l : layers)
        total += l.lookback();
    return total;
}

void LayerArray::process (const Eigen::Ref<const Eigen::MatrixXf>& input, const Eigen::Ref<const Eigen::MatrixXf>& cond,
                          const Eigen::MatrixXf* headSeed, int n) noexcept
{
    rechannel.apply (input, 0, n, x);
    // The first array has no seed. Later ones continue from the previous head output, which keeps
    // its full height after slimming while headSum may be shorter, so only its top rows are used.
    if (headSeed != nullptr)
        headSum.leftCols (n) = headSeed->topLeftCorner (headSum.rows(), n);
    else
        headSum.leftCols (n).setZero();
    for (auto& l : layers)
        l.process (x, cond, headSum, n);
    const int pos = headHistory.write (headSum, n);
    head.apply (headHistory.data(), pos, n, headOut);
}

LayerArray LayerArray::sliced (int newInputSize, int newChannels) const
{
    LayerArray s = *this;
    // The bottleneck shrinks in proportion, rounded down but at least 1: 4 with 16 channels cut to
    // 6 gives 24 / 16 = 1. Without the layer 1x1 it must equal the channels, since the activation
    // output is added straight to x.
    const int newBottleneck = cfg.layer1x1Active ? std::max (1, cfg.bottleneck * newChannels / cfg.channels) : newChannels;
    // headInputSize is asked of this config further down, so the new sizes have to be in place
    // first.
    s.cfg.inputSize = newInputSize;
    s.cfg.channels = newChannels;
    s.cfg.bottleneck = newBottleneck;
    s.rechannel = rechannel.slice (leading (newChannels), leading (newInputSize));
    s.layers.clear();
    for (const auto& l : layers)
        s.layers.push_back (l.sliced (newChannels, newBottleneck));
    s.head = head.slice (leading (head.outChannels()), leading (s.cfg.headInputSize()));
    return s;
}

WaveNet::WaveNet (const WaveNetConfig& config, const std::vector<float>& weights, std::unique_ptr<DSP> conditionModel,
                  double expectedSampleRate)
    : DSP (config.inChannels, config.postHead.present ? config.postHead.outChannels : config.arrays.back().headOutChannels,
           expectedSampleRate),
      condition (std::move (conditionModel))
{
    detail::WeightReader reader (weights);
    layerArrays.reserve (config.arrays.size());
    for (const auto& a : config.arrays)
    {
        layerArrays.emplace_back (a);
        layerArrays.back().load (reader);
    }
    if (config.postHead.present)
    {
        const auto& p = config.postHead;
        int in = config.arrays.back().headOutChannels;
        for (size_t i = 0; i < p.kernels.size(); ++i)
        {
            // The last block gives the output count: a head output of 2, channels 8, outChannels 1
            // and two kernels make 2 -> 8 and 8 -> 1.
            const int out = i + 1 == p.kernels.size() ? p.outChannels : p.channels;
            PostBlock b;
            b.conv = Conv1D (in, out, p.kernels[i], 1, 1, true);
            b.conv.load (reader);
            post.push_back (std::move (b));
            in = out;
        }
        postActivation = p.activation;
    }
    // The file's last weight is the head scale; it wins over the config's "head_scale".
    scale = reader.next();
    if (reader.remaining() != 0)
        detail::fail ("internal error: WaveNet weights left over after loading");
    // Its warm-up is counted in PrewarmSamples and runs through processBlock, so it need not warm
    // itself on reset.
    if (condition != nullptr)
        condition->SetPrewarmOnReset (false);
}

// Each stage can settle only once the one before it has, so all lookbacks add up on top of the
// condition model's own figure.
int WaveNet::PrewarmSamples() const
{
    int p = condition != nullptr ? condition->PrewarmSamples() : 1;
    for (const auto& a : layerArrays)
        p += a.lookback();
    for (const auto& b : post)
        p += b.conv.lookback();
    return p;
}

// channelsPerArray needs one entry per array. With { 4, 2 } the second array takes 4 inputs and
// has 2 channels; the first keeps the audio input width. The arrays' head outputs are unchanged,
// so the post head still fits.
void WaveNet::slimTo (const std::vector<int>& channelsPerArray)
{
    std::vector<LayerArray> slim;
    for (size_t i = 0; i < layerArrays.size(); ++i)
    {
        const int input = i == 0 ? layerArrays[0].config().inputSize : channelsPerArray[i - 1];
        slim.push_back (layerArrays[i].sliced (input, channelsPerArray[i]));
    }
    layerArrays = std::move (slim);
}

void WaveNet::resetState (double sampleRate, int maxBlock)
{
    chunk = std::min (maxBlock, detail::kChunk);
    for (auto& a : layerArrays)
        a.resize (chunk);
    for (auto& b : post)
    {
        b.history.resize (b.conv.inChannels(), b.conv.lookback(), chunk);
        b.out = Eigen::MatrixXf::Zero (b.conv.outChannels(), chunk);
    }
    in = Eigen::MatrixXf::Zero (NumInputChannels(), chunk);
    y = Eigen::MatrixXf::Zero (layerArrays.back().headOutput().rows(), chunk);
    if (condition != nullptr)
    {
        condition->Reset (sampleRate, chunk);
        const int rows = condition->NumOutputChannels();
        cond = Eigen::MatrixXf::Zero (rows, chunk);
        // One run of chunk samples per channel. The pointers below lead into this storage and must
        // be rebuilt whenever it is reassigned.
        condPlanar.assign ((size_t) rows * (size_t) chunk, 0.0f);
        condInPtrs.assign ((size_t) NumInputChannels(), nullptr);
        condOutPtrs.clear();
        for (int r = 0; r < rows; ++r)
            condOutPtrs.push_back (condPlanar.data() + (size_t) r * (size_t) chunk);
    }
}

void WaveNet::processBlock (const float* const* input, float* const* output, int numFrames) noexcept
{
    // With a chunk of 32, 80 frames run as 32, 32 and 16. The histories carry over, so each chunk
    // continues where the last one ended.
    for (int offset = 0; offset < numFrames; offset += chunk)
    {
        const int n = std::min (chunk, numFrames - offset);
        for (int c = 0; c < NumInputChannels(); ++c)
            for (int t = 0; t < n; ++t)
                in (c, t) = input[c][offset + t];
        const Eigen::MatrixXf* condition_ = &in;
        if (condition != nullptr)
        {
            for (int c = 0; c < NumInputChannels(); ++c)
                condInPtrs[(size_t) c] = input[c] + offset;
            condition->process (condInPtrs.data(), condOutPtrs.data(), n);
            for (int r = 0; r < (int) cond.rows(); ++r)
                for (int t = 0; t < n; ++t)
                    cond (r, t) = condOutPtrs[(size_t) r][t];
            condition_ = &cond;
        }

        layerArrays[0].process (in, *condition_, nullptr, n);
        for (size_t i = 1; i < layerArrays.size(); ++i)
            layerArrays[i].process (layerArrays[i - 1].layerOutput(), *condition_, &layerArrays[i - 1].headOutput(), n);

        y.leftCols (n) = scale * layerArrays.back().headOutput().leftCols (n);
        Eigen::MatrixXf* current = &y;
        // Activation comes before each convolution, in place, so the last convolution's output
        // leaves unactivated.
        for (auto& b : post)
        {
            postActivation.apply (current->leftCols (n));
            const int pos = b.history.write (*current, n);
            b.conv.apply (b.history.data(), pos, n, b.out);
            current = &b.out;
        }
        for (int c = 0; c < NumOutputChannels(); ++c)
            for (int t = 0; t < n; ++t)
                output[c][offset + t] = (*current) (c, t);
    }
}

} // namespace nam::wavenet
