#pragma once

#include <JuceHeader.h>

#include "dsp/BiquadCascade.h"
#include "dsp/GainRamp.h"
#include "dsp/RealTime.h"

#include <array>

// The tone stack: its designs, both channels' run and the make-up gain, on the filters, caches, state
// and ramp its owner hands in. Filters 0..5 are tight, low shelf, mid peak, presence peak, high shelf,
// tame; 6..11 share their coefficients (the states of both channels live in `state`).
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
    float& gain; // the make-up reached at the end of the last block
    BiquadCascade<6>& state;
    GainRamp& gainRamp;
    const Weights& cabinetWeights; // loudness weights of the make-up with a cabinet and without
    const Weights& openWeights;

    // Second-order identity coefficients throughout, so later designs never change order or allocate;
    // the next update designs every filter. States cleared.
    void prepare();
    KORVEX_AUDIO_THREAD void reset() { state.reset(); }
    // Designs what changed (everything after a rate change) and, when a shelf or peak moved, the make-up
    // for the two weightings. Low, mid, high and presence in dB as the controls give them; allocates nothing.
    KORVEX_AUDIO_THREAD void update (double sampleRate, float low, float mid, float high, float tightValue, float tameValue,
                                     float presence, float depth);
    // One block in place; mono when `right` is null.
    KORVEX_AUDIO_THREAD void process (float* left, float* right, int n)
    {
        if (right != nullptr)
            state.processStereo (filters.data(), 6, left, right, n);
        else
            state.processMono (filters.data(), 6, 0, left, n);
    }
    // Starts the make-up at the gain for the cabinet switch, without a ramp.
    void startMakeUp (bool cabinetOn)
    {
        gain = cabinetOn ? gainWithCabinet : gainWithoutCabinet;
        gainRamp.reset();
    }
    // The make-up for the cabinet switch, ramped from the gain the last block reached.
    KORVEX_AUDIO_THREAD void applyMakeUp (bool cabinetOn, float* const* channels, int numChannels, int n)
    {
        gainRamp.process (gain, cabinetOn ? gainWithCabinet : gainWithoutCabinet, channels, numChannels, n);
    }
};
