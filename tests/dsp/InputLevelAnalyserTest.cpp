/*
 * Drives InputLevelAnalyser through its request protocol and checks what it publishes. A
 * measurement needs prepare, then arm, then enough process calls to fill windowSamples; results
 * are read from atomics and matched to the request by its ticket. The signals are short blocks
 * repeated until the window is full.
 */
#include <gtest/gtest.h>

#include "dsp/InputLevelAnalyser.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
// Feeds the analyser blocks of a signal until its window is full.
void measure (InputLevelAnalyser& a, std::vector<float> left, std::vector<float> right = {})
{
    const float* channels[2] { left.data(), right.empty() ? nullptr : right.data() };
    // left must hold at least one sample, or the loop would not advance. At 48 kHz, 480 samples
    // fill the window of 240000 in 500 calls.
    const int n = static_cast<int> (left.size());
    for (std::uint64_t done = 0; done < a.windowSamples; done += static_cast<std::uint64_t> (n))
        a.process (channels, right.empty() ? 1 : 2, n);
}

std::vector<float> sine (float peak, int n = 480)
{
    std::vector<float> x (static_cast<size_t> (n));
    // One period is 48 samples, so the default 480 hold ten whole periods and repeat without a
    // jump. Sample 12 falls on the crest, so the peak is actually reached.
    for (int i = 0; i < n; ++i)
        x[static_cast<size_t> (i)] = peak * std::sin (2.0f * 3.1415927f * static_cast<float> (i) / 48.0f);
    return x;
}
} // namespace

TEST (InputLevelAnalyser, WindowsAndProtocol)
{
    InputLevelAnalyser a;
    // The first two are five seconds of audio. 500 Hz gives 5000 samples rather than 2500, so a
    // lower bound applies.
    for (auto c : { std::pair { 48000.0, 240000u }, { 44100.0, 220500u }, { 500.0, 5000u } })
    {
        a.prepare (c.first);
        EXPECT_EQ (a.windowSamples, c.second);
    }
    a.prepare (48000);

    const float block[4] { 0.5f, 0.5f, 0.5f, 0.5f };
    const float* ch[1] { block };
    a.process (ch, 1, 4);
    EXPECT_EQ (a.progress.load(), 0.0f); // not armed: nothing happens

    const int ticket = InputLevelAnalyser::arm (a.requestWord);
    // The low two bits hold the state and the rest counts in steps of 4. Disarming clears the
    // state and moves the count on, so a ticket of 5 would be followed by 8, and arming again
    // cannot repeat an old ticket.
    EXPECT_EQ (ticket & 3, 1);
    a.process (ch, 1, 4);
    EXPECT_EQ (a.progressGeneration.load(), ticket);
    EXPECT_GT (a.progress.load(), 0.0f);

    const int disarmed = InputLevelAnalyser::disarm (a.requestWord);
    EXPECT_EQ (disarmed, (ticket & ~3) + 4);
    EXPECT_NE (InputLevelAnalyser::arm (a.requestWord), ticket);
}

TEST (InputLevelAnalyser, Results)
{
    struct Case { float peak; int status; bool peakLimited; };
    // A sine's RMS is 3 dB under its peak: peak -8 dBFS gives RMS -11 dB, so the RMS rule wants
    // -7 dB and the peak rule +6 dB: the smaller, -7, wins.
    const Case cases[] { { 0.398f, 0, false }, { 1.0f, 2, false }, { 0.001f, 1, false } };
    for (const auto& c : cases)
    {
        InputLevelAnalyser a;
        a.prepare (48000);
        const int ticket = InputLevelAnalyser::arm (a.requestWord);
        measure (a, sine (c.peak));
        EXPECT_EQ (a.completedGeneration.load(), ticket);
        EXPECT_EQ (a.status.load(), c.status) << c.peak;
        EXPECT_EQ (a.peakLimited.load(), c.peakLimited) << c.peak;
        // Built from the analyser's own readings, so this checks the gain rule apart from the
        // measurement. Peak 0.001 asks for about +45 dB and is clamped to 24.
        const float expected = std::min (-2.0f - a.peakDb.load(), -18.0f - a.rmsDb.load());
        EXPECT_NEAR (a.suggestedGainDb.load(), std::clamp (expected, -24.0f, 24.0f), 1e-4f);
    }

    // Sparse picking: a high peak over a low RMS, so the headroom rule decides.
    InputLevelAnalyser spiky;
    spiky.prepare (48000);
    InputLevelAnalyser::arm (spiky.requestWord);
    std::vector<float> spikes (480, 0.0f);
    // One 0.5 in 480 samples has a peak of -6 dB but an RMS near -32.8 dB. The RMS rule would
    // allow +14.8 dB, the peak rule only +4.
    spikes[0] = 0.5f;
    measure (spiky, spikes);
    EXPECT_TRUE (spiky.peakLimited.load());
    EXPECT_NEAR (spiky.suggestedGainDb.load(), -2.0f - 20.0f * std::log10 (0.5f), 1e-3f);

    InputLevelAnalyser silent;
    silent.prepare (48000);
    InputLevelAnalyser::arm (silent.requestWord);
    measure (silent, std::vector<float> (480, 0.0f));
    // Silence reads as a finite floor, so the rule gives -18 + 240 = 222 dB before clamping.
    EXPECT_NEAR (silent.rmsDb.load(), -240.0f, 1e-3f);
    EXPECT_FLOAT_EQ (silent.suggestedGainDb.load(), 24.0f);
    EXPECT_TRUE (silent.gainClamped.load());
    EXPECT_EQ (silent.status.load(), 1);

    InputLevelAnalyser broken;
    broken.prepare (48000);
    InputLevelAnalyser::arm (broken.requestWord);
    auto x = sine (0.3f);
    x[7] = std::numeric_limits<float>::quiet_NaN();
    measure (broken, x);
    EXPECT_EQ (broken.status.load(), 3);

    // The louder channel of a stereo block decides.
    InputLevelAnalyser stereo;
    stereo.prepare (48000);
    InputLevelAnalyser::arm (stereo.requestWord);
    measure (stereo, sine (0.01f), sine (0.2f));
    // Expects about -17 dB; averaging the energy of both channels would read some 3 dB lower.
    EXPECT_NEAR (stereo.rmsDb.load(), 20.0f * std::log10 (0.2f / std::sqrt (2.0f)), 0.05f);
}
