#pragma once

#include "dsp/pedals/PedalBase.h"

namespace drovak::dsp
{
// Hard-clipping fuzz with an octave-up burn blend and a biased square mode, 8x oversampled.
class PedalHyper : public PedalBase
{
public:
    void prepare (double sampleRate, int maxBlockSize);
    void reset() override;
    KORVEX_AUDIO_THREAD void update (float fuzz, float tone, float burn, float mix, bool square);
    KORVEX_AUDIO_THREAD void process (const juce::dsp::AudioBlock<float>& block, int numSamples, int numChannels) override;

    struct Channel
    {
        PedalBiquad burnBandPass;
        DcBlocker rectifierDc;
        PedalBiquad preClipShelf;
        DcBlocker preClipDc;
        AntiAliasedHardClip clip;
        DcBlocker postClipDc;
        PedalBiquad bassShelf, trebleShelf;
        OnePoleLowPass outputLowPass;
    };
    const Channel& channel (int c) const noexcept { return channels[static_cast<size_t> (c)]; }
    float squareBias() const noexcept { return bias; }

private:
    KORVEX_AUDIO_THREAD double burnBlend (Channel& c, double s) const noexcept;

    std::array<Channel, 2> channels;
    UpdateCache<float, float, float, float, bool> cache;
    float G = 20.0f, G2 = 40.0f, bias = 0.05f, B = 0.0f;
    bool square = false;
};
} // namespace drovak::dsp
