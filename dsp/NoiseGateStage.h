#pragma once

#include "dsp/RealTime.h"

#include "noisegate/NoiseGate.h"

#include <algorithm>
#include <cmath>
#include <vector>

// The chain's noise gate: the library's trigger feeding its gain stage, with the processor's fixed
// time constants and ratio, on the trigger, gain, settings cache and channel pointers its owner hands in.
struct NoiseGateStage
{
    dsp::noise_gate::Trigger& trigger;
    dsp::noise_gate::Gain& gain;
    float& lastThreshold; // dB; 1000 = none yet
    double& lastRate;
    std::vector<float*>& channelPointers;

    // Two channels of up to maxBlock samples; the next update sets the gate up.
    void prepare (int maxBlock)
    {
        trigger.prepare (2, maxBlock);
        gain.prepare (2, maxBlock);
        trigger.AddListener (&gain);
        lastThreshold = 1000.0f;
        lastRate = 0.0;
        if (channelPointers.size() < 2)
            channelPointers.resize (2, nullptr);
    }

    // Skips an unchanged setting (and a NaN threshold, which keeps the last one).
    KORVEX_AUDIO_THREAD void update (float thresholdDb, double sampleRate)
    {
        if (std::isnan (thresholdDb))
            return;
        if (sampleRate == lastRate && std::abs (thresholdDb - lastThreshold) < 1e-4f)
            return;
        trigger.SetParams ({ 0.01, static_cast<double> (thresholdDb), 0.1, 0.005, 0.01, 0.05 });
        trigger.SetSampleRate (sampleRate);
        lastThreshold = thresholdDb;
        lastRate = sampleRate;
    }

    // In place on up to two channels.
    KORVEX_AUDIO_THREAD void process (float* const* channels, int numChannels, int n)
    {
        for (int ch = 0; ch < numChannels; ++ch)
            channelPointers[static_cast<size_t> (ch)] = channels[ch];
        trigger.Process (channelPointers.data(), static_cast<size_t> (numChannels), static_cast<size_t> (n));
        gain.ProcessInPlace (channelPointers.data(), static_cast<size_t> (numChannels), static_cast<size_t> (n));
    }
};
