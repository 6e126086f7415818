#pragma once

#include "dsp/RealTime.h"

#include <atomic>

// Scaling, hold and smoothing of the published meter values.
float bufferPeak (const float* samples, int n);
float inputMeterDb (float heldDb, float peak, float seconds);
float inputMeterPosition (float db);
float outputMeterPosition (float peak);
float smoothOutputMeter (float current, float target);

// The editor's level meters, working on the words it polls (owned by the caller): per input side the
// held peak in dB and the meter position, per output side the smoothed position.
struct Meters
{
    std::atomic<float>& inputPeakDbLeft;
    std::atomic<float>& inputPeakDbRight;
    std::atomic<float>& inputLeft;
    std::atomic<float>& inputRight;
    std::atomic<float>& outputLeft;
    std::atomic<float>& outputRight;

    // Peaks of one block of the input (right is silent when there is one channel); the held peaks
    // fall by 40 dB per second of the given rate.
    KORVEX_AUDIO_THREAD void measureInput (const float* const* channels, int numChannels, int n, double sampleRate);
    KORVEX_AUDIO_THREAD void measureOutput (const float* const* channels, int numChannels, int n);
    // The output meters fall towards 0 for one block of silence.
    KORVEX_AUDIO_THREAD void fallOutput();
};
