#pragma once

#include <JuceHeader.h>

#include "dsp/AmpModelWindow.h"
#include "dsp/CachedDecibelGain.h"
#include "dsp/ModelRateAdapter.h"
#include "dsp/RealTime.h"

#include <array>
#include <cstdint>

// The amplifier stage on the windows, slots and words its owner hands in: adopting a published model
// window (at once, by carrying the weights over when the models that sound stay, or behind a fade out
// and back in), running the three slots' models through their rate adapters with the per-profile
// latency alignment and ramped weights, and the switch fade.
struct AmpStage
{
    // Model loudness in dB for a variant and profile (the level tables).
    using LevelDb = float (*) (bool bank, bool boost, float profile);

    AmpModelWindowPtr& current;
    AmpModelWindowPtr& pending;
    std::array<float, 3>& slotWeights;
    std::array<juce::AudioBuffer<float>, 3>& slotBuffers;
    float (&latencyAlignment)[2][10][4];
    std::array<std::array<ModelRateAdapter, 3>, 2>& adapters; // mono side, stereo side
    std::array<std::int64_t, 3>& slotPairIndex;                // adapter pair each window slot runs on
    std::array<nam::DSP*, 3>& boundMono;                       // model each adapter pair last ran
    std::array<nam::DSP*, 3>& boundStereo;
    float& fadeGain;
    int& fadeState; // 0 idle, 1 fading out, 2 fading in
    int& fadeRemaining;
    int& fadeLength;
    float& levelGain; // the model level that goes with the current window
    CachedDecibelGain& levelCache;
    LevelDb levelDb;

    // Adapters, slot bindings and buffers for the rate and block; the fade idle at 12 ms.
    void prepare (double sampleRate, int maxBlock);
    void release();
    // Clears the latency alignment histories.
    KORVEX_AUDIO_THREAD void reset();

    // Takes `published` (may be null) as the window to play; immediate skips the fade.
    KORVEX_AUDIO_THREAD void adopt (const AmpModelWindowPtr& published, float profile, bool immediate);
    KORVEX_AUDIO_THREAD void install (const AmpModelWindowPtr& window, float profile);
    // Plays `window` without a fade when every model that carries weight is the same; false otherwise.
    KORVEX_AUDIO_THREAD bool tryReuse (const AmpModelWindowPtr& window);
    // Binds the window's slots to adapter pairs, keeping a pair (and its state) where its model stays.
    KORVEX_AUDIO_THREAD void assignSlots (const AmpModelWindow& window);
    // The current window's models on one side (0 mono or left, 1 right), weights ramped from start to end.
    KORVEX_AUDIO_THREAD void process (const float* input, float* output, int side, const std::array<float, 3>& start,
                                      const std::array<float, 3>& end, int n, bool bank, bool boost);
    // Gives the right side's models and adapters the left side's state; false when a model can't.
    KORVEX_AUDIO_THREAD bool syncStereo (const AmpModelWindow& window);
    // The switch fade over the given channels; installs the pending window when the fade-out ends.
    KORVEX_AUDIO_THREAD void fade (juce::AudioBuffer<float>& view, int numChannels, int n, float profile);

    // Empties the current window's models of what they heard by feeding them silence: startFlush
    // clears the alignment and counts their prewarm length (at the model rate), twice the adapters'
    // latency and their filters' settling (at the host rate); flush feeds up to n more samples.
    KORVEX_AUDIO_THREAD void startFlush (double hostRate, int latencySamples);
    KORVEX_AUDIO_THREAD void flush (int n);
    int flushRemaining = 0; // host samples of silence still to feed
};
