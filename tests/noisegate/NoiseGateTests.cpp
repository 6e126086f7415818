#include "AllocationCounter.h"

#include "noisegate/NoiseGate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

using namespace dsp::noise_gate;

namespace
{
using Channels = std::vector<std::vector<float>>;

// The settings the processor uses, with a threshold that is easy to read.
TriggerParams processorParams (double thresholdDb = -50.0)
{
    return TriggerParams (0.01, thresholdDb, 0.1, 0.005, 0.01, 0.05);
}

float amplitudeForDb (double db) { return static_cast<float> (std::pow (10.0, db / 20.0)); }

// +a, -a, +a, ...: a constant square, so the detector sees exactly a^2 and out/in is the gain.
void appendLevel (std::vector<float>& x, size_t frames, double db)
{
    const float a = db <= -400.0 ? 0.0f : amplitudeForDb (db);
    for (size_t i = 0; i < frames; ++i)
        x.push_back ((x.size() & 1) ? -a : a);
}

struct Rig
{
    Trigger trigger;
    Gain gain;

    Rig (double rate, const TriggerParams& p, int maxChannels, int maxFrames)
    {
        trigger.prepare (maxChannels, maxFrames);
        gain.prepare (maxChannels, maxFrames);
        trigger.AddListener (&gain);
        trigger.SetParams (p);
        trigger.SetSampleRate (rate);
    }

    // Runs the whole signal through in blocks given by the size pattern (repeated).
    Channels run (const Channels& in, const std::vector<size_t>& sizes)
    {
        Channels out (in.size(), std::vector<float> (in[0].size()));
        std::vector<std::vector<float>> scratch (in.size());
        std::vector<float*> ptrs (in.size());
        size_t pos = 0, k = 0;
        while (pos < in[0].size())
        {
            const size_t n = std::min (sizes[k++ % sizes.size()], in[0].size() - pos);
            for (size_t c = 0; c < in.size(); ++c)
            {
                scratch[c].assign (in[c].begin() + static_cast<long> (pos), in[c].begin() + static_cast<long> (pos + n));
                ptrs[c] = scratch[c].data();
            }
            trigger.Process (ptrs.data(), ptrs.size(), n);
            float** o = gain.Process (ptrs.data(), ptrs.size(), n);
            for (size_t c = 0; c < in.size(); ++c)
                std::copy (o[c], o[c] + n, out[c].begin() + static_cast<long> (pos));
            pos += n;
        }
        return out;
    }
};

std::vector<double> gainCurve (const std::vector<float>& in, const std::vector<float>& out)
{
    std::vector<double> g (in.size(), 0.0);
    for (size_t i = 0; i < in.size(); ++i)
        g[i] = in[i] != 0.0f ? static_cast<double> (out[i]) / in[i] : 0.0;
    return g;
}

// Noise whose level jumps between loud and well below the threshold every few milliseconds.
std::vector<float> burstyNoise (size_t frames, double rate, double thresholdDb, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    std::uniform_real_distribution<double> level (thresholdDb - 40.0, thresholdDb + 30.0);
    std::uniform_int_distribution<int> length (static_cast<int> (0.001 * rate), static_cast<int> (0.08 * rate));
    std::vector<float> x;
    while (x.size() < frames)
    {
        const float a = amplitudeForDb (level (rng));
        for (int i = length (rng); i > 0 && x.size() < frames; --i)
            x.push_back (a * noise (rng));
    }
    return x;
}

size_t firstIndex (const std::vector<double>& g, size_t from, bool (*pred) (double))
{
    for (size_t i = from; i < g.size(); ++i)
        if (pred (g[i]))
            return i;
    return g.size();
}
} // namespace

TEST (NoiseGate, SteadyGainFollowsTheExpanderLaw)
{
    struct Case { double ratio; double levelRelDb; bool startOpen; double expectedGainDb; };
    const Case cases[] = {
        { 0.1, +10.0, false, 0.0 },
        { 0.1, +0.5, false, 0.0 },
        { 0.1, -1.0, false, -9.0 },    // closed: 1/ratio - 1 = 9 dB of reduction per dB
        { 0.1, -1.0, true, 0.0 },      // open: inside the hysteresis band it stays open
        { 0.1, -3.0, true, -27.0 },
        { 0.1, -5.0, false, -45.0 },
        { 0.5, -6.0, false, -6.0 },
        { 0.25, -2.0, false, -6.0 },   // exponents of whole halves: 1.5, 1, 9.5
        { 1.0 / 3.0, -2.0, false, -4.0 },
        { 0.05, -2.0, false, -38.0 },
        { 0.3, -3.0, false, -7.0 },    // and one of none
        { 1.0, -40.0, false, 0.0 },    // ratio 1 never gates
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "ratio " << c.ratio << " level " << c.levelRelDb << " open " << c.startOpen);
        const double thr = -50.0;
        auto p = processorParams (thr);
        p.ratio = c.ratio;
        Rig rig (48000.0, p, 1, 512);
        std::vector<float> x;
        if (c.startOpen)
            appendLevel (x, 9600, thr + 20.0);
        const size_t settleFrom = x.size() + 38400;
        appendLevel (x, 48000, thr + c.levelRelDb);
        const auto out = rig.run ({ x }, { 512 });
        const auto g = gainCurve (x, out[0]);
        for (size_t i = settleFrom; i < g.size(); i += 97)
            ASSERT_NEAR (20.0 * std::log10 (g[i]), c.expectedGainDb, 0.01) << "at " << i;
    }
}

TEST (NoiseGate, OpensAndClosesWithTheGivenTimes)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (testing::Message() << rate << " Hz");
        const double thr = -50.0, loud = thr + 20.0, quiet = thr - 40.0;
        const auto p = processorParams (thr);
        Rig rig (rate, p, 1, 256);

        const size_t silence = static_cast<size_t> (0.1 * rate), loudFrames = static_cast<size_t> (0.3 * rate);
        std::vector<float> x;
        appendLevel (x, silence, -1000.0);
        appendLevel (x, loudFrames, loud);
        appendLevel (x, static_cast<size_t> (0.3 * rate), quiet);
        const auto out = rig.run ({ x }, { 256 });
        const auto g = gainCurve (x, out[0]);

        // Predicted detector crossings (mean square, one pole).
        const double a = -std::expm1 (-1.0 / (p.time * rate));
        const double pLoud = std::pow (10.0, loud / 10.0), pQuiet = std::pow (10.0, quiet / 10.0);
        const double pOpen = std::pow (10.0, thr / 10.0), pClose = pOpen * std::pow (10.0, -Trigger::hysteresisDb / 10.0);
        const auto crossUp = static_cast<size_t> (std::ceil (std::log (1.0 - pOpen / pLoud) / std::log (1.0 - a))) - 1;
        const auto crossDown = static_cast<size_t> (std::ceil (std::log ((pClose - pQuiet) / (pLoud - pQuiet)) / std::log (1.0 - a))) - 1;
        const auto openFrames = static_cast<size_t> (std::lround (p.openTime * rate));
        const auto holdFrames = static_cast<size_t> (std::lround (p.holdTime * rate));
        const auto closeFrames = static_cast<size_t> (std::lround (p.closeTime * rate));

        // Opening: below the threshold the expander lets a little through; once the detector
        // crosses, the gain ramps up to 1 within the open time.
        const size_t fullyOpen = firstIndex (g, silence, [] (double v) { return v >= 1.0 - 1e-6; });
        EXPECT_LT (g[silence + crossUp - 1], 0.9);
        EXPECT_GE (fullyOpen, silence + openFrames - 1); // never faster than the open time
        EXPECT_LE (fullyOpen, silence + crossUp + openFrames + 1);

        // Closing: fully open through the hold, then down 60 dB within the close time.
        const size_t stepDown = silence + loudFrames;
        const size_t firstCut = firstIndex (g, stepDown, [] (double v) { return v < 1.0 - 1e-6; });
        const size_t down60 = firstIndex (g, stepDown, [] (double v) { return v <= 1e-3; });
        EXPECT_NEAR (double (firstCut), double (stepDown + crossDown + holdFrames), 2.0);
        EXPECT_NEAR (double (down60 - firstCut), 0.999 * closeFrames, 2.0); // linear in gain: -60 dB at 99.9 %
    }
}

TEST (NoiseGate, GainChangePerSampleIsBounded)
{
    for (const double rate : { 44100.0, 48000.0, 192000.0 })
    {
        for (const size_t prepared : { size_t (512), size_t (64) }) // 64: every block is larger than prepared
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, prepared " << prepared);
            const auto p = processorParams (-45.0);
            Rig rig (rate, p, 1, static_cast<int> (prepared));
            const auto x = burstyNoise (static_cast<size_t> (2.0 * rate), rate, p.threshold, 7);
            const auto out = rig.run ({ x }, { 512 });
            const double bound = 1.0 / (p.openTime * rate); // the open ramp is the faster one
            double largest = 0.0;
            for (size_t i = 1; i < x.size(); ++i)
                if (std::fabs (x[i]) > 1e-7f && std::fabs (x[i - 1]) > 1e-7f)
                    largest = std::max (largest, std::fabs (double (out[0][i]) / x[i] - double (out[0][i - 1]) / x[i - 1]));
            EXPECT_LE (largest, bound + 3e-7); // float rounding of the gain and of out/in
            EXPECT_GT (largest, 0.5 * bound); // the signal really did open and close the gate
        }
    }
}

TEST (NoiseGate, SilenceStaysSilentAndHumIsGated)
{
    // The processor's default threshold against a single-coil hum at about -70 dBFS.
    const double rate = 48000.0;
    Rig rig (rate, processorParams (-66.6), 2, 128);
    std::vector<float> hum, x;
    for (size_t i = 0; i < 48000; ++i)
        hum.push_back (amplitudeForDb (-70.0 + 3.0) * static_cast<float> (std::sin (2.0 * M_PI * 60.0 * i / rate)));
    x = hum;                            // from the start: the gate starts closed, no burst of hum
    appendLevel (x, 4800, -10.0);       // a note
    appendLevel (x, 48000, -1000.0);    // digital silence
    const size_t humAgain = x.size();
    x.insert (x.end(), hum.begin(), hum.end());
    appendLevel (x, 48000, -100.0);     // a noise floor far below the threshold

    const auto out = rig.run ({ x, x }, { 128 });
    double humIn = 0.0, humOut = 0.0, floorPeak = 0.0;
    for (size_t c = 0; c < 2; ++c)
    {
        for (size_t i = 0; i < x.size(); ++i)
        {
            ASSERT_TRUE (x[i] != 0.0f || out[c][i] == 0.0f) << "channel " << c << " frame " << i;
            if (i < 48000 || (i >= humAgain + 9600 && i < humAgain + 48000))
            {
                humIn += double (x[i]) * x[i];
                humOut += double (out[c][i]) * out[c][i];
            }
            if (i >= humAgain + 48000 + 4800)
                floorPeak = std::max (floorPeak, double (std::fabs (out[c][i])));
        }
    }
    // 3.4 dB below the threshold at ratio 0.1: about 30 dB down on average.
    EXPECT_LT (10.0 * std::log10 (humOut / humIn), -28.0);
    EXPECT_LT (floorPeak, 1.0e-12);
    EXPECT_EQ (rig.trigger.GetState(), Trigger::State::closing);
}

TEST (NoiseGate, NonFiniteInputCountsAsSilence)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    auto x = burstyNoise (48000, 48000.0, -45.0, 3);
    auto clean = x;
    std::vector<float> bad = x;
    const size_t hits[] = { 100, 101, 5000, 12000, 12001, 30000 };
    const float values[] = { nan, inf, -inf, nan, nan, inf };
    for (size_t k = 0; k < 6; ++k)
    {
        bad[hits[k]] = values[k];
        clean[hits[k]] = 0.0f;
    }
    for (size_t i = 20000; i < 20128; ++i) // a whole block of NaN
    {
        bad[i] = nan;
        clean[i] = 0.0f;
    }

    Rig a (48000.0, processorParams (-45.0), 1, 128), b (48000.0, processorParams (-45.0), 1, 128);
    const auto outBad = a.run ({ bad }, { 128 });
    const auto outClean = b.run ({ clean }, { 128 });
    for (size_t i = 0; i < x.size(); ++i)
    {
        ASSERT_TRUE (std::isfinite (outBad[0][i])) << i;
        ASSERT_EQ (outBad[0][i], outClean[0][i]) << i;
    }
    EXPECT_TRUE (std::isfinite (a.trigger.GetGain()));

    // Huge but finite samples must not overflow the detector, nor keep the gate open for long.
    std::vector<float> huge (4800, 3.0e38f);
    appendLevel (huge, 14400, -100.0);
    const auto outHuge = a.run ({ huge }, { 128 });
    for (float v : outHuge[0])
        ASSERT_TRUE (std::isfinite (v));
    EXPECT_EQ (a.trigger.GetState(), Trigger::State::closing);
}

TEST (NoiseGate, NonFiniteSettingsKeepThePreviousOnes)
{
    Trigger t;
    t.prepare (2, 64);
    t.SetParams (processorParams (-60.0));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    t.SetParams (TriggerParams (nan, nan, nan, nan, nan, nan));
    EXPECT_EQ (t.GetParams().threshold, -60.0);
    EXPECT_EQ (t.GetParams().time, 0.01);
    EXPECT_EQ (t.GetParams().ratio, 0.1);
    EXPECT_EQ (t.GetParams().closeTime, 0.05);
    t.SetSampleRate (44100.0);
    t.SetSampleRate (nan);
    t.SetSampleRate (0.0);
    t.SetSampleRate (-48000.0);
    EXPECT_EQ (t.GetSampleRate(), 44100.0);
    t.SetParams (TriggerParams (-1.0, -1.0e9, 5.0, -1.0, -1.0, -1.0));
    EXPECT_EQ (t.GetParams().time, 0.0);
    EXPECT_EQ (t.GetParams().threshold, -200.0);
    EXPECT_EQ (t.GetParams().ratio, 1.0);
}

TEST (NoiseGate, StereoIsLinkedToTheLoudestChannel)
{
    // A power-of-two scale is exact in float, so the quiet channel's output must be exactly the
    // loud one's, scaled: one gain for both channels.
    const float scale = 1.0f / 128.0f;
    const auto x = burstyNoise (48000, 48000.0, -45.0, 11);
    std::vector<float> quiet (x.size());
    std::transform (x.begin(), x.end(), quiet.begin(), [scale] (float v) { return v * scale; });

    Rig mono (48000.0, processorParams (-45.0), 2, 256);
    const auto ref = mono.run ({ x }, { 256 });
    for (const bool loudLeft : { true, false })
    {
        SCOPED_TRACE (loudLeft ? "loud left" : "loud right");
        Rig stereo (48000.0, processorParams (-45.0), 2, 256);
        const auto out = loudLeft ? stereo.run ({ x, quiet }, { 256 }) : stereo.run ({ quiet, x }, { 256 });
        const auto& loudOut = out[loudLeft ? 0 : 1];
        const auto& quietOut = out[loudLeft ? 1 : 0];
        for (size_t i = 0; i < x.size(); ++i)
        {
            ASSERT_EQ (loudOut[i], ref[0][i]) << i; // the loud channel decides
            ASSERT_EQ (quietOut[i], ref[0][i] * scale) << i;
        }
    }
}

TEST (NoiseGate, BlockSizeDoesNotChangeTheOutput)
{
    const double rate = 48000.0;
    const auto p = processorParams (-45.0);
    const auto l = burstyNoise (60000, rate, p.threshold, 21);
    const auto r = burstyNoise (60000, rate, p.threshold, 22);

    Rig whole (rate, p, 2, 60000);
    const auto ref = whole.run ({ l, r }, { 60000 });

    std::mt19937 rng (5);
    std::uniform_int_distribution<size_t> any (1, 4096);
    std::vector<size_t> varying (200);
    for (auto& n : varying)
        n = any (rng);

    const std::vector<std::vector<size_t>> patterns = { { 1 }, { 2 }, { 3 }, { 37 }, { 128 }, { 1000 }, { 4096 }, varying };
    for (const auto& pattern : patterns)
    {
        SCOPED_TRACE (testing::Message() << "first block " << pattern[0] << ", " << pattern.size() << " sizes");
        Rig chunked (rate, p, 2, 4096);
        const auto out = chunked.run ({ l, r }, pattern);
        ASSERT_EQ (out, ref);
    }

    // Blocks larger than prepared: close to the reference, with the error the interpolation allows.
    Rig small (rate, p, 2, 64);
    const auto out = small.run ({ l, r }, { 1000 });
    const double tolerance = 16.0 / (p.openTime * rate); // stride 16 times the largest gain step
    for (size_t c = 0; c < 2; ++c)
        for (size_t i = 0; i < l.size(); ++i)
            ASSERT_NEAR (out[c][i], ref[c][i], tolerance * std::fabs (c == 0 ? l[i] : r[i]) + 1e-9) << c << " " << i;
}

// The two-channel loop must gate as the general one does (three channels, the third null), and the
// in-place gain must write what Process returns, at every block size and for non-finite samples.
TEST (NoiseGate, FastPathsMatchTheGeneralLoop)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const double rate = 48000.0;
    const auto p = processorParams (-45.0);
    auto l = burstyNoise (60000, rate, p.threshold, 31);
    auto r = burstyNoise (60000, rate, p.threshold - 6.0, 32);
    l[1000] = nan, r[2000] = inf, l[30000] = -inf, r[30001] = nan, r[45000] = 3.0e38f;

    Rig general (rate, p, 3, 512), fast (rate, p, 2, 512);
    const std::vector<size_t> sizes { 128, 1, 37, 512, 700, 3 };
    size_t pos = 0, k = 0;
    while (pos < l.size())
    {
        const size_t n = std::min (sizes[k++ % sizes.size()], l.size() - pos);
        SCOPED_TRACE (testing::Message() << "block of " << n << " at " << pos);
        std::vector<float> a (l.begin() + static_cast<long> (pos), l.begin() + static_cast<long> (pos + n));
        std::vector<float> b (r.begin() + static_cast<long> (pos), r.begin() + static_cast<long> (pos + n));
        auto a2 = a, b2 = b;
        float* three[] { a.data(), b.data(), nullptr };
        general.trigger.Process (three, 3, n);
        float** ref = general.gain.Process (three, 3, n);
        float* two[] { a2.data(), b2.data() };
        fast.trigger.Process (two, 2, n);
        fast.gain.ProcessInPlace (two, 2, n);
        ASSERT_EQ (fast.trigger.GetGain(), general.trigger.GetGain());
        ASSERT_EQ (fast.trigger.GetState(), general.trigger.GetState());
        for (size_t i = 0; i < n; ++i)
        {
            ASSERT_EQ (a2[i], ref[0][i]) << i;
            ASSERT_EQ (b2[i], ref[1][i]) << i;
        }
        pos += n;
    }
}

TEST (NoiseGate, ProcessDoesNotAllocate)
{
    Trigger trigger;
    Gain gain;
    trigger.prepare (2, 128);
    gain.prepare (2, 128);
    trigger.AddListener (&gain);
    auto x = burstyNoise (4096, 48000.0, -45.0, 1);
    auto y = x;
    float* ptrs[2] = { x.data(), y.data() };

    size_t allocations = 0;
    {
        ScopedAllocationCount counter;
        trigger.SetParams (processorParams (-45.0));
        trigger.SetSampleRate (48000.0);
        trigger.AddListener (&gain);
        for (size_t n : { size_t (128), size_t (1), size_t (77), size_t (4096) }) // 4096: larger than prepared
        {
            trigger.Process (ptrs, 2, n);
            gain.Process (ptrs, 2, n);
            trigger.Process (ptrs, 1, n);
            gain.Process (ptrs, 1, n);
            trigger.Process (ptrs, 3, n > 2048 ? 2048 : n); // more channels than prepared
        }
        trigger.reset();
        gain.reset();
        allocations = counter.count();
    }
    EXPECT_EQ (allocations, 0u);
}

TEST (NoiseGate, ListenersSurviveEitherSideGoingFirst)
{
    std::vector<float> x (256, 0.5f);
    float* ptrs[1] = { x.data() };

    auto trigger = std::make_unique<Trigger>();
    trigger->prepare (1, 256);
    {
        Gain gain;
        gain.prepare (1, 256);
        trigger->AddListener (&gain);
        trigger->AddListener (&gain);
        trigger->Process (ptrs, 1, 256);
        gain.Process (ptrs, 1, 256);
    }
    trigger->Process (ptrs, 1, 256); // the gone gain stage must not be called

    Gain gain;
    gain.prepare (1, 256);
    trigger->AddListener (&gain);
    trigger->Process (ptrs, 1, 256);
    const float held = gain.Process (ptrs, 1, 256)[0][255] / 0.5f;
    trigger.reset();
    const float after = gain.Process (ptrs, 1, 256)[0][0] / 0.5f; // holds the last gain
    EXPECT_FLOAT_EQ (after, held);

    // Moving a gain stage to another trigger detaches it from the first.
    Trigger a, b;
    a.prepare (1, 256);
    b.prepare (1, 256);
    Gain g;
    g.prepare (1, 256);
    EXPECT_TRUE (a.AddListener (&g));
    EXPECT_TRUE (b.AddListener (&g));
    a.prepare (1, 256);
    a.Process (ptrs, 1, 256);
    b.Process (ptrs, 1, 256);
    EXPECT_FLOAT_EQ (g.Process (ptrs, 1, 256)[0][255] / 0.5f, b.GetGain());
}
