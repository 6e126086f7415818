#pragma once

#include <JuceHeader.h>

namespace qarnamp
{
// Cabinet microphone response designer.
class CabMicResponse
{
public:
    // The 15 microphone parameter ids, in the order the processor snapshots them.
    static const std::array<const char*, 15>& parameterIds();

    static void addParameters (juce::AudioProcessorValueTreeState::ParameterLayout& layout);
    static void addPhaseParameters (juce::AudioProcessorValueTreeState::ParameterLayout& layout);
};
} // namespace qarnamp
