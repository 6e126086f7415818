#pragma once

#include "dsp/pedals/PedalBase.h"

namespace drovak::dsp
{
// Op-amp overdrive with a switchable focus voicing, 4x oversampled.
class PedalScream : public PedalBase
{
public:
    void prepare (double sampleRate, int maxBlockSize);
    void reset() override;
    KORVEX_AUDIO_THREAD void update (float drive, float tone, float level, float mix, bool focus);
    KORVEX_AUDIO_THREAD void process (const juce::dsp::AudioBlock<float>& block, int numSamples, int numChannels) override;

    float gain() const noexcept { return G; }
    double opAmpPoleHz() const noexcept;

protected:
    UpdateCache<float, float, float, float, bool> cache;

private:
    // Both channels' circuits, left and right in lanes.
    struct Circuit
    {
        StereoOnePole preEmphasis, opAmpPole, toneLowPass1, toneLowPass2, outputLowPass;
        StereoBiquad focusBandPass, focusPeak;
        StereoAntiAliasedTanh tanh;
        StereoTransposedDcBlocker dc;
    };
    template <bool focused>
    KORVEX_INLINE KORVEX_AUDIO_THREAD void run (float* l, float* r, int numSamples) noexcept;

    Circuit circuit;
    float G = 10.0f;
    float t = 0.5f;
    float focusBand = 0.0f;
    bool focus = false;
    double poleHz = 3200.0;
};

// The same circuit with the mix fixed at 1, focus off and 10 dB more output.
class PedalMerciless : public PedalScream
{
public:
    KORVEX_AUDIO_THREAD void update (float drive, float tone, float level);

private:
    UpdateCache<float, float, float> ownCache;
};
} // namespace drovak::dsp
