#include "ui/controls/RackTuner.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
float semitonesAbove (float hz, float semitones)
{
    return hz * std::pow (2.0f, semitones / 12.0f);
}

// Ticks of 16 ms with one frequency; the tracker's state after them.
TunerNoteTracker run (TunerNoteTracker t, float hz, int ticks)
{
    for (int i = 0; i < ticks; ++i)
        t.update (hz, 16.0f);
    return t;
}
} // namespace

TEST (TunerNoteTracker, SteadyNotesSettleOnTheirNameOctaveAndCents)
{
    struct Case { float hz; int note; const char* name; int octave; float cents; bool inTune; };
    const Case cases[] = {
        { 440.0f, 69, "A", 4, 0.0f, true },
        { 446.0f, 69, "A", 4, 23.45f, false },
        { 82.407f, 40, "E", 2, 0.0f, true },
        { semitonesAbove (440.0f, 1.0f), 70, "A#", 4, 0.0f, true },
        { 38.0f, 27, "D#", 1, -40.1f, false }, // the lowest accepted frequency
    };
    for (const auto& c : cases)
    {
        const auto t = run ({}, c.hz, 100);
        EXPECT_EQ (t.note, c.note) << c.hz;
        EXPECT_EQ (TunerNoteTracker::noteName (t.note), c.name) << c.hz;
        EXPECT_EQ (t.note / 12 - 1, c.octave) << c.hz;
        EXPECT_NEAR (t.cents, c.cents, 0.6f) << c.hz;
        EXPECT_EQ (t.inTune, c.inTune) << c.hz;
    }
}

TEST (TunerNoteTracker, NewNotesWaitFiftyMillisecondsAndHysteresisHoldsHalfASemitone)
{
    const auto settled = run ({}, 440.0f, 50);
    ASSERT_EQ (settled.note, 69);

    // 0.5 semitone away stays on A (hysteresis up to 0.55).
    EXPECT_EQ (run (settled, semitonesAbove (440.0f, 0.5f), 50).note, 69);

    // 0.6 semitone away: three ticks (48 ms) keep A, the fourth (64 ms) takes A#, its cents set directly.
    auto t = run (settled, semitonesAbove (440.0f, 0.6f), 3);
    EXPECT_EQ (t.note, 69);
    t.update (semitonesAbove (440.0f, 0.6f), 16.0f);
    EXPECT_EQ (t.note, 70);
    EXPECT_NEAR (t.cents, -40.0f, 0.1f);
    EXPECT_FALSE (t.inTune);
}

TEST (TunerNoteTracker, InTuneNeedsOneCentToEnterAndTwoToLeave)
{
    auto t = run ({}, 440.0f, 100);
    ASSERT_TRUE (t.inTune);
    t = run (t, semitonesAbove (440.0f, 0.018f), 200); // 1.8 cents: stays in tune
    EXPECT_TRUE (t.inTune);
    t = run (t, semitonesAbove (440.0f, 0.025f), 200); // 2.5 cents: leaves
    EXPECT_FALSE (t.inTune);
    t = run (t, semitonesAbove (440.0f, 0.015f), 200); // 1.5 cents: not yet back
    EXPECT_FALSE (t.inTune);
    t = run (t, semitonesAbove (440.0f, 0.008f), 200);
    EXPECT_TRUE (t.inTune);
}

TEST (TunerNoteTracker, InvalidInputKeepsTheNoteForAHundredMilliseconds)
{
    const auto settled = run ({}, 440.0f, 50);
    for (const float bad : { 0.0f, 37.9f, 1000.5f, std::nanf (""), INFINITY })
    {
        auto t = run (settled, bad, 6); // 96 ms
        EXPECT_EQ (t.note, 69) << bad;
        t.update (bad, 16.0f);
        EXPECT_EQ (t.note, -1) << bad;
        EXPECT_EQ (t.cents, 0.0f) << bad;
    }
    // The elapsed time is clamped to 1..100 ms; a NaN counts as 1.
    auto t = settled;
    t.update (0.0f, 5000.0f);
    EXPECT_EQ (t.note, -1);
    t = settled;
    t.update (0.0f, std::nanf (""));
    EXPECT_FLOAT_EQ (t.invalidMs, 1.0f);
}

TEST (TunerNoteTracker, CentsTextRoundsAndSigns)
{
    struct Case { float cents; const char* text; };
    for (const auto& c : { Case { 0.4f, "0" }, Case { -0.4f, "0" }, Case { 1.4f, "+1" }, Case { -7.0f, "-7" }, Case { 50.0f, "+50" } })
        EXPECT_EQ (TunerNoteTracker::centsText (c.cents), c.text) << c.cents;
}
