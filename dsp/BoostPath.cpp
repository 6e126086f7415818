#include "dsp/BoostPath.h"

#include <algorithm>
#include <cmath>

void BoostPath::prepare (double sampleRate, int maxBlock)
{
    for (auto& stage : stages)
        stage.prepare (sampleRate, maxBlock);
    buffer.setSize (1, maxBlock, false, true, false);
    amount = share = 0.0f;
    mixRamp.prepare (maxBlock);
}

KORVEX_AUDIO_THREAD bool BoostPath::processPre (float* const* channels, int activeInputs, int n, bool dual, bool on, double sampleRate)
{
    const float target = on ? 0.5f : 0.0f;
    if (target != 0.5f && amount <= 1.0e-4f)
        return false;
    if (amount <= 1.0e-4f)
        for (auto& stage : stages)
            stage.restart();
    amount = smoothBoostAmount (amount, target, n, sampleRate);
    const float driven = juce::jlimit (0.0f, 1.0f, amount);
    for (auto& stage : stages)
    {
        stage.previousAmount = stage.amount;
        if (std::abs (driven - stage.amount) >= 1.0e-4f)
        {
            stage.amount = driven;
            stage.updateFilters();
        }
    }

    const float* mix = mixRamp.advance (share, target == 0.5f ? 1.0f : 0.0f, n);
    float* wet = buffer.getWritePointer (0);
    auto crossfade = [&] (float* x)
    {
        for (int i = 0; i < n; ++i)
        {
            const float m = mix[i];
            x[i] = (1.0f - m) * x[i] + m * wet[i];
        }
    };
    if (dual)
    {
        for (int ch = 0; ch < 2; ++ch)
        {
            std::copy (channels[ch], channels[ch] + n, wet);
            stages[static_cast<size_t> (ch)].processPre (wet, n);
            crossfade (channels[ch]);
        }
    }
    else
    {
        const float part = 1.0f / static_cast<float> (juce::jmax (1, activeInputs));
        std::fill (wet, wet + n, 0.0f);
        for (int ch = 0; ch < activeInputs; ++ch)
            juce::FloatVectorOperations::addWithMultiply (wet, channels[ch], part, n);
        stages[0].processPre (wet, n);
        for (int ch = 0; ch < activeInputs; ++ch)
            crossfade (channels[ch]);
    }
    return true;
}

KORVEX_AUDIO_THREAD void BoostPath::processPost (float* const* channels, int numChannels, int n, bool dual, bool monoPath)
{
    // The same shares as the pre-stage's crossfade in this block.
    const float* mix = mixRamp.values();
    float* wet = buffer.getWritePointer (0);
    for (int ch = 0; ch < (dual ? 2 : 1); ++ch)
    {
        float* x = channels[ch];
        std::copy (x, x + n, wet);
        stages[static_cast<size_t> (ch)].processPost (wet, n);
        for (int i = 0; i < n; ++i)
        {
            const float m = mix[i];
            x[i] = (1.0f - m) * x[i] + m * wet[i];
        }
    }
    if (! dual && monoPath)
        for (int ch = 1; ch < numChannels; ++ch)
            std::copy (channels[0], channels[0] + n, channels[ch]);
}
