#include <gtest/gtest.h>

#include "PitchTestSignals.h"
#include "dsp/pitch/Transposer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using namespace korvex::test;

namespace
{
// Stereo test signal: two different tones.
struct Stereo
{
    std::vector<float> left, right;
    explicit Stereo (size_t n, double rate = 48000.0)
        : left (harmonicTone (rate, 196.0, { 1.0, 0.4 }, n)), right (harmonicTone (rate, 130.0, { 1.0, 0.2, 0.2 }, n, 0.2)) {}
};

// Runs the transposer over [from, to) in blocks of `block`, in place.
void runBlocks (Transposer& t, Stereo& s, size_t from, size_t to, int block, int channels = 2)
{
    for (size_t pos = from; pos < to; pos += static_cast<size_t> (block))
    {
        const int n = static_cast<int> (std::min<size_t> (static_cast<size_t> (block), to - pos));
        float* ch[2] { s.left.data() + pos, s.right.data() + pos };
        t.process (ch, channels, n);
    }
}

// The shifted signal a fresh engine gives for the same input (what the transposer crossfades to).
Stereo shiftedReference (const Stereo& in, double rate, int semitones, size_t from)
{
    PitchShiftEngine e;
    e.prepare (rate, 2);
    Stereo out = in;
    for (size_t i = from; i < in.left.size(); ++i)
    {
        const float x[2] { in.left[i], in.right[i] };
        float y[2];
        e.processSample (semitones, x, y);
        out.left[i] = y[0];
        out.right[i] = y[1];
    }
    return out;
}
} // namespace

TEST (Transposer, OffOrAtZeroSemitonesPassesTheInputBitForBit)
{
    for (const bool on : { false, true })
    {
        SCOPED_TRACE (on ? "on at 0 st" : "off");
        Transposer t;
        t.setEnabled (on);
        t.setSemitones (on ? 0 : 7);
        t.prepare (48000.0, 256, 2);
        Stereo s (48000);
        const Stereo original = s;
        runBlocks (t, s, 0, s.left.size(), 256);
        EXPECT_EQ (s.left, original.left);
        EXPECT_EQ (s.right, original.right);
        EXPECT_EQ (t.isActive(), on);
    }
}

// Switching on at 48 kHz: 1923 dry samples while the emptied engine fills, then the shifted signal
// fades in by 1/960 per sample; switching off fades it out the same way and stops the engine.
TEST (Transposer, SwitchOnWaitsThenFadesInAndSwitchOffFadesOut)
{
    const double rate = 48000.0;
    Transposer t;
    t.setSemitones (12);
    t.prepare (rate, 128, 2);
    Stereo s (96000);
    const Stereo dry = s;
    runBlocks (t, s, 0, 4800, 128); // off
    t.setEnabled (true);
    const auto wet = shiftedReference (dry, rate, 12, 4800);
    runBlocks (t, s, 4800, 48000, 128);

    float fade = 0.0f;
    for (size_t i = 4800; i < 48000; ++i)
    {
        const size_t k = i - 4800;
        if (k >= 1923)
            fade = std::min (1.0f, fade + 1.0f / 960.0f);
        const float expected = fade == 0.0f ? dry.left[i] : fade == 1.0f ? wet.left[i] : dry.left[i] + (wet.left[i] - dry.left[i]) * fade;
        ASSERT_EQ (s.left[i], expected) << "sample " << k << " after switch-on";
    }
    EXPECT_EQ (s.right[47999], wet.right[47999]);

    t.setEnabled (false);
    runBlocks (t, s, 48000, 96000, 128);
    fade = 1.0f;
    for (size_t i = 48000; i < 48000 + 2000; ++i)
    {
        fade = std::max (0.0f, fade - 1.0f / 960.0f);
        const float expected = fade == 0.0f ? dry.left[i] : dry.left[i] + (wet.left[i] - dry.left[i]) * fade;
        ASSERT_EQ (s.left[i], expected) << "sample " << i - 48000 << " after switch-off";
    }
    EXPECT_FALSE (t.isActive());
    EXPECT_TRUE (std::equal (s.left.begin() + 50000, s.left.end(), dry.left.begin() + 50000));
}

// A re-prepare while on empties the engine: it starts like a switch-on (dry, then the fade) rather
// than with the silence of an empty ring.
TEST (Transposer, PrepareWhileOnStartsWithTheStartDelay)
{
    Transposer t;
    t.setEnabled (true);
    t.setSemitones (-5);
    t.prepare (44100.0, 512, 2);
    Stereo s (44100, 44100.0);
    const Stereo dry = s;
    runBlocks (t, s, 0, s.left.size(), 512);
    const int startDelay = static_cast<int> (std::lround (0.04 * 44100.0)) + 4;
    EXPECT_TRUE (std::equal (s.left.begin(), s.left.begin() + startDelay - 1, dry.left.begin()));
    EXPECT_NE (s.left[30000], dry.left[30000]);
    float largestStep = 0.0f;
    for (size_t i = 1; i < s.left.size(); ++i)
        largestStep = std::max (largestStep, std::abs (s.left[i] - s.left[i - 1]));
    EXPECT_LT (largestStep, 0.1f);
}

// Moving the shift to 0 while on fades the shifted signal out over 20 ms instead of stepping to
// the dry signal; once faded the output is the input again.
TEST (Transposer, MovingTheShiftToZeroFadesOut)
{
    const double rate = 48000.0;
    Transposer t;
    t.setEnabled (true);
    t.setSemitones (7);
    t.prepare (rate, 64, 2);
    Stereo s (48000);
    const Stereo dry = s;
    runBlocks (t, s, 0, 24000, 64);
    t.setSemitones (0);
    runBlocks (t, s, 24000, 48000, 64);
    float largestStep = 0.0f;
    for (size_t i = 20000; i < 26000; ++i)
        largestStep = std::max (largestStep, std::abs (s.left[i] - s.left[i - 1]));
    EXPECT_LT (largestStep, 0.1f);
    EXPECT_NE (s.left[24000 + 500], dry.left[24000 + 500]);
    EXPECT_TRUE (std::equal (s.left.begin() + 24000 + 961, s.left.end(), dry.left.begin() + 24000 + 961));
}

TEST (Transposer, MonoBlockShiftsChannelZeroOnly)
{
    Transposer t;
    t.setEnabled (true);
    t.setSemitones (3);
    t.prepare (48000.0, 256, 2);
    Stereo s (24000);
    const Stereo dry = s;
    runBlocks (t, s, 0, s.left.size(), 256, 1);
    EXPECT_EQ (s.right, dry.right);
    // Channel 0 is shifted from the mono input with a silent second engine channel.
    PitchShiftEngine e;
    e.prepare (48000.0, 2);
    for (size_t i = 0; i < dry.left.size(); ++i)
    {
        const float x[2] { dry.left[i], 0.0f };
        float y[2];
        e.processSample (3, x, y);
        if (i > 4000)
        {
            ASSERT_EQ (s.left[i], y[0]) << "sample " << i;
        }
    }
}

TEST (Transposer, UnpreparedOrInvalidRatePassesThrough)
{
    // Times come from the rate as held (48 kHz for a non-finite one, 8 kHz at the bottom).
    struct Row { double rate; int startDelay; float step; };
    for (const auto [rate, startDelay, step] : { Row { std::numeric_limits<double>::quiet_NaN(), 1924, 1.0f / 960.0f }, Row { 0.0, 324, 1.0f / 160.0f } })
    {
        Transposer t;
        t.setEnabled (true);
        t.setSemitones (12);
        t.prepare (rate, 64, 2);
        EXPECT_EQ (t.getLatencySamples(), 0);
        Stereo s (4096);
        const Stereo dry = s;
        runBlocks (t, s, 0, s.left.size(), 64);
        EXPECT_EQ (s.left, dry.left);
        EXPECT_EQ (t.getState().startDelay, startDelay);
        EXPECT_EQ (t.getState().wetFadeStep, step);
    }
}

// A caller that stops feeding the transposer suspends it; the next block starts it afresh from an
// emptied engine, so no stale audio from before the pause is heard.
TEST (Transposer, SuspendedTransposerRestartsFromSilence)
{
    Transposer t;
    t.setEnabled (true);
    t.setSemitones (5);
    t.prepare (48000.0, 128, 2);
    Stereo s (48000);
    runBlocks (t, s, 0, 24000, 128);
    t.suspend();
    EXPECT_FALSE (t.isActive());
    Stereo quiet (48000);
    std::fill (quiet.left.begin(), quiet.left.end(), 0.0f);
    std::fill (quiet.right.begin(), quiet.right.end(), 0.0f);
    runBlocks (t, quiet, 0, quiet.left.size(), 128);
    EXPECT_TRUE (std::all_of (quiet.left.begin(), quiet.left.end(), [] (float v) { return v == 0.0f; }));
    EXPECT_TRUE (t.isActive());
}
