#include <gtest/gtest.h>

#include "PedalTestSupport.h"
#include "dsp/pedals/PedalPog.h"
#include "dsp/pedals/PedalQarnChorus.h"
#include "tests/pitch/PitchTestSignals.h"

#include <cmath>
#include <limits>
#include <vector>

using namespace korvex::test;
using drovak::dsp::PedalPog;
using drovak::dsp::PedalQarnChorus;

namespace
{
std::vector<float> channelOf (const juce::AudioBuffer<float>& b, int c)
{
    return { b.getReadPointer (c), b.getReadPointer (c) + b.getNumSamples() };
}
} // namespace

// Each voice alone carries the tone an octave down or up; both reach both channels equally.
TEST (PedalPog, VoicesSitAnOctaveDownAndUpOnBothChannels)
{
    const double rate = 48000.0;
    struct Row { float sub, up; double expected; };
    for (const auto& r : { Row { 1.0f, 0.0f, 110.0 }, Row { 0.0f, 1.0f, 440.0 } })
    {
        SCOPED_TRACE (r.expected);
        PedalPog p;
        p.prepare (rate, 256);
        p.enabled = true;
        p.update (r.sub, r.up, 0.0f, 0.5f);
        auto in = sineBuffer (2, 96000, 220.0, rate, 0.2f);
        for (int i = 0; i < in.getNumSamples(); ++i) // the right channel differs: the voices come from the sum
            in.setSample (1, i, 0.5f * in.getSample (1, i));
        const auto out = runInBlocks (in, 256, [&] (juce::AudioBuffer<float>& b) { p.processBlock (b); });
        const auto left = channelOf (out, 0), right = channelOf (out, 1);
        EXPECT_NEAR (cents (peakFrequency (left, 30000, 16, rate), r.expected), 0.0, 2.0);
        // Once the base's switch-on fade from the dry input is over, both channels carry the same voices.
        float largest = 0.0f;
        size_t where = 0;
        for (size_t i = 4800; i < left.size(); ++i)
            if (std::abs (left[i] - right[i]) > largest)
            {
                largest = std::abs (left[i] - right[i]);
                where = i;
            }
        EXPECT_LT (largest, 1e-5f) << "at " << where; // the base's per-channel rounding, -86 dB below the tone
    }
}

// After a switch-on the voices stay shut for the hold (2884 samples at 48 kHz), then open with a
// 10 ms one-pole; the hold is counted once per switch-on.
TEST (PedalPog, SwitchOnHoldsTheVoicesThenFadesThemIn)
{
    PedalPog p;
    p.prepare (48000.0, 1);
    EXPECT_EQ (p.wetHold, 2884);
    p.enabled = true;
    p.update (1.0f, 1.0f, 0.70710677f, 0.5f);
    juce::AudioBuffer<float> one (2, 1);
    int opened = -1;
    for (int i = 0; i < 4000; ++i)
    {
        one.setSample (0, 0, 0.1f);
        one.setSample (1, 0, 0.1f);
        p.processBlock (one);
        if (opened < 0 && p.wetGateValue() > 0.0f)
            opened = i;
    }
    EXPECT_EQ (opened, 2884);
    EXPECT_NEAR (p.wetGateValue(), 1.0 - std::exp (-(4000.0 - 2885.0) / 480.0), 0.01);
}

TEST (PedalPog, TiltAndNonFiniteSettings)
{
    PedalPog p;
    p.prepare (48000.0, 64);
    struct Row { float tone; double low, high; };
    for (const auto& r : { Row { 0.0f, 7.5, -7.5 }, Row { 0.5f, 0.0, 0.0 }, Row { 1.0f, -7.5, 7.5 } })
    {
        p.update (0.5f, 0.5f, 0.5f, r.tone);
        const double at20 = responseDb (p.tiltLow (0), 20.0, 48000.0) + responseDb (p.tiltHigh (0), 20.0, 48000.0);
        const double at16k = responseDb (p.tiltLow (1), 16000.0, 48000.0) + responseDb (p.tiltHigh (1), 16000.0, 48000.0);
        EXPECT_NEAR (at20, r.low, 0.3) << r.tone;
        EXPECT_NEAR (at16k, r.high, 0.3) << r.tone;
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    p.update (nan, nan, nan, nan);
    EXPECT_FLOAT_EQ (p.subGain, 0.5f);
    EXPECT_FLOAT_EQ (p.upGain, 0.5f);
    EXPECT_NEAR (p.dryGain, 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ (p.tone, 0.5f);
}

// Vibrato (wet only): the delay a sine comes out with swings between the clock's two extremes at
// the LFO rate; both measured from the output's zero crossings.
TEST (PedalQarnChorus, VibratoDepthAndRateMatchTheMeasuredModulation)
{
    const double rate = 48000.0, f = 1000.0;
    struct Row { float depth, rateKnob; };
    for (const auto& r : { Row { 1.0f, 0.0f }, Row { 0.5f, 0.5f }, Row { 0.25f, 1.0f } })
    {
        SCOPED_TRACE (testing::Message() << "depth " << r.depth << ", rate " << r.rateKnob);
        PedalQarnChorus p;
        p.prepare (rate, 512);
        p.enabled = true;
        p.update (1.0f, 1.0f, r.depth, r.rateKnob, true, false);
        const int n = 3 * 48000;
        const auto out = runInBlocks (sineBuffer (2, n, f, rate, 0.02f), 512, [&] (juce::AudioBuffer<float>& b) { p.processBlock (b); });
        const float* y = out.getReadPointer (0);
        // Delay of each rising zero crossing against the input's, in seconds.
        std::vector<double> times, delays;
        for (int i = 24000; i < n; ++i)
            if (y[i - 1] < 0.0f && y[i] >= 0.0f)
            {
                const double t = (i - 1 + y[i - 1] / (y[i - 1] - y[i])) / rate;
                times.push_back (t);
                delays.push_back (std::fmod (t * f, 1.0) / f);
            }
        for (size_t k = 1; k < delays.size(); ++k) // unwrap across whole periods
            while (delays[k] - delays[k - 1] > 0.5 / f)
                delays[k] -= 1.0 / f;
        for (size_t k = 1; k < delays.size(); ++k)
            while (delays[k] - delays[k - 1] < -0.5 / f)
                delays[k] += 1.0 / f;
        const auto [lo, hi] = std::minmax_element (delays.begin(), delays.end());
        const double os = 2.0 * rate;
        const double expectedSwing = 256.0 / (130000.0 - 70000.0 * r.depth) - 256.0 / (130000.0 + 70000.0 * r.depth);
        EXPECT_NEAR (*hi - *lo, expectedSwing, 0.05 * expectedSwing + 2.0 / os);

        // LFO rate: mean interval between the delay's maxima.
        std::vector<double> peaks;
        for (size_t k = 2; k + 2 < delays.size(); ++k)
            if (delays[k] > delays[k - 1] && delays[k] >= delays[k + 1] && delays[k] > 0.5 * (*hi + *lo) && (peaks.empty() || times[k] - peaks.back() > 0.05))
                peaks.push_back (times[k]);
        ASSERT_GE (peaks.size(), 3u);
        const double measured = (peaks.size() - 1) / (peaks.back() - peaks.front());
        const double expectedRate = 3.076923 * std::pow (3.611111, static_cast<double> (r.rateKnob));
        EXPECT_NEAR (measured, expectedRate, 0.03 * expectedRate);
    }
}

// Chorus mode: the delay sweeps twice the clock's swing around the centre, 0.42 Hz at rate 0.
TEST (PedalQarnChorus, ChorusSweepAndDryOnlyAtZeroIntensity)
{
    PedalQarnChorus p;
    p.prepare (48000.0, 256);
    p.enabled = true;
    p.update (1.0f, 0.0f, 1.0f, 0.0f, false, false);
    const double os = p.getOsRate(), d0 = 256.0 * os / 130000.0;
    double lo = 1e9, hi = -1e9;
    juce::AudioBuffer<float> block (2, 256);
    block.clear();
    for (int b = 0; b < 48000 * 3 / 256; ++b)
    {
        p.processBlock (block);
        lo = std::min (lo, p.currentDelay());
        hi = std::max (hi, p.currentDelay());
    }
    EXPECT_NEAR (hi, d0 + 2.0 * (256.0 * os / 60000.0 - d0), 0.5);
    EXPECT_NEAR (lo, d0 + 2.0 * (256.0 * os / 200000.0 - d0), 0.5);
    EXPECT_LT (hi + 3.0, p.lineLength());

    // Intensity 0: the driven dry path alone, small-signal gain 1 times the table's dry gain.
    PedalQarnChorus q;
    q.prepare (48000.0, 256);
    q.enabled = true;
    q.update (1.0f, 0.0f, 0.5f, 0.3f, false, false);
    const auto in = sineBuffer (2, 48000, 500.0, 48000.0, 0.01f);
    const auto out = runInBlocks (in, 256, [&] (juce::AudioBuffer<float>& buf) { q.processBlock (buf); });
    EXPECT_NEAR (rmsOf (out, 0, 24000, 48000) / rmsOf (in, 0, 24000, 48000), std::pow (10.0, 0.036768466 / 20.0), 0.01);
}

// The two-lane form against the plain per-sample one: hot input (both saturations busy), settings
// that glide, switch to vibrato and back, at low and high rates, tiny and large blocks, mono; and
// the processor's wider kernel of the settled run against the two-lane loops, to the bit.
TEST (PedalQarnChorus, TwoLanesMatchThePlainForm)
{
    struct Row { double rate; int block, channels; };
    for (const auto& r : { Row { 22050.0, 1, 2 }, Row { 44100.0, 128, 2 }, Row { 48000.0, 4096, 1 }, Row { 192000.0, 333, 2 } })
    {
        SCOPED_TRACE (testing::Message() << r.rate << " Hz, block " << r.block << ", " << r.channels << " channels");
        const int n = static_cast<int> (0.6 * r.rate);
        juce::AudioBuffer<float> in (r.channels, n);
        juce::Random random (5);
        for (int c = 0; c < r.channels; ++c)
            for (int i = 0; i < n; ++i)
            {
                const double t = i / r.rate;
                in.setSample (c, i, static_cast<float> (0.6 * std::sin (2.0 * 3.141592653589793 * (110.0 + 40.0 * c) * t) + 0.3 * std::sin (2.0 * 3.141592653589793 * 2300.0 * t))
                                        + 0.2f * (random.nextFloat() - 0.5f));
            }
        juce::AudioBuffer<float> out[3];
        for (int path = 0; path < 3; ++path)
        {
            drovak::dsp::stereo_kernels::allowAvx2 (path != 2);
            PedalQarnChorus p;
            p.referencePath = path == 1;
            p.prepare (r.rate, r.block);
            p.enabled = true;
            int done = 0;
            out[path] = runInBlocks (in, r.block, [&] (juce::AudioBuffer<float>& b)
            {
                if (done < n / 3)
                    p.update (1.0f, 0.4f, 0.5f, 0.3f, false, false);
                else if (done < 2 * n / 3)
                    p.update (0.8f, 1.0f, 1.0f, 0.9f, true, true);
                else
                    p.update (1.0f, 0.7f, 0.2f, 0.0f, false, false);
                p.processBlock (b);
                done += b.getNumSamples();
            });
        }
        for (int c = 0; c < r.channels; ++c)
        {
            float worst = 0.0f;
            for (int i = 0; i < n; ++i)
                worst = std::max (worst, std::abs (out[0].getSample (c, i) - out[1].getSample (c, i)));
            EXPECT_LT (worst, 1.0e-6f) << "channel " << c;
            EXPECT_GT (rmsOf (out[1], c, 0, n), 0.05);
            int differing = 0;
            for (int i = 0; i < n; ++i)
                differing += out[0].getSample (c, i) != out[2].getSample (c, i) ? 1 : 0;
            EXPECT_EQ (differing, 0) << "channel " << c;
        }
    }
    drovak::dsp::stereo_kernels::allowAvx2 (true);
}
