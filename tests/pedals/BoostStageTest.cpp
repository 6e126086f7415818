/*
 * Checks the boost stages and the path around them on synthetic signals: filter stability,
 * response across host rates, block size limits, smoothing and crossfade times, and exact output.
 * Most tests play the owner's part, smoothing an amount once per block, restarting on an engage
 * from near zero, handing the amount over and then processing in place. The filters and
 * oversamplers keep state between blocks, so each pair under comparison must get the same
 * restarts, amounts and input in the same order. A slow per-sample model built here is the
 * reference for the bit-exact test, and a second pair of stages is the reference for the path.
 */
#include <gtest/gtest.h>

#include "PedalTestSupport.h"

#include "dsp/BoostPath.h"
#include "dsp/BoostStage.h"
#include "dsp/pedals/StereoKernels.h"

#include <complex>
#include <cstring>

using namespace korvex::test;

namespace
{
// Larger magnitude of the two roots of z*z + a1*z + a2; a filter is stable while this stays below
// 1.
double poleRadius (const BiquadCoefficients64& q)
{
    // The root is taken in complex numbers because resonant filters give a negative discriminant.
    // With a1 = 0 and a2 = 0.25 it is the root of -1, the poles are +0.5i and -0.5i, and the
    // radius is 0.5.
    const std::complex<double> disc = std::sqrt (std::complex<double> (q.a1 * q.a1 - 4.0 * q.a2));
    return std::max (std::abs ((-q.a1 + disc) / 2.0), std::abs ((-q.a1 - disc) / 2.0));
}

// The owner's amount protocol around one block.
void setAmount (BoostStage& b, float a)
{
    // This moves on even when the amount holds still, so a ramp lasts one block: a second call
    // with the same value makes both ends equal.
    b.previousAmount = b.amount;
    // The distance is measured from the last amount taken, not from the last call, so a slow drift
    // is not lost. Steps of 0.00004 are skipped twice and taken on the third call, when they add
    // up to 0.00012.
    if (std::abs (a - b.amount) >= 1.0e-4f)
    {
        b.amount = a;
        b.updateFilters();
    }
}

const double rates[] { 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 };

// The stage as it ran before it went stage by stage: each oversampled sample through the three
// saturator stages in turn, one channel at a time. It runs a BoostStage's filters and saturators,
// with oversamplers of its own.
struct PerSampleBoost
{
    // Holds the amounts as well, so a test drives this model through setAmount on this member,
    // just as it drives a plain stage.
    BoostStage b;
    drovak::dsp::HalfBandOversampler preOversampler, postOversampler;

    // Gain and bias of each saturator at full drive; both scale with the drive, so at zero a
    // stage's input passes with gain 1 and no offset.
    static constexpr double slope[3] { 1.9, 2.3, 2.8 };
    static constexpr double bias[3] { 0.3, 0.18, 0.1 };

    // Divides the combined gain of the three stages back out, then applies the drive curve. At d =
    // 0.5 the stage gains are 1.45, 1.65 and 1.9, product about 4.55; the curve gives about 1.76,
    // so the result is 1.76 * 1.6 / 4.55, about 0.62.
    static double preGain (double d)
    {
        double p = 1.0;
        for (const double g : slope)
            p *= (g - 1.0) * d + 1.0;
        return boostDriveGain (static_cast<float> (d)) * 1.6 / std::max (p, 0.001);
    }
    // Falls as the gain into the post saturator rises: 1.15 at amount 0, about 0.94 at 0.5, about
    // 0.79 at 1.
    static double postGain (double c) { return 1.15 / (1.0 + 0.45 * c); }
    // Both ends are included: j = 0 gives p and j = N - 1 gives a, so the next block starts on the
    // value this one ended with. A single point would divide by zero and takes p. The order of the
    // arithmetic matters too, since results are compared to the bit.
    static double rampAt (double p, double a, int j, int N) { return N < 2 ? p : p + j * (a - p) / (N - 1); }
    static void sanitise (float* x, int n)
    {
        // The test is written as "not within range" so that NaN, which fails every comparison, is
        // caught and becomes 0. A sample of 80 becomes 64, and minus infinity becomes -64.
        for (int i = 0; i < n; ++i)
            if (! (std::abs (x[i]) <= 64.0f))
                x[i] = x[i] > 0.0f ? 64.0f : (x[i] < 0.0f ? -64.0f : 0.0f);
    }

    void prepare (double rate, int block)
    {
        b.prepare (rate, block);
        preOversampler.prepare (block, 2);
        postOversampler.prepare (block, 2);
    }
    // The oversamplers here are separate from the stage's own, so they have to be cleared along
    // with it, or old samples would leak into the next engage.
    void restart()
    {
        b.restart();
        preOversampler.reset();
        postOversampler.reset();
    }

    // Filters at the host rate, saturates at four times that rate, then comes back down for the
    // last filters and the gain. Works in place on one channel and needs the amounts set
    // beforehand.
    void processPre (float* x, int n)
    {
        sanitise (x, n);
        for (int i = 0; i < n; ++i)
            x[i] = static_cast<float> (b.prePeak.process (b.preHighPass.process (b.preInputDc.process (x[i]))));
        float* channels[] { x };
        // The saturators write their results back through this pointer, into the oversampler's own
        // buffer, which processDown then turns into host-rate samples.
        float* v = preOversampler.processUp (channels, 1, n).getChannelPointer (0);
        const int N = 4 * n;
        const double p = b.previousAmount, a = b.amount;
        for (int j = 0; j < N; ++j)
        {
            // The drive moves with every oversampled sample, while the filter coefficients stay as
            // updateFilters left them for the whole block.
            const double d = rampAt (p, a, j, N);
            double s = v[j];
            for (size_t k = 0; k < 3; ++k)
            {
                // At d = 0.5 the first stage sees 1.45 * s + 0.15. The offset makes the saturation
                // uneven between the two polarities and leaves a constant part, which the DC
                // filter right after the tanh takes out before the next stage.
                const double u = ((slope[k] - 1.0) * d + 1.0) * s + d * bias[k];
                // Each of these keeps state and must run once per sample, in this order. The
                // signal stays in double through all three stages and is rounded to float only
                // afterwards; rounding earlier would change the last bits.
                s = b.stageLowPass[k].process (b.stageHighPass[k].process (b.stageDc[k].process (b.stageTanh[k].process (u))));
            }
            v[j] = static_cast<float> (s);
        }
        preOversampler.processDown (channels, 1, n);
        // The gain is worked out at the two ends and drawn as a straight line between them.
        // Evaluating preGain for each sample would give other values, as it is not linear in the
        // drive.
        const double g0 = preGain (p), g1 = preGain (a);
        for (int i = 0; i < n; ++i)
        {
            const double g = n < 2 ? g0 : g0 + i * (g1 - g0) / (n - 1);
            x[i] = static_cast<float> (b.preOutputDc.process (b.preLowPass.process (x[i])) * g);
        }
    }

    // Same shape as the pre part with a single saturator. It cleans its input again because it is
    // an entry point of its own, and reads the same pair of amounts, so setAmount must not be
    // called between the two halves of a block.
    void processPost (float* x, int n)
    {
        sanitise (x, n);
        for (int i = 0; i < n; ++i)
            x[i] = static_cast<float> (b.postHighPass.process (x[i]));
        float* channels[] { x };
        float* v = postOversampler.processUp (channels, 1, n).getChannelPointer (0);
        const int N = 4 * n;
        const double p = b.previousAmount, a = b.amount;
        for (int j = 0; j < N; ++j)
        {
            const double c = rampAt (p, a, j, N);
            // At c = 0.5 this feeds 1.225 * v + 0.03 to the saturator; the offset it causes is
            // removed by the DC filter after downsampling.
            v[j] = static_cast<float> (b.postLowPass.process (b.postTanh.process ((1.0 + 0.45 * c) * v[j] + 0.06 * c)));
        }
        postOversampler.processDown (channels, 1, n);
        const double h0 = postGain (p), h1 = postGain (a);
        for (int i = 0; i < n; ++i)
        {
            const double h = n < 2 ? h0 : h0 + i * (h1 - h0) / (n - 1);
            x[i] = static_cast<float> (b.postShelf.process (b.postOutputDc.process (x[i])) * h);
        }
    }
};

// Noise with a silent stretch (every saturator step below its threshold there), or two sines
// fading out to nothing and back, peaks past the clamp of the input included.
std::vector<float> testSignal (bool noise, int n, unsigned seed)
{
    std::vector<float> x (static_cast<size_t> (n));
    // A fixed seed gives the same noise on every run, so a failure can be repeated.
    juce::Random random (seed);
    for (int i = 0; i < n; ++i)
    {
        // Time runs at 48 kHz whatever the caller's rate. The envelope of the sines first touches
        // zero at t = 0.262, near sample 12566, which falls inside a signal of 14000 samples.
        const double t = i / 48000.0;
        if (noise)
            x[static_cast<size_t> (i)] = i > n / 3 && i < n / 2 ? 0.0f : (random.nextFloat() * 2.0f - 1.0f) * (i % 5000 == 7 ? 80.0f : 0.9f);
        else
            x[static_cast<size_t> (i)] = static_cast<float> (std::abs (std::cos (6.0 * t)) * (0.6 * std::sin (2.0 * 3.141592653589793 * 82.4 * t)
                                                                                               + 0.3 * std::sin (2.0 * 3.141592653589793 * 1318.5 * t)));
    }
    return x;
}
} // namespace

TEST (BoostStage, EveryFilterIsStableAtEveryRateAndAmount)
{
    for (const double rate : rates)
    {
        BoostStage b;
        b.prepare (rate, 64);
        for (float a = 0.0f; a <= 0.5f; a += 0.0005f)
        {
            // Set directly, without the ramp or the threshold of setAmount, so the coefficients
            // have to be recomputed by hand before they are read. A NaN radius fails the check
            // below as well, since it does not compare less than 1.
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
        // The amount carries over from one run to the next, but the sine starts at phase zero in
        // each, so two engages get identical input and can be compared sample by sample.
        auto run = [&] (float target, int blocks)
        {
            std::vector<float> out;
            for (int k = 0; k < blocks; ++k)
            {
                // Restarts before the first block of an engage only; later blocks must keep the
                // state.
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
        // Removes what is left of the fade. setAmount ignores differences below 0.0001, so the
        // stage could otherwise begin the second engage from a slightly different amount than the
        // first.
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
            // Called twice on purpose: the first call sets the amount, the second brings
            // previousAmount up to it, so no block ramps.
            setAmount (b, 0.5f);
            setAmount (b, 0.5f);
            const int total = static_cast<int> (rate);
            double sumIn = 0.0, sumOut = 0.0;
            for (int start = 0; start < total; start += block)
            {
                // The level is tiny to keep the saturators close to linear, and the start offset
                // keeps the sine continuous across blocks.
                auto x = sineBuffer (1, block, f, rate, 0.001f, start);
                const auto in = x;
                b.processPre (x.getWritePointer (0), block);
                // Only blocks starting in the second half count, so the start-up transient has
                // decayed. At 48 kHz the first one counted starts at sample 24064.
                if (start > total / 2)
                    sumIn += rmsOf (in, 0, 0, block), sumOut += rmsOf (x, 0, 0, block);
            }
            (f < 100.0 ? at82 : at200).push_back (20.0 * std::log10 (sumOut / sumIn));
        }
    for (const auto* v : { &at82, &at200 })
    {
        // Compares the spread between rates at each frequency, not the level itself, so retuning
        // the sound alike at all rates does not fail here.
        const auto [lo, hi] = std::minmax_element (v->begin(), v->end());
        EXPECT_LT (*hi - *lo, 1.0);
    }
}

TEST (BoostStage, BlockSizesOutsideThePreparedRangeAreSafe)
{
    // Without prepare both halves must leave the buffer as it was.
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
    // The amount is held to 0 to 1, with NaN treated as 0. The curve is not monotonic: it peaks
    // near the middle, where 4.9 dB is a factor of about 1.76, and drops to a slight cut at full.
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
            // Exact comparison, so the smoother has to land on its target and not merely approach
            // it; otherwise this loop would not end.
            while (a != 0.5f)
            {
                a = smoothBoostAmount (a, 0.5f, block, rate);
                samples += block;
            }
            settleSeconds.push_back (static_cast<double> (samples) / rate);
        }
        // Time is counted in whole blocks, and one block of 4096 at 44.1 kHz is already 93 ms,
        // hence the wide tolerance.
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
            // Blocks are joined into one run so that the checks below also cover the steps across
            // block edges.
            seen.insert (seen.end(), m, m + block);
        }
        // Blocks of 1 and 7 must still spread the fade over 64 samples, so sample 32 is at 0.5; a
        // block of 200 ramps over its full length and reaches 0.5 at sample 100.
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

// Running the stages one after another over stretches of the block, and both channels of a dual
// boost as lanes of one pass, gives each sample exactly what the per-sample form gave: over noise,
// sines, silence, amount ramps in every block (on, up to full, off and on again), mono and dual,
// block sizes around the stretches' length, with and without the wide kernels.
TEST (BoostStage, StageByStageIsTheSampleBySampleFormToTheBit)
{
    const double rate = 48000.0;
    const int maxBlock = 512, total = 14000;
    const std::vector<float> signals[] { testSignal (true, total, 1), testSignal (false, total, 2) };
    for (const bool wide : { true, false })
        for (const bool dual : { false, true })
            for (const int block : { 1, 3, 32, 33, 64, 65, 100, 257, 512 })
            {
                drovak::dsp::stereo_kernels::allowAvx2 (wide);
                const int sides = dual ? 2 : 1;
                std::array<PerSampleBoost, 2> reference;
                std::array<BoostStage, 2> stages;
                for (int c = 0; c < 2; ++c)
                {
                    reference[static_cast<size_t> (c)].prepare (rate, maxBlock);
                    stages[static_cast<size_t> (c)].prepare (rate, maxBlock);
                }
                float amount = 0.0f;
                // A last partial block is dropped: at 257 samples, 54 blocks cover 13878 of the
                // 14000.
                for (int start = 0, count = 0; start + block <= total; start += block, ++count)
                {
                    // On toward half drive, then full, then off until silent, then on again.
                    const float target = start < total / 4 ? 0.5f : start < total / 2 ? 1.0f : start < 3 * total / 4 ? 0.0f : 0.5f;
                    // Both versions restart at the same moment. If the amount is still above the
                    // threshold, the old state carries on in both.
                    if (target > 0.0f && amount <= 1.0e-4f)
                        for (int c = 0; c < 2; ++c)
                            reference[static_cast<size_t> (c)].restart(), stages[static_cast<size_t> (c)].restart();
                    amount = smoothBoostAmount (amount, target, block, rate);
                    for (int c = 0; c < 2; ++c)
                        setAmount (reference[static_cast<size_t> (c)].b, amount), setAmount (stages[static_cast<size_t> (c)], amount);

                    std::array<std::vector<float>, 2> expected, actual;
                    for (int c = 0; c < sides; ++c)
                    {
                        // The channels swap signals every 40 blocks, so at block size 257 the
                        // first channel changes from noise to sines at sample 10280.
                        const float* from = signals[(c + count / 40) % 2].data() + start;
                        expected[static_cast<size_t> (c)].assign (from, from + block);
                        actual[static_cast<size_t> (c)] = expected[static_cast<size_t> (c)];
                    }
                    for (int c = 0; c < sides; ++c)
                        reference[static_cast<size_t> (c)].processPre (expected[static_cast<size_t> (c)].data(), block);
                    if (dual)
                        BoostStage::processPre (stages[0], stages[1], actual[0].data(), actual[1].data(), block);
                    else
                        stages[0].processPre (actual[0].data(), block);
                    for (int c = 0; c < sides; ++c)
                        reference[static_cast<size_t> (c)].processPost (expected[static_cast<size_t> (c)].data(), block);
                    if (dual)
                        BoostStage::processPost (stages[0], stages[1], actual[0].data(), actual[1].data(), block);
                    else
                        stages[0].processPost (actual[0].data(), block);
                    for (int c = 0; c < sides; ++c)
                        ASSERT_EQ (std::memcmp (expected[static_cast<size_t> (c)].data(), actual[static_cast<size_t> (c)].data(),
                                                sizeof (float) * static_cast<size_t> (block)),
                                   0)
                            << (wide ? "wide " : "portable ") << (dual ? "dual" : "mono") << " block " << block << " channel " << c << " at " << start;
                }
            }
    // Puts the switch back on for the tests that run after this one.
    drovak::dsp::stereo_kernels::allowAvx2 (true);
}

// The boost path around models that pass the signal plays the stages' own output once fully on,
// dual and with one input, through the crossfade in, the settled share and the fade out.
TEST (BoostStage, PathPlaysTheStagesOutputWhileFullyOn)
{
    const double rate = 48000.0;
    const int block = 100, total = 48000;
    const std::vector<float> signals[] { testSignal (true, total, 1), testSignal (false, total, 2) };
    for (const bool dual : { false, true })
    {
        const int sides = dual ? 2 : 1;
        std::array<BoostStage, 2> stages, reference;
        juce::AudioBuffer<float> work;
        float amount = 0.0f, share = 0.0f, referenceAmount = 0.0f;
        BoostMixRamp mixRamp;
        // The path works on these variables themselves: nothing here assigns share, yet the loop
        // reads it to learn how far the crossfade has come.
        BoostPath path { stages, work, amount, share, mixRamp };
        path.prepare (rate, block);
        for (auto& stage : reference)
            stage.prepare (rate, block);
        int wholeBlocks = 0;
        for (int start = 0; start + block <= total; start += block)
        {
            const bool on = start < 3 * total / 4;
            if (on && referenceAmount <= 1.0e-4f)
                for (auto& stage : reference)
                    stage.restart();
            referenceAmount = smoothBoostAmount (referenceAmount, on ? 0.5f : 0.0f, block, rate);
            for (auto& stage : reference)
                setAmount (stage, juce::jlimit (0.0f, 1.0f, referenceAmount));

            // Read before processPre, which may move the share. The block that starts the fade out
            // still enters with a share of 1 but is already a mix, so being on is required too.
            const bool whole = share == 1.0f && on;
            std::array<std::vector<float>, 2> played, expected;
            for (int c = 0; c < sides; ++c)
            {
                const float* from = signals[c].data() + start;
                played[static_cast<size_t> (c)].assign (from, from + block);
                expected[static_cast<size_t> (c)] = played[static_cast<size_t> (c)];
            }
            // The post-stages of both take what the path's pre-stage gave (its crossfade while fading).
            auto compare = [&] (const char* where)
            {
                for (int c = 0; c < sides; ++c)
                    for (int i = 0; i < block; ++i)
                        ASSERT_EQ (played[static_cast<size_t> (c)][static_cast<size_t> (i)], expected[static_cast<size_t> (c)][static_cast<size_t> (i)])
                            << (dual ? "dual " : "one input ") << where << " at " << start + i << " channel " << c;
            };
            float* channels[] { played[0].data(), dual ? played[1].data() : nullptr };
            // False means the path has nothing left to play, which ends the loop after the fade
            // out.
            if (! path.processPre (channels, sides, block, dual, on, rate))
                break;
            if (dual)
                BoostStage::processPre (reference[0], reference[1], expected[0].data(), expected[1].data(), block);
            else
                reference[0].processPre (expected[0].data(), block);
            if (whole)
                compare ("before the models");
            // The post stages start from the same input even while the path crossfades. Without
            // this the reference's filters would take in a different signal during the fade and no
            // longer match once fully on.
            expected = played;
            path.processPost (channels, sides, block, dual, false);
            if (dual)
                BoostStage::processPost (reference[0], reference[1], expected[0].data(), expected[1].data(), block);
            else
                reference[0].processPost (expected[0].data(), block);
            if (whole)
                compare ("after the models"), ++wholeBlocks;
        }
        // Guards against passing without comparing anything. The boost is on for 36000 samples, or
        // 360 blocks, and only those spent fading in are left out.
        EXPECT_GT (wholeBlocks, 300) << dual;
    }
}
