#pragma once

#include <JuceHeader.h>

#include "dsp/RealTime.h"
#include "dsp/SharedHandOver.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace nam
{
class DSP;
}

using NeuralModel = std::shared_ptr<nam::DSP>;

// The model block interface the rate adapter runs.
int modelMaxBlock (const nam::DSP& model);
KORVEX_AUDIO_THREAD void runModelInPlace (nam::DSP& model, float* samples, int n);

// One whole profile of a window: the model for the left (or summed) signal and, for dual
// processing, a second instance of the same file for the right channel.
struct AmpModelSlot
{
    int profile = 0;
    NeuralModel mono, stereo;
};

// Three neighbouring profiles, built on the message thread and played on the audio thread.
// Never changed after publication except for its generation stamp, written just before it.
struct AmpModelWindow : std::enable_shared_from_this<AmpModelWindow>
{
    std::array<AmpModelSlot, 3> slots;
    int centreProfile = 1;
    bool bank = false;
    bool boost = false;
    std::uint64_t generation = 0;
};

using AmpModelWindowPtr = std::shared_ptr<AmpModelWindow>;

int profileIndexForValue (float x);
std::array<int, 3> ampWindowForProfile (int profile);
std::array<float, 3> computeSlotWeights (const AmpModelWindow& window, float x);
juce::String ampModelFileName (int profile, bool bank, bool boost);

using WindowHandOver = SharedHandOver<AmpModelWindow>;
