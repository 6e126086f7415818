#pragma once

#include <JuceHeader.h>

#include "dsp/RealTime.h"
#include "dsp/SharedHandOver.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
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

// Where a window's models come from: the mono model of a file and, withStereo, a second instance
// (true when at least one was built); a second instance alone.
using LoadModelPair = std::function<bool (const juce::String& fileName, NeuralModel& mono, NeuralModel& stereo, bool withStereo)>;
using LoadStereoModel = std::function<NeuralModel (const juce::String& fileName)>;

// The window of the three profiles around `profile` (1..9) for bank and boost: the models of
// `reuseFrom` where it has the same variant and profile, the others loaded and prewarmed. Off the
// audio thread. Null, logged, when a model (or a wanted second instance) doesn't load.
AmpModelWindowPtr buildAmpWindow (int profile, bool bank, bool boost, bool withStereo, const AmpModelWindowPtr& reuseFrom,
                                  const LoadModelPair& loadPair, const LoadStereoModel& loadStereo);

int profileIndexForValue (float x);
std::array<int, 3> ampWindowForProfile (int profile);
std::array<float, 3> computeSlotWeights (const AmpModelWindow& window, float x);
juce::String ampModelFileName (int profile, bool bank, bool boost);

using WindowHandOver = SharedHandOver<AmpModelWindow>;
