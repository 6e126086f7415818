#include <gtest/gtest.h>

#include "PedalTestSupport.h"

#include "dsp/PedalGate.h"

using namespace korvex::test;

namespace
{
PedalGate preparedGate (double rate, int block, float thresholdDb)
{
    PedalGate g;
    g.prepare (rate, block);
    g.setThresholdDb (thresholdDb);
    g.enabled = true;
    return g;
}

// Runs a level (constant magnitude) through detect for n samples and returns the last gain.
float feed (PedalGate& g, float level, int n)
{
    juce::AudioBuffer<float> b (2, static_cast<int> (g.gainCurve.size()));
    for (int done = 0; done < n;)
    {
        const int k = std::min (b.getNumSamples(), n - done);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < k; ++i)
                b.setSample (c, i, (i % 2 ? -level : level) * (c == 0 ? 1.0f : 0.5f));
        g.detect (b, k);
        done += k;
    }
    return g.gain;
}
} // namespace

TEST (PedalGate, BeforePrepareOrWithAnOversizedBlockNothingIsWrittenOutOfRange)
{
    PedalGate g;
    g.enabled = true;
    auto b = sineBuffer (2, 512, 100.0, 48000.0, 0.5f);
    const auto original = b;
    g.detect (b, 512);
    g.apply (b, 512);
    EXPECT_TRUE (g.gainCurve.empty());
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ (b.getSample (0, i), original.getSample (0, i));

    g.prepare (48000.0, 64);
    g.detect (b, 512);
    g.apply (b, 512);
    EXPECT_EQ (g.gainCurve.size(), 64u);
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ (b.getSample (0, i), original.getSample (0, i));
}

TEST (PedalGate, HoldsFiftyMillisecondsAndClosesOnlyBelowTheCloseThreshold)
{
    const double rate = 48000.0;
    // -40 dB: open above 0.01, may close below 0.004.
    struct Case { float tailLevel; bool closes; };
    for (const Case c : { Case { 0.0f, true }, Case { 0.002f, true }, Case { 0.006f, false } })
    {
        auto g = preparedGate (rate, 256, -40.0f);
        feed (g, 0.3f, 4800);
        EXPECT_NEAR (g.gain, 1.0f, 1e-4f);
        // The envelope (40 ms release) needs time to fall below the open threshold; the hold then
        // keeps the gate fully open for 50 ms more.
        feed (g, c.tailLevel, static_cast<int> (0.12 * rate));
        EXPECT_GT (g.gain, 0.999f) << c.tailLevel;
        feed (g, c.tailLevel, static_cast<int> (0.5 * rate));
        if (c.closes)
            EXPECT_LT (g.gain, 0.05f) << c.tailLevel;
        else
            EXPECT_GT (g.gain, 0.999f) << c.tailLevel;
    }
}

TEST (PedalGate, OpensAtTheCrossingSampleAndPassesEverythingWhenDisabled)
{
    auto g = preparedGate (48000.0, 480, -40.0f);
    feed (g, 0.0f, 48000);
    ASSERT_LT (g.gain, 1e-3f);

    juce::AudioBuffer<float> b (1, 480);
    b.clear();
    for (int i = 240; i < 480; ++i)
        b.setSample (0, i, 0.5f);
    g.detect (b, 480);
    // The step's first sample already lifts the envelope (0.8 ms attack) past 0.01: the gain rises there.
    EXPECT_LT (g.gainCurve[239], 1e-3f);
    EXPECT_GT (g.gainCurve[240], 0.01f);
    EXPECT_GT (g.gainCurve[479], 0.9f);

    g.enabled = false;
    feed (g, 0.0f, 4800);
    auto x = sineBuffer (2, 480, 200.0, 48000.0, 0.001f);
    const auto in = x;
    g.detect (x, 480);
    g.apply (x, 480);
    EXPECT_EQ (g.gain, 1.0f);
    for (int i = 0; i < 480; ++i)
        ASSERT_EQ (x.getSample (1, i), in.getSample (1, i));
}

// Disabling a closed gate ramps it open; once open its curve is all 1 (however the block sizes
// grow), and enabling it again closes it on silence.
TEST (PedalGate, ReopensWhenDisabledAndClosesAgainWhenEnabled)
{
    auto g = preparedGate (48000.0, 480, -40.0f);
    feed (g, 0.0f, 48000);
    ASSERT_LT (g.gain, 1e-3f);

    g.enabled = false;
    juce::AudioBuffer<float> ones (2, 480);
    auto run = [&] (int n) {
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (ones.getWritePointer (c), 1.0f, 480);
        g.detect (ones, n);
        g.apply (ones, n);
    };
    run (100);
    EXPECT_LT (ones.getSample (0, 0), 0.1f);
    EXPECT_EQ (ones.getSample (1, 99), g.gainCurve[99]);
    for (int i = 0; i < 200; ++i)
        run (100);
    ASSERT_EQ (g.gain, 1.0f);
    run (480);
    for (int i = 0; i < 480; ++i)
    {
        ASSERT_EQ (g.gainCurve[static_cast<size_t> (i)], 1.0f) << i;
        ASSERT_EQ (ones.getSample (1, i), 1.0f) << i;
    }

    g.enabled = true;
    juce::AudioBuffer<float> quiet (2, 480);
    for (int i = 0; i < 100; ++i)
    {
        quiet.clear();
        g.detect (quiet, 480);
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (quiet.getWritePointer (c), 1.0f, 480);
        g.apply (quiet, 480);
    }
    EXPECT_LT (quiet.getSample (0, 479), 1e-3f);
    EXPECT_EQ (quiet.getSample (1, 479), g.gainCurve[479]);
}

// A non-finite sample neither opens nor holds the closed gate, on either channel and at any place
// in a block; a NaN on the right leaves the left's level to decide, so a loud left still opens it.
TEST (PedalGate, NonFiniteSamplesNeitherOpenNorHoldTheGate)
{
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    struct Case { int channel; float bad; float left; bool opens; };
    for (const Case c : { Case { 0, nan, 0.0f, false }, Case { 1, nan, 0.0f, false }, Case { 0, inf, 0.0f, false }, Case { 1, -inf, 0.0f, false },
                          Case { 1, nan, 0.3f, true } })
        for (const int block : { 7, 64 })
        {
            auto g = preparedGate (48000.0, block, -40.0f);
            feed (g, 0.0f, 48000);
            ASSERT_LT (g.gain, 1.0e-3f);
            juce::AudioBuffer<float> b (2, block);
            for (int done = 0; done < 4800; done += block)
            {
                b.clear();
                for (int i = 0; i < block; ++i)
                    b.setSample (0, i, c.left);
                for (int i = done % 3; i < block; i += 3)
                    b.setSample (c.channel, i, c.bad);
                g.detect (b, block);
            }
            SCOPED_TRACE (std::to_string (c.channel) + " " + std::to_string (c.bad) + " block " + std::to_string (block));
            if (c.opens)
                EXPECT_GT (g.gain, 0.999f);
            else
                EXPECT_LT (g.gain, 1.0e-3f);
            for (const float v : g.gainCurve)
                ASSERT_TRUE (std::isfinite (v));
        }
}
