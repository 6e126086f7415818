#pragma once

#include "dsp/CachedDecibelGain.h"
#include "dsp/GainRamp.h"
#include "dsp/RealTime.h"

// A level control in dB (the input, pre and output gains): converted through its cache and ramped
// from the gain the last block reached; on the gain, cache and ramp its owner hands in.
struct GainStage
{
    float& gain;
    CachedDecibelGain& cache;
    GainRamp& ramp;

    // Starts at `db` without a ramp.
    void prepare (float db)
    {
        gain = cache.get (db);
        ramp.reset();
    }
    KORVEX_AUDIO_THREAD void process (float db, float* const* channels, int numChannels, int n)
    {
        ramp.process (gain, cache.get (db), channels, numChannels, n);
    }
};
