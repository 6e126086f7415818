#pragma once

#include <JuceHeader.h>

#include "dsp/CachedDecibelGain.h"
#include "dsp/GainRamp.h"
#include "dsp/RealTime.h"
#include "dsp/convolution/CabinetConvolution.h"

#include <array>
#include <memory>

// The cabinet stage on the engines, IR choice, fade and level words its owner hands in: the chosen
// impulse response (built-in cabinets 1 to 3, the user IR 4), a fade out, a silence as long as the new
// IR's response and a fade back in whenever the choice changes, and the output level that goes with it.
struct CabinetStage
{
    // Output level in dB for an IR (0 none) with the amplifier section on or off, its variant and profile.
    using LevelDb = float (*) (int ir, bool ampSection, bool bank, bool boost, float profile);

    struct Settings
    {
        int choice = 1;                              // 1..4
        bool enabled = true;                         // "irenable"
        bool stereoMics = false;                     // two microphones in a stereo image, on a stereo output
        CabinetConvolution* user = nullptr;          // the user IR's engine, if any
        bool ampSection = true, bank = false, boost = false;
        float profile = 1.0f;
    };

    std::array<std::shared_ptr<CabinetConvolution>, 3>& builtIn;
    int& activeIr;          // 1..4
    bool& irActive;
    float& levelGain;
    CachedDecibelGain& levelCache;
    GainRamp& levelRamp;
    int& engineBlockSize;   // the built-in engines run in pieces of this size
    int& fadeBlocks;
    int& minSilentBlocks;
    int& silentBlocks;
    int& fadeState;         // 0 idle, 1 fading out, 2 silent, 3 fading in
    float& fadeGain;
    LevelDb levelDb;

    // Plays the choice at once, at its level, with no fade under way.
    void prepare (const Settings& s);
    // One block in place on `channels` channels (1 when the signal is mono so far); true when the cabinet made a stereo image.
    KORVEX_AUDIO_THREAD bool process (juce::AudioBuffer<float>& view, int bufCh, int n, bool monoPath, const Settings& s);
};
