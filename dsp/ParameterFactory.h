/*
 * Builds the JUCE parameter objects from an id, a name, a range and a default, so that the callers
 * never set the version hint themselves. The makers return ownership to the caller. Only the float
 * maker adds behaviour: it fills in a text parser when the attributes bring none. The range helper
 * supplies the float maker's range argument where a knob needs uneven travel.
 */
#pragma once

#include <JuceHeader.h>

#include "dsp/ParameterIds.h"
#include "dsp/ParameterTexts.h"

// Parameter makers shared by the layout steps. Every parameter carries version hint 1.
namespace korvex::params
{
namespace pid = korvex::pid;

inline juce::ParameterID parameterId (const juce::String& id) { return { id, 1 }; }

// A float parameter. Without a text parser of its own it gets the framework's, guarded against "nan".
inline std::unique_ptr<juce::AudioParameterFloat> makeFloat (const juce::String& id, const juce::String& name,
                                                             juce::NormalisableRange<float> range, float defaultValue,
                                                             juce::AudioParameterFloatAttributes attributes = {})
{
    // A parser already present is kept, such as the one from normalizedKnobAttributes; replacing
    // it would lose its 0 to 10 scale.
    if (attributes.getValueFromStringFunction() == nullptr)
        attributes = attributes.withValueFromStringFunction (finiteTextToValue (defaultValue));
    return std::make_unique<juce::AudioParameterFloat> (parameterId (id), name, range, defaultValue, attributes);
}

inline std::unique_ptr<juce::AudioParameterBool> makeBool (const juce::String& id, const juce::String& name, bool defaultValue)
{
    return std::make_unique<juce::AudioParameterBool> (parameterId (id), name, defaultValue);
}

inline std::unique_ptr<juce::AudioParameterInt> makeInt (const juce::String& id, const juce::String& name, int minimum, int maximum,
                                                         int defaultValue, juce::AudioParameterIntAttributes attributes = {})
{
    return std::make_unique<juce::AudioParameterInt> (parameterId (id), name, minimum, maximum, defaultValue, attributes);
}

inline std::unique_ptr<juce::AudioParameterChoice> makeChoice (const juce::String& id, const juce::String& name,
                                                               const juce::StringArray& choices, int defaultIndex)
{
    return std::make_unique<juce::AudioParameterChoice> (parameterId (id), name, choices, defaultIndex);
}

inline juce::NormalisableRange<float> skewedRange (float start, float end, float interval, float skew)
{
    // The final false skews from the start of the range, not symmetrically about its centre. With
    // 0 to 100 and skew 0.5, the halfway position gives 0.5 squared, or 25.
    return { start, end, interval, skew, false };
}
} // namespace korvex::params
