/*
 * Feeds JSON text to DeviceDescription::parse and checks the plain fields that come back, then
 * checks the arithmetic of stripCell. The first test uses one well-formed document in which each
 * control leaves out or bends different keys, so it pins the defaults and fallbacks. The second
 * sends malformed or extreme text through the same call and checks limits rather than exact
 * values. The tests share no state, and each parse returns a value of its own.
 */
#include "ui/controls/DeviceDescription.h"

#include <gtest/gtest.h>

using QarnRevision::DeviceDescription;

TEST (DeviceDescription, ReadsTheKeysWithTheirDefaults)
{
    // The keys are picked so that sorting would reorder them: "Z first" stands before "A second".
    // The controls read below by index 0 to 5 therefore rely on the order of the text.
    const auto d = DeviceDescription::parse (juce::String (R"({
        "base": "X/base.png", "page_bounds": [0.4, 363.5, 450.2, 745.6], "name": "ignored",
        "pedalShadow": {"asset": "X/shadow.png", "bounds": [-40, -40, 530, 826], "blend": "multiply"},
        "screens": [{"rect": [158, 296, 523, 127], "name": "main"}, {"rect": [1, 2, 3, 4]}],
        "controls": {
            "Z first": {"kind": "footswitch", "binding": {"parameter_id": "p1On", "suggested_parameter_id": "p2On"},
                        "bounds": [1, 2, 3, 4], "asset": "a.png", "frames": 2},
            "A second": {"binding": {"suggested_parameter_id": "p2On"}, "momentary_asset": {"asset": "m.png", "frames": 4, "columns": 0},
                         "asset": "plain.png", "frames": 2, "invert": true, "hit_bounds": [5, 6, 7, 8],
                         "shadow": {"asset": "s.png", "bounds": [0, 0, 9, 9]}},
            "LED": {"kind": "led", "binding": {"parameter_id": "p1On", "mode_parameter_id": "p1Mode", "states_by_mode": {"A": 2, "B": 1}},
                    "frames": 3, "columns": 14},
            "one mode": {"kind": "led", "binding": {"parameter_id": "p1On", "states_by_mode": {"A": 5}}},
            "GR": {"kind": "led", "binding": {"threshold_db": 6.7}},
            "band": {"kind": "knob", "binding": {"parameter_id": "dechugBand"}, "represented_frequency_range_hz": [100, 500, 900]}
        }})"), "test");
    ASSERT_TRUE (d.parsed);
    EXPECT_EQ (d.base, "X/base.png");
    // Each number is rounded to the nearest integer, and the last two are width and height, not a
    // right and bottom edge: 363.5 becomes 364 and 745.6 becomes 746.
    EXPECT_EQ (d.pageBounds, juce::Rectangle<int> (0, 364, 450, 746));
    EXPECT_EQ (d.pedalShadowBounds, juce::Rectangle<float> (-40, -40, 530, 826));
    ASSERT_EQ (d.screens.size(), 2u);
    ASSERT_EQ (d.controls.size(), 6u);
    // File order, not key order.
    EXPECT_EQ (d.controls[0].key, "Z first");
    // With both ids present, parameter_id wins over suggested_parameter_id.
    EXPECT_EQ (d.controls[0].parameterId, "p1On");
    const auto& second = d.controls[1];
    // This control names no kind, so it becomes a toggle, and with no parameter_id its suggested
    // id is taken instead.
    EXPECT_EQ (second.kind, "toggle");
    EXPECT_EQ (second.parameterId, "p2On");
    // The momentary_asset object takes precedence over the plain asset and frames beside it, so
    // the strip has 4 frames and not 2. Its columns value of 0 is raised to 1, which keeps later
    // divisions by it valid.
    EXPECT_EQ (second.strip.asset, "m.png");
    EXPECT_EQ (second.strip.frames, 4);
    EXPECT_EQ (second.strip.columns, 1);
    EXPECT_TRUE (second.invert);
    EXPECT_TRUE (second.hasHitBounds);
    EXPECT_EQ (second.shadowFrames, 1);
    // The first states_by_mode entry gives the low frame and the second the high one: A is 2 and B
    // is 1, so low may be greater than high.
    EXPECT_EQ (d.controls[2].modeLowFrame, 2);
    EXPECT_EQ (d.controls[2].modeHighFrame, 1);
    EXPECT_EQ (d.controls[2].strip.columns, 14);
    EXPECT_EQ (d.controls[3].modeLowFrame, 1); // one entry: the defaults stay
    EXPECT_EQ (d.controls[3].modeHighFrame, 2);
    EXPECT_EQ (d.controls[3].strip.frames, 1); // absent frames count as 1
    EXPECT_TRUE (d.controls[4].isLevelLed);
    EXPECT_EQ (d.controls[4].threshold, 6); // truncated
    // The flag records that the key was there, while the range stays empty because three numbers
    // were given. A reader of the range has to look at both.
    EXPECT_TRUE (d.controls[5].hasRepresentedRange);
    EXPECT_TRUE (d.controls[5].representedRange.isEmpty()); // not exactly two numbers
}

TEST (DeviceDescription, HostileTextNeverBreaksTheReader)
{
    // Grouped by what goes wrong: text that is no object at all, a container of the wrong type,
    // numbers far outside an int or float, and wrong types deep inside a control.
    const char* texts[] = {
        "", "not json", "[1, 2, 3]", "null", "{\"controls\": []}", "{\"controls\": {\"a\": 5}}",
        "{\"page_bounds\": \"wide\"}", "{\"page_bounds\": [1e300, -1e300, 1e39, 5]}", "{\"page_bounds\": [0, 0, -5, -5]}",
        "{\"screens\": [5, {\"rect\": [1]}, {}]}", "{\"pedalShadow\": [1, 2]}",
        "{\"controls\": {\"k\": {\"bounds\": {\"x\": 1}, \"frames\": 1e20, \"columns\": -4, \"binding\": [1], \"shadow\": 3}}}",
        "{\"controls\": {\"k\": {\"binding\": {\"threshold_db\": \"loud\", \"states_by_mode\": [1, 2]}, \"travel\": -1e30}}}",
    };
    for (const auto* text : texts)
    {
        const auto d = DeviceDescription::parse (juce::String (text), "hostile");
        // These limits hold for whatever was parsed, with or without controls, so code that
        // divides by frames or columns or builds rectangles needs no checks of its own.
        EXPECT_GE (d.pageBounds.getWidth(), 0) << text;
        EXPECT_LE (std::abs (d.pageBounds.getX()), 100000) << text;
        for (const auto& c : d.controls)
        {
            EXPECT_GE (c.strip.frames, 1) << text;
            EXPECT_GE (c.strip.columns, 1) << text;
            EXPECT_GE (c.travel, 0.0f) << text;
            EXPECT_GE (c.bounds.getWidth(), 0.0f) << text;
        }
    }
    EXPECT_FALSE (DeviceDescription::parse (juce::String ("[]"), "hostile").parsed);
    const auto big = DeviceDescription::parse (juce::String ("{\"page_bounds\": [1e300, -1e300, 1e39, 5]}"), "hostile");
    // 1e300 and 1e39 both stop at 100000 and -1e300 at -100000, while the ordinary 5 passes
    // unchanged.
    EXPECT_EQ (big.pageBounds, juce::Rectangle<int> (100000, -100000, 100000, 5)); // held within any canvas
}

TEST (DeviceDescription, CellsOfAStripReadRowByRow)
{
    using QarnRevision::stripCell;
    // 98 frames in 14 columns: 7 rows.
    EXPECT_EQ (stripCell (1400, 700, 98, 14, 0), juce::Rectangle<int> (0, 0, 100, 100));
    // A cell is 1400 / 14 = 100 wide and 700 / 7 = 100 high. Frame 15 is row 15 / 14 = 1 and
    // column 15 % 14 = 1, hence the corner at 100, 100.
    EXPECT_EQ (stripCell (1400, 700, 98, 14, 15), juce::Rectangle<int> (100, 100, 100, 100));
    EXPECT_EQ (stripCell (1400, 700, 98, 14, 97), juce::Rectangle<int> (1300, 600, 100, 100));
    EXPECT_EQ (stripCell (1400, 700, 98, 14, 500), juce::Rectangle<int> (1300, 600, 100, 100)); // clamped
    // Two rows in 203 pixels give 203 / 2 = 101 by integer division; the odd pixel at the bottom
    // belongs to no cell.
    EXPECT_EQ (stripCell (101, 203, 2, 0, 1), juce::Rectangle<int> (0, 101, 101, 101)); // columns 0 counts as 1
    EXPECT_EQ (stripCell (10, 10, 0, 1, 0), juce::Rectangle<int> (0, 0, 10, 10));     // frames 0 counts as 1
    // Four rows in 3 pixels give a height of 0, so the result is an empty rectangle.
    EXPECT_TRUE (stripCell (10, 3, 4, 1, 0).isEmpty());                              // cells under a pixel
}
