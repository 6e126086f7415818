#include <gtest/gtest.h>

#include <limits>

#include "PedalTestSupport.h"

using namespace korvex::test;

TEST (PedalBase, UnpreparedOrOversizedBlocksStayInRange)
{
    const auto input = sineBuffer (2, 1000, 440.0, 48000.0, 0.3f);

    ScalePedal unprepared;
    unprepared.enabled = true;
    auto b = input;
    unprepared.processBlock (b);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
            ASSERT_EQ (b.getSample (c, i), input.getSample (c, i));

    // A block longer than prepared runs in prepared-size pieces, exactly as if the host had cut it.
    ScalePedal whole, pieces;
    for (auto* p : { &whole, &pieces })
    {
        p->prepare (48000.0, 64);
        p->enabled = true;
        p->k = 3.0;
        p->levelTarget = 0.5f;
    }
    auto w = input;
    whole.processBlock (w);
    const auto cut = runInBlocks (input, 64, [&] (auto& view) { pieces.processBlock (view); });
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < w.getNumSamples(); ++i)
            ASSERT_EQ (w.getSample (c, i), cut.getSample (c, i)) << c << " " << i;
}

TEST (PedalBase, OffPedalLeavesTheBufferBitIdenticalOnceFaded)
{
    ScalePedal p;
    p.prepare (48000.0, 256);
    p.k = 4.0;
    auto b = sineBuffer (2, 256, 220.0, 48000.0, 0.2f);
    const auto original = b;
    p.processBlock (b); // never switched on
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ (b.getSample (0, i), original.getSample (0, i));

    p.enabled = true;
    for (int k = 0; k < 40; ++k)
    {
        auto x = sineBuffer (2, 256, 220.0, 48000.0, 0.2f, k * 256);
        p.processBlock (x);
    }
    p.enabled = false;
    long long start = 40 * 256;
    int blocksUntilFaded = 0;
    for (; blocksUntilFaded < 100; ++blocksUntilFaded, start += 256)
    {
        auto x = sineBuffer (2, 256, 220.0, 48000.0, 0.2f, start);
        const auto in = x;
        p.processBlock (x);
        bool same = true;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
                same = same && x.getSample (c, i) == in.getSample (c, i);
        if (same)
            break;
    }
    // An 8 ms one-pole reaches 1e-5 after about 92 ms: 18 blocks of 256.
    EXPECT_GE (blocksUntilFaded, 15);
    EXPECT_LE (blocksUntilFaded, 20);
    EXPECT_TRUE (p.isFullyOff());
}

// Glides land on their targets: a slow one-pole's last steps round back to the same float short of
// 1e-5 (the on/off fade stopped 1.1e-5 below fully on at 48 kHz, the pedal never ran fully on).
TEST (PedalBase, SwitchOnAndGlidesLandOnTheirTargets)
{
    struct Probe : ScalePedal
    {
        using PedalBase::ControlSmoother;
        float fade() const { return onOffFadeValue(); }
    };
    for (const double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        SCOPED_TRACE (rate);
        Probe p;
        p.prepare (rate, 256, 1);
        p.enabled = true;
        const int blocks = static_cast<int> (0.15 * rate / 256.0);
        for (int k = 0; k < blocks; ++k)
        {
            auto x = sineBuffer (2, 256, 220.0, rate, 0.2f, k * 256);
            p.processBlock (x);
        }
        EXPECT_EQ (p.fade(), 1.0f);

        // The controls' glides of 15 and 20 ms at the base and the oversampled rate, up and down.
        for (const float ms : { 15.0f, 20.0f })
            for (const double r : { rate, 2.0 * rate })
                for (const auto& [from, to] : { std::pair { 0.0f, 1.0f }, std::pair { 0.0f, 2.0f }, std::pair { 2.0f, 0.5f }, std::pair { 0.3f, 0.9f } })
                {
                    Probe::ControlSmoother s;
                    s.coefficient = std::exp (-1000.0f / ms / static_cast<float> (r));
                    s.value = from;
                    for (int i = 0; i < static_cast<int> (0.4 * r); ++i)
                        s.advance (to);
                    EXPECT_EQ (s.value, to) << ms << " ms at " << r << " Hz, " << from << " -> " << to;
                }
    }
}

TEST (PedalBase, NoSwellAfterPrepareOrReset)
{
    // A loud wet path brought down by the level: the output must never rise above where it settles.
    struct Case { float mix; };
    for (const Case c : { Case { 1.0f }, Case { 0.5f } })
    {
        for (const bool viaReset : { false, true })
        {
            ScalePedal p;
            p.prepare (48000.0, 128);
            if (viaReset)
            {
                p.levelTarget = 0.9f;
                p.enabled = true;
                auto warm = sineBuffer (1, 4800, 1000.0, 48000.0, 0.02f);
                p.processBlock (warm);
                p.reset();
            }
            p.k = 10.0;
            p.levelTarget = 0.1f;
            p.mixTarget = c.mix;
            p.enabled = true;
            const auto out = runInBlocks (sineBuffer (1, 9600, 1000.0, 48000.0, 0.02f), 128, [&] (auto& v) { p.processBlock (v); });
            const float settled = peakOf (out, 0, 7200, 9600);
            for (int start = 0; start < 7200; start += 48)
                ASSERT_LE (peakOf (out, 0, start, start + 48), settled * 1.122f) << "mix " << c.mix << (viaReset ? " after reset" : " after prepare")
                                                                                  << " at " << start;
        }
    }
}

TEST (PedalBase, LimiterHoldsTheCeiling)
{
    for (const float ceiling : { 1.0f, 1.41f, 4.0f })
    {
        ScalePedal p;
        p.prepare (48000.0, 256);
        p.limiterCeiling = ceiling;
        p.k = 1000.0;
        p.enabled = true;
        const auto out = runInBlocks (sineBuffer (2, 9600, 110.0, 48000.0, 0.5f), 256, [&] (auto& v) { p.processBlock (v); });
        // Held at c at the oversampled rate; the down-sampling filters ring above it on the near-square edges.
        const float peak = peakOf (out, 0, 4800, 9600);
        EXPECT_LT (peak, 1.5f * ceiling) << ceiling;
        EXPECT_GT (peak, 0.9f * ceiling) << ceiling;
    }
}

// Out-of-range input reaches the pedal as the nearest sane level (NaN as silence), wherever it sits
// in the block: the output is that of the same block with those values put right by hand.
TEST (PedalBase, OutOfRangeInputIsPutRightBeforeTheFilters)
{
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        float in, sane;
    } values[] { { nan, 0.0f }, { inf, 64.0f }, { -inf, -64.0f }, { 1.0e6f, 64.0f }, { -64.5f, -64.0f }, { 64.0f, 64.0f } };
    for (const int at : { 0, 3, 4, 33, 36 })
        for (const auto& v : values)
        {
            juce::AudioBuffer<float> out[2];
            for (const bool bad : { true, false })
            {
                ScalePedal p;
                p.prepare (48000.0, 37);
                p.enabled = true;
                auto b = sineBuffer (2, 37 * 8, 300.0, 48000.0, 0.2f);
                b.setSample (1, 37 + at, bad ? v.in : v.sane);
                b.setSample (0, 74 + at, bad ? v.in : v.sane);
                out[bad ? 1 : 0] = runInBlocks (b, 37, [&] (auto& view) { p.processBlock (view); });
            }
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < out[0].getNumSamples(); ++i)
                    ASSERT_EQ (out[1].getSample (c, i), out[0].getSample (c, i)) << v.in << " at " << at << " " << c << " " << i;
        }
}

TEST (PedalBase, ProcessesOnlyTheFirstTwoChannels)
{
    for (const int channels : { 1, 3 })
    {
        ScalePedal p;
        p.prepare (48000.0, 128);
        p.k = 0.5;
        p.enabled = true;
        const auto input = sineBuffer (channels, 4800, 300.0, 48000.0, 0.2f);
        const auto out = runInBlocks (input, 128, [&] (auto& v) { p.processBlock (v); });
        EXPECT_NEAR (rmsOf (out, 0, 2400, 4800), 0.5 * rmsOf (input, 0, 2400, 4800), 0.01);
        for (int c = 2; c < channels; ++c)
            for (int i = 0; i < 4800; ++i)
                ASSERT_EQ (out.getSample (c, i), input.getSample (c, i));
    }
}

// The settled wet path gives the same bits on the processor's wider kernel as on the portable
// loops: ceilings multiplied by their inverse and divided by, blocks that leave a tail of 1 to 3
// frames (odd blocks without oversampling), left and right apart, levels over the ceiling.
TEST (PedalBase, WideWetPathMatchesThePortableOne)
{
    for (const float ceiling : { 1.0f, 0.7f })
        for (const int block : { 128, 37, 1, 6 })
        {
            juce::AudioBuffer<float> out[2];
            for (const bool wide : { false, true })
            {
                drovak::dsp::stereo_kernels::allowAvx2 (wide);
                ScalePedal p;
                p.prepare (48000.0, 128, block % 2 == 0 ? 2 : 0);
                p.limiterCeiling = ceiling;
                p.k = 3.0;
                p.enabled = true;
                auto input = sineBuffer (2, 4000, 110.0, 48000.0, 0.5f);
                juce::Random random (3);
                for (int i = 0; i < input.getNumSamples(); ++i)
                    input.setSample (1, i, random.nextFloat() - 0.5f);
                out[wide ? 1 : 0] = runInBlocks (input, block, [&] (auto& v) { p.processBlock (v); });
            }
            drovak::dsp::stereo_kernels::allowAvx2 (true);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < out[0].getNumSamples(); ++i)
                    ASSERT_EQ (out[1].getSample (c, i), out[0].getSample (c, i)) << ceiling << " " << block << " " << c << " " << i;
        }
}
