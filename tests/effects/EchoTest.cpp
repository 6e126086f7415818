/*
 * Runs the Echo effect over impulses, noise and tones and checks repeat times, levels per side,
 * decay, reported tail length and bit equality with its reference path. Most tests take the
 * settings of wetOnly, bring a unit to them with start, then feed a buffer through process in
 * blocks. The processing is in place, so a buffer that serves as input holds the output
 * afterwards, and tests that need both keep a copy. An Echo carries its delay line and smoothers
 * from call to call, so the order of the blocks is part of each test.
 */
#include <gtest/gtest.h>

#include "EffectTestSignals.h"
#include "dsp/EffectTimes.h"
#include "dsp/effects/Echo.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace effects_test;

namespace
{
// Full mix and no feedback, so a single repeat follows the input. The dry signal is still expected
// in the output at this mix: the impulse tests look past sample 0, and the mono test expects its
// DC level to remain.
Echo::Controls wetOnly()
{
    Echo::Controls c;
    c.on = true;
    c.mix = 1.0f;
    c.feedback = 0.0f;
    return c;
}

// The echo prepared, given its settings and snapped to them, as the processor leaves it after prepare.
void start (Echo& e, double rate, const Echo::Controls& c)
{
    // The order matters: prepare sets the rate, update sets the targets, and the snap moves the
    // smoothed values onto them. Without the snap the delay could still be gliding when a test
    // measures it.
    e.prepare (rate);
    e.update (c);
    e.snapToTargets();
}

// Index of the first sample after `from` whose magnitude exceeds `threshold`, or -1.
long firstAbove (const std::vector<float>& s, size_t from, float threshold)
{
    for (size_t i = from; i < s.size(); ++i)
        if (std::abs (s[i]) > threshold)
            return static_cast<long> (i);
    return -1;
}
} // namespace

TEST (Echo, FirstRepeatArrivesAtTheTimeOfEveryFreeAndSyncedSetting)
{
    struct Case { double rate; float time; bool sync; double bpm; };
    std::vector<Case> cases;
    // Rows 0 to 20 divided by 20 give the synced times 0, 0.05, 0.1 and so on up to 1, so row 7 is
    // time 0.35.
    for (int row = 0; row <= 20; ++row)
        cases.push_back ({ 48000.0, static_cast<float> (row) / 20.0f, true, 120.0 });
    for (const double rate : { 44100.0, 96000.0, 192000.0 })
        for (const float t : { 0.0f, 0.5f, 1.0f })
            cases.push_back ({ rate, t, false, 120.0 });
    cases.push_back ({ 44100.0, 1.0f, true, 20.0 });   // 18 s: held at the end of the line
    cases.push_back ({ 48000.0, 0.3f, true, 1000.0 }); // tempo limited to 400

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, time " << c.time << (c.sync ? " synced at " : " free at ") << c.bpm);
        Echo e;
        auto controls = wetOnly();
        controls.time = c.time;
        controls.sync = c.sync;
        controls.bpm = c.bpm;
        controls.numChannels = 1;
        start (e, c.rate, controls);

        // The delay in samples may not come closer than 4 samples to the end of the line. The 18 s
        // case asks for 18 * 44100 = 793800 samples and gets the smaller of that and the line
        // length less 4.
        const double expected = std::min (echoDelaySeconds (c.time, c.sync, c.bpm) * c.rate, static_cast<double> (e.getLineLength() - 4));
        EXPECT_DOUBLE_EQ (e.getDelaySmoothed(), expected);
        // The 64 extra samples leave room for the repeat to arrive after the whole delay has
        // passed.
        std::vector<float> s (static_cast<size_t> (expected) + 64);
        s[0] = 1.0f;
        float* ch[1] { s.data() };
        for (size_t done = 0; done < s.size(); done += 512)
        {
            ch[0] = s.data() + done;
            // The last block holds only what is left: 1300 samples run as 512, 512 and 276.
            e.process (ch, 1, static_cast<int> (std::min<size_t> (512, s.size() - done)));
        }
        // The read interpolates between the samples at floor(d) and floor(d) + 1.
        EXPECT_EQ (firstAbove (s, 1, 1.0e-9f), static_cast<long> (std::floor (expected)));
    }
}

TEST (Echo, FullPingPongAlternatesSidesAtEqualLevelThenScalesByFeedback)
{
    const double rate = 48000.0;
    Echo e;
    auto c = wetOnly();
    c.time = 0.2f; // 272 ms
    c.feedback = 0.5f;
    start (e, rate, c);
    const auto d = static_cast<size_t> (e.getDelayTarget());

    // Room for three repeats: the last window read below ends at 3.5 * d.
    Stereo s (4 * d + 200);
    // A quiet impulse on the left alone keeps the saturator close to linear, so the level ratios
    // below show the feedback and the side changes.
    s.left[0] = 0.01f;
    inBlocks (s, 256, [&] (float* const* ch, int nc, int n) { e.process (ch, nc, n); });

    // The window runs from a quarter delay before a repeat to half a delay after it. Windows
    // around d, 2d and 3d therefore never overlap, and the first begins at 0.75 * d, well past the
    // dry impulse.
    auto energy = [d] (const std::vector<float>& v, size_t at) { return rms (v, at - d / 4, at + d / 2); };
    const double firstLeft = energy (s.left, d), firstRight = energy (s.right, d);
    const double secondRight = energy (s.right, 2 * d), secondLeft = energy (s.left, 2 * d);
    const double thirdLeft = energy (s.left, 3 * d);
    // A factor of 100 in RMS is 40 dB between the side that should sound and the one that should
    // not. The repeats go left, right, left.
    EXPECT_GT (firstLeft, 100.0 * firstRight);
    EXPECT_GT (secondRight, 100.0 * secondLeft);
    // The right repeat is the left one unfiltered again; the next left one passes the tone band
    // once more, so it sits a little below the feedback gain (0.495).
    EXPECT_NEAR (secondRight / firstLeft, 1.0, 0.03);
    // Feedback 0.5 times the 0.99 that full feedback reaches gives 0.495. The upper limit of 0.5
    // catches a missing gain, the lower one a tone band that takes too much.
    EXPECT_GT (thirdLeft / secondRight, 0.35);
    EXPECT_LT (thirdLeft / secondRight, 0.5);
}

TEST (Echo, MaximumFeedbackWithEveryModeStaysBoundedAndDiesAway)
{
    const double rate = 48000.0;
    Echo e;
    auto c = wetOnly();
    c.feedback = 1.0f;
    c.time = 0.05f;
    c.mod = c.lofi = true;
    start (e, rate, c);

    Stereo loud (static_cast<size_t> (rate * 3));
    // Different seeds keep the two channels from being copies of each other.
    loud.left = noise (loud.size(), 1.0f, 1);
    loud.right = noise (loud.size(), 1.0f, 2);
    inBlocks (loud, 512, [&] (float* const* ch, int nc, int n) { e.process (ch, nc, n); });
    float peak = 0.0f;
    for (size_t i = 0; i < loud.size(); ++i)
        peak = std::max ({ peak, std::abs (loud.left[i]), std::abs (loud.right[i]) });
    // The input peaks at 1, which leaves 6 for the repeats stacked on top of it.
    EXPECT_LT (peak, 1.0f + 6.0f);

    // Then silence: the repeats decay (0.99 feedback, saturated) instead of building up.
    Stereo quiet (static_cast<size_t> (rate * 40));
    // The same unit goes on, so its line is still full of the loud repeats when the silence
    // starts.
    inBlocks (quiet, 512, [&] (float* const* ch, int nc, int n) { e.process (ch, nc, n); });
    const size_t second = static_cast<size_t> (rate);
    // Compares the last second of 40 with the first, which must be more than 20 dB louder.
    EXPECT_LT (rms (quiet.left, quiet.size() - second, quiet.size()), 0.1 * rms (quiet.left, 0, second));
}

TEST (Echo, NonFiniteControlsTakeTheirDefaultsAndTheLineStaysInRange)
{
    const float bad[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                        -std::numeric_limits<float>::infinity() };
    for (const float v : bad)
    {
        Echo e;
        auto c = wetOnly();
        // Every float setting gets the bad value at once, and the tempo too, so no valid setting
        // can hide a missing default.
        c.time = c.feedback = c.tone = c.mix = c.width = v;
        c.bpm = static_cast<double> (v);
        c.sync = true;
        start (e, 48000.0, c);
        // The default time (0.35) at the default tempo (120): row 7, a quarter note.
        EXPECT_DOUBLE_EQ (e.getDelayTarget(), echoDelaySeconds (0.35f, true, 120.0) * 48000.0);

        Stereo s (4096);
        s.left = noise (s.size(), 0.5f, 3);
        s.right = s.left;
        inBlocks (s, 128, [&] (float* const* ch, int nc, int n) { e.process (ch, nc, n); });
        for (size_t i = 0; i < s.size(); ++i)
            ASSERT_TRUE (std::isfinite (s.left[i]) && std::isfinite (s.right[i]));
    }
}

TEST (Echo, MonoRepeatsAreToneFilteredAndOffPassesUntouched)
{
    // Mono: the repeat of a DC step is removed by the tone high-pass.
    Echo e;
    auto c = wetOnly();
    c.time = 0.0f;
    c.numChannels = 1;
    start (e, 48000.0, c);
    std::vector<float> s (48000, 0.25f);
    float* ch[1] { s.data() };
    e.process (ch, 1, static_cast<int> (s.size()));
    // Only the dry 0.25 may remain after a second. A repeat that kept its DC at full mix would
    // bring the sum to about 0.5.
    EXPECT_NEAR (s.back(), 0.25f, 1.0e-3f);

    // Off and faded out: the block passes bit for bit.
    c.on = false;
    e.update (c);
    // One second of silence lets the fade to off finish. The noise after it is compared exactly,
    // so even a trace of a running fade would fail the test.
    std::vector<float> quiet (48000, 0.0f);
    ch[0] = quiet.data();
    e.process (ch, 1, static_cast<int> (quiet.size()));
    const auto in = noise (512, 0.5f, 4);
    auto out = in;
    ch[0] = out.data();
    e.process (ch, 1, static_cast<int> (out.size()));
    EXPECT_EQ (in, out);
}

TEST (Echo, TailCoversTheRepeatsUntilTheyFallBy60dB)
{
    const double rate = 48000.0;
    struct Case { float time, feedback; bool sync; };
    for (const Case k : { Case { 0.5f, 0.7f, false }, Case { 0.2f, 0.0f, false }, Case { 0.4f, 0.5f, true } })
    {
        Echo e;
        auto c = wetOnly();
        c.time = k.time;
        c.feedback = k.feedback;
        c.sync = k.sync;
        c.mod = true;
        c.numChannels = 1;
        start (e, rate, c);
        const double tail = Echo::tailSeconds (c);
        // One second more than the reported tail, so that repeats outlasting it would still be
        // seen.
        std::vector<float> s (static_cast<size_t> (rate * (tail + 1.0)));
        // A burst of 480 samples is 10 ms. Both loops below start at 480 so that the dry burst
        // counts neither as the peak nor as the last loud sample.
        const auto burst = noise (480, 0.5f, 9);
        std::copy (burst.begin(), burst.end(), s.begin());
        float* ch[1] { s.data() };
        for (size_t done = 0; done < s.size(); done += 512)
        {
            ch[0] = s.data() + done;
            e.process (ch, 1, static_cast<int> (std::min<size_t> (512, s.size() - done)));
        }
        float peak = 0.0f;
        size_t last = 0;
        for (size_t i = 480; i < s.size(); ++i)
            peak = std::max (peak, std::abs (s[i]));
        // Ends with the index of the last sample above 0.001 of the peak, which is -60 dB.
        for (size_t i = 480; i < s.size(); ++i)
            if (std::abs (s[i]) > 0.001f * peak)
                last = i;
        // Counted from the end of the burst, less what the tone band rings on after the last repeat
        // (within the 0.15 s the chain allows for ringing).
        const double measured = static_cast<double> (last - 480) / rate - 0.1;
        EXPECT_LE (measured, tail) << k.time << ", " << k.feedback;
        // The lower bound stops the tail from passing merely by being far too long.
        EXPECT_GT (measured, 0.5 * tail) << k.time << ", " << k.feedback;
    }
    auto off = wetOnly();
    off.on = false;
    EXPECT_EQ (Echo::tailSeconds (off), 0.0);
}

TEST (Echo, UnpreparedPassesTheBlock)
{
    Echo e;
    // There is no prepare before this, so process has to cope without a delay line and leave the
    // samples as they are.
    e.update (wetOnly());
    Stereo s (64);
    s.left = noise (64, 0.5f, 11);
    const auto in = s.left;
    e.process (s.pointers(), 2, 64);
    EXPECT_EQ (s.left, in);
}

TEST (Echo, StereoLanesGiveTheBitsOfTheOneChannelPath)
{
    // Loud enough for the saturator's exact branches, quiet stretches for its series, modes switched
    // mid-run so every smoother glides.
    struct Case { bool mod, lofi, pingPong, stereoSwitch; float feedback, time, level; };
    const Case cases[] { { true, true, true, true, 0.6f, 0.2f, 0.5f }, { false, false, true, true, 0.95f, 0.02f, 2.0f },
                         { true, false, false, true, 0.8f, 0.5f, 1.0f }, { false, true, true, false, 1.0f, 0.05f, 4.0f } };
    const double rate = 44100.0;
    for (const auto& k : cases)
    {
        // Both units get the same settings, input and block sequence, and only the path differs.
        Echo fast, reference;
        reference.useReferencePath (true);
        auto c = wetOnly();
        c.mod = k.mod;
        c.lofi = k.lofi;
        c.pingPong = k.pingPong;
        c.stereoSwitch = k.stereoSwitch;
        c.feedback = k.feedback;
        c.time = k.time;
        c.mix = 0.7f;
        start (fast, rate, c);
        start (reference, rate, c);

        Stereo a (static_cast<size_t> (rate * 2));
        a.left = noise (a.size(), k.level, 3);
        a.right = sine (330.0, rate, a.size(), k.level);
        // The second half of the left channel drops by 60 dB, from a level of 0.5 to 0.0005 in the
        // first case.
        for (size_t i = a.size() / 2; i < a.size(); ++i)
            a.left[i] *= 0.001f;
        // Copied before the runs, since each run overwrites its buffer.
        Stereo b = a;
        int blocks = 0;
        auto run = [&] (Echo& e, Stereo& s)
        {
            blocks = 0;
            // 97 is 4 * 24 + 1, so a loop that takes frames in pairs or fours is left with a
            // remainder in every full block.
            inBlocks (s, 97, [&] (float* const* ch, int nc, int n)
                      {
                          auto d = c;
                          // The modes and the time change from block 301 on, at sample 300 * 97 =
                          // 29100. That is before the quiet half starts at 44100, so the glide
                          // happens on loud input. The counter restarts in each run, which puts
                          // the change at the same sample for both units.
                          if (++blocks > 300)
                          {
                              d.mod = ! k.mod;
                              d.lofi = ! k.lofi;
                              d.time = 0.3f;
                          }
                          e.update (d);
                          e.process (ch, nc, n);
                      });
        };
        run (fast, a);
        run (reference, b);
        size_t differing = 0;
        // Each comparison adds 0 or 1, so the failure message shows how many samples differ. A NaN
        // counts as different even when both paths give it.
        for (size_t i = 0; i < a.size(); ++i)
            differing += (a.left[i] != b.left[i]) + (a.right[i] != b.right[i]);
        EXPECT_EQ (differing, 0u) << "mod " << k.mod << ", lofi " << k.lofi << ", ping-pong " << k.pingPong << ", stereo " << k.stereoSwitch;
    }
}
