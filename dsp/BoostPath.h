#pragma once

#include <JuceHeader.h>

#include "dsp/BoostStage.h"
#include "dsp/RealTime.h"

#include <array>

// The boost around the amplifier models: one stage per side, a smoothed amount toward half drive
// while it is on, and the boost path's share crossfaded in and out around the models. On the stages,
// work buffer, amount, share and ramp its owner hands in.
struct BoostPath
{
    std::array<BoostStage, 2>& stages;
    juce::AudioBuffer<float>& buffer; // one channel per side
    float& amount;
    float& share;
    BoostMixRamp& mixRamp;

    void prepare (double sampleRate, int maxBlock);
    // Before the models, on the first `activeInputs` channels (dual: each side through its stage, both in one pass;
    // otherwise their mean through the first). False, with nothing done, while the boost is off and silent.
    KORVEX_AUDIO_THREAD bool processPre (float* const* channels, int activeInputs, int n, bool dual, bool on, double sampleRate);
    // After the models, with the shares of this block's processPre; a mono result is copied to the other channels.
    KORVEX_AUDIO_THREAD void processPost (float* const* channels, int numChannels, int n, bool dual, bool monoPath);
};
