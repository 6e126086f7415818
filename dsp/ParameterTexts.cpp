#include "dsp/ParameterTexts.h"

#include <cmath>

namespace
{
const juce::StringArray& wholeOrDecimalKnobs()
{
    static const juce::StringArray ids { "bigOrseGain", "bigOrseTreble", "bigOrseOutput", "p1Drive", "p1Tone", "p1Level",
                                         "p9Sub", "p9Up", "p9Dry", "p9Tone", "p10Level", "p10Intensity", "p10Depth",
                                         "p10Rate", "dechugAmount", "deharshAmount" };
    return ids;
}

const juce::StringArray& oneDecimalKnobs()
{
    static const juce::StringArray ids { "fx1Time", "fx1Feedback", "fx1Tone", "fx1Mix", "fx1Width",
                                         "fx2Decay", "fx2Tone", "fx2Blend", "fx2Shimmer" };
    return ids;
}

float clampUnit (float x)
{
    if (! (x >= 0.0f)) // also NaN
        return 0.0f;
    return x > 1.0f ? 1.0f : x;
}
} // namespace

juce::AudioParameterFloatAttributes qarnamp::normalizedKnobAttributes (const juce::String& identifier)
{
    const auto& decimals = oneDecimalKnobs();
    const auto& wholeOrDecimal = wholeOrDecimalKnobs();
    const bool alwaysDecimal = decimals.contains (identifier);

    if (! alwaysDecimal && ! wholeOrDecimal.contains (identifier))
        return {};

    return juce::AudioParameterFloatAttributes()
        .withStringFromValueFunction ([alwaysDecimal] (float v, int maxLength) { return knobValueToText (alwaysDecimal, v, maxLength); })
        .withValueFromStringFunction (knobTextToValue);
}

juce::String knobValueText (bool alwaysDecimal, float value)
{
    const float c = clampUnit (value);
    const auto n = static_cast<int> (std::nearbyint (c * 100.0f)); // default rounding mode: halves to even

    if (! alwaysDecimal && n % 10 == 0)
        return juce::String (n / 10);

    return juce::String (static_cast<double> (static_cast<float> (n) * 0.1f), 1);
}

juce::String knobValueToText (bool alwaysDecimal, float value, int)
{
    return knobValueText (alwaysDecimal, value);
}

float knobTextToValue (const juce::String& text)
{
    const double x = text.getDoubleValue();
    return clampUnit (static_cast<float> (x) * 0.1f);
}

juce::String transposeToText (int value, int)
{
    return (value > 0 ? "+" : "") + juce::String (value) + " st";
}

juce::String micLevelToText (float value, int)
{
    if (value > -60.0f)
        return juce::String (static_cast<double> (value), 1) + " dB";
    return "-inf dB";
}

juce::String micIntegerToText (float value, int)
{
    if (! std::isfinite (value))
        return "0";
    return juce::String (static_cast<long long> (std::nearbyint (value)));
}

std::function<float (const juce::String&)> finiteTextToValue (float defaultValue)
{
    return [defaultValue] (const juce::String& text)
    {
        const float v = text.getFloatValue();
        return std::isnan (v) ? defaultValue : v;
    };
}
