/*
 * Checks both directions of parameter text: the strings that hosts display for a value, and the
 * value that comes out of text a user types. Display cases go from a plain value through the
 * normalised one to text, while typed cases go from text to a normalised value and back to plain
 * units. The typed cases lean on malformed input, because a NaN that got through would reach the
 * parameter itself.
 */
#include <gtest/gtest.h>

#include "dsp/ParameterTexts.h"
#include "processor/PluginProcessor.h"

#include <cmath>
#include <limits>

namespace
{
// EXPECT only records a missing id and execution goes on to the dereference, so callers must pass
// ids that exist in the layout.
juce::RangedAudioParameter& param (KorvexAudioProcessor& p, const char* id)
{
    auto* parameter = p.apvts.getParameter (id);
    EXPECT_NE (parameter, nullptr) << id;
    return *parameter;
}
} // namespace

// Shows 0..1 as 0..10 with at most one decimal. Input is clamped first, so 1.7 gives "10", and NaN
// gives "0". Rounding comes before the whole-number check: 0.999 becomes 9.99, then "10". Exact
// ties go to the even digit, so 1.25 gives "1.2" and 3.75 gives "3.8".
TEST (ParameterTexts, KnobFormatter)
{
    struct Case { bool alwaysDecimal; float value; const char* text; };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] {
        { false, 0.0f, "0" }, { false, 0.5f, "5" }, { false, 0.55f, "5.5" }, { false, 1.0f, "10" },
        { false, 0.999f, "10" }, { false, 0.125f, "1.2" }, { false, 0.375f, "3.8" }, { false, -0.3f, "0" },
        { false, 1.7f, "10" }, { false, nan, "0" },
        { true, 0.0f, "0.0" }, { true, 0.5f, "5.0" }, { true, 1.0f, "10.0" }, { true, 0.33f, "3.3" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (knobValueText (c.alwaysDecimal, c.value), juce::String (c.text)) << c.value;
}

TEST (ParameterTexts, ParameterTextsAsHostsSeeThem)
{
    KorvexAudioProcessor processor;
    struct Case { const char* id; float value; const char* text; };
    const Case cases[] {
        { "p1Drive", 0.5f, "5" },
        { "p9Dry", 0.70710677f, "7.1" },
        { "dechugAmount", 0.25f, "2.5" },
        { "fx1Time", 0.35f, "3.5" },
        { "fx2Shimmer", 0.0f, "0.0" },
        { "fx1Width", 1.0f, "10.0" },
        { "p1Mix", 0.66f, "0.6600000" },   // the framework's own text: knobs outside both lists
        { "p2Dist", 0.5f, "0.5000000" },
        { "transpose", 7.0f, "+7 st" }, { "transpose", 0.0f, "0 st" }, { "transpose", -12.0f, "-12 st" },
        { "cabMic1Level", 0.0f, "0.0 dB" }, { "cabMic1Level", 6.0f, "6.0 dB" },
        { "cabMic2Level", -59.9f, "-59.9 dB" }, { "cabMic2Level", -60.0f, "-inf dB" },
        { "cabMic1Distance", 37.4f, "37" }, { "cabMic1Distance", 37.5f, "38" }, { "cabMic2Distance", 36.5f, "36" },
        { "input", -3.5f, "-3.50" },
        { "dechugBand", 315.0f, "315" },
    };
    for (const auto& c : cases)
    {
        auto& p = param (processor, c.id);
        // A maximum length of 0 means no limit in JUCE. Whole-number texts round ties to even here
        // as well: a distance of 36.5 reads "36", but 37.5 reads "38".
        EXPECT_EQ (p.getText (p.convertTo0to1 (c.value), 0), juce::String (c.text)) << c.id << " " << c.value;
    }
    EXPECT_EQ (param (processor, "transpose").getLabel(), "st");
    EXPECT_EQ (param (processor, "cabMic1Level").getLabel(), "dB");
    EXPECT_EQ (param (processor, "dechugBand").getLabel(), "Hz");
}

// Out-of-range numbers and infinities end at the nearest limit. NaN falls back to the default
// where the framework parses ("gate" gives -66.6), but to 0 on the knob scale, although the
// default of "p1Drive" is 0.5.
TEST (ParameterTexts, TypedTextNeverGivesANonFiniteValue)
{
    KorvexAudioProcessor processor;
    struct Case { const char* id; const char* text; float expected; };
    const Case cases[] {
        // knob scale 0..10
        { "p1Drive", "7.5", 0.75f }, { "p1Drive", "10", 1.0f }, { "p1Drive", "12", 1.0f }, { "p1Drive", "-2", 0.0f },
        { "p1Drive", "abc", 0.0f }, { "p1Drive", "", 0.0f }, { "p1Drive", "nan", 0.0f }, { "p1Drive", "inf", 1.0f },
        { "fx1Mix", "5,5", 0.5f },
        // the framework's parsing, guarded
        { "input", "6", 6.0f }, { "input", "99", 24.0f }, { "input", "-inf", -24.0f }, { "input", "inf", 24.0f },
        { "input", "nan", 0.0f }, { "input", "", 0.0f }, { "input", "abc", 0.0f },
        { "gate", "nan", -66.6f },
        { "cabMic1Distance", "nan", 0.0f }, { "cabMic1Distance", "1e9", 100.0f },
        { "cabMic1Level", "-nan", 0.0f },
        { "ampProfile", "nan", 6.0f }, { "p1Mix", "NaN", 0.66f },
        { "eqLowPass", "inf", 20000.0f },
        { "transpose", "nan", 0.0f }, { "pedalChain", "1e9", 1.0f },
    };
    for (const auto& c : cases)
    {
        auto& p = param (processor, c.id);
        const float normalised = p.getValueForText (c.text);
        // Has to come first and stop the test, since the checks below say little about a NaN.
        ASSERT_TRUE (std::isfinite (normalised)) << c.id << " '" << c.text << "'";
        EXPECT_GE (normalised, 0.0f);
        EXPECT_LE (normalised, 1.0f);
        // The tolerance grows with the value: about 0.2 at 20000, but 0.0001 near zero.
        EXPECT_NEAR (p.convertFrom0to1 (normalised), c.expected, std::abs (c.expected) * 1e-5f + 1e-4f)
            << c.id << " '" << c.text << "'";
    }
}
