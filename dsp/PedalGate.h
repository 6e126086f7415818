#pragma once

#include "dsp/RealTime.h"

#include <JuceHeader.h>

#include <vector>

// Peak envelope with separate attack and release one-poles.
struct EnvelopeFollower
{
    float sampleRate = 48000.0f;
    float attackCoefficient = 0.0f;
    float releaseCoefficient = 0.0f;
    float value = 0.0f;

    void prepare (double rate);
    void setTimes (float attackMs, float releaseMs);
};

// Closes the pedal board's output when the signal entering the board falls silent: detect()
// measures the board's input and computes a gain per sample, apply() puts it on the board's output.
struct PedalGate
{
    float sampleRate = 48000.0f;
    EnvelopeFollower envelope;
    std::vector<float> gainCurve;
    float gain = 1.0f;
    float target = 1.0f;
    float openThreshold = 0.0f;
    float closeThreshold = 0.0f;
    float openCoefficient = 0.0f;
    float closeCoefficient = 0.0f;
    int holdCounter = 0;
    int holdSamples = 0;
    bool enabled = false;
    // How many of the curve's first values are 1 from an open, settled gate; the last detect's
    // curve is all 1 for its block when it reaches that far.
    int unityFrames = 0;
    bool unity = false;

    // Times from the rate, a curve of max(1, maxBlock) samples, open with unity gain.
    void prepare (double rate, int maxBlock);
    // Open with unity gain, envelope and hold cleared.
    void reset();
    // Open threshold from the gate level in dB (clamped to -100..0), close threshold 0.4 of it.
    void setThresholdDb (float db);

    // Fills the curve for the first numSamples samples; a block longer than the curve measures
    // only what the curve holds (and apply then leaves it alone).
    KORVEX_AUDIO_THREAD void detect (const juce::AudioBuffer<float>& input, int numSamples);
    // Multiplies every channel by the curve; nothing happens when the curve is shorter than the block
    // (nor when it is all 1).
    KORVEX_AUDIO_THREAD void apply (juce::AudioBuffer<float>& buffer, int numSamples);

private:
    // Each frame's level, the larger magnitude of the two channels (a non-finite one neither opens
    // nor holds the gate: 0 where the larger is not finite, or the left is NaN).
    KORVEX_AUDIO_THREAD static void levels (const float* left, const float* right, float* out, int n) noexcept;
    // The gate over the first n levels in the curve, each replaced by its gain.
    KORVEX_AUDIO_THREAD void measure (int n);
};
