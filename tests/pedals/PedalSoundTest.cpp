/*
 * Checks the drive and fuzz pedals against values worked out apart from their processing loops:
 * integrals for the anti-aliased stages, fixed gains and filter responses for given knobs, a timed
 * ramp, and one copy of each loop against the other. Tests of settings call prepare, usually then
 * update, and read targets or coefficients directly; tests that need sound also set enabled and
 * run processBlock. The fused comparison flips a switch shared by the pedals, so it turns fusing
 * back on after each pair of runs.
 */
#include <gtest/gtest.h>

#include "PedalTestSupport.h"

#include "dsp/pedals/PedalBoard.h"

using namespace korvex::test;
using namespace drovak::dsp;

namespace
{
// Mean of f over [a, b] by Simpson's rule on fine steps: what a first-order anti-aliased stage must give.
template <typename F>
double meanOver (F&& f, double a, double b)
{
    // So short a step would divide rounding error by a tiny width, or zero by zero when both ends
    // agree; the value at the midpoint stands in for the mean.
    if (std::abs (b - a) < 1e-5)
        return f (0.5 * (a + b));
    // Simpson's weights 1, 4, 2, ..., 4, 1 need an even n.
    const int n = 256;
    const double h = (b - a) / n;
    double sum = f (a) + f (b);
    for (int i = 1; i < n; ++i)
        sum += f (a + i * h) * (i % 2 ? 4.0 : 2.0);
    // A falling step works too: with b below a, both h and the divisor are negative and the signs
    // cancel.
    return sum * h / 3.0 / (b - a);
}
} // namespace

TEST (PedalStages, AntiAliasedSaturatorsGiveTheCurvesMeanOverEachStep)
{
    // Large, slowly moving input, where the antiderivative is large: a float quotient is off by up
    // to 0.4 near the peaks there.
    for (const double amplitude : { 1.0, 30.0, 150.0 })
    {
        AntiAliasedTanh t;
        t.setShape (0.03, 0.06);
        AntiAliasedHardClip clip;
        // Dividing by the same k that scales the input gives both halves slope 1 at zero, so they
        // join smoothly although each levels off at its own 1/k.
        auto curve = [&] (double d) { return std::tanh ((d >= 0.0 ? t.kPos : t.kNeg) * d) / (d >= 0.0 ? t.kPos : t.kNeg); };
        auto clamp1 = [] (double x) { return std::clamp (x, -1.0, 1.0); };
        double worstTanh = 0.0, worstClip = 0.0, previous = 0.0;
        // 2341 samples, about one period of 82 Hz, cover both polarities and both directions. At
        // amplitude 150 the steepest step is about 0.4.
        for (int i = 0; i < 192000 / 82; ++i)
        {
            const double x = amplitude * std::sin (2.0 * 3.141592653589793 * 82.0 * i / 192000.0 + 0.1);
            const double y = t.process (x), c = clip.process (x);
            // The first output has no reference: previous still holds its initial 0, which was not
            // an input given to the stages.
            if (i > 0)
            {
                // The mean is taken on the biased axis, then the offset comes off: a step from 0
                // to 0.1 is compared with the curve's mean over 0.03 to 0.13, less t.offset.
                worstTanh = std::max (worstTanh, std::abs (y - (meanOver (curve, previous + 0.03, x + 0.03) - t.offset)));
                worstClip = std::max (worstClip, std::abs (c - meanOver (clamp1, previous, x)));
            }
            previous = x;
        }
        EXPECT_LT (worstTanh, 1e-5) << amplitude;
        EXPECT_LT (worstClip, 1e-5) << amplitude;
    }
}

TEST (PedalStages, ChaosDeadZoneIsOddAndContinuous)
{
    EXPECT_NEAR (PedalChaos::deadZone (0.0), 0.0, 1e-12);
    EXPECT_NEAR (PedalChaos::deadZone (1.055), 0.99634, 1e-4);
    double previous = PedalChaos::deadZone (-1.0);
    // Neighbours lie 1e-4 apart and may differ by less than 2e-4, so a jump or a slope of 2 or
    // more fails. The first pass compares -1 with itself.
    for (double r = -1.0; r <= 1.0; r += 1e-4)
    {
        EXPECT_NEAR (PedalChaos::deadZone (-r), -PedalChaos::deadZone (r), 1e-12);
        const double z = PedalChaos::deadZone (r);
        EXPECT_LT (std::abs (z - previous), 2e-4) << r;
        previous = z;
    }
}

TEST (Pedals, MercilessIsTenDecibelsAboveScreamAndKeepsIt)
{
    PedalScream scream;
    PedalMerciless merciless;
    scream.prepare (48000.0, 64);
    merciless.prepare (48000.0, 64);
    for (const float drive : { 0.0f, 0.4f, 1.0f })
    {
        scream.update (drive, 0.3f, 0.6f, 1.0f, false);
        // Repeating the same settings catches a boost applied on top of the last target: three
        // rounds would then give 30 dB instead of 10 (3.1622777 is 10^(10/20)).
        for (int k = 0; k < 3; ++k)
            merciless.update (drive, 0.3f, 0.6f);
        EXPECT_FLOAT_EQ (merciless.levelTarget, scream.levelTarget * 3.1622777f) << drive;
        EXPECT_EQ (merciless.mixTarget, 1.0f);
    }
    scream.update (0.5f, 0.5f, 0.5f, 1.0f, false);
    EXPECT_NEAR (scream.levelTarget, 0.1410f, 1e-4);
}

TEST (Pedals, EveryDcBlockerOfTheFuzzRunsAtItsOversampledRate)
{
    for (const double rate : { 48000.0, 192000.0 })
    {
        PedalHyper p;
        p.prepare (rate, 64);
        const auto& ch = p.circuitState();
        // The coefficient must be the one for eight times the prepared rate, 384 kHz at 48 kHz,
        // and the same in both lanes.
        for (const auto* dc : { &ch.rectifierDc, &ch.preClipDc, &ch.postClipDc })
            for (int lane = 0; lane < 2; ++lane)
                EXPECT_DOUBLE_EQ (dc->R.lane (lane), DcBlocker::coefficientFor (8.0 * rate)) << rate;
    }
}

TEST (Pedals, GainLawsAndFlatSettings)
{
    PedalScream scream;
    scream.prepare (48000.0, 64);
    scream.update (1.0f, 0.5f, 0.5f, 1.0f, false);
    EXPECT_NEAR (scream.gain(), 118.23404f, 1e-3f);
    EXPECT_NEAR (scream.opAmpPoleHz(), 5663.7, 0.5);

    PedalOdx odx;
    odx.prepare (48000.0, 64);
    odx.update (1.0f, 0.5f, 0.5f, 0.5f, false);
    EXPECT_NEAR (odx.gain(), 215.89362f, 1e-3f);
    for (const auto s : { PedalOdx::bass, PedalOdx::treble, PedalOdx::pushShelf })
        EXPECT_NEAR (responseDb (odx.biquad (0, s), 1000.0, 192000.0), 0.0, 1e-9) << s;

    PedalSnarl snarl;
    snarl.prepare (48000.0, 64);
    snarl.update (0.0f, 0.5f, 0.5f, 1.0f, true);
    EXPECT_FLOAT_EQ (snarl.gain(), 25.0f);
    for (const int s : { 1, 2 })
        EXPECT_NEAR (responseDb (snarl.biquad (0, s), 300.0, 384000.0), 0.0, 1e-9);

    PedalHyper hyper;
    hyper.prepare (48000.0, 64);
    hyper.update (0.9f, 0.5f, 0.0f, 1.0f, true);
    EXPECT_NEAR (hyper.squareBias(), 0.01f, 1e-6f);

    PedalSwole swole;
    swole.prepare (48000.0, 64);
    swole.update (0.0f, 0.5f, 0.5f, 1.0f, false, false);
    // 0.0063096 is 10^(-44/20), a gain of -44 dB with the first knob at zero.
    EXPECT_NEAR (swole.sustainGain(), 0.0063096f, 1e-6f);
}

TEST (Pedals, OdxPushPeakFadesInOverFiveMilliseconds)
{
    PedalOdx p;
    p.prepare (48000.0, 48);
    p.enabled = true;
    p.update (0.5f, 0.5f, 0.5f, 0.5f, false);
    auto b = sineBuffer (2, 48, 440.0, 48000.0, 0.1f);
    p.processBlock (b);
    EXPECT_EQ (p.pushRampValue (0), 0.0);
    p.update (0.5f, 0.5f, 0.5f, 0.5f, true);
    std::vector<double> values;
    // The full ramp takes 240 samples, so the blocks should end at 0.2, 0.4, 0.6 and 0.8; the 0.01
    // tolerance is a little over two samples of it.
    for (int k = 0; k < 6; ++k) // 1 ms per block
    {
        p.processBlock (b);
        values.push_back (p.pushRampValue (0));
    }
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR (values[static_cast<size_t> (k)], (k + 1) / 5.0, 0.01) << k;
    // Compared exactly: the ramp has to land on 1 and stay there, not creep towards it or
    // overshoot.
    EXPECT_EQ (values[4], 1.0);
    EXPECT_EQ (values[5], 1.0);
}

namespace
{
// The output of a pedal of type P, updated by update before each block, for input in blocks of 100.
template <typename P, typename Update>
std::function<juce::AudioBuffer<float> (const juce::AudioBuffer<float>&)> playedBy (Update update)
{
    // Captured by value, since the returned function runs after playedBy's own argument is gone.
    return [update] (const juce::AudioBuffer<float>& input)
    {
        // A new pedal for each call, so the second run starts without filter or ramp state from
        // the first and the two outputs can be compared.
        P p;
        p.prepare (48000.0, 128);
        p.enabled = true;
        return runInBlocks (input, 100, [&] (auto& b) { update (p); p.processBlock (b); });
    };
}
} // namespace

// The copy of each circuit's loop for processors with FMA rounds each fused product once instead of
// twice, nothing more: its output stays within -100 dB of the other copy's on a loud chord with
// different channels (each voicing, blocks that leave part of a chunk).
TEST (Pedals, FusedLoopsKeepThePortableSound)
{
    const std::pair<const char*, std::function<juce::AudioBuffer<float> (const juce::AudioBuffer<float>&)>> pedals[] {
        { "Scream", playedBy<PedalScream> ([] (auto& p) { p.update (1.0f, 0.5f, 0.5f, 1.0f, false); }) },
        { "Scream focus", playedBy<PedalScream> ([] (auto& p) { p.update (0.6f, 0.5f, 0.5f, 0.5f, true); }) },
        { "Snarl", playedBy<PedalSnarl> ([] (auto& p) { p.update (1.0f, 0.5f, 0.5f, 1.0f, false); }) },
        { "Snarl orange", playedBy<PedalSnarl> ([] (auto& p) { p.update (1.0f, 0.7f, 0.5f, 1.0f, true); }) },
        { "Hyper", playedBy<PedalHyper> ([] (auto& p) { p.update (1.0f, 0.5f, 0.0f, 1.0f, false); }) },
        { "Hyper burn", playedBy<PedalHyper> ([] (auto& p) { p.update (1.0f, 0.5f, 0.5f, 1.0f, false); }) },
        { "Hyper square", playedBy<PedalHyper> ([] (auto& p) { p.update (1.0f, 0.7f, 0.5f, 1.0f, true); }) },
        { "Chaos", playedBy<PedalChaos> ([] (auto& p) { p.update (1.0f, 0.5f, 0.5f, 0.5f, 1.0f, false); }) },
        { "Chaos crush", playedBy<PedalChaos> ([] (auto& p) { p.update (1.0f, 0.5f, 0.7f, 0.5f, 1.0f, true); }) },
        { "OD-X push", playedBy<PedalOdx> ([] (auto& p) { p.update (1.0f, 0.5f, 0.5f, 0.5f, true); }) },
        { "Swole", playedBy<PedalSwole> ([] (auto& p) { p.update (1.0f, 0.5f, 0.5f, 1.0f, false, false); }) },
        { "Swole crunch", playedBy<PedalSwole> ([] (auto& p) { p.update (1.0f, 0.3f, 0.5f, 1.0f, true, true); }) },
    };
    auto input = sineBuffer (2, 9600, 110.0, 48000.0, 0.4f);
    const auto fifth = sineBuffer (2, 9600, 164.8, 48000.0, 0.3f);
    for (int i = 0; i < input.getNumSamples(); ++i)
    {
        input.addSample (0, i, fifth.getSample (0, i));
        // The right channel reads the second sine at triple speed, 494.4 Hz instead of 164.8,
        // wrapping every 3200 samples.
        input.setSample (1, i, 0.8f * input.getSample (1, i) + fifth.getSample (1, (3 * i) % 9600));
    }
    for (const auto& [name, play] : pedals)
    {
        juce::AudioBuffer<float> out[2];
        for (const bool fused : { false, true })
        {
            // Set before play, which builds and runs the pedal: out[0] is the portable copy,
            // out[1] the fused one.
            stereo_kernels::allowFused (fused);
            out[fused ? 1 : 0] = play (input);
        }
        stereo_kernels::allowFused (true);
        double difference = 0.0, level = 0.0;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < input.getNumSamples(); ++i)
            {
                const double a = out[0].getSample (c, i), b = out[1].getSample (c, i);
                difference += (a - b) * (a - b), level += a * a;
            }
        // Near-silent output would make the ratio below meaningless.
        EXPECT_GT (level, 1.0) << name;
        // The small term keeps the logarithm finite: identical outputs give -300 dB. The -100 dB
        // limit means an error of 1e-5 of the signal's RMS.
        EXPECT_LT (10.0 * std::log10 (difference / level + 1.0e-30), -100.0) << name;
    }
}
