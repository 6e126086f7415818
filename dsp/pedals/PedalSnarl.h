#pragma once

#include "dsp/pedals/PedalBase.h"

namespace drovak::dsp
{
// Distortion with two voicings, 8x oversampled: an op-amp drive into an asymmetric soft clipper
// with a tone blend, or (orange) a hard clipper with a fixed mid cut and a two-shelf tilt.
class PedalSnarl : public PedalBase
{
public:
    void prepare (double sampleRate, int maxBlockSize);
    void reset() override;
    KORVEX_AUDIO_THREAD void update (float distortion, float tone, float level, float mix, bool orange);
    KORVEX_AUDIO_THREAD void process (const juce::dsp::AudioBlock<float>& block, int numSamples, int numChannels) override;

    float gain() const noexcept { return G; }
    BiquadCoefficients64 biquad (int /*channel*/, int which) const noexcept { return circuit.biquads[static_cast<size_t> (which)].coefficients(); }

private:
    enum { A, B, C, D };
    // Both channels' circuits, left and right in lanes.
    struct Circuit
    {
        StereoOnePole preFilter, opAmpPole, toneLowPass1, toneLowPass2;
        StereoAntiAliasedTanh tanh;
        StereoAntiAliasedHardClip clip;
        StereoTransposedDcBlocker dc1, dc2;
        std::array<StereoBiquad, 4> biquads;
    };
    KORVEX_INLINE KORVEX_AUDIO_THREAD void runDrive (float* l, float* r, int numSamples) noexcept;
    KORVEX_INLINE KORVEX_AUDIO_THREAD void runOrange (float* l, float* r, int numSamples) noexcept;

    Circuit circuit;
    UpdateCache<float, float, float, float, bool> cache;
    float G = 20.0f;
    float T = 0.5f;
    bool orange = false;
};
} // namespace drovak::dsp
