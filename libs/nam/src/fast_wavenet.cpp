/*
 * Runs WaveNets of one fixed shape through a kernel picked at construction. The constructor copies
 * the generic network's weights into the order the kernel reads and lays out one history per layer
 * plus one for the head. Processing cuts a block into chunks, places each history, then hands
 * pointers to the kernel through one shared argument struct. Histories hold values minus a
 * per-channel offset, so resetting, copying state and the conv biases must all agree on those
 * offsets.
 */
#include "nam/fast_wavenet.h"

#include <algorithm>
#include <cstring>

#include "factories.h"
#include "fast_kernel_args.h"
#include "nam/wavenet.h"

namespace nam::wavenet
{
namespace
{
using fast::kDilations;
using fast::kernelOf;

// The AVX2 kernel needs FMA as well, so a CPU with only one of the two gets the portable kernel.
bool cpuHasAvx2()
{
#if NAM_FAST_AVX2
    // Needed before the feature queries if this is reached from a static initializer.
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
#else
    return false;
#endif
}

fast::V8 splat (float x)
{
    fast::V8 v;
    std::fill (std::begin (v.v), std::end (v.v), x);
    return v;
}
} // namespace

// Accepts just the shape compiled into the kernels. The constructor and the kernels rely on these
// conditions without checking them again, so a condition dropped here gives wrong output instead
// of an error.
bool FastWaveNet::matches (const WaveNetConfig& c)
{
    if (c.inChannels != 1 || c.arrays.size() != 1 || c.postHead.present || c.conditionModel != nullptr)
        return false;
    const auto& a = c.arrays[0];
    // Kernels exist for 3 and 8 channels only.
    if (a.inputSize != 1 || a.conditionSize != 1 || (a.channels != 3 && a.channels != 8) || a.bottleneck != a.channels)
        return false;
    if (a.layers.size() != (size_t) fast::kLayers || ! a.layer1x1Active || a.layer1x1Groups != 1 || a.head1x1Active
        || a.groupsInput != 1 || a.groupsInputMixin != 1 || a.slimmable)
        return false;
    for (const auto& f : a.films)
        if (f.active)
            return false;
    if (a.headOutChannels != 1 || a.headKernel != fast::kHeadKernel || a.headDilation != 1)
        return false;
    for (int l = 0; l < fast::kLayers; ++l)
    {
        // Dilation and kernel size must match layer by layer, as the history strides are derived
        // from them. The LeakyReLU slope is free, since it is passed to the kernel per layer.
        const auto& layer = a.layers[(size_t) l];
        if (layer.dilation != kDilations[l] || layer.kernel != kernelOf (l) || layer.gating != GatingMode::None
            || layer.activation.getKind() != activations::Kind::LeakyReLU)
            return false;
    }
    return true;
}

FastWaveNet::FastWaveNet (const WaveNet& generic, double expectedSampleRate, bool allowAvx2)
    : DSP (1, 1, expectedSampleRate), args (std::make_unique<fast::ChunkArgs>())
{
    // The generic network is only read during construction; weights and slopes are copied, so the
    // caller may destroy it afterwards.
    const auto& array = generic.arrays()[0];
    const int C = numChannels = array.config().channels;
    // Kernel choice, weight packing and history strides all depend on this flag, so it is settled
    // before any of them.
    avx2 = allowAvx2 && cpuHasAvx2();
#if NAM_FAST_AVX2
    if (avx2)
        kernel = C == 3 ? fast::avx2::process3 : fast::avx2::process8;
    else
#endif
        kernel = C == 3 ? fast::baseline::process3 : fast::baseline::process8;

    // The running sum of the 1x1 biases, taken out of the residual path: each layer's conv bias
    // gets its taps' response to the sum over the layers before it.
    offsets.assign ((size_t) (fast::kLayers + 1) * (size_t) C, 0.0f);
    // Summed in double so that rounding doesn't build up over the layers.
    std::vector<double> carried ((size_t) C, 0.0);

    // Weights, each broadcast to a vector (or packed), in the order the kernel reads them.
    const bool packed = avx2 && fast::packedTaps (C);
    // Indices rather than pointers, because weights still grows and may reallocate.
    std::vector<size_t> layerAt;
    for (int c = 0; c < C; ++c)
        weights.push_back (splat (array.rechannelConv().weight (c, 0, 0)));
    for (int l = 0; l < fast::kLayers; ++l)
    {
        const auto& layer = array.layerList()[(size_t) l];
        const auto& conv = layer.convolution();
        layerAt.push_back (weights.size());
        // The first layer sees the input through the rechannel weights: its taps are summed over them
        // (input channel 0; the kernel reads no other).
        std::vector<float> taps;
        for (int k = 0; k < conv.kernelSize(); ++k)
            for (int i = 0; i < C; ++i)
                for (int o = 0; o < C; ++o)
                {
                    // Example for input channel 0: rechannel weights 0.5, 2, 0 and conv weights
                    // 0.1, 0.3, 0.7 fold to 0.05 + 0.6 + 0 = 0.65. The taps of the other input
                    // channels become zero.
                    double folded = 0.0;
                    if (l == 0 && i == 0)
                        for (int j = 0; j < C; ++j)
                            folded += (double) conv.weight (o, j, k) * (double) array.rechannelConv().weight (j, 0, 0);
                    taps.push_back (l == 0 ? (float) folded : conv.weight (o, i, k));
                }
        for (int o = 0; o < C; ++o)
        {
            // The history holds x - carried, so the taps miss weight * carried for each input;
            // adding it to the bias restores the exact sum. For the first layer carried is still
            // zero and the bias stays as it is.
            double b = conv.biasOf (o);
            for (int k = 0; k < conv.kernelSize(); ++k)
                for (int i = 0; i < C; ++i)
                    b += (double) conv.weight (o, i, k) * carried[(size_t) i];
            taps.push_back ((float) b);
        }
        if (packed)
        {
            // Three channels and a kernel of 6 give 6 * 9 + 3 = 57 floats, padded with zeros to
            // 64, or 8 vectors.
            taps.resize ((size_t) fast::packedVectors (conv.kernelSize(), C) * fast::kLanes, 0.0f);
            for (size_t v = 0; v < taps.size(); v += fast::kLanes)
            {
                fast::V8 packedTaps;
                std::copy (taps.begin() + (std::ptrdiff_t) v, taps.begin() + (std::ptrdiff_t) (v + fast::kLanes), packedTaps.v);
                weights.push_back (packedTaps);
            }
        }
        else
            for (float x : taps)
                weights.push_back (splat (x));
        for (int o = 0; o < C; ++o)
            weights.push_back (splat (layer.inputMixin().weight (o, 0, 0)));
        for (int j = 0; j < C; ++j)
            for (int o = 0; o < C; ++o)
                weights.push_back (splat (layer.layer1x1().weight (o, j, 0)));
        // The last layer's 1x1 output feeds no further layer, so its bias is not carried. The
        // head's row of offsets stays zero.
        if (l + 1 < fast::kLayers)
            for (int o = 0; o < C; ++o)
            {
                // With 1x1 biases of 0.2 and 0.3 in the first two layers, the third layer's offset
                // is 0.5, and silence is stored there as -0.5.
                carried[(size_t) o] += layer.layer1x1().biasOf (o);
                offsets[(size_t) (l + 1) * (size_t) C + (size_t) o] = (float) carried[(size_t) o];
            }
    }
    const size_t headAt = weights.size();
    for (int k = 0; k < fast::kHeadKernel; ++k)
        for (int c = 0; c < C; ++c)
            weights.push_back (splat (array.headConv().weight (0, c, k)));

    // Histories: channel-planar, each with the kernels' fixed stride.
    size_t offset = 0;
    for (int l = 0; l <= fast::kLayers; ++l)
    {
        LayerState s;
        s.lookback = fast::lookbackOf (l);
        s.stride = fast::strideOf (C, l, avx2);
        // The padding vector is left out of the capacity, so the last whole vector of a chunk may
        // spill past its final frame.
        s.capacity = s.stride - fast::kLanes;
        s.pos = s.lookback;
        s.histOffset = offset;
        offset += (size_t) s.stride * (size_t) C;
        layers.push_back (s);
    }
    history.assign (offset, 0.0f);
    // Needs the offsets, layers and history filled in above; both arguments are ignored.
    resetState (expectedSampleRate, 0);
    inBuf.assign (fast::kChunk + fast::kLanes, 0.0f);
    outBuf.assign (fast::kChunk + fast::kLanes, 0.0f);

    auto& a = *args;
    a.input = inBuf.data();
    a.output = outBuf.data();
    a.rechannel = weights.data();
    for (int l = 0; l < fast::kLayers; ++l)
    {
        auto& la = a.layers[l];
        // The weights are complete by now, so pointers into them stay valid.
        la.weights = weights.data() + layerAt[(size_t) l];
        la.slope = array.layerList()[(size_t) l].activation().getNegativeSlope();
        // Above 1 the maximum would be wrong: slope 2 turns x = 1 into 2. Such slopes, and NaN,
        // take the select form.
        la.activation = la.slope >= 0.0f && la.slope <= 1.0f ? fast::Activation::maxOfScaled : fast::Activation::select;
    }
    a.headW = weights.data() + headAt;
    a.headBias = array.headConv().biasOf (0);
    a.headScale = generic.headScale();
}

FastWaveNet::~FastWaveNet() = default;

// One frame plus the look-backs of the layers and the head, after which the starting state no
// longer reaches the output: 6135 + 14 + 182 + 15 + 1 = 6347.
int FastWaveNet::PrewarmSamples() const
{
    int p = 1;
    for (const auto& s : layers)
        p += s.lookback;
    return p;
}

std::size_t FastWaveNet::stateBytes() const
{
    return sizeof (*this) + history.size() * sizeof (float) + weights.size() * sizeof (fast::V8)
           + (inBuf.size() + outBuf.size()) * sizeof (float) + sizeof (fast::ChunkArgs) + layers.size() * sizeof (LayerState);
}

void FastWaveNet::resetState (double, int)
{
    for (size_t l = 0; l < layers.size(); ++l)
    {
        auto& s = layers[l];
        for (int c = 0; c < numChannels; ++c)
        {
            float* plane = history.data() + s.histOffset + (size_t) c * (size_t) s.stride;
            // Silence is stored as minus the offset; zeros would act as a constant signal in the
            // residual path.
            std::fill (plane, plane + s.stride, -offsets[l * (size_t) numChannels + (size_t) c]);
        }
        s.pos = s.lookback;
    }
}

void FastWaveNet::processBlock (const float* const* input, float* const* output, int numFrames) noexcept
{
    auto& a = *args;
    float* const hist = history.data();
    for (int offset = 0; offset < numFrames; offset += fast::kChunk)
    {
        // For 300 frames the chunks are 128, 128 and 44. Only the last one can end inside a
        // vector; here it goes through the buffers, with input samples 44 to 47 zeroed.
        const int n = std::min (fast::kChunk, numFrames - offset);
        // The kernel reads and writes whole vectors: a chunk that ends inside one goes through the
        // buffers, the rest of its last input vector zero.
        const bool whole = n % fast::kLanes == 0;
        if (whole)
        {
            a.input = input[0] + offset;
            a.output = output[0] + offset;
        }
        else
        {
            std::memcpy (inBuf.data(), input[0] + offset, sizeof (float) * (size_t) n);
            for (int i = n; i % fast::kLanes != 0; ++i)
                inBuf[(size_t) i] = 0.0f;
            a.input = inBuf.data();
            a.output = outBuf.data();
        }
        // Each history's position for this chunk, with its look-back moved to the front first when
        // the chunk doesn't fit behind it (the kernel moves it).
        const auto place = [hist, n] (LayerState& s, float*& at, const float*& moveFrom) {
            float* const base = hist + s.histOffset;
            moveFrom = nullptr;
            // The first layer has a look-back of 5 and a capacity of 133. A full chunk at position
            // 5 just fits; the next starts at 133, so its look-back moves from 128 to the front
            // and it is written at 5 again.
            if (s.pos + n > s.capacity)
            {
                // Source and destination can overlap: with a look-back and room of 1195 each, nine
                // full chunks leave the source at 1152, inside the 1195 floats being written.
                moveFrom = base + (s.pos - s.lookback);
                s.pos = s.lookback;
            }
            at = base + s.pos;
            s.pos += n;
        };
        LayerState* const state = layers.data();
        for (int l = 0; l < fast::kLayers; ++l)
            place (state[l], a.layers[l].at, a.layers[l].moveFrom);
        place (state[fast::kLayers], a.headAt, a.headMoveFrom);
        a.frames = n;
        kernel (a);
        if (! whole)
            std::memcpy (output[0] + offset, outBuf.data(), sizeof (float) * (size_t) n);
    }
}

// Refuses before writing anything, so a false return leaves this state untouched. The two sides
// may use different kernels and so different strides; hence only the look-back is copied, channel
// by channel, to the front.
bool FastWaveNet::CopyStateFrom (const DSP& source) noexcept
{
    const auto* other = dynamic_cast<const FastWaveNet*> (&source);
    if (other == this)
        return true;
    if (other == nullptr || other->numChannels != numChannels || other->layers.size() != layers.size())
        return false;
    for (size_t l = 0; l < layers.size(); ++l)
    {
        const auto& from = other->layers[l];
        auto& to = layers[l];
        for (int c = 0; c < numChannels; ++c)
        {
            const float* src = other->history.data() + from.histOffset + (size_t) c * (size_t) from.stride + (from.pos - from.lookback);
            float* dst = history.data() + to.histOffset + (size_t) c * (size_t) to.stride;
            const size_t at = l * (size_t) numChannels + (size_t) c;
            // Converts between the two offsets: a true value of 1.0 stored as 0.5 under offset 0.5
            // becomes 0.8 under offset 0.2.
            const float shift = other->offsets[at] - offsets[at];
            if (shift == 0.0f)
                std::memcpy (dst, src, sizeof (float) * (size_t) from.lookback);
            else
                for (int i = 0; i < from.lookback; ++i)
                    dst[i] = src[i] + shift;
        }
        to.pos = to.lookback;
    }
    return true;
}
} // namespace nam::wavenet

namespace nam::detail
{
std::unique_ptr<DSP> makeFastWaveNet (const wavenet::WaveNetConfig& config, const wavenet::WaveNet& generic, double expectedRate,
                                      bool allowAvx2)
{
    // Null is no error: it tells the caller to keep the generic network.
    if (! wavenet::FastWaveNet::matches (config))
        return nullptr;
    return std::make_unique<wavenet::FastWaveNet> (generic, expectedRate, allowAvx2);
}
} // namespace nam::detail
