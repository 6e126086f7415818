#pragma once

#include <JuceHeader.h>

#include "dsp/RealTime.h"

#include <array>

// The tone stack's designs and its make-up gain, on filters and caches its owner hands in. Filters 0..5
// are tight, low shelf, mid peak, presence peak, high shelf, tame; 6..11 share their coefficients.
struct ToneStack
{
    enum Filter : std::size_t { tight, lowShelf, midPeak, presencePeak, highShelf, tame };
    static constexpr int weightPoints = 96; // at 30·533.33333^(i/95) Hz
    using Weights = double[weightPoints];

    std::array<juce::dsp::IIR::Filter<float>, 12>& filters;
    std::array<float, 7>& lastValues; // L, M, H, P, tight, tame, depth as last designed
    double& lastRate;
    float& gainWithCabinet;
    float& gainWithoutCabinet;

    // Second-order identity coefficients throughout, so later designs never change order or allocate;
    // the next update designs every filter.
    void prepare();
    // Designs what changed (everything after a rate change) and, when a shelf or peak moved, the make-up
    // for the two weightings. Low, mid, high and presence in dB as the controls give them; allocates nothing.
    KORVEX_AUDIO_THREAD void update (double sampleRate, float low, float mid, float high, float tightValue, float tameValue,
                                     float presence, float depth, const Weights& cabinetWeights, const Weights& openWeights);
};
