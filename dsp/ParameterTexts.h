#pragma once

#include <JuceHeader.h>

namespace qarnamp
{
// Knob texts on a 0 to 10 scale for the knobs that show them; default attributes otherwise.
juce::AudioParameterFloatAttributes normalizedKnobAttributes (const juce::String& identifier);
}

juce::String knobValueText (bool alwaysDecimal, float value);
juce::String knobValueToText (bool alwaysDecimal, float value, int maximumLength);
float knobTextToValue (const juce::String& text);

juce::String transposeToText (int value, int maximumLength);
juce::String micLevelToText (float value, int maximumLength);
juce::String micIntegerToText (float value, int maximumLength);

// The framework's float parsing, except that text which reads as not-a-number gives the default.
std::function<float (const juce::String&)> finiteTextToValue (float defaultValue);
