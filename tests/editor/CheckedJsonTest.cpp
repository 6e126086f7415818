/*
 * Checks that reading JSON through these helpers never fails loudly: text that can't be parsed
 * becomes a void value, and a missing or mistyped element becomes the caller's default. The name
 * passed along with a read turns up in the logged problem, which the tests look for by substring
 * because the log may hold other lines too.
 */
#include "ui/editor/CheckedJson.h"

#include <gtest/gtest.h>

namespace json = korvex::json;

TEST (CheckedJson, MissingShortAndWrongKindsGiveDefaultsAndALogLine)
{
    const auto value = json::parse (juce::String ("{\"frames\": [1, 2.5, \"x\"], \"size\": 4}"), "fixture.json");
    const auto frames = json::member (value, "frames", "fixture.json");

    struct Case { int index; float expected; };
    // Index 2 holds a string, 3 is past the end and -1 is before the start. All three give -1, a
    // default that no element of the array equals.
    const Case cases[] = { { 0, 1.0f }, { 1, 2.5f }, { 2, -1.0f }, { 3, -1.0f }, { -1, -1.0f } };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (json::floatAt (frames, c.index, -1.0f, "fixture.json frames"), c.expected) << c.index;

    EXPECT_EQ (json::intAt (json::member (value, "missing", "fixture.json"), 0, 7, "fixture.json missing"), 7);
    EXPECT_EQ (json::intAt (json::member (value, "size", "fixture.json"), 0, 7, "fixture.json size"), 7); // not an array
    // The same scalar is readable through toInt, so the failure above comes from indexing it.
    EXPECT_EQ (json::toInt (json::member (value, "size", "fixture.json")), 4);

    const auto logged = json::loggedProblems().joinIntoString ("\n");
    EXPECT_TRUE (logged.contains ("fixture.json frames: no element 3 (array of 3)")) << logged;
    EXPECT_TRUE (logged.contains ("fixture.json: no \"missing\"")) << logged;
    EXPECT_TRUE (logged.contains ("fixture.json size: no element 0 (not an array)")) << logged;
}

TEST (CheckedJson, ParseFailuresAreVoid)
{
    // Besides broken syntax, the list has integers of 19 or more digits and exponents of 10 or
    // more. The two quote cases put one kind of quote inside the other, so a scan that mistook
    // where the string ends would miss the long number after it.
    const char* texts[] = { "", "   ", "[1, 2", "{\"a\": }", "[1234567890123456789]", "{\"a\": [-99999999999999999999]}", "[1.5e3444444444]", "[2E-10000000000]",
                            "['\"', 99999999999999999999]", "[\"'\", 99999999999999999999]", "[- -13000000000000000]", "[-x1]" };
    for (const auto* text : texts)
        EXPECT_TRUE (json::parse (juce::MemoryBlock (text, std::strlen (text)), "broken.json").isVoid()) << text;
    EXPECT_TRUE (json::loggedProblems().joinIntoString ("\n").contains ("broken.json"));

    // Long digit runs the parser reads safely: 18 integer digits, fractions, exponents of 9 digits
    // after their leading zeros, strings.
    const auto fine = json::parse (juce::String ("[123456789012345678, - 5, 0.1234567890123456789012, 1e+0000000000000000000002, \"12345678901234567890\", 1e-999999999]"), "long.json");
    ASSERT_TRUE (fine.isArray());
    EXPECT_EQ (static_cast<juce::int64> (fine[0]), 123456789012345678LL);
    EXPECT_EQ (static_cast<int> (fine[1]), -5);
    // The exponent has 22 digits but its value is 2, so leading zeros must not count towards the
    // limit.
    EXPECT_DOUBLE_EQ (static_cast<double> (fine[3]), 100.0);
    EXPECT_EQ (fine[4].toString(), "12345678901234567890");
    // Far below the smallest double, so it underflows to zero.
    EXPECT_EQ (static_cast<double> (fine[5]), 0.0);

    // The three bytes of a UTF-8 byte order mark come before the array and must be skipped.
    const char bom[] = "\xef\xbb\xbf[3]";
    EXPECT_EQ (json::intAt (json::parse (juce::MemoryBlock (bom, std::strlen (bom)), "bom.json"), 0, 0, "bom"), 3);
    EXPECT_EQ (json::toString (juce::var(), "fallback"), "fallback");
    // Text that looks like a number is not converted; the fallback is returned.
    EXPECT_FLOAT_EQ (json::toFloat (juce::var ("1.5"), 9.0f), 9.0f);
}
