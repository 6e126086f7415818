#pragma once

#include <JuceHeader.h>

#include <cstdint>
#include <memory>

// The user impulse response's convolution engine, with its own loader thread (only the message side
// loads it before it is published; nothing shares its queue).
struct UserIrEngine : std::enable_shared_from_this<UserIrEngine>
{
    explicit UserIrEngine (int headSize) : convolution (juce::dsp::Convolution::NonUniform { headSize }) {}

    juce::dsp::Convolution convolution;
    int irLength = 0;                 // samples at the processing rate
    std::uint64_t generation = 0;
};

using UserIrEnginePtr = std::shared_ptr<UserIrEngine>;

// Loudness of an IR in dB over single DFT bins from 100 Hz to 5 kHz (-120 when nothing was measured).
double measureIrLoudness (const juce::AudioBuffer<float>& ir, double sampleRate, int numSamples);
