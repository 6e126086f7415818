#pragma once

#include "dsp/RealTime.h"

#include <atomic>
#include <cstdint>

// Measures five seconds of input for input learning. Armed and disarmed through requestWord by
// compare-and-swap; the results of a request are published under its word value.
struct InputLevelAnalyser
{
    std::atomic<int> requestWord { 0 };
    std::atomic<int> completedGeneration { 0 };
    std::atomic<int> progressGeneration { 0 };
    std::atomic<float> progress { 0.0f };
    std::atomic<float> rmsDb { -120.0f };
    std::atomic<float> peakDb { -120.0f };
    std::atomic<float> suggestedGainDb { 0.0f };
    std::atomic<int> status { 3 };
    std::atomic<bool> peakLimited { false };
    std::atomic<bool> gainClamped { false };

    int currentGeneration = 0;
    std::uint64_t windowSamples = 240000;
    std::uint64_t samplesSeen = 0;
    double sumSquares[2] {};
    double peak = 0.0;
    bool sawNonFinite = false;
    int channelsSeen = 0;

    // w -> (w & ~3) + 5 and w -> (w & ~3) + 4: each returns the value written.
    static int arm (std::atomic<int>& word);
    static int disarm (std::atomic<int>& word);

    // Not concurrent with process.
    void prepare (double sampleRate);

    KORVEX_AUDIO_THREAD void process (const float* const* channels, int numChannels, int numSamples);

private:
    static int exchangeGeneration (std::atomic<int>& word, int lowBits);
    void finish();
};
