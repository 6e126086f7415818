#pragma once

#include "dsp/convolution/CabinetConvolution.h"

#include <JuceHeader.h>

#include <cstdint>
#include <memory>

// The user impulse response's convolution engine, on the cabinets' loader. The message side loads it
// (serialised by the processor's cabIrLock); the audio thread only plays it.
struct UserIrEngine : std::enable_shared_from_this<UserIrEngine>
{
    UserIrEngine (ConvolutionLoader& loader, CabinetConvolution::HeadSplit split) : convolution (&loader, split) {}

    CabinetConvolution convolution;
    std::uint64_t generation = 0;
};

using UserIrEnginePtr = std::shared_ptr<UserIrEngine>;

// Loudness of an IR in dB over single DFT bins from 100 Hz to 5 kHz (-120 when nothing was measured).
double measureIrLoudness (const juce::AudioBuffer<float>& ir, double sampleRate, int numSamples);
