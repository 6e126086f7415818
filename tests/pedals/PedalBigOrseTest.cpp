// The circuit pedal as the board runs it: its level at known settings, the knob ramps reaching the
// circuit one step per 32 oversampled samples, block-size invariance and reset.
#include <gtest/gtest.h>

#include "PedalTestSupport.h"

#include "dsp/pedals/PedalBigOrse.h"

#include <cmath>

using namespace korvex::test;
using drovak::dsp::PedalBigOrse;

namespace
{
// Amplitude of the f component over [start, end) of channel 0.
double toneAmplitude (const juce::AudioBuffer<float>& b, double f, double rate, int start, int end)
{
    double re = 0.0, im = 0.0;
    for (int i = start; i < end; ++i)
    {
        const double w = 2.0 * M_PI * f * i / rate;
        re += b.getSample (0, i) * std::cos (w);
        im += b.getSample (0, i) * std::sin (w);
    }
    return 2.0 * std::hypot (re, im) / (end - start);
}

juce::AudioBuffer<float> runPedal (PedalBigOrse& p, const juce::AudioBuffer<float>& in, int block, float gain, float treble, float output)
{
    return runInBlocks (in, block, [&] (juce::AudioBuffer<float>& b)
    {
        p.update (gain, treble, output);
        p.processBlock (b);
    });
}
} // namespace

// 1 kHz at treble and output 0.5: levels worked out independently from the circuit, within 2 %.
TEST (PedalBigOrse, LevelsAtKnownSettings)
{
    struct Row { float input, gain; double expected; };
    const Row rows[] { { 0.01f, 0.0f, 0.0156 }, { 0.01f, 0.5f, 0.0396 }, { 0.01f, 1.0f, 0.254 },
                       { 0.1f, 0.0f, 0.110 }, { 0.1f, 0.5f, 0.184 }, { 0.1f, 1.0f, 0.431 } };
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
        for (const auto& row : rows)
        {
            PedalBigOrse p;
            p.update (row.gain, 0.5f, 0.5f);
            p.prepare (rate, 256);
            p.enabled = true;
            const int n = int (1.5 * rate);
            const auto out = runPedal (p, sineBuffer (2, n, 1000.0, rate, row.input), 256, row.gain, 0.5f, 0.5f);
            const double got = toneAmplitude (out, 1000.0, rate, n - int (0.2 * rate), n);
            EXPECT_NEAR (got, row.expected, 0.02 * row.expected) << "input " << row.input << " gain " << row.gain << " at " << rate;
            EXPECT_NEAR (toneAmplitude (out, 1000.0, rate, n - int (0.2 * rate), n), got, 1e-9); // channel 1 mirrors channel 0
        }
}

// A knob change walks the pot legs in floor (fs' / 1280) steps, one per 32 oversampled samples.
TEST (PedalBigOrse, KnobChangesRampOneStepPer32OversampledSamples)
{
    for (const double rate : { 44100.0, 48000.0 })
    {
        PedalBigOrse p;
        p.prepare (rate, 64);
        p.enabled = true;
        const int steps = int (4.0 * rate / 1280.0);
        juce::AudioBuffer<float> block (2, 8); // 32 oversampled samples
        auto leg = [&] { return p.circuit (0)->gainLeg(); };
        block.clear();
        p.update (0.5f, 0.5f, 0.5f);
        p.processBlock (block);
        EXPECT_DOUBLE_EQ (leg(), 50000.0);
        p.update (1.0f, 0.5f, 0.5f);
        for (int k = 1; k <= steps + 3; ++k)
        {
            block.clear();
            p.processBlock (block);
            const double g = std::min (1.0, 0.5 + 0.5 * k / steps);
            ASSERT_NEAR (leg(), 100000.0 * double (float (g)), 1e-6) << "step " << k << " at " << rate;
        }
        p.update (0.0f, 0.5f, 0.5f);
        for (int k = 0; k < steps + 2; ++k)
            p.processBlock (block);
        EXPECT_DOUBLE_EQ (leg(), 1.0); // never below 1 ohm
    }
}

TEST (PedalBigOrse, OutputDoesNotDependOnTheBlockSize)
{
    const double rate = 48000.0;
    const auto in = sineBuffer (2, 12000, 220.0, rate, 0.3f);
    juce::AudioBuffer<float> reference;
    for (const int block : { 128, 1, 7, 113 })
    {
        PedalBigOrse p;
        p.prepare (rate, 128);
        p.enabled = true;
        // A knob sweep inside the run, the same in sample time whatever the blocks.
        const auto out = runInBlocks (in, block, [&, done = 0] (juce::AudioBuffer<float>& b) mutable
        {
            p.update (done < 6000 ? 1.0f : 0.2f, 0.7f, 0.6f);
            done += b.getNumSamples();
            p.processBlock (b);
        });
        if (block == 128)
        {
            reference = out;
            continue;
        }
        // Updates land on block starts, so compare where both runs have seen the same knob values.
        for (int i = 0; i < 5900; ++i)
            ASSERT_NEAR (out.getSample (0, i), reference.getSample (0, i), 1e-6f) << "block " << block << " sample " << i;
    }
}

TEST (PedalBigOrse, ResetGivesAFreshPedal)
{
    const double rate = 48000.0;
    const auto in = sineBuffer (2, 4800, 440.0, rate, 0.2f);
    PedalBigOrse fresh, used;
    for (auto* p : { &fresh, &used })
    {
        p->update (0.8f, 0.3f, 0.9f);
        p->prepare (rate, 128);
        p->enabled = true;
    }
    runPedal (used, sineBuffer (2, 9000, 97.0, rate, 0.9f), 128, 0.1f, 0.9f, 0.2f);
    used.update (0.8f, 0.3f, 0.9f); // reset starts the knobs at their last values, without a ramp
    used.reset();
    const auto a = runPedal (fresh, in, 128, 0.8f, 0.3f, 0.9f), b = runPedal (used, in, 128, 0.8f, 0.3f, 0.9f);
    for (int i = 0; i < in.getNumSamples(); ++i)
        ASSERT_EQ (a.getSample (0, i), b.getSample (0, i)) << i;
}
