#include <gtest/gtest.h>

#include "PitchTestSignals.h"
#include "PluckedCases.h"
#include "dsp/pitch/PitchShifter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using namespace korvex::test;

namespace
{
std::vector<float> run (PitchShiftEngine& e, int semitones, const std::vector<float>& x)
{
    std::vector<float> y (x.size());
    for (size_t i = 0; i < x.size(); ++i)
    {
        const float in[2] { x[i], 0.0f };
        float out[2];
        e.processSample (semitones, in, out);
        y[i] = out[0];
    }
    return y;
}
} // namespace

TEST (PitchShiftEngine, GeometryFollowsTheRate)
{
    struct Row { double rate; int decimation, minLag, maxLag, hop, grain, ring; double defaultPeriod; };
    const Row rows[] {
        { 44100.0, 11, 9, 240, 64, 88, 8192, 1058.4 },
        { 48000.0, 12, 8, 240, 64, 96, 8192, 1152.0 },
        { 96000.0, 24, 8, 240, 64, 192, 16384, 2304.0 },
        { 1000.0, 2, 8, 240, 64, 16, 2048, 192.0 },        // held at 8 kHz
        { 2.0e6, 192, 8, 240, 64, 1536, 131072, 18432.0 }, // held at 768 kHz
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.rate);
        PitchShiftEngine e;
        e.prepare (r.rate, 2);
        EXPECT_TRUE (e.isPrepared());
        EXPECT_EQ (e.getDecimation(), r.decimation);
        EXPECT_EQ (e.getMinLag(), r.minLag);
        EXPECT_EQ (e.getMaxLag(), r.maxLag);
        EXPECT_EQ (e.getAnalysisHop(), r.hop);
        EXPECT_EQ (e.getGrainLength(), r.grain);
        EXPECT_EQ (e.getMinDistance(), r.grain + 4);
        EXPECT_EQ (e.getRingSize(), r.ring);
        EXPECT_NEAR (e.getDefaultPeriod(), r.defaultPeriod, 1e-9);
    }
}

// At 0 semitones the heads never jump: the output is the input read minDistance + defaultPeriod
// behind the write position, an integer delay plus the engine's linear interpolation of the
// fractional part (0 at 48 and 96 kHz, 0.4 of a sample behind at 44.1 kHz). Compared bit for bit.
TEST (PitchShiftEngine, ZeroSemitonesIsTheInterpolatedRestDelayBitExact)
{
    for (const double rate : { 44100.0, 48000.0, 88200.0, 96000.0, 22050.0 })
    {
        SCOPED_TRACE (rate);
        PitchShiftEngine e;
        e.prepare (rate, 1);
        std::uint32_t seed = 3;
        std::vector<float> x (static_cast<size_t> (0.6 * rate));
        for (size_t i = 0; i < x.size(); ++i)
            x[i] = (i / 4000) % 2 == 0 ? 0.5f * noise (seed) : 0.0f; // bursts, so onsets fire
        std::vector<float> y (x.size());
        bool jumped = false;
        for (size_t i = 0; i < x.size(); ++i)
        {
            const float in[2] { x[i], 0.0f };
            float out[2];
            e.processSample (0, in, out);
            y[i] = out[0];
            jumped = jumped || e.isCrossfading();
        }
        EXPECT_FALSE (jumped);

        const double delay = e.getMinDistance() + e.getDefaultPeriod();
        const auto at = [&] (long long k) { return k < 0 ? 0.0f : x[static_cast<size_t> (k)]; };
        int mismatches = 0;
        for (size_t i = 0; i < x.size(); ++i)
        {
            const double p = static_cast<double> (i) - delay;
            const double whole = std::floor (p);
            const auto k = static_cast<long long> (whole);
            const float a = at (k), b = at (k + 1);
            const float expected = a + (b - a) * static_cast<float> (p - whole);
            mismatches += y[i] == expected ? 0 : 1;
        }
        EXPECT_EQ (mismatches, 0);
    }
}

// The measured pitch of a steady tone follows 2^(s/12) within 2 cents, shifting up and down.
TEST (PitchShiftEngine, ShiftedSteadyToneHasTheRatioPitch)
{
    struct Row { double rate; double f0; std::vector<int> shifts; };
    const Row rows[] {
        { 48000.0, 220.0, { -12, -7, -1, 1, 5, 12 } },
        { 44100.0, 110.0, { -12, -5, 2, 7, 12 } },
        { 96000.0, 330.0, { -3, 4, 12 } },
    };
    for (const auto& r : rows)
        for (const int s : r.shifts)
        {
            SCOPED_TRACE (testing::Message() << r.rate << " Hz, " << r.f0 << " Hz tone, " << s << " st");
            PitchShiftEngine e;
            e.prepare (r.rate, 1);
            const int order = r.rate > 50000.0 ? 17 : 16;
            const auto settle = static_cast<size_t> (0.4 * r.rate);
            const auto x = harmonicTone (r.rate, r.f0, { 1.0, 0.3, 0.1 }, settle + (size_t { 1 } << order));
            const auto y = run (e, s, x);
            EXPECT_TRUE (e.isLocked());
            const double want = r.f0 * std::pow (2.0, s / 12.0);
            EXPECT_NEAR (cents (peakFrequency (y, settle, order, r.rate), want), 0.0, 2.0);
        }
}

// A periodic tone locks on its period; a tone whose second harmonic is the stronger one must not
// lock on half the period, and a tone whose period is a multiple of a strong lock's keeps it.
TEST (PitchShiftEngine, TrackerLocksOnThePeriodNotAFractionOfIt)
{
    struct Row { double rate; double f0; std::vector<double> harmonics; };
    const Row rows[] {
        { 48000.0, 82.41, { 1.0, 0.5, 0.3, 0.2 } },
        { 48000.0, 110.0, { 0.5, 1.0 } },           // second harmonic twice the fundamental
        { 48000.0, 196.0, { 0.3, 1.0, 0.6, 0.4 } }, // weak fundamental
        { 44100.0, 329.63, { 1.0, 0.4 } },
        { 96000.0, 61.74, { 1.0, 0.8, 0.6, 0.5, 0.4 } },
        { 48000.0, 400.0, { 1.0 } },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (testing::Message() << r.rate << " Hz, " << r.f0 << " Hz");
        PitchShiftEngine e;
        e.prepare (r.rate, 1);
        const auto x = harmonicTone (r.rate, r.f0, r.harmonics, static_cast<size_t> (0.6 * r.rate));
        run (e, 7, x);
        ASSERT_TRUE (e.isLocked());
        const double period = r.rate / r.f0;
        const double m = std::round (e.getPeriod() / period);
        EXPECT_GE (m, 1.0);
        EXPECT_NEAR (e.getPeriod(), m * period, 0.005 * m * period);
    }
}

// Every single note of the quality tool's table, picked while the note before it still rings (its
// level hardly changes, so no level onset marks it), locks on its period within 30 ms of the pick
// and never on anything else once it has been heard for 100 ms.
TEST (PitchShiftEngine, PickedNotesLockWithin30Ms)
{
    namespace pq = korvex::pitchquality;
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
        for (const auto& c : pq::cases())
        {
            if (c.chord)
                continue;
            SCOPED_TRACE (testing::Message() << rate << " Hz, " << c.name);
            const auto x = pq::render (c, rate);
            const auto pick = static_cast<size_t> (pq::pickTime * rate);
            const double period = rate / c.notes[0];
            PitchShiftEngine e;
            e.prepare (rate, 1);
            double lockedAfterMs = -1.0;
            bool offPeriod = false;
            for (size_t i = 0; i < x.size(); ++i)
            {
                const float in[2] { x[i], 0.0f };
                float out[2];
                e.processSample (7, in, out);
                if (i < pick || ! e.isLocked())
                    continue;
                const double m = std::round (e.getPeriod() / period);
                const bool onMultiple = m >= 1.0 && std::abs (e.getPeriod() - m * period) <= 0.01 * m * period;
                if (onMultiple && lockedAfterMs < 0.0)
                    lockedAfterMs = 1000.0 * static_cast<double> (i - pick) / rate;
                offPeriod = offPeriod || (! onMultiple && i > pick + static_cast<size_t> (0.1 * rate));
            }
            EXPECT_GE (lockedAfterMs, 0.0);
            EXPECT_LE (lockedAfterMs, 30.0);
            EXPECT_FALSE (offPeriod);
        }
}

TEST (PitchShiftEngine, SilenceStaysSilentAtTheDefaultPeriod)
{
    PitchShiftEngine e;
    e.prepare (48000.0, 2);
    for (int i = 0; i < 48000; ++i)
    {
        const float in[2] {};
        float out[2] { 1.0f, 1.0f };
        e.processSample (12, in, out);
        ASSERT_EQ (out[0], 0.0f);
        ASSERT_EQ (out[1], 0.0f);
    }
    EXPECT_FALSE (e.isLocked());
    EXPECT_EQ (e.getPeriod(), e.getDefaultPeriod());
}

// The heads that are read stay inside the ring, behind the write position, whatever the shift, its changes and
// the input; shifting up the heard head keeps at least minDistance, shifting down it stays within a
// period and a crossfade's reach.
TEST (PitchShiftEngine, HeadsStayBetweenTheWriteAndTheRingEnd)
{
    for (const double rate : { 22050.0, 48000.0, 192000.0 })
    {
        SCOPED_TRACE (rate);
        PitchShiftEngine e;
        e.prepare (rate, 1);
        std::uint32_t seed = 11;
        int semitones = 12;
        float level = 0.0f;
        const auto n = static_cast<int> (2.0 * rate);
        const int size = e.getRingSize();
        for (int i = 0; i < n; ++i)
        {
            if (i % static_cast<int> (0.07 * rate) == 0)
            {
                semitones = static_cast<int> (noise (seed) * 12.5f);
                level = 0.5f * (1.0f + noise (seed));
            }
            const double t = i / rate;
            const float pluck = level * std::exp (-30.0f * static_cast<float> (std::fmod (t, 0.07)));
            const float in[2] { (i / 9000) % 3 == 0 ? 0.3f * noise (seed) : pluck * std::sin (static_cast<float> (2.0 * pi * 140.0 * t)), 0.0f };
            float out[2];
            e.processSample (semitones, in, out);
            // The idle head is not read (nor moved) outside a crossfade.
            for (const int h : { e.getActiveHead(), e.isCrossfading() ? 1 - e.getActiveHead() : e.getActiveHead() })
            {
                ASSERT_GE (e.headDistance (h), 1.0) << "sample " << i;
                ASSERT_LE (e.headDistance (h), size - 2.0) << "sample " << i;
            }
            if (! e.isCrossfading())
            {
                const double d = e.headDistance (e.getActiveHead());
                const double ratio = e.getRatio();
                if (ratio > 1.0)
                {
                    ASSERT_GT (d, e.getMinDistance() - 1.0) << "sample " << i;
                }
                if (ratio < 1.0)
                {
                    ASSERT_LT (d, e.getMinDistance() + e.getMaxPeriod() + e.getGrainLength() + e.getDefaultPeriod()) << "sample " << i;
                }
            }
        }
    }
}

TEST (PitchShiftEngine, SemitoneChangeWaitsForTheCrossfadeToEnd)
{
    PitchShiftEngine e;
    e.prepare (48000.0, 1);
    const auto x = harmonicTone (48000.0, 150.0, { 1.0, 0.5 }, 48000);
    int changes = 0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        const float in[2] { x[i], 0.0f };
        float out[2];
        const bool wasCrossfading = e.isCrossfading();
        const int before = e.getAppliedSemitones();
        const int wanted = (i / 997) % 2 == 0 ? 12 : 5;
        e.processSample (wanted, in, out);
        if (e.getAppliedSemitones() != before)
        {
            ++changes;
            EXPECT_FALSE (wasCrossfading) << "sample " << i;
        }
    }
    EXPECT_GT (changes, 10);
}

TEST (PitchShiftEngine, MonoBlocksGiveTheBitsOfSampleBySample)
{
    // Every count of up-filter sections on the way, shifts changed between blocks (some while a
    // crossfade runs), blocks of one sample up to past the engine's own chunk, non-finite input.
    struct Case { double rate; std::vector<int> semitones; int block; };
    const Case cases[] { { 48000.0, { 12, 12, 7, 7 }, 128 }, { 44100.0, { 1, 3, -5, 0, 12 }, 300 },
                         { 96000.0, { 5, 5, 11, 2 }, 1 }, { 48000.0, { -12, 9, 9, 4 }, 37 } };
    for (const auto& k : cases)
    {
        PitchShiftEngine blocks, samples;
        blocks.prepare (k.rate, 1);
        samples.prepare (k.rate, 1);
        const size_t n = static_cast<size_t> (k.rate * 0.6) * k.semitones.size();
        std::vector<float> x = harmonicTone (k.rate, 146.8, { 1.0, 0.6, 0.4, 0.3, 0.2 }, n, 0.4);
        std::uint32_t seed = 9;
        for (size_t i = 0; i < n; ++i)
            x[i] += 0.02f * noise (seed);
        x[n / 3] = std::numeric_limits<float>::infinity();
        x[n / 3 + 5] = std::numeric_limits<float>::quiet_NaN();

        std::vector<float> a = x, b (n);
        const size_t part = n / k.semitones.size();
        for (size_t start = 0; start < n; start += static_cast<size_t> (k.block))
        {
            const int m = static_cast<int> (std::min (static_cast<size_t> (k.block), n - start));
            const int s = k.semitones[std::min (start / part, k.semitones.size() - 1)];
            blocks.processMono (s, a.data() + start, m);
            for (int i = 0; i < m; ++i)
            {
                const float in[2] { x[start + static_cast<size_t> (i)], 0.0f };
                float out[2];
                samples.processSample (s, in, out);
                b[start + static_cast<size_t> (i)] = out[0];
            }
        }
        size_t differing = 0;
        for (size_t i = 0; i < n; ++i)
            differing += a[i] != b[i];
        EXPECT_EQ (differing, 0u) << k.rate << " Hz, blocks of " << k.block;
        EXPECT_EQ (blocks.getOnsetCount(), samples.getOnsetCount());
    }
}

TEST (PitchShifter, UnpreparedOrInvalidRateGivesSilenceAndNoLatency)
{
    for (const double rate : { std::numeric_limits<double>::quiet_NaN(), 0.0, -48000.0 })
    {
        PitchShifter p;
        EXPECT_FALSE (p.isPrepared());
        p.prepare (rate, 64, 1);
        EXPECT_FALSE (p.isPrepared());
        EXPECT_EQ (p.getLatencySamples(), 0);
        std::vector<float> left (64, 0.5f), right (64, 0.5f);
        float* ch[2] { left.data(), right.data() };
        p.process (ch, 2, 64);
        EXPECT_TRUE (std::all_of (left.begin(), left.end(), [] (float v) { return v == 0.0f; }));
        EXPECT_TRUE (std::all_of (right.begin(), right.end(), [] (float v) { return v == 0.0f; }));
    }
    PitchShifter p;
    p.prepare (48000.0, 64, 1);
    EXPECT_EQ (p.getLatencySamples(), 4);
    p.setSemitones (40);
    EXPECT_EQ (p.getSemitones(), 12);
}

// A one-channel shifter given two channels writes zeros into the second; non-finite input enters
// as silence and the shifter keeps working.
TEST (PitchShifter, OneChannelEngineAndNonFiniteInput)
{
    PitchShifter p;
    p.prepare (48000.0, 256, 1);
    p.setSemitones (-12);
    std::vector<float> left (256), right (256, 0.7f);
    float* ch[2] { left.data(), right.data() };
    std::uint32_t seed = 5;
    double sum = 0.0;
    for (int block = 0; block < 400; ++block)
    {
        for (size_t i = 0; i < left.size(); ++i)
            left[i] = block == 50 && i % 7 == 0 ? std::numeric_limits<float>::quiet_NaN() : 0.3f * noise (seed);
        std::fill (right.begin(), right.end(), 0.7f);
        p.process (ch, 2, 256);
        for (size_t i = 0; i < left.size(); ++i)
        {
            ASSERT_TRUE (std::isfinite (left[i]));
            ASSERT_EQ (right[i], 0.0f);
            if (block > 300)
                sum += left[i] * left[i];
        }
    }
    EXPECT_GT (sum, 1.0);
}
