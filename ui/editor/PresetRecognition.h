#pragma once

#include <JuceHeader.h>

#include <vector>

// Whether the current parameter values are exactly what applying a preset would give: how an
// editor opened on a state without a preset name finds the preset it came from.
namespace korvex::presets
{
// Every parameter's plain value, in the processor's parameter order.
using ParameterValues = std::vector<float>;

// The values applying this preset tree sets (migrations, layout defaults, each value snapped to its
// parameter's range); empty when the tree is invalid.
ParameterValues valuesAfterApplying (const juce::ValueTree& preset, juce::AudioProcessorValueTreeState& state);
// The parameters' current values.
ParameterValues currentValues (juce::AudioProcessorValueTreeState& state);
// Equal within a millionth of each parameter's range.
bool sameValues (const ParameterValues& a, const ParameterValues& b, juce::AudioProcessorValueTreeState& state);

// What a user preset file sets, read again only when the file changed (path, size and modification
// time). Empty for a file that can't be read as a preset.
const ParameterValues& userFileValues (const juce::File& file, juce::AudioProcessorValueTreeState& state);
// How many times userFileValues has read a file in this process (tests).
int userFileReads();
} // namespace korvex::presets
