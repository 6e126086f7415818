/*
 * Blends a driven copy of the signal in before and after the amplifier models. processPre eases
 * the drive amount toward its target, hands it to both stages, runs their pre-stage and crossfades
 * the result into the channels; processPost does the same with the post-stage on what the models
 * returned. Both use the ramp worked out in processPre, so processPost belongs after a processPre
 * that returned true in the same block, with the same n and dual.
 */
#include "dsp/BoostPath.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

namespace
{
// x = (1 - m) x + m from, with the share m of each sample (four at a time where SSE2 is there).
KORVEX_AUDIO_THREAD void crossfade (float* x, const float* from, const float* mix, int n) noexcept
{
    int i = 0;
#if defined(__SSE2__)
    const __m128 one = _mm_set1_ps (1.0f);
    for (; i + 4 <= n; i += 4)
    {
        const __m128 m = _mm_loadu_ps (mix + i);
        _mm_storeu_ps (x + i, _mm_add_ps (_mm_mul_ps (_mm_sub_ps (one, m), _mm_loadu_ps (x + i)), _mm_mul_ps (m, _mm_loadu_ps (from + i))));
    }
#endif
    for (; i < n; ++i)
    {
        const float m = mix[i];
        x[i] = (1.0f - m) * x[i] + m * from[i];
    }
}
} // namespace

void BoostPath::prepare (double sampleRate, int maxBlock)
{
    for (auto& stage : stages)
        stage.prepare (sampleRate, maxBlock);
    buffer.setSize (2, maxBlock, false, true, false);
    amount = share = 0.0f;
    mixRamp.prepare (maxBlock);
}

KORVEX_AUDIO_THREAD bool BoostPath::processPre (float* const* channels, int activeInputs, int n, bool dual, bool on, double sampleRate)
{
    const float target = on ? 0.5f : 0.0f;
    // After switching off, the amount decays block by block until smoothBoostAmount snaps it to 0,
    // so the boost keeps running through its fade before this returns false.
    if (target != 0.5f && amount <= 1.0e-4f)
        return false;
    // Starting from rest: whatever the filters and oversamplers still hold from the last time the
    // boost was on would otherwise sound at the new start.
    if (amount <= 1.0e-4f)
        for (auto& stage : stages)
            stage.restart();
    amount = smoothBoostAmount (amount, target, n, sampleRate);
    const float driven = juce::jlimit (0.0f, 1.0f, amount);
    for (auto& stage : stages)
    {
        stage.previousAmount = stage.amount;
        // A step below 1e-4 leaves the filters alone and previousAmount equal to amount, which
        // puts the stage on its steady path. Small steps add up until their sum reaches the limit.
        if (std::abs (driven - stage.amount) >= 1.0e-4f)
        {
            stage.amount = driven;
            stage.updateFilters();
        }
    }

    const float* mix = mixRamp.advance (share, target == 0.5f ? 1.0f : 0.0f, n);
    float* wet = buffer.getWritePointer (0);
    // All of the boost path: the stages run on the channels themselves (a crossfade to 1 gives the wet values).
    if (mixRamp.whole() && (dual || activeInputs == 1))
    {
        if (dual)
            BoostStage::processPre (stages[0], stages[1], channels[0], channels[1], n);
        else
            stages[0].processPre (channels[0], n);
        return true;
    }
    if (dual)
    {
        float* wetRight = buffer.getWritePointer (1);
        std::copy (channels[0], channels[0] + n, wet);
        std::copy (channels[1], channels[1] + n, wetRight);
        BoostStage::processPre (stages[0], stages[1], wet, wetRight, n);
        crossfade (channels[0], wet, mix, n);
        crossfade (channels[1], wetRight, mix, n);
    }
    else
    {
        // The mean keeps the level of equal inputs: two channels at 0.4 give 0.5 * 0.4 + 0.5 * 0.4
        // = 0.4. jmax avoids a division by zero without inputs.
        const float part = 1.0f / static_cast<float> (juce::jmax (1, activeInputs));
        std::fill (wet, wet + n, 0.0f);
        for (int ch = 0; ch < activeInputs; ++ch)
            juce::FloatVectorOperations::addWithMultiply (wet, channels[ch], part, n);
        stages[0].processPre (wet, n);
        for (int ch = 0; ch < activeInputs; ++ch)
            if (mixRamp.whole())
                std::copy (wet, wet + n, channels[ch]);
            else
                crossfade (channels[ch], wet, mix, n);
    }
    return true;
}

KORVEX_AUDIO_THREAD void BoostPath::processPost (float* const* channels, int numChannels, int n, bool dual, bool monoPath)
{
    // The same shares as the pre-stage's crossfade in this block.
    const float* mix = mixRamp.values();
    float* wet[] { buffer.getWritePointer (0), buffer.getWritePointer (1) };
    const int sides = dual ? 2 : 1;
    if (mixRamp.whole())
    {
        if (dual)
            BoostStage::processPost (stages[0], stages[1], channels[0], channels[1], n);
        else
            stages[0].processPost (channels[0], n);
        if (! dual && monoPath)
            for (int ch = 1; ch < numChannels; ++ch)
                std::copy (channels[0], channels[0] + n, channels[ch]);
        return;
    }
    // The post-stage works in place, so it runs on copies and the models' own output stays
    // available for the crossfade.
    for (int ch = 0; ch < sides; ++ch)
        std::copy (channels[ch], channels[ch] + n, wet[ch]);
    if (dual)
        BoostStage::processPost (stages[0], stages[1], wet[0], wet[1], n);
    else
        stages[0].processPost (wet[0], n);
    for (int ch = 0; ch < sides; ++ch)
        crossfade (channels[ch], wet[ch], mix, n);
    if (! dual && monoPath)
        for (int ch = 1; ch < numChannels; ++ch)
            std::copy (channels[0], channels[0] + n, channels[ch]);
}
