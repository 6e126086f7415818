/*
 * Converts parameter values to display text and typed text back to values. Knobs store 0 to 1 but
 * show 0 to 10, so writing and reading scale by ten in opposite directions. Two id lists decide
 * which knobs get these converters and whether a whole number keeps its decimal. The remaining
 * functions format transposition, microphone levels and integers, and wrap plain float parsing.
 */
#include "dsp/ParameterTexts.h"
#include "dsp/ParameterIds.h"

#include <cmath>

namespace
{
namespace pid = korvex::pid;

const juce::StringArray& wholeOrDecimalKnobs()
{
    static const juce::StringArray ids { pid::bigOrseGain, pid::bigOrseTreble, pid::bigOrseOutput, pid::p1Drive, pid::p1Tone, pid::p1Level,
                                         pid::p9Sub, pid::p9Up, pid::p9Dry, pid::p9Tone, pid::p10Level, pid::p10Intensity, pid::p10Depth,
                                         pid::p10Rate, pid::dechugAmount, pid::deharshAmount };
    return ids;
}

const juce::StringArray& oneDecimalKnobs()
{
    static const juce::StringArray ids { pid::fx1Time, pid::fx1Feedback, pid::fx1Tone, pid::fx1Mix, pid::fx1Width,
                                         pid::fx2Decay, pid::fx2Tone, pid::fx2Blend, pid::fx2Shimmer };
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

    // An id in neither list leaves without a parser, and makeFloat then supplies
    // finiteTextToValue.
    if (! alwaysDecimal && ! wholeOrDecimal.contains (identifier))
        return {};

    return juce::AudioParameterFloatAttributes()
        .withStringFromValueFunction ([alwaysDecimal] (float v, int maxLength) { return knobValueToText (alwaysDecimal, v, maxLength); })
        .withValueFromStringFunction (knobTextToValue);
}

juce::String knobValueText (bool alwaysDecimal, float value)
{
    const float c = clampUnit (value);
    // Rounding to hundredths first makes the whole-number test exact: 0.37 gives 37 and "3.7",
    // while 0.3 gives 30 and "3", or "3.0" when alwaysDecimal is set.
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
    // Text with no leading number parses as 0; "3.7" gives 0.37, and "12" is clamped to 1.
    const double x = text.getDoubleValue();
    return clampUnit (static_cast<float> (x) * 0.1f);
}

juce::String transposeToText (int value, int)
{
    return (value > 0 ? "+" : "") + juce::String (value) + " st";
}

juce::String micLevelToText (float value, int)
{
    // The bottom of the range, and NaN too, falls through to "-inf dB".
    if (value > -60.0f)
        return juce::String (static_cast<double> (value), 1) + " dB";
    return "-inf dB";
}

juce::String micIntegerToText (float value, int)
{
    // Converting an infinity or NaN to an integer is undefined, so it must be caught before the
    // cast.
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
