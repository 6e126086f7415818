/*
 * Runs each block through the chosen cabinet engine, sets the output level and hides every change
 * of cabinet behind a fade. A change fades the old engine out, swaps while the output is silent,
 * waits there for the new engine to fill with input, then fades in. The fade state lives in the
 * owner's variables and carries over between blocks, so prepare() comes before the first
 * process().
 */
#include "dsp/CabinetStage.h"

#include <algorithm>
#include <cmath>

void CabinetStage::prepare (const Settings& s)
{
    silentBlocks = 0;
    fadeState = 0;
    fadeGain = 1.0f;
    activeIr = s.choice;
    const bool chosenEngine = s.choice == 4 ? s.user != nullptr : builtIn[static_cast<size_t> (s.choice - 1)] != nullptr;
    irActive = s.enabled && chosenEngine;
    levelGain = levelCache.get (levelDb (irActive ? activeIr : 0, s.ampSection, s.bank, s.boost, s.profile));
}

KORVEX_AUDIO_THREAD bool CabinetStage::process (juce::AudioBuffer<float>& view, int bufCh, int n, bool monoPath, const Settings& s)
{
    auto engineFor = [this, &s] (int c) -> CabinetConvolution* {
        if (c == 4)
            return s.user;
        return c >= 1 && c <= 3 ? builtIn[static_cast<size_t> (c - 1)].get() : nullptr;
    };
    // 0 stands for no cabinet, so switching off or losing the engine fades like any other change.
    const int target = s.enabled && engineFor (s.choice) ? s.choice : 0;
    const int current = irActive ? activeIr : 0;

    // Returning to the current choice during a fade out turns the ramp around from the gain
    // reached. A change during a fade in does the reverse, or goes straight to silence while the
    // gain is still 0.
    if (fadeState == 0 && target != current)
        fadeState = 1;
    else if (fadeState == 1 && target == current)
        fadeState = 3;
    else if (fadeState == 3 && target != current)
    {
        if (fadeGain <= 0.0f)
        {
            fadeState = 2;
            silentBlocks = 0;
        }
        else
            fadeState = 1;
    }
    if (fadeState == 2)
    {
        if (target != current)
        {
            irActive = target != 0;
            int k = n;
            if (target != 0)
            {
                activeIr = target;
                const auto* engine = engineFor (target);
                const int loaded = engine->getCurrentIRSize();
                k = loaded > 0 ? std::max (256, engine->getLatency() + loaded) : 256;
            }
            // Rounded up to whole blocks: latency 128 plus 2048 samples gives k = 2176, and at n =
            // 512 that is 5 blocks. The engine keeps running meanwhile, so its history holds real
            // input when the fade in starts.
            silentBlocks = std::max (minSilentBlocks, std::max (1, (k + n - 1) / n));
        }
        else if (silentBlocks <= 0)
            silentBlocks = 1;
    }

    auto* const engine = irActive ? engineFor (activeIr) : nullptr;
    const int ir = engine != nullptr ? activeIr : 0;
    bool stereoCabinet = false;
    if (engine != nullptr && activeIr <= 3 && bufCh == 2)
        stereoCabinet = s.stereoMics;
    const int channels = stereoCabinet ? 2 : (monoPath ? 1 : bufCh);
    // The cabinet works on both channels here, so the mono signal in channel 0 must reach channel
    // 1 first.
    if (stereoCabinet && monoPath)
        view.copyFrom (1, 0, view, 0, 0, n);
    if (engine != nullptr)
    {
        const int piece = std::max (1, engineBlockSize);
        for (int start = 0; start < n; start += piece)
        {
            juce::dsp::AudioBlock<float> block (view.getArrayOfWritePointers(), static_cast<size_t> (channels),
                                                static_cast<size_t> (start), static_cast<size_t> (std::min (piece, n - start)));
            engine->process (juce::dsp::ProcessContextReplacing<float> (block));
        }
    }

    // Runs before the fade, so the level change of a swap starts in a block that is cleared below.
    const float levelTarget = levelCache.get (levelDb (ir, s.ampSection, s.bank, s.boost, s.profile));
    levelRamp.process (levelGain, levelTarget, view.getArrayOfWritePointers(), channels, n);

    // Each ramp lasts fadeBlocks sub-blocks, but never less than 256 samples: tiny host blocks don't click.
    const float step = std::min (1.0f / static_cast<float> (std::max (1, fadeBlocks)), static_cast<float> (n) / 256.0f);
    if (fadeState == 1)
    {
        // With fadeBlocks 4 and n 32 the step is min (0.25, 0.125), so the ramp takes 8 blocks, or
        // 256 samples.
        const float g1 = std::max (0.0f, fadeGain - step);
        for (int ch = 0; ch < channels; ++ch)
            view.applyGainRamp (ch, 0, n, fadeGain, g1);
        fadeGain = g1;
        if (g1 <= 0.0f)
        {
            fadeState = 2;
            silentBlocks = 0;
        }
    }
    else if (fadeState == 2)
    {
        for (int ch = 0; ch < channels; ++ch)
            view.clear (ch, 0, n);
        if (--silentBlocks <= 0)
            fadeState = 3;
    }
    else if (fadeState == 3)
    {
        const float g1 = std::min (1.0f, fadeGain + step);
        for (int ch = 0; ch < channels; ++ch)
            view.applyGainRamp (ch, 0, n, fadeGain, g1);
        fadeGain = g1;
        if (g1 >= 1.0f)
        {
            fadeState = 0;
            fadeGain = 1.0f;
        }
    }
    return stereoCabinet;
}

