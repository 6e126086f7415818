/*
 * Measures an equaliser with automatic make-up gain against its own designed responses, a direct
 * sum over the weight table, a double-precision filter and further instances of itself. The start
 * helper prepares, updates and snaps an instance; later updates change the controls while the
 * filter states carry on. A played level contains both band gain and make-up, so comparisons with
 * a design add the make-up or apply it to the reference. The exact comparisons cover flat
 * settings, an unprepared unit and stereo against single channels.
 */
#include <gtest/gtest.h>

#include "EffectTestSignals.h"
#include "dsp/effects/ContourEq.h"
#include "dsp/effects/ContourWeights.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numeric>

using namespace effects_test;

namespace
{
// Gains and both variable filters keep their defaults, which leave the signal unchanged, so a test
// sets just what it studies.
ContourEq::Controls flatOn()
{
    ContourEq::Controls c;
    c.on = true;
    return c;
}

// Snapping after update starts the make-up at its target; otherwise its glide would show in the
// measured levels.
void start (ContourEq& eq, double rate, const ContourEq::Controls& c)
{
    eq.prepare (rate, 512);
    eq.update (c);
    eq.snapToTargets();
}

// Steady-state gain in dB of the equaliser for a sine at f.
double sineGainDb (ContourEq& eq, double rate, double f)
{
    // Half a second, with the second half measured, so the start-up transient has a quarter second
    // to die away. The result includes the make-up gain.
    const auto n = static_cast<size_t> (rate * 0.5);
    Stereo s (n);
    s.left = sine (f, rate, n, 0.25f);
    s.right = s.left;
    const auto in = s.left;
    inBlocks (s, 512, [&] (float* const* ch, int nc, int k) { eq.process (ch, nc, k); });
    const size_t from = n / 2;
    return db (rms (s.left, from, n) / rms (in, from, n));
}

double designedGainDb (const ContourEq::Band& b, double f, double rate) { return responseDb (b, f, rate); }
} // namespace

TEST (ContourEq, MakeUpWeightsKeepTheGivenRowsAndSumTo96)
{
    struct Row { int i; float set0, set1; };
    const Row rows[] { { 0, 0.012f, 0.0001f }, { 10, 0.1926f, 0.028f }, { 20, 2.2902f, 2.8314f }, { 23, 2.0401f, 3.3574f },
                       { 40, 0.546f, 0.8057f }, { 60, 1.7026f, 1.2622f }, { 70, 2.0662f, 1.8478f }, { 80, 0.8598f, 0.1027f },
                       { 95, 0.0338f, 0.044f } };
    for (const auto& r : rows)
    {
        EXPECT_EQ (contourMakeUpWeights[0][r.i], r.set0) << r.i;
        EXPECT_EQ (contourMakeUpWeights[1][r.i], r.set1) << r.i;
    }
    for (int set = 0; set < 2; ++set)
    {
        const auto* w = contourMakeUpWeights[set];
        EXPECT_NEAR (std::accumulate (w, w + 96, 0.0), 96.0, 1.0e-3);
        // The position of the largest weight tells the tables apart: 2.2902 at index 20 in set 0,
        // 3.3574 at index 23 in set 1.
        EXPECT_EQ (std::max_element (w, w + 96) - w, set == 0 ? 20 : 23);
        EXPECT_GT (*std::min_element (w, w + 96), 0.0f);
    }
}

TEST (ContourEq, EachBandPeaksAtItsCentreAtThreeRates)
{
    for (const double rate : { 44100.0, 96000.0, 192000.0 })
        for (int j = 0; j < ContourEq::numBands; ++j)
        {
            const double f = ContourEq::centres[static_cast<size_t> (j)];
            SCOPED_TRACE (testing::Message() << rate << " Hz, band " << f);
            ContourEq eq;
            auto c = flatOn();
            c.gains[static_cast<size_t> (j)] = 12.0f;
            start (eq, rate, c);
            // The tone passes through the band and the make-up, so the expected level is 12 dB
            // plus this value, which is negative for a boost.
            const double makeUp = db (eq.getMakeUpGain());
            EXPECT_NEAR (sineGainDb (eq, rate, f), 12.0 + makeUp, 0.1);
            // An octave away the response is the designed one (Q 1.4), not the centre's.
            if (j < ContourEq::numBands - 1)
            {
                // The top band is left out because twice 16 kHz lies above half of 44.1 kHz. A
                // second instance keeps the first tone's ringing out of this measurement.
                ContourEq again;
                start (again, rate, c);
                EXPECT_NEAR (sineGainDb (again, rate, 2.0 * f), designedGainDb (eq.band (0, j), 2.0 * f, rate) + makeUp, 0.1);
            }
        }
}

TEST (ContourEq, FlatAndOpenPassesTheInputBitForBit)
{
    ContourEq eq;
    start (eq, 48000.0, flatOn());
    // 100 ms of silence lets the start-up fade reach 1; a gain even slightly below that would
    // spoil exact equality.
    Stereo warm (4800);
    inBlocks (warm, 256, [&] (float* const* ch, int nc, int n) { eq.process (ch, nc, n); });
    Stereo s (4096);
    s.left = noise (s.size(), 0.5f, 1);
    s.right = noise (s.size(), 0.5f, 2);
    const auto l = s.left, r = s.right;
    inBlocks (s, 100, [&] (float* const* ch, int nc, int n) { eq.process (ch, nc, n); });
    EXPECT_EQ (s.left, l);
    EXPECT_EQ (s.right, r);
}

TEST (ContourEq, MakeUpFollowsTheBandsAndTheWeightSet)
{
    struct Case { float gain; bool below; };
    for (const Case k : { Case { 12.0f, true }, Case { -12.0f, false } })
    {
        ContourEq eq;
        auto c = flatOn();
        c.gains[2] = k.gain;
        start (eq, 48000.0, c);
        const float withCab = eq.getMakeUpGain();
        EXPECT_EQ (withCab < 1.0f, k.below) << k.gain;
        const auto shape = eq.band (0, 2);

        c.irEnabled = false;
        eq.update (c);
        // The switch selects the other weight set. The getter shows the new value before a block
        // is processed, while the band keeps its design.
        EXPECT_NE (eq.getMakeUpGain(), withCab);
        EXPECT_EQ (eq.band (0, 2).b0, shape.b0);
        EXPECT_EQ (eq.band (0, 2).a1, shape.a1);

        // Below 0.01 dB of change nothing is redesigned; at 0.04 dB a band is inactive.
        c.gains[2] = k.gain + 0.005f;
        eq.update (c);
        EXPECT_EQ (eq.band (0, 2).b0, shape.b0);
        // This change is far above the redesign step, yet the band now counts as flat. With no
        // band active the make-up is exactly 1, not merely close to it.
        c.gains[2] = 0.04f;
        eq.update (c);
        EXPECT_FALSE (eq.isBandActive (2));
        EXPECT_EQ (eq.getMakeUpGain(), 1.0f);
    }
}

TEST (ContourEq, MakeUpIgnoresPointsAboveNyquist)
{
    // At 22.05 kHz only the 16 kHz band is set (designed at 10.8 kHz): points past 11025 Hz would
    // read the response's mirror image, which a direct evaluation over the kept points doesn't.
    const double rate = 22050.0;
    ContourEq eq;
    auto c = flatOn();
    c.gains[9] = 12.0f;
    start (eq, rate, c);
    double weighted = 0.0, sum = 0.0;
    for (int i = 0; i < 96; ++i)
    {
        // 96 points evenly spaced in pitch from 30 Hz to 30 * 1600 / 3 = 16000 Hz. Point 89 lies
        // near 10760 Hz and point 90 near 11500 Hz, so at this rate points 0 to 89 count.
        const double f = 30.0 * std::pow (1600.0 / 3.0, i / 95.0);
        if (f >= 0.5 * rate)
            break;
        const double g = std::pow (10.0, designedGainDb (eq.band (0, 9), f, rate) / 10.0);
        weighted += contourMakeUpWeights[1][i] * g;
        sum += contourMakeUpWeights[1][i];
    }
    // The mean is taken over power, hence dB / 10 above. Dividing by the sum of the kept weights
    // leaves a flat response at 1. The exponent turns mean power into gain: a mean of 4 gives
    // 4^-0.265 = 0.69.
    EXPECT_NEAR (eq.getMakeUpGain(), std::pow (weighted / sum, -0.265), 1.0e-5);
}

TEST (ContourEq, ReactivatedBandStartsFromRest)
{
    // +12 dB at 125 Hz, flat for a while, then +0.5 dB: the band must behave as freshly set.
    const double rate = 48000.0;
    const auto n = static_cast<size_t> (rate);
    const auto in = sine (125.0, rate, 3 * n, 0.5f);
    ContourEq played;
    auto c = flatOn();
    c.gains[2] = 12.0f;
    start (played, rate, c);
    Stereo s (3 * n);
    s.left = in;
    s.right = in;
    played.process (s.pointers(), 2, static_cast<int> (n));
    c.gains[2] = 0.0f;
    // If the band kept its states from the +12 dB stretch while inactive, they would ring into the
    // output once it comes back.
    played.update (c);
    played.process (s.pointers (n), 2, static_cast<int> (n));
    c.gains[2] = 0.5f;
    played.update (c);
    played.snapToTargets(); // the make-up's glide is not what this compares
    played.process (s.pointers (2 * n), 2, static_cast<int> (n));

    ContourEq fresh;
    start (fresh, rate, c);
    Stereo faded (n / 4); // silence leaves the states at rest and the fade at 1
    fresh.process (faded.pointers(), 2, static_cast<int> (faded.size()));
    Stereo t (n);
    // The fresh unit gets the same samples as the third stretch, so the tone's phase matches and
    // the outputs compare one by one.
    t.left.assign (in.begin() + static_cast<long> (2 * n), in.end());
    t.right = t.left;
    fresh.process (t.pointers(), 2, static_cast<int> (n));
    double worst = 0.0;
    for (size_t i = 0; i < n; ++i)
        worst = std::max (worst, static_cast<double> (std::abs (s.left[2 * n + i] - t.left[i])));
    EXPECT_LT (worst, 1.0e-6);
}

TEST (ContourEq, LowBandAtHighRateIsCleanAgainstADoubleReference)
{
    const double rate = 192000.0;
    ContourEq eq;
    auto c = flatOn();
    c.gains[0] = 12.0f;
    start (eq, rate, c);
    // The reference runs on the unit's own coefficients, so what shows is the rounding in the
    // audio path and not a design error. At 31.25 Hz and 192 kHz the poles sit so close to the
    // unit circle that rounding is strongly amplified.
    const auto& b = eq.band (0, 0);
    const auto n = static_cast<size_t> (rate);
    Stereo s (n);
    s.left = sine (31.25, rate, n, 0.4f);
    const auto in = s.left;
    s.right = s.left;
    inBlocks (s, 512, [&] (float* const* ch, int nc, int k) { eq.process (ch, nc, k); });

    double s1 = 0.0, s2 = 0.0, err = 0.0, ref = 0.0;
    for (size_t i = 0; i < n; ++i)
    {
        const double x = in[i];
        const double y = b.b0 * x + s1;
        // s1 has to be updated first, as it needs the previous sample's s2.
        s1 = b.b1 * x - b.a1 * y + s2;
        s2 = b.b2 * x - b.a2 * y;
        if (i > n / 4)
        {
            const double e = s.left[i] - y * eq.getMakeUpGain();
            err += e * e;
            ref += y * y;
        }
    }
    EXPECT_LT (10.0 * std::log10 (err / ref), -90.0);
}

TEST (ContourEq, SixteenKilohertzBandAt32kIsDesignedAtTheClamp)
{
    ContourEq eq;
    auto c = flatOn();
    c.gains[9] = 6.0f;
    start (eq, 32000.0, c);
    // 16 kHz is half the rate here, so the design frequency is held at 0.49 * 32000 = 15680 Hz,
    // where the full 6 dB must appear.
    EXPECT_NEAR (responseDb (eq.band (1, 9), 15680.0, 32000.0), 6.0, 1.0e-6);
    // One percent to either side, at 15523 and 15838 Hz, the gain has to be lower, which makes
    // 15680 Hz the actual peak.
    for (const double f : { 15680.0 * 0.99, 15680.0 / 0.99 })
        EXPECT_LT (responseDb (eq.band (1, 9), f, 32000.0), 6.0 - 0.01) << f;
}

TEST (ContourEq, UnpreparedPassesTheBlock)
{
    ContourEq eq;
    auto c = flatOn();
    c.gains[3] = 6.0f;
    // Without prepare, update must still accept controls, and process must leave the block alone.
    eq.update (c);
    Stereo s (64);
    s.left = noise (64, 0.5f, 12);
    const auto in = s.left;
    eq.process (s.pointers(), 2, 64);
    EXPECT_EQ (s.left, in);
}

TEST (ContourEq, StereoLanesGiveTheBitsOfEachChannelAlone)
{
    // Every band set, then a change mid-run (one band flat, one back), both variable filters in.
    auto c = flatOn();
    c.gains = { 3, -2, 4, -3, 2, -1, 3, 5, -4, 2 };
    c.highPass = 90.0f;
    c.lowPass = 8000.0f;
    for (const double rate : { 44100.0, 192000.0 })
    {
        ContourEq both, left, right;
        for (auto* eq : { &both, &left, &right })
            start (*eq, rate, c);
        Stereo s (static_cast<size_t> (rate / 2));
        s.left = noise (s.size(), 0.5f, 4);
        s.right = sine (97.0, rate, s.size(), 0.7f);
        Stereo l (s.size()), r (s.size());
        l.left = s.left;
        r.left = s.right;
        int blocks = 0;
        auto run = [&] (ContourEq& eq, Stereo& x, int channels)
        {
            blocks = 0;
            // The change comes with block 101, at sample 100 * 61 = 6100. The counter restarts for
            // each unit, so it falls on the same sample in all three runs.
            inBlocks (x, 61, [&] (float* const* ch, int nc, int n)
                      {
                          auto d = c;
                          if (++blocks > 100)
                          {
                              d.gains[3] = 0.0f;
                              d.gains[9] = 12.0f;
                          }
                          eq.update (d);
                          eq.process (ch, nc, n);
                      }, channels);
        };
        run (both, s, 2);
        run (left, l, 1);
        run (right, r, 1);
        EXPECT_EQ (s.left, l.left) << rate;
        EXPECT_EQ (s.right, r.left) << rate;
    }
}
