#include <gtest/gtest.h>

#include "PedalTestSupport.h"

#include "dsp/BoostStage.h"

#include <complex>

using namespace korvex::test;

namespace
{
double poleRadius (const BiquadCoefficients64& q)
{
    const std::complex<double> disc = std::sqrt (std::complex<double> (q.a1 * q.a1 - 4.0 * q.a2));
    return std::max (std::abs ((-q.a1 + disc) / 2.0), std::abs ((-q.a1 - disc) / 2.0));
}

// The owner's amount protocol around one block.
void setAmount (BoostStage& b, float a)
{
    b.previousAmount = b.amount;
    if (std::abs (a - b.amount) >= 1.0e-4f)
    {
        b.amount = a;
        b.updateFilters();
    }
}

const double rates[] { 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 };
} // namespace

TEST (BoostStage, EveryFilterIsStableAtEveryRateAndAmount)
{
    for (const double rate : rates)
    {
        BoostStage b;
        b.prepare (rate, 64);
        for (float a = 0.0f; a <= 0.5f; a += 0.0005f)
        {
            b.amount = a;
            b.updateFilters();
            for (const auto* q : { &b.preHighPass, &b.prePeak, &b.preLowPass, &b.stageHighPass[0], &b.stageHighPass[1], &b.stageHighPass[2],
                                   &b.stageLowPass[0], &b.stageLowPass[1], &b.stageLowPass[2], &b.postHighPass, &b.postLowPass, &b.postShelf })
                ASSERT_LT (poleRadius (*q), 1.0) << rate << " amount " << a;
        }
    }
}

TEST (BoostStage, ReEngagingAfterAFadeOutPlaysLikeTheFirstEngage)
{
    // Nothing a fade-out leaves in the filters (at 192 kHz the float designs held states of about
    // 1e3 there) may come back when the boost engages again.
    for (const double rate : { 96000.0, 192000.0 })
    {
        const int block = 4096;
        BoostStage b;
        b.prepare (rate, block);
        float amount = 0.0f;
        auto run = [&] (float target, int blocks)
        {
            std::vector<float> out;
            for (int k = 0; k < blocks; ++k)
            {
                if (k == 0 && target > 0.0f && amount <= 1.0e-4f)
                    b.restart();
                amount = smoothBoostAmount (amount, target, block, rate);
                setAmount (b, amount);
                auto x = sineBuffer (1, block, 82.4, rate, 0.3f, static_cast<long long> (k) * block);
                b.processPre (x.getWritePointer (0), block);
                out.insert (out.end(), x.getReadPointer (0), x.getReadPointer (0) + block);
            }
            return out;
        };
        const auto first = run (0.5f, 20);
        run (0.0f, 60);
        ASSERT_LT (amount, 1.0e-4f);
        amount = 0.0f;
        b.amount = b.previousAmount = 0.0f;
        b.updateFilters();
        const auto again = run (0.5f, 20);
        float worst = 0.0f;
        for (size_t i = 0; i < first.size(); ++i)
            worst = std::max (worst, std::abs (first[i] - again[i]));
        EXPECT_LT (worst, 1e-6f) << rate;
    }
}

TEST (BoostStage, LowEndDoesNotDependOnTheHostRate)
{
    // Small-signal response of the pre path at 82 Hz and 200 Hz, amount 0.5.
    std::vector<double> at82, at200;
    for (const double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
        for (const double f : { 82.4, 200.0 })
        {
            BoostStage b;
            const int block = 512;
            b.prepare (rate, block);
            setAmount (b, 0.5f);
            setAmount (b, 0.5f);
            const int total = static_cast<int> (rate);
            double sumIn = 0.0, sumOut = 0.0;
            for (int start = 0; start < total; start += block)
            {
                auto x = sineBuffer (1, block, f, rate, 0.001f, start);
                const auto in = x;
                b.processPre (x.getWritePointer (0), block);
                if (start > total / 2)
                    sumIn += rmsOf (in, 0, 0, block), sumOut += rmsOf (x, 0, 0, block);
            }
            (f < 100.0 ? at82 : at200).push_back (20.0 * std::log10 (sumOut / sumIn));
        }
    for (const auto* v : { &at82, &at200 })
    {
        const auto [lo, hi] = std::minmax_element (v->begin(), v->end());
        EXPECT_LT (*hi - *lo, 1.0);
    }
}

TEST (BoostStage, BlockSizesOutsideThePreparedRangeAreSafe)
{
    BoostStage unprepared;
    float x[8] { 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f };
    unprepared.processPre (x, 8);
    unprepared.processPost (x, 8);
    EXPECT_EQ (x[7], 0.8f);

    BoostStage b;
    b.prepare (48000.0, 0);
    setAmount (b, 0.5f);
    b.processPre (x, 1);
    b.processPost (x, 1);
    EXPECT_TRUE (std::isfinite (x[0]));
    const float before = x[5];
    b.processPre (x, 8); // longer than prepared: left alone
    EXPECT_EQ (x[5], before);
}

TEST (BoostStage, DriveCurveAndSmoothingTime)
{
    struct Case { float amount; double db; };
    for (const Case c : { Case { -1.0f, 0.0 }, Case { 0.0f, 0.0 }, Case { NAN, 0.0 }, Case { 0.15f, 1.7 }, Case { 0.5f, 4.9 }, Case { 1.0f, -0.8 },
                          Case { 3.0f, -0.8 } })
        EXPECT_NEAR (20.0 * std::log10 (boostDriveGain (c.amount)), c.db, 1e-4) << c.amount;

    // The amount settles in the same time whatever the block size.
    for (const double rate : { 44100.0, 192000.0 })
    {
        std::vector<double> settleSeconds;
        for (const int block : { 32, 512, 4096 })
        {
            float a = 0.0f;
            long long samples = 0;
            while (a != 0.5f)
            {
                a = smoothBoostAmount (a, 0.5f, block, rate);
                samples += block;
            }
            settleSeconds.push_back (static_cast<double> (samples) / rate);
        }
        for (const double s : settleSeconds)
            EXPECT_NEAR (s, settleSeconds[1], 0.1) << rate;
        EXPECT_NEAR (settleSeconds[1], 0.2, 0.05) << rate;
    }
}

// The crossfade into and out of the boost path lasts 64 samples or more even when the host hands
// one sample at a time, and is the plain ramp across a long block.
TEST (BoostStage, MixRampLastsAtLeastSixtyFourSamplesAcrossSubBlocks)
{
    for (const int block : { 1, 7, 64, 200 })
    {
        BoostMixRamp ramp;
        ramp.prepare (256);
        float share = 0.0f;
        std::vector<float> seen;
        for (int done = 0; done < 600; done += block)
        {
            const float* m = ramp.advance (share, done < 300 ? 1.0f : 0.0f, block);
            seen.insert (seen.end(), m, m + block);
        }
        const int length = std::max (block, 64);
        for (int i = 0; i < length; ++i)
            ASSERT_NEAR (seen[static_cast<size_t> (i)], static_cast<float> (i) / static_cast<float> (length), 1e-6f) << block << " at " << i;
        EXPECT_EQ (seen[static_cast<size_t> (length)], 1.0f) << block;
        float largestStep = 0.0f;
        for (size_t i = 1; i < seen.size(); ++i)
            largestStep = std::max (largestStep, std::abs (seen[i] - seen[i - 1]));
        EXPECT_LE (largestStep, 1.0f / static_cast<float> (length) + 1e-6f) << block;
        EXPECT_EQ (seen.back() < 1.0f, true) << block; // the way out has begun
    }
}
