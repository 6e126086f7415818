#pragma once

#include "dsp/RealTime.h"

#include <cmath>

// Decibels to gain (0 at or below -100 dB), recomputed only when the input changes.
struct CachedDecibelGain
{
    float lastDb = 0.0f;
    float lastGain = 1.0f;
    bool valid = false;

    KORVEX_AUDIO_THREAD float get (float db) noexcept
    {
        if (valid && db == lastDb)
            return lastGain;
        lastDb = db;
        lastGain = db > -100.0f ? std::pow (10.0f, 0.05f * db) : 0.0f;
        valid = true;
        return lastGain;
    }
};
