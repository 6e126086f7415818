#pragma once

#include "dsp/pedals/PedalBase.h"
#include "dsp/pedals/StaggeredStereoBiquads.h"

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
    BiquadCoefficients64 biquad (int /*channel*/, Slot s) const noexcept { return circuit.biquads[s].coefficients(); }

    // The normal voicing's rounded crossover dead zone, odd and continuous.
    static double deadZone (double r) noexcept;
    KORVEX_AUDIO_THREAD static Stereo deadZone (Stereo r) noexcept;

private:
    // Both channels' circuits, left and right in lanes.
    struct Circuit
    {
        StereoAntiAliasedTanh stage1, stage2;
        StereoDcBlocker dc1, dc2;
        Stereo envelope = Stereo::both (0.0);
        std::array<StereoBiquad, numSlots> biquads;
    };
    KORVEX_INLINE KORVEX_AUDIO_THREAD void runNormal (float* l, float* r, int numSamples) noexcept;
    KORVEX_INLINE KORVEX_AUDIO_THREAD void runCrush (float* l, float* r, int numSamples) noexcept;
#if KORVEX_STAGGERED_BIQUADS
    // The same with consecutive sections in staggered pairs, for processors with AVX2 and FMA.
    KORVEX_AVX2_FMA KORVEX_FLATTEN KORVEX_AUDIO_THREAD void runNormalPaired (float* l, float* r, int numSamples) noexcept;
    KORVEX_AVX2_FMA KORVEX_FLATTEN KORVEX_AUDIO_THREAD void runCrushPaired (float* l, float* r, int numSamples) noexcept;
#endif

    Circuit circuit;
    UpdateCache<float, float, float, float, float, bool> cache;
    double attack = 0.0, release = 0.0;
    float G = 20.0f;
    bool crush = false;
};
} // namespace drovak::dsp
