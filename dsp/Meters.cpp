/*
 * Turns blocks of samples into meter positions between 0 and 1. Both paths start from bufferPeak;
 * the input side holds the peak in dB and lets it fall with time before scaling it, while the
 * output side scales first and then smooths the position. The previous value is read back from the
 * published atomics, so they are also the meters' memory between blocks.
 */
#include "dsp/Meters.h"
#include "dsp/FloatLanes.h"

#include <JuceHeader.h>

#include <algorithm>
#include <cmath>

float bufferPeak (const float* samples, int n)
{
    if (samples == nullptr || n < 1)
        return 0.0f;
    // max (|x|, peak) keeps the peak where |x| is NaN, as std::max (peak, |x|) does.
    using float_lanes::absolute;
    // Two running maxima of four lanes each take eight samples per pass, and the scalar loop
    // finishes the rest: 20 samples are 16 here and 4 there.
    __m128 p0 = _mm_setzero_ps(), p1 = _mm_setzero_ps();
    int i = 0;
    for (; i + 8 <= n; i += 8)
    {
        p0 = _mm_max_ps (absolute (_mm_loadu_ps (samples + i)), p0);
        p1 = _mm_max_ps (absolute (_mm_loadu_ps (samples + i + 4)), p1);
    }
    alignas (16) float lanes[4];
    _mm_store_ps (lanes, _mm_max_ps (p0, p1));
    float peak = std::max (std::max (lanes[0], lanes[1]), std::max (lanes[2], lanes[3]));
    for (; i < n; ++i)
        peak = std::max (peak, std::abs (samples[i]));
    // An infinite sample reads as full scale, and finite peaks above 1 are capped.
    return std::isfinite (peak) ? std::min (peak, 1.0f) : (std::isnan (peak) ? 0.0f : 1.0f);
}

// Rises at once to a louder peak and otherwise falls in a straight line, never below the current
// level. From -6 dB, a silent block of 0.01 seconds gives -6.4 dB. A non-finite held value is
// replaced by the current level.
float inputMeterDb (float heldDb, float peak, float seconds)
{
    const float d = peak > 1e-6f ? 20.0f * std::log10 (std::min (peak, 1.0f)) : -120.0f;
    if (! std::isfinite (heldDb) || heldDb <= d)
        return d;
    return std::max (heldDb - 40.0f * seconds, d);
}

float inputMeterPosition (float db)
{
    // The two slopes meet at -12 dB, both giving 0.5455, so the meter doesn't jump there; the
    // lower one reaches 0 near -36 dB.
    const float p = db > -12.0f ? (db + 12.0f) * 0.0381971f + 0.54554546f : (db + 32.0f) * 0.022727273f + 0.091000006f;
    return std::isfinite (p) ? juce::jlimit (0.0f, 1.0f, p) : 0.0f;
}

// Linear in dB from -36 to 0: a peak of 0.5 is about -6 dB and lands at 0.83. The negated test
// also sends NaN to 0.
float outputMeterPosition (float peak)
{
    if (! (peak > 1e-12f))
        return 0.0f;
    return juce::jlimit (0.0f, 1.0f, (20.0f * std::log10 (std::min (peak, 1.0f)) + 36.0f) / 36.0f);
}

float smoothOutputMeter (float current, float target)
{
    if (! std::isfinite (current))
        current = 0.0f; // a stuck value never stays in the smoothing
    // Rises faster than it falls, by a fraction per call: from 0 towards 1 it gives 0.45, then
    // 0.6975.
    return current + (target - current) * (current < target ? 0.45f : 0.1f);
}

KORVEX_AUDIO_THREAD void Meters::measureInput (const float* const* channels, int numChannels, int n, double sampleRate)
{
    const float seconds = static_cast<float> (n / std::max (sampleRate, 1.0));
    const float left = bufferPeak (channels[0], n);
    const float right = numChannels > 1 ? bufferPeak (channels[1], n) : 0.0f;
    inputPeakDbLeft = inputMeterDb (inputPeakDbLeft, left, seconds);
    inputPeakDbRight = inputMeterDb (inputPeakDbRight, right, seconds);
    inputLeft = inputMeterPosition (inputPeakDbLeft);
    inputRight = inputMeterPosition (inputPeakDbRight);
}

KORVEX_AUDIO_THREAD void Meters::measureOutput (const float* const* channels, int numChannels, int n)
{
    const float left = bufferPeak (channels[0], n);
    const float right = numChannels > 1 ? bufferPeak (channels[1], n) : 0.0f;
    outputLeft = smoothOutputMeter (outputLeft, outputMeterPosition (left));
    outputRight = smoothOutputMeter (outputRight, outputMeterPosition (right));
}

KORVEX_AUDIO_THREAD void Meters::fallOutput()
{
    outputLeft = smoothOutputMeter (outputLeft, 0.0f);
    outputRight = smoothOutputMeter (outputRight, 0.0f);
}
