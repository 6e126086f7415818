#pragma once

#include "dsp/pedals/PedalBase.h"

namespace drovak::dsp
{
// Two-stage distortion with low and high EQ knobs and a crush voicing (harder stages, an
// envelope-controlled divider and a denser EQ), 4x oversampled.
class PedalChaos : public PedalBase
{
public:
    void prepare (double sampleRate, int maxBlockSize);
    void reset() override;
    KORVEX_AUDIO_THREAD void update (float distortion, float low, float high, float level, float mix, bool crush);
    KORVEX_AUDIO_THREAD void process (const juce::dsp::AudioBlock<float>& block, int numSamples, int numChannels) override;

    enum Slot { pre1, pre2, pre3, eq1, eq2, eq3, eq4, eq5, eq6, output, numSlots };
    const PedalBiquad& biquad (int channel, Slot s) const noexcept { return channels[static_cast<size_t> (channel)].biquads[s]; }

    // The normal voicing's rounded crossover dead zone, odd and continuous.
    static double deadZone (double r) noexcept;

private:
    struct Channel
    {
        AntiAliasedTanh stage1, stage2;
        DcBlocker dc1, dc2;
        double envelope = 0.0;
        std::array<PedalBiquad, numSlots> biquads;
    };
    std::array<Channel, 2> channels;
    UpdateCache<float, float, float, float, float, bool> cache;
    double attack = 0.0, release = 0.0;
    float G = 20.0f;
    bool crush = false;
};
} // namespace drovak::dsp
