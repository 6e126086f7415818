#pragma once

#include "dsp/RealTime.h"

#include <JuceHeader.h>

#include <vector>

namespace drovak::dsp
{
// Oversampling by 1, 2, 4 or 8 through cascaded 2x polyphase half-band allpass stages, for one or
// two channels. The stages are the framework's maximum-quality half-band IIR designs, run with
// both channels and both polyphase branches side by side (four lanes), so the response is that of
// juce::dsp::Oversampling with the same settings, at a fraction of the cost.
class HalfBandOversampler
{
public:
    // How the allpass sections are computed. pipelined: all stages of the cascade in one pass, each
    // section's feedback shortened to a multiply and a subtraction (the output differs from the
    // framework's by rounding), with fused multiply-adds where the processor has them;
    // pipelinedBaseline: the same without them, as every processor runs it. framework: stage by
    // stage in the framework's order of operations, the same output to the bit.
    enum class Arithmetic
    {
        pipelined,
        pipelinedBaseline,
        framework
    };

    // factorLog2 0..3; blocks of at most maxBlockSize base-rate samples. Not on the audio thread.
    void prepare (int maxBlockSize, int factorLog2, Arithmetic order = Arithmetic::pipelined);
    void reset() noexcept;

    bool isPrepared() const noexcept { return maxBlock > 0; }
    int factor() const noexcept { return 1 << numStages; }
    int maximumBlockSize() const noexcept { return maxBlock; }
    // Group delay at low frequencies, in base-rate samples.
    double latencyInSamples() const noexcept { return latency; }

    // Upsamples n samples (n <= maximumBlockSize) of the first numChannels (1 or 2) channels; the
    // result, n x factor samples per channel, stays in the returned block until the next call.
    KORVEX_AUDIO_THREAD juce::dsp::AudioBlock<float> processUp (const float* const* input, int numChannels, int n) noexcept;
    // Downsamples the block processUp returned (as changed since) into n samples of each channel.
    KORVEX_AUDIO_THREAD void processDown (float* const* output, int numChannels, int n) noexcept;

    // Four lanes: left and right of the direct branch, left and right of the delayed one.
    struct alignas (16) Quad
    {
        float v[4] {};
    };

    // One 2x stage in one direction: `pairs` sections on all four lanes, then one more on the
    // direct branch only when its share of the design is the larger.
    struct Stage
    {
        int pairs = 0;
        bool extra = false;
        std::vector<Quad> coefficients, states; // one state more than sections (the pipelined form's)
        Quad delayed; // the delayed branch's last output (downsampling)
    };

private:
    void clearStates() noexcept;

    std::vector<Stage> up, down;
    std::vector<float> planar[2], bounce[2], spare;
    float* planarChannels[2] {};
    int numStages = 0, maxBlock = 0;
    Arithmetic arithmetic = Arithmetic::pipelined;
    bool fused = false;
    double latency = 0.0;
};
} // namespace drovak::dsp
