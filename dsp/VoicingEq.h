#pragma once

#include <JuceHeader.h>

#include "dsp/BiquadCascade.h"
#include "dsp/RealTime.h"
#include "dsp/ToneStack.h"
#include "dsp/VoicingEqDesign.h"

#include <array>
#include <cstdint>

// The 13-band voicing EQ after the amplifier: band gains over the profile from a table (per rate class
// and variant), redesigned only when the variant, rate class or profile moved; on the filters, states and
// recompute words its owner hands in. The right channel's filters share the left's coefficients.
struct VoicingEq
{
    // dB per rate class, variant (bank + 2 * boost), whole profile 1..9 and band.
    using GainTable = float[6][4][9][voicing::bandCount];

    std::array<std::array<juce::dsp::IIR::Filter<float>, 16>, 2>& filters;
    BiquadCascade<16>& state;
    std::int64_t& lastVariant;
    std::int64_t& lastRateClass;
    float& lastProfile; // below 0 before the first design
    const GainTable& gains;

    // Identity coefficients throughout, so later designs never allocate; states cleared.
    void prepare();
    KORVEX_AUDIO_THREAD void reset();
    // Designs the bands for the profile (limited to 1..9); skips an unchanged design unless forced.
    KORVEX_AUDIO_THREAD void update (double sampleRate, int variant, float profile, bool force);
    // One block in place (right null: mono on the left's state), the profile gliding from where the
    // last block left it to `profile`, redesigned every 32 samples. A variant change starts at `profile`.
    KORVEX_AUDIO_THREAD void process (double sampleRate, int variant, float profile, float* left, float* right, int n);
    // process, then the tone stack's run: stereo without a glide, both in one pass of the cascade.
    KORVEX_AUDIO_THREAD void processThen (ToneStack& toneStack, double sampleRate, int variant, float profile, float* left, float* right, int n);
};
