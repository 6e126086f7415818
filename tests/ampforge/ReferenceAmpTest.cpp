/*
 * Measures the reference amplifier, tone stack, booster and voicing network with sines and a
 * generated guitar clip, and checks distortion, level and sample alignment. The measuring helpers
 * build a fresh processor for each reading, so no filter state carries over between readings. The
 * capture tests go through renderTarget and either compare it sample by sample with a direct
 * ReferenceAmp render or bound its peak with the model's trim allowed for.
 */
#include "ForgeModels.h"
#include "ForgeTestSupport.h"
#include "GuitarCorpus.h"
#include "Measure.h"
#include "ReferenceAmp.h"
#include "ToneStack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <future>

using namespace ampforge;

namespace
{
double thdAt (bool bank, bool boost, int profile, double amplitude = 0.1)
{
    ReferenceAmp amp ({ bank, boost, profile });
    return harmonicDistortion (amp.render (sine (200.0, amplitude, 1.5, 48000.0)), 200.0, 48000.0);
}

// Runs a unit sine for one second and takes the peak of the second half, after the start-up
// transient. As the input peaks at 1, the output peak is the gain itself: 0.5 reads as about -6
// dB.
double gainDbAt (double hz, double treble, double mid, double bass)
{
    ToneStack t;
    t.prepare (48000.0, treble, mid, bass);
    double peak = 0;
    for (int n = 0; n < 48000; ++n)
    {
        const double y = t.process (std::sin (2 * 3.14159265358979 * hz * n / 48000.0));
        if (n > 24000)
            peak = std::max (peak, std::abs (y));
    }
    return 20 * std::log10 (peak);
}
} // namespace

TEST (ReferenceAmp, CleanChannelRunsFromCleanToDriven)
{
    double previous = 0;
    for (int p = 1; p <= 9; ++p)
    {
        const double thd = thdAt (false, false, p);
        // Distortion may dip by 5 % from one profile to the next: after 0.040, anything from 0.038
        // up passes. The start value of 0 lets profile 1 through.
        EXPECT_GE (thd, previous * 0.95) << "profile " << p;
        previous = thd;
        if (p == 1)
        {
            EXPECT_LT (thd, 0.01);
        }
        if (p == 9)
        {
            EXPECT_GT (thd, 0.10);
        }
    }
}

TEST (ReferenceAmp, HighGainChannelIsDrivenAtEveryProfile)
{
    // The yardstick is the other channel at its middle profile, measured in the same way, not a
    // fixed figure.
    for (int p : { 1, 5, 9 })
        EXPECT_GT (thdAt (true, false, p), thdAt (false, false, 5)) << "profile " << p;
    // The gain knob still matters on a soft note.
    EXPECT_GT (thdAt (true, false, 9, 0.01), 1.3 * thdAt (true, false, 1, 0.01));
}

TEST (ReferenceAmp, BoosterHasAMidHumpAndCutsBass)
{
    auto level = [] (double hz) {
        TrebleBooster b;
        b.prepare (192000.0);
        double peak = 0;
        for (int n = 0; n < 96000; ++n)
        {
            // The input peaks at 0.001, and the return below divides by the same value to get back
            // to a gain.
            const double y = b.process (0.001 * std::sin (2 * 3.14159265358979 * hz * n / 192000.0));
            if (n > 48000)
                peak = std::max (peak, std::abs (y));
        }
        return 20 * std::log10 (peak / 0.001);
    };
    EXPECT_GT (level (1400.0) - level (100.0), 12.0);
    EXPECT_GT (level (1400.0) - level (8000.0), 3.0);
}

TEST (ReferenceAmp, ToneStackKnobsActWhereTheyShould)
{
    struct Case
    {
        double hz;
        double lo[3], hi[3]; // treble, mid, bass
        double minRiseDb;
    } cases[] = {
        { 5000.0, { 0.0, 0.5, 0.5 }, { 1.0, 0.5, 0.5 }, 6.0 }, // treble
        { 600.0, { 0.5, 0.0, 0.5 }, { 0.5, 1.0, 0.5 }, 4.0 },  // mid
        { 60.0, { 0.5, 0.5, 0.0 }, { 0.5, 0.5, 1.0 }, 6.0 },   // bass
    };
    // Each case turns one knob from 0 to 1 with the other two at 0.5, so the loss common to both
    // settings drops out of the difference.
    for (auto& c : cases)
        EXPECT_GT (gainDbAt (c.hz, c.hi[0], c.hi[1], c.hi[2]) - gainDbAt (c.hz, c.lo[0], c.lo[1], c.lo[2]), c.minRiseDb) << c.hz;
    // Passive: never any gain.
    for (double hz : { 40.0, 300.0, 1000.0, 4000.0, 12000.0 })
        EXPECT_LT (gainDbAt (hz, 1.0, 1.0, 1.0), 0.1) << hz;
}

TEST (ReferenceAmp, CapturesOfDelayedModelsLeadByOneSample)
{
    const auto clip = GuitarCorpus::generate (3, 0.5);
    for (const auto& m : forgeModels())
    {
        // Profiles 4 and 5 lie on the two sides of a change in alignment: with bank on and boost
        // off, alignmentDelay gives 0 for 4 and 1 for 5, as checked at the end.
        if (m.pedal || (m.profile != 4 && m.profile != 5))
            continue;
        auto raw = ReferenceAmp ({ m.bank, m.boost, m.profile, m.voiced }).render (clip);
        // The trim is narrowed to float before it multiplies the float samples, because the
        // comparison below asks for exact equality.
        const auto trim = (float) std::pow (10.0, m.trimDb / 20.0);
        if (m.trimDb != 0.0)
            for (auto& v : raw)
                v *= trim;
        const auto target = renderTarget (m, clip);
        // A model with a lead has its target that many samples earlier than captureLatency alone
        // would put it.
        const size_t delay = (size_t) (captureLatency - m.leadSamples);
        ASSERT_EQ (target.size(), raw.size());
        // Looks at one sample in 97 and stops before n + delay would run past the end.
        for (size_t n = 0; n + delay < raw.size(); n += 97)
            ASSERT_EQ (target[n + delay], raw[n]) << m.name;
    }
    EXPECT_EQ (alignmentDelay (true, false, 5), 1);
    EXPECT_EQ (alignmentDelay (true, false, 4), 0);
    EXPECT_EQ (alignmentDelay (true, true, 3), 1);
    EXPECT_EQ (alignmentDelay (false, true, 9), 0);
}

TEST (ReferenceAmp, StaysFiniteAndBoundedOnFullScaleInput)
{
    std::vector<float> hot = sine (80.0, 1.0, 0.5, 48000.0);
    // Overwrites samples with full-scale clicks of alternating sign on top of the sine: -1 at 0,
    // +1 at 1000, -1 at 2000.
    for (size_t i = 0; i < hot.size(); i += 1000)
        hot[i] = (i / 1000) % 2 ? 1.0f : -1.0f;
    // The bound holds for the amplifier; a capture carries the model's output trim on top.
    for (const auto& m : forgeModels())
    {
        // A trim of 6 dB raises the bound from 4 to about 7.98.
        const auto bound = 4.0f * (float) std::pow (10.0, m.trimDb / 20.0);
        for (float v : renderTarget (m, hot))
            ASSERT_TRUE (std::isfinite (v) && std::abs (v) < bound) << m.name;
    }
}

// The output voicing network of voiced captures acts as designed: unity at 1 kHz, its response
// elsewhere, on top of the unvoiced amplifier (clean channel, quiet sine: the stages are linear there).
TEST (ReferenceAmp, VoicedCaptureAddsTheVoicingNetworkResponse)
{
    for (int variant : { 0, 1 })
        for (double hz : { 1000.0, 300.0, 5000.0, 10000.0 })
        {
            const auto peakOf = [&] (bool voiced) {
                ReferenceAmp amp ({ variant == 1, false, 1, voiced });
                const auto y = amp.render (sine (hz, 0.002, 0.5, 48000.0));
                double peak = 0;
                // The first half is skipped so that the filters have settled.
                for (size_t n = y.size() / 2; n < y.size(); ++n)
                    peak = std::max (peak, (double) std::abs (y[n]));
                return peak;
            };
            // Both renders share the amplifier and the sine, so their ratio leaves the network's
            // response alone.
            const double measured = 20.0 * std::log10 (peakOf (true) / peakOf (false));
            EXPECT_NEAR (measured, VoicingNetwork::responseDb (192000.0, variant, hz), 0.3) << variant << " " << hz;
        }
}
