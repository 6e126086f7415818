#pragma once

#include "dsp/pedals/PedalBase.h"

namespace drovak::dsp
{
// Two-transistor-stage fuzz with a crunch pre-stage and a passive tone stack (a second-order
// analog filter, bilinear-transformed in double) with a scoop switch, 8x oversampled.
class PedalSwole : public PedalBase
{
public:
    void prepare (double sampleRate, int maxBlockSize);
    void reset() override;
    KORVEX_AUDIO_THREAD void update (float sustain, float filter, float loudness, float mix, bool crunch, bool scoop);
    KORVEX_AUDIO_THREAD void updateToneStack (float filter, bool scoop);
    KORVEX_AUDIO_THREAD void process (const juce::dsp::AudioBlock<float>& block, int numSamples, int numChannels) override;

    // The tone stack's analog transfer function at the pot position x: numerator p0..p2 and
    // denominator q0..q2 of H(s).
    struct Analog { double p0, p1, p2, q0, q1, q2; };
    static Analog toneStackAnalog (double x, bool scoop) noexcept;
    BiquadCoefficients64 toneStack (int /*channel*/) const noexcept { return circuit.toneStack.coefficients(); }
    float sustainGain() const noexcept { return S; }

private:
    // Both channels' circuits, left and right in lanes.
    struct Circuit
    {
        StereoOnePole input30, coupling1, coupling2, lowPass1, lowPass2, output9000;
        StereoAntiAliasedTanh crunchStage, stage1, stage2;
        StereoDcBlocker dc1, dc2;
        StereoTransposedDcBlocker dc3;
        StereoBiquad toneStack;
    };
    template <bool crunched>
    KORVEX_INLINE KORVEX_AUDIO_THREAD void run (float* l, float* r, int numSamples) noexcept;

    Circuit circuit;
    UpdateCache<float, float, float, float, bool, bool> cache;
    double toneStackRate = 384000.0;
    float S = 0.1f;
    float lastFilter = -1.0f, lastScoop = -1.0f;
    bool crunch = false;
};
} // namespace drovak::dsp
