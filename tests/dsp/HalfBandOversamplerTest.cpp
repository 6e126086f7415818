/*
 * Runs HalfBandOversampler beside a reference and compares both the oversampled signal and the
 * signal brought back down. Its framework arithmetic is held to JUCE's oversampler bit for bit,
 * and the pipelined variants are then held to the framework arithmetic by error energy. In each
 * comparison both sides get the same input, the test shapes the upsampled block in place, and
 * processDown picks up that shaped data, so up and down must alternate with the same channel and
 * sample counts. The last test covers reset and use before prepare.
 */
#include <gtest/gtest.h>

#include <JuceHeader.h>

#include "dsp/HalfBandOversampler.h"

using drovak::dsp::HalfBandOversampler;

// The framework-order stages against the framework's maximum-quality polyphase IIR oversampler with
// the same factor: the same designs run in the same order of operations, so both directions agree
// to the bit, through blocks of every size, mono and stereo, with a nonlinearity between up and down.
TEST (HalfBandOversampler, MatchesTheFrameworksMaximumQualityPolyphaseIirToTheBit)
{
    struct Case
    {
        int factorLog2, channels, maxBlock;
    };
    // A factorLog2 of 0 means no oversampling, where the factor is 1 << 0 = 1. The last case
    // allows only one-sample blocks.
    const Case cases[] { { 0, 2, 64 }, { 1, 2, 64 }, { 2, 2, 128 }, { 3, 2, 128 }, { 2, 1, 128 }, { 3, 1, 33 }, { 1, 1, 1 } };
    for (const auto& c : cases)
    {
        // The reference is built for two channels even in the mono cases; the block passed to it
        // decides how many are processed. The last two arguments ask for maximum quality and leave
        // the latency fractional, which is why latencies are compared as floating-point values.
        juce::dsp::Oversampling<float> reference (2, static_cast<size_t> (c.factorLog2),
                                                  juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
        reference.initProcessing (static_cast<size_t> (c.maxBlock));
        reference.reset();
        HalfBandOversampler fast;
        fast.prepare (c.maxBlock, c.factorLog2, HalfBandOversampler::Arithmetic::framework);
        EXPECT_EQ (fast.factor(), 1 << c.factorLog2);
        EXPECT_NEAR (fast.latencyInSamples(), reference.getLatencyInSamples(), 1e-3) << c.factorLog2;

        juce::Random random (3);
        std::vector<float> a[2], b[2];
        int mismatches = 0, checked = 0;
        for (int block = 0; block < 60; ++block)
        {
            // Gives scattered sizes from 1 to maxBlock without exceeding what prepare was told.
            // With maxBlock 64 the first three blocks are 1, 48 and 31 samples.
            const int n = 1 + (block * 7919) % c.maxBlock;
            for (int ch = 0; ch < 2; ++ch)
            {
                a[ch].resize (static_cast<size_t> (n));
                for (auto& v : a[ch])
                    v = 1.5f * (random.nextFloat() - 0.5f) * (block < 50 ? 1.0f : 1.0e-9f); // tails end near silence
                b[ch] = a[ch];
            }
            // Both sides work in place: processDown writes its result back over these input
            // buffers, which are compared afterwards.
            float* pa[2] { a[0].data(), a[1].data() };
            float* pb[2] { b[0].data(), b[1].data() };

            juce::dsp::AudioBlock<float> refBlock (pa, static_cast<size_t> (c.channels), static_cast<size_t> (n));
            auto refUp = reference.processSamplesUp (refBlock);
            auto fastUp = fast.processUp (pb, c.channels, n);
            ASSERT_EQ (fastUp.getNumSamples(), static_cast<size_t> (n << c.factorLog2));
            for (int ch = 0; ch < c.channels; ++ch)
                for (size_t i = 0; i < fastUp.getNumSamples(); ++i)
                {
                    // The reference sample is kept in r because it is overwritten below. Each side
                    // is shaped from its own value, so a difference on the way up also carries
                    // into the way down.
                    const float r = refUp.getSample (ch, static_cast<int> (i));
                    mismatches += r != fastUp.getSample (ch, static_cast<int> (i));
                    ++checked;
                    refUp.setSample (ch, static_cast<int> (i), std::tanh (3.0f * r));
                    fastUp.setSample (ch, static_cast<int> (i), std::tanh (3.0f * fastUp.getSample (ch, static_cast<int> (i))));
                }
            reference.processSamplesDown (refBlock);
            fast.processDown (pb, c.channels, n);
            for (int ch = 0; ch < c.channels; ++ch)
                for (int i = 0; i < n; ++i)
                {
                    mismatches += a[ch][static_cast<size_t> (i)] != b[ch][static_cast<size_t> (i)];
                    ++checked;
                }
        }
        EXPECT_EQ (mismatches, 0) << "factor 2^" << c.factorLog2 << ", " << c.channels << " channels, of " << checked;
    }
}

// The pipelined cascade, with and without fused multiply-adds, against the framework-order stages:
// the same filters rounded differently, so up, a hard nonlinearity and down stay within rounding of
// each other (difference energy far below the signal's) through blocks of every size, long runs,
// mono and stereo, loud and near-silent input.
TEST (HalfBandOversampler, PipelinedCascadeMatchesTheFrameworkOrderWithinRounding)
{
    struct Case
    {
        int factorLog2, channels, maxBlock;
        // Scales the input; the tanh drive below is divided by it, so shaping is equally hard at
        // each level.
        float level;
    };
    const Case cases[] { { 1, 2, 64, 1.0f }, { 2, 2, 128, 1.0f }, { 3, 2, 128, 1.0f }, { 3, 2, 128, 1.0e-3f },
                         { 2, 1, 77, 1.0f }, { 3, 1, 1, 1.0f }, { 1, 1, 300, 0.1f } };
    using A = HalfBandOversampler::Arithmetic;
    for (const auto how : { A::pipelined, A::pipelinedBaseline })
        for (const auto& c : cases)
        {
            HalfBandOversampler plain, pipelined;
            plain.prepare (c.maxBlock, c.factorLog2, A::framework);
            pipelined.prepare (c.maxBlock, c.factorLog2, how);
            // Exact equality: the choice of arithmetic must not change the reported latency.
            EXPECT_EQ (pipelined.latencyInSamples(), plain.latencyInSamples());

            juce::Random random (5);
            std::vector<float> a[2], b[2];
            // Energies are summed over all blocks and channels of a case, so the limits apply to
            // the whole run and not to single samples.
            double signalUp = 0, errorUp = 0, signalDown = 0, errorDown = 0;
            float phase = 0.0f;
            for (int block = 0; block < 400; ++block)
            {
                const int n = 1 + (block * 7919) % c.maxBlock;
                for (int ch = 0; ch < 2; ++ch)
                {
                    a[ch].resize (static_cast<size_t> (n));
                    for (size_t i = 0; i < a[ch].size(); ++i)
                        a[ch][i] = c.level * (0.7f * std::sin (phase + 0.031f * static_cast<float> (i) + static_cast<float> (ch))
                                              + 0.3f * (random.nextFloat() - 0.5f));
                    b[ch] = a[ch];
                }
                // Moves the sine on by the samples just written, so it continues across block
                // borders of any size.
                phase += 0.031f * static_cast<float> (n);
                float* pa[2] { a[0].data(), a[1].data() };
                float* pb[2] { b[0].data(), b[1].data() };
                auto upA = plain.processUp (pa, c.channels, n);
                auto upB = pipelined.processUp (pb, c.channels, n);
                ASSERT_EQ (upB.getNumSamples(), upA.getNumSamples());
                for (int ch = 0; ch < c.channels; ++ch)
                    for (int i = 0; i < static_cast<int> (upA.getNumSamples()); ++i)
                    {
                        const double x = upA.getSample (ch, i), y = upB.getSample (ch, i);
                        signalUp += x * x, errorUp += (x - y) * (x - y);
                        // The input peaks at about 0.85 * level, so the tanh argument reaches
                        // about 17 whatever the level. The way down therefore sees a nearly square
                        // wave close to full scale even when the input is at 1e-3.
                        upA.setSample (ch, i, std::tanh (20.0f / c.level * upA.getSample (ch, i)));
                        upB.setSample (ch, i, std::tanh (20.0f / c.level * upB.getSample (ch, i)));
                    }
                plain.processDown (pa, c.channels, n);
                pipelined.processDown (pb, c.channels, n);
                for (int ch = 0; ch < c.channels; ++ch)
                    for (size_t i = 0; i < a[ch].size(); ++i)
                    {
                        const double x = a[ch][i], y = b[ch][i];
                        signalDown += x * x, errorDown += (x - y) * (x - y);
                    }
            }
            // These are energy ratios, hence 10 * log10: -120 dB is an amplitude ratio of 1e-6.
            // Identical outputs give minus infinity, which passes, while NaN fails both
            // comparisons.
            const double upDb = 10.0 * std::log10 (errorUp / signalUp), downDb = 10.0 * std::log10 (errorDown / signalDown);
            const char* name = how == A::pipelined ? "pipelined" : "baseline";
            EXPECT_LT (upDb, -120.0) << name << ", factor 2^" << c.factorLog2 << ", " << c.channels << " channels, level " << c.level;
            // This limit is 10 dB looser than the one for up. The down error also contains the up
            // differences, magnified by the steep tanh around zero crossings.
            EXPECT_LT (downDb, -110.0) << name << ", factor 2^" << c.factorLog2 << ", " << c.channels << " channels, level " << c.level;
            std::printf ("%s, factor %d, %d channels, level %g: up %.1f dB, down %.1f dB\n", name, 1 << c.factorLog2, c.channels,
                         static_cast<double> (c.level), upDb, downDb);
        }
}

TEST (HalfBandOversampler, ResetClearsEveryStateAndUnpreparedProcessingDoesNothing)
{
    // Before prepare, processUp returns an empty block and processDown leaves the caller's samples
    // as they are.
    HalfBandOversampler idle;
    float x[4] { 1, 2, 3, 4 };
    float* p[1] { x };
    EXPECT_FALSE (idle.isPrepared());
    EXPECT_EQ (idle.processUp (p, 1, 4).getNumSamples(), 0u);
    idle.processDown (p, 1, 4);
    EXPECT_EQ (x[3], 4.0f);

    HalfBandOversampler o;
    o.prepare (16, 3);
    // Sends a single impulse through the left channel, up and down by a factor of 2^3 = 8, and
    // returns what comes out. Filter state stays in o between calls.
    auto once = [&o]
    {
        std::vector<float> l (16, 0.0f), r (16, 0.0f);
        l[0] = 1.0f;
        float* ch[2] { l.data(), r.data() };
        o.processUp (ch, 2, 16);
        o.processDown (ch, 2, 16);
        return l;
    };
    const auto first = once();
    // Run only for its effect on the state, so that reset has the remains of two impulses to
    // clear. The comparison is exact, so any leftover that alters the left output shows up.
    once();
    o.reset();
    EXPECT_EQ (once(), first);
}
