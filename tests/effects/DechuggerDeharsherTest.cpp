/*
 * Exercises a unit with two halves: a compressor acting on one band, and a deharsher that finds
 * resonances in the spectrum and cuts them. The helpers switch on one half at a time, so a change
 * in the signal can be put down to it. Tests play tones through process in place, then compare the
 * audio with the values the unit publishes, such as its gain reduction and the cut and frequency
 * of a band. Switching off must release the cuts smoothly, end in exact pass-through and leave no
 * history behind. Neither block size nor one-channel processing may change a sample.
 */
#include <gtest/gtest.h>

#include "EffectTestSignals.h"
#include "dsp/effects/DechuggerDeharsher.h"
#include "dsp/pedals/StereoKernels.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>

using namespace effects_test;

namespace
{
// The amount sets the threshold: 0.5 means -24 dB in the tests below, and 0 keeps this half
// inactive even though its switch is on.
DechuggerDeharsher::Controls dechugOnly (float amount, float band = 315.0f)
{
    DechuggerDeharsher::Controls c;
    c.dechugOn = true;
    c.dechugAmount = amount;
    c.dechugBand = band;
    return c;
}

// The band is the frequency in Hz around which cuts are strongest. Resonances far from it are
// still cut, but less.
DechuggerDeharsher::Controls deharshOnly (float amount, float band = 4000.0f)
{
    DechuggerDeharsher::Controls c;
    c.deharshOn = true;
    c.deharshAmount = amount;
    c.deharshBand = band;
    return c;
}

std::unique_ptr<DechuggerDeharsher> started (double rate, const DechuggerDeharsher::Controls& c)
{
    auto u = std::make_unique<DechuggerDeharsher>();
    u->prepare (rate);
    u->update (c);
    return u;
}

Stereo tones (double rate, size_t n, std::initializer_list<double> freqs, float amplitude)
{
    Stereo s (n);
    for (const double f : freqs)
    {
        const auto t = sine (f, rate, n, amplitude);
        for (size_t i = 0; i < n; ++i)
            s.left[i] += t[i];
    }
    // Noise 54 dB below full scale puts some energy between the tones, so the spectrum isn't empty
    // there.
    const auto hiss = noise (n, 0.002f, 7);
    for (size_t i = 0; i < n; ++i)
    {
        s.left[i] += hiss[i];
        s.right[i] = s.left[i];
    }
    return s;
}
} // namespace

TEST (DechuggerDeharsher, BandLayoutAt48k)
{
    auto u = started (48000.0, {});
    struct Case { int band; int low, high, neighbourhood; float centre; };
    // The bins fit a 2048-point transform with a spacing of 48000 / 2048 = 23.44 Hz: band 1's 41
    // to 45 span 961 to 1055 Hz around 1000. Band 0 ends at 40, so the two share no bin. Centres
    // lie a sixth of an octave apart, counted down from the top: 16000 / 2^(25/6) = 890.9 Hz for
    // band 0.
    for (const Case c : { Case { 0, 36, 40, 9, 890.9f }, Case { 1, 41, 45, 10, 1000.0f }, Case { 25, 645, 723, 164, 16000.0f } })
    {
        const auto& b = u->getBandBins (c.band);
        EXPECT_EQ (b.lowBin, c.low) << c.band;
        EXPECT_EQ (b.highBin, c.high) << c.band;
        EXPECT_EQ (b.neighbourhood, c.neighbourhood) << c.band;
        EXPECT_NEAR (u->getBandCentre (c.band), c.centre, 0.05f);
        EXPECT_NEAR (u->bandFrequency[static_cast<size_t> (c.band)].load(), c.centre, 0.05f);
    }
}

TEST (DechuggerDeharsher, PublishedWordsAreValidBeforePrepare)
{
    DechuggerDeharsher u;
    EXPECT_EQ (u.publishedSampleRate.load(), 48000.0f);
    EXPECT_EQ (u.dechugGainReductionDb.load(), 0.0f);
    EXPECT_NEAR (u.bandFrequency[0].load(), 890.9f, 0.05f);
    EXPECT_EQ (u.bandFrequency[25].load(), 16000.0f);
    EXPECT_EQ (u.bandCutDb[3].load(), 0.0f);
}

TEST (DechuggerDeharsher, DechuggerHalvesTheOvershootOfTheBandOnly)
{
    // Amount 0.5: threshold -24 dB. Tones at the band centre 10 and 16 dB over it: 2:1 above the
    // threshold, so 6 dB more input gives 3 dB more reduction, and the output falls by the reduction.
    // A tone far outside the band passes unchanged.
    const double rate = 48000.0;
    const auto n = static_cast<size_t> (rate);
    struct Case { double freq; double levelDb; };
    const Case cases[] { { 315.0, -14.0 }, { 315.0, -8.0 }, { 6000.0, -8.0 } };
    float reduction[2] {};
    for (size_t k = 0; k < 3; ++k)
    {
        const auto& c = cases[k];
        auto u = started (rate, dechugOnly (0.5f));
        Stereo s (n);
        // These are peak levels: -14 dB is an amplitude of 0.2 and -8 dB is 0.4. They lie 10 and
        // 16 dB over the threshold, so the 2:1 ratio calls for about 5 and 8 dB of reduction.
        s.left = sine (c.freq, rate, n, static_cast<float> (std::pow (10.0, c.levelDb / 20.0)));
        s.right = s.left;
        const auto in = s.left;
        inBlocks (s, 256, [&] (float* const* ch, int nc, int b) { u->process (ch, nc, b); });
        const double change = db (rms (s.left, n / 2, n) / rms (in, n / 2, n));
        const float gr = u->dechugGainReductionDb.load();
        if (k < 2)
        {
            reduction[k] = gr;
            EXPECT_NEAR (change, -gr, 0.05) << c.levelDb;
            // The envelope follows peaks with a 5 ms attack, so it reads a sine a little below its peak.
            EXPECT_NEAR (gr, 0.5 * (c.levelDb + 24.0), 0.5) << c.levelDb;
        }
        else
        {
            EXPECT_NEAR (change, 0.0, 0.05);
        }
    }
    // The envelope falls short by the same number of dB in both cases, which cancels in the
    // difference, so this limit can be ten times tighter than the one above.
    EXPECT_NEAR (reduction[1] - reduction[0], 3.0, 0.05);

    // Off lets the cut go within a few tens of milliseconds, smoothly, then publishes 0 dB; no amount
    // keeps it inactive.
    for (const auto off : { DechuggerDeharsher::Controls {}, dechugOnly (0.0f) })
    {
        auto u = started (rate, dechugOnly (0.5f));
        const size_t lead = n / 4, tail = static_cast<size_t> (0.1 * rate);
        const auto x = sine (315.0, rate, lead + tail, 0.5f);
        Stereo s (lead + tail);
        s.left = x;
        u->process (s.pointers(), 2, static_cast<int> (lead));
        const float held = u->dechugGainReductionDb.load();
        EXPECT_GT (held, 1.0f);
        u->update (off);
        // The unit reports itself inactive at once, while the cut is still being released, so this
        // flag doesn't tell whether the output is dry yet.
        EXPECT_FALSE (u->isDechugActive());
        u->process (s.pointers (lead), 2, static_cast<int> (tail));
        EXPECT_EQ (u->dechugGainReductionDb.load(), 0.0f);
        // What the unit takes away bends smoothly across the switch (its second difference stays
        // far below the step a cut dropped at once would leave).
        const auto cut = [&] (size_t i) { return x[i] - s.left[i]; };
        float bend = 0.0f;
        // Starts 64 samples early to take in the switch itself. The input peaks 18 dB over the
        // threshold, so about 9 dB, or 0.32 of its 0.5, is taken away. A 315 Hz sine of that size
        // bends by about 0.0005, while a sudden drop could reach 0.32.
        for (size_t i = lead - 64; i + 2 < lead + tail; ++i)
            bend = std::max (bend, std::abs (cut (i + 2) - 2.0f * cut (i + 1) + cut (i)));
        EXPECT_LT (bend, 0.005f);
        // It ends as a unit that was never on: what follows passes unchanged.
        Stereo after (256);
        after.left = sine (315.0, rate, 256, 0.5f);
        const auto dry = after.left;
        u->process (after.pointers(), 2, 256);
        EXPECT_EQ (after.left, dry);
    }
}

TEST (DechuggerDeharsher, BlockSizeAndTheTwoLanePathDoNotChangeEitherHalf)
{
    const double rate = 48000.0;
    struct Case { const char* name; DechuggerDeharsher::Controls controls; std::initializer_list<double> freqs; float amplitude; };
    const Case cases[] { { "deharsher", deharshOnly (1.0f), { 2900.0, 4100.0, 7000.0 }, 0.2f },
                         { "dechugger", dechugOnly (0.9f), { 110.0, 330.0, 2000.0 }, 0.3f } };
    for (const auto& c : cases)
    {
        // One channel at a time also keeps to the portable spectrum loops.
        const auto reference = [&] (int block, bool oneChannelAtATime = false)
        {
            // The reference path and the portable kernels are chosen together, so the one-channel
            // run differs from the base in both. AVX2 is allowed again before returning because
            // the setting outlives the unit.
            auto u = started (rate, c.controls);
            u->useReferencePath (oneChannelAtATime);
            drovak::dsp::stereo_kernels::allowAvx2 (! oneChannelAtATime);
            auto s = tones (rate, 20000, c.freqs, c.amplitude);
            // The right channel is made unlike the left, so swapped or mixed lanes can't go
            // unnoticed.
            for (size_t i = 0; i < s.size(); ++i)
                s.right[i] = 0.7f * s.left[i] + 0.01f * std::sin (0.01f * static_cast<float> (i));
            inBlocks (s, block, [&] (float* const* ch, int nc, int k) { u->process (ch, nc, k); });
            drovak::dsp::stereo_kernels::allowAvx2 (true);
            return s;
        };
        const auto base = reference (256);
        const auto oneAtATime = reference (256, true);
        EXPECT_EQ (oneAtATime.left, base.left) << c.name;
        EXPECT_EQ (oneAtATime.right, base.right) << c.name;
        // 255 and 257 shift the block edges by one more sample with each call against the base of
        // 256, so the edges drift past the analysis steps. 1 and 4096 cover the extremes.
        for (const int block : { 1, 255, 257, 4096 })
        {
            const auto other = reference (block);
            EXPECT_EQ (other.left, base.left) << c.name << " " << block;
            EXPECT_EQ (other.right, base.right) << c.name << " " << block;
        }
    }
}

TEST (DechuggerDeharsher, SwitchingOffAndOnRestartsAsAFreshUnit)
{
    // Off fades out over 10 ms, then clears the history and the analysis phase, so what follows
    // matches a unit that just started (under ASan this also guards the history copy after an off/on
    // at any phase).
    const double rate = 48000.0;
    const auto s = tones (rate, 20000, { 440.0, 3000.0 }, 0.3f);
    // 480 samples are the 10 ms fade at 48 kHz; 64 more let it end before the unit is switched on
    // again.
    const int off = 480 + 64;
    // The offsets switch off at different points of the analysis cycle. A phase left over would
    // place the later analysis on other samples than in the fresh unit.
    for (const int offset : { 1000, 1100, 1279 })
    {
        SCOPED_TRACE (offset);
        auto played = started (rate, deharshOnly (0.8f));
        Stereo a = s;
        played->process (a.pointers(), 2, offset);
        played->update ({});
        played->process (a.pointers (static_cast<size_t> (offset)), 2, off);
        for (const auto& cut : played->bandCutDb)
            EXPECT_EQ (cut.load(), 0.0f);
        played->update (deharshOnly (0.8f));
        const size_t from = static_cast<size_t> (offset) + off;
        for (size_t start = from; start < a.size(); start += 300)
            played->process (a.pointers (start), 2, static_cast<int> (std::min<size_t> (300, a.size() - start)));

        auto fresh = started (rate, deharshOnly (0.8f));
        // The fresh unit gets just the input from the restart on, so both units begin their
        // analysis at the same sample.
        Stereo tail (s.size() - from);
        std::copy (s.left.begin() + static_cast<long> (from), s.left.end(), tail.left.begin());
        std::copy (s.right.begin() + static_cast<long> (from), s.right.end(), tail.right.begin());
        inBlocks (tail, 300, [&] (float* const* ch, int nc, int k) { fresh->process (ch, nc, k); });
        for (size_t i = 0; i < tail.size(); ++i)
            ASSERT_EQ (a.left[from + i], tail.left[i]) << "at " << i;
    }
}

TEST (DechuggerDeharsher, AResonanceIsCutByAtMost12dBLessFarFromTheBand)
{
    struct Case { double rate; double tone; float band; int bandIndex; };
    // bandIndex names the band centred on the tone: 16000 / 2^((25 - 13) / 6) = 4000 Hz for 13,
    // and 16000 / 2^((25 - 7) / 6) = 2000 Hz for 7. The first case has to stay first, as it sets
    // nearCut for the second.
    const Case cases[] { { 48000.0, 4000.0, 4000.0f, 13 }, { 48000.0, 4000.0, 1000.0f, 13 }, { 96000.0, 2000.0, 2000.0f, 7 } };
    float nearCut = 0.0f;
    for (const auto& c : cases)
    {
        auto u = started (c.rate, deharshOnly (1.0f, c.band));
        auto s = tones (c.rate, static_cast<size_t> (c.rate * 0.5), { c.tone }, 0.3f);
        inBlocks (s, 512, [&] (float* const* ch, int nc, int k) { u->process (ch, nc, k); });
        const float cut = u->bandCutDb[static_cast<size_t> (c.bandIndex)].load();
        EXPECT_LE (cut, 12.0f);
        EXPECT_NEAR (u->bandFrequency[static_cast<size_t> (c.bandIndex)].load(), c.tone, c.rate / 2048.0);
        if (c.band == 4000.0f)
        {
            EXPECT_GT (cut, 6.0f);
            nearCut = cut;
        }
        else if (c.band == 1000.0f)
        {
            EXPECT_GT (cut, 0.0f);
            // Two octaves from the chosen band the same tone is still cut, but by less than half
            // as much.
            EXPECT_LT (cut, 0.5f * nearCut);
        }
        else
            EXPECT_GT (cut, 6.0f);
    }
}

TEST (DechuggerDeharsher, ManyResonancesAreScaledDownTogether)
{
    const double rate = 48000.0;
    auto u = started (rate, deharshOnly (1.0f, 4000.0f));
    auto s = tones (rate, 24000, { 2000.0, 2500.0, 3150.0, 3550.0, 4000.0, 4500.0, 5040.0, 5660.0, 6350.0 }, 0.15f);
    inBlocks (s, 512, [&] (float* const* ch, int nc, int k) { u->process (ch, nc, k); });

    double total = 0.0, ratio = -1.0;
    for (int k = 0; k < DechuggerDeharsher::numBands; ++k)
    {
        const float cut = u->bandCutDb[static_cast<size_t> (k)].load();
        if (cut <= 0.0f)
            continue;
        // The smoothed cut is the value before the common scaling, the published one is what is
        // applied. An equal quotient in each cutting band shows that one factor scales them all
        // and keeps their proportions.
        total += u->getSmoothedCut (k);
        const double r = cut / u->getSmoothedCut (k);
        if (ratio < 0.0)
            ratio = r;
        EXPECT_NEAR (r, ratio, 1.0e-5) << k;
    }
    // With a total of 12 dB or less there might be nothing to scale down, and the ratio check
    // below would prove nothing.
    ASSERT_GT (total, 12.0);
    EXPECT_LT (ratio, 1.0);

    // The response of the cuts as applied: nowhere much deeper than 12 dB.
    double deepest = 0.0;
    for (double f = 1500.0; f < 8000.0; f *= 1.002)
    {
        double gainDb = 0.0;
        for (int k = 0; k < DechuggerDeharsher::numBands; ++k)
        {
            const float cut = u->bandCutDb[static_cast<size_t> (k)].load();
            if (cut <= 0.0f)
                continue;
            BiquadCoefficients b;
            // Rebuilds each applied cut as a peaking filter with Q 7. Gains in dB add up for
            // filters in series, so where neighbouring skirts overlap the sum can go deeper than a
            // single band's cut.
            designPeakingBiquad (b, static_cast<float> (rate), u->bandFrequency[static_cast<size_t> (k)].load(), 7.0f, -cut);
            gainDb += responseDb (b, f, rate);
        }
        deepest = std::min (deepest, gainDb);
    }
    EXPECT_GT (deepest, -13.0);
}

TEST (DechuggerDeharsher, BandsAtOrAbove046FsNeverCut)
{
    // At 32 kHz band 25 (16 kHz) searches 15.1 .. 16 kHz but sits above 0.46 fs.
    const double rate = 32000.0;
    auto u = started (rate, deharshOnly (1.0f, 16000.0f));
    // The limit is 0.46 * 32000 = 14720 Hz. The 15500 Hz tone lies inside the band's search range,
    // so without the limit there would be a resonance to cut.
    auto s = tones (rate, 16000, { 15500.0 }, 0.3f);
    inBlocks (s, 512, [&] (float* const* ch, int nc, int k) { u->process (ch, nc, k); });
    EXPECT_EQ (u->bandCutDb[25].load(), 0.0f);
    EXPECT_EQ (u->getSmoothedCut (25), 0.0f);
}
TEST (DechuggerDeharsher, SwitchingTheDeharsherOffLetsItsCutsGoSmoothly)
{
    // A resonance cut by several dB; switched off, what the unit takes away bends smoothly (its
    // second difference stays far below the step cuts dropped at once would leave) and then stops.
    const double rate = 48000.0;
    // The tone's period is 48 samples, and 24012 = 500 * 48 + 12 lies a quarter period in. A cut
    // dropped there would leave its largest step.
    const size_t lead = 24012, tail = 2400; // the switch falls on a peak of the tone
    for (const auto off : { DechuggerDeharsher::Controls {}, deharshOnly (0.0f) })
    {
        auto u = started (rate, deharshOnly (1.0f, 1000.0f));
        auto s = tones (rate, lead + tail, { 1000.0 }, 0.3f);
        const auto x = s.left;
        u->process (s.pointers(), 2, static_cast<int> (lead));
        float deepest = 0.0f;
        for (const auto& c : u->bandCutDb)
            deepest = std::max (deepest, c.load());
        // Makes sure there is a cut to release: 3 dB already takes 0.29 * 0.3 = 0.09 off the peak.
        EXPECT_GT (deepest, 3.0f);
        u->update (off);
        u->process (s.pointers (lead), 2, static_cast<int> (tail));
        const auto cut = [&] (size_t i) { return x[i] - s.left[i]; };
        float bend = 0.0f;
        for (size_t i = lead - 64; i + 2 < lead + tail; ++i)
            bend = std::max (bend, std::abs (cut (i + 2) - 2.0f * cut (i + 1) + cut (i)));
        // A steady 1 kHz sine bends by (2 pi * 1000 / 48000)^2 = 0.017 of its amplitude, so the
        // part taken from a 0.3 tone stays near or below 0.005 by itself. The limit leaves room
        // for that and the fade, but not for a step of 0.09.
        EXPECT_LT (bend, 0.01f);
        // 600 samples are 12.5 ms, a little more than the 10 ms fade; from there on the output has
        // to equal the input exactly.
        for (size_t i = lead + 600; i < lead + tail; ++i)
            ASSERT_EQ (s.left[i], x[i]) << i;
    }
}
