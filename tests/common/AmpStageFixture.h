#pragma once

#include "dsp/AmpStage.h"
#include "processor/LevelTables.h"
#include "processor/NeuralModelLoading.h"

#include "nam/dsp.h"

// An amplifier stage with storage of its own, handed in as the processor hands in its members.
struct OwnedAmpStage
{
    AmpModelWindowPtr current, pending;
    std::array<float, 3> slotWeights { 0.0f, 1.0f, 0.0f };
    std::array<juce::AudioBuffer<float>, 3> slotBuffers;
    float latencyAlignment[2][10][4] {};
    std::array<std::array<ModelRateAdapter, 3>, 2> adapters;
    std::array<std::int64_t, 3> slotPairIndex { 0, 1, 2 };
    std::array<nam::DSP*, 3> boundMono {}, boundStereo {};
    float fadeGain = 1.0f;
    int fadeState = 0, fadeRemaining = 0, fadeLength = 512;
    float levelGain = 1.0f;
    CachedDecibelGain levelCache;
    AmpStage stage { current, pending, slotWeights, slotBuffers, latencyAlignment, adapters, slotPairIndex, boundMono,
                     boundStereo, fadeGain, fadeState, fadeRemaining, fadeLength, levelGain, levelCache, &modelLevelDb };
};

// The window of three profiles around `centre` from the current model file source, with the given
// generation; null when a file doesn't load.
inline AmpModelWindowPtr loadTestWindow (int centre, bool bank, bool boost, bool withStereo, double rate, int block,
                                         std::uint64_t generation)
{
    auto w = buildAmpWindow (
        centre, bank, boost, withStereo, {},
        [=] (const juce::String& name, NeuralModel& mono, NeuralModel& stereo, bool both) {
            return loadModelPair (name, rate, block, mono, stereo, both);
        },
        [=] (const juce::String& name) { return loadStereoModel (name, rate, block); });
    if (w != nullptr)
        w->generation = generation;
    return w;
}
