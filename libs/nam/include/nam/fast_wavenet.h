#pragma once

#include <memory>
#include <vector>

#include "nam/dsp.h"

namespace nam::wavenet
{
class WaveNet;
struct WaveNetConfig;

namespace fast
{
struct V8;
struct ChunkArgs;
} // namespace fast

// The embedded amplifier shape (one layer array, 23 layers, LeakyReLU, layer1x1, head kernel 16)
// with 3 or 8 channels, compiled for its shape. Built by the factory when a file has that shape,
// whatever the spelling of its config.
class FastWaveNet : public DSP
{
public:
    static bool matches (const WaveNetConfig& config);
    // `generic` holds the loaded weights; `allowAvx2` false keeps the baseline x86-64 kernel.
    FastWaveNet (const WaveNet& generic, double expectedSampleRate, bool allowAvx2);
    ~FastWaveNet() override;

    int channels() const { return numChannels; }
    bool usesAvx2() const { return avx2; }
    int PrewarmSamples() const override;
    // Copies every layer's history and the head's from another FastWaveNet of the same channel count.
    NAM_AUDIO_THREAD bool CopyStateFrom (const DSP& source) noexcept override;
    std::size_t stateBytes() const;

protected:
    NAM_AUDIO_THREAD void processBlock (const float* const* input, float* const* output, int numFrames) noexcept override;
    void resetState (double sampleRate, int maxBlock) override;

private:
    struct LayerState
    {
        int lookback, capacity, stride, pos;
        std::size_t histOffset;
    };

    int numChannels;
    bool avx2;
    std::vector<fast::V8> weights;
    std::vector<float> history;
    // Per layer and channel, the sum of the earlier layers' 1x1 biases: each history holds its
    // layer's input less this (so a fresh history starts at minus it).
    std::vector<float> offsets;
    std::vector<LayerState> layers; // 23 layers, then the head
    std::vector<float> inBuf, outBuf;
    std::unique_ptr<fast::ChunkArgs> args;
    void (*kernel) (const fast::ChunkArgs&) = nullptr;
};
} // namespace nam::wavenet
