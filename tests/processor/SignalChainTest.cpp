#include <gtest/gtest.h>

#include "processor/PluginProcessor.h"
#include "tests/common/UnitFixtures.h"
#include "tests/common/ProcessorTestHelpers.h"
#include "tests/common/TestModels.h"
#include "tests/pitch/PitchTestSignals.h"

#include <cmath>
#include <random>

namespace
{
juce::AudioBuffer<float> guitarLikeInput (int channels, int samples, double rate, unsigned seed = 5)
{
    juce::AudioBuffer<float> b (channels, samples);
    std::mt19937 random (seed);
    std::normal_distribution<float> noise (0.0f, 0.02f);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
        {
            const double t = i / rate;
            const float pluck = static_cast<float> (0.4 * std::exp (-3.0 * std::fmod (t, 0.5)) * std::sin (2 * juce::MathConstants<double>::pi * (110.0 + 55.0 * ch) * t));
            b.setSample (ch, i, pluck + noise (random));
        }
    return b;
}

// Renders the whole input through a fresh processor in host blocks of the given sizes (cycled).
juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& input, double rate, std::vector<int> blocks,
                                 std::function<void (KorvexAudioProcessor&)> setup = {}, int prepareBlock = 4096)
{
    KorvexAudioProcessor p;
    if (setup)
        setup (p);
    p.prepareToPlay (rate, prepareBlock);
    juce::AudioBuffer<float> out (input);
    juce::MidiBuffer midi;
    int pos = 0;
    for (size_t k = 0; pos < out.getNumSamples(); ++k)
    {
        const int n = std::min (blocks[k % blocks.size()], out.getNumSamples() - pos);
        juce::AudioBuffer<float> block (out.getArrayOfWritePointers(), out.getNumChannels(), pos, n);
        p.processBlock (block, midi);
        pos += n;
    }
    return out;
}

float maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int from = 0)
{
    // A non-finite sample on either side is the largest difference there is.
    float d = 0.0f;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = from; i < a.getNumSamples(); ++i)
        {
            const float e = std::abs (a.getSample (ch, i) - b.getSample (ch, i));
            d = std::isfinite (e) ? std::max (d, e) : std::numeric_limits<float>::infinity();
        }
    return d;
}
} // namespace

TEST (SignalChain, OutputDoesNotDependOnTheHostBlockSize)
{
    ConformanceModels models;
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        const auto input = guitarLikeInput (2, static_cast<int> (rate * 0.4), rate);
        const auto reference = render (input, rate, { 4096 });
        const float peak = reference.getMagnitude (0, reference.getNumSamples());
        EXPECT_GT (peak, 0.01f);
        // The models' vector kernels round differently for runs of a single frame: allow -66 dB.
        for (const auto& blocks : std::vector<std::vector<int>> { { 1 }, { 37 }, { 128 }, { 5, 300, 1, 64, 4096, 17 } })
            EXPECT_LT (maxDifference (reference, render (input, rate, blocks)), 5e-4f * peak) << blocks.size() << " x " << blocks[0];
    }
}

TEST (SignalChain, GainChangesRampTheSameAtAnyHostBlockSize)
{
    // A change at a sub-block start ramps over max(sub-block, 64 samples): one-sample host blocks
    // carry the ramp on and give what 64-sample blocks give, never a step.
    // On the linear path (amplifier and cabinet off) the gain itself is checked: out/in moves by at
    // most 1/64 of the change per sample.
    struct Case { const char* id; float from, to; std::vector<std::pair<const char*, float>> fixed; bool linear; };
    const Case cases[] {
        { "input", 0, 12, { { "ampbypass", 1 }, { "irenable", 0 } }, true },
        { "output", 0, -24, { { "ampbypass", 1 }, { "irenable", 0 } }, true },
        { "output", 0, -24, {}, false },
        { "pre", 0, 9, {}, false },
        { "eq_high", 0, 12, {}, false }, // the tone stack's make-up gain
    };
    ConformanceModels models;
    const double rate = 48000;
    const int changeAt = 64 * 40;
    const auto input = guitarLikeInput (2, 64 * 80, rate);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        auto renderWith = [&] (int block)
        {
            KorvexAudioProcessor p;
            setParam (p, "gatebypass", 1);
            for (const auto& [id, value] : c.fixed)
                setParam (p, id, value);
            setParam (p, c.id, c.from);
            p.prepareToPlay (rate, 64);
            juce::AudioBuffer<float> out (input);
            juce::MidiBuffer midi;
            for (int pos = 0; pos < out.getNumSamples(); pos += block)
            {
                if (pos == changeAt)
                    setParam (p, c.id, c.to);
                juce::AudioBuffer<float> view (out.getArrayOfWritePointers(), 2, pos, block);
                p.processBlock (view, midi);
            }
            return out;
        };
        const auto reference = renderWith (64);
        const auto single = renderWith (1);
        EXPECT_LT (maxDifference (reference, single), 5e-4f * reference.getMagnitude (0, reference.getNumSamples()));
        if (! c.linear)
            continue;
        const float change = std::abs (juce::Decibels::decibelsToGain (c.to) - juce::Decibels::decibelsToGain (c.from))
                             * juce::Decibels::decibelsToGain (4.667f - 6.5f); // the output's offset, the uncabineted level
        float previous = -1.0f;
        int previousAt = 0;
        for (int i = changeAt - 8; i < changeAt + 256; ++i)
        {
            if (std::abs (input.getSample (0, i)) < 0.05f)
                continue;
            const float ratio = single.getSample (0, i) / input.getSample (0, i);
            if (previous >= 0.0f)
            {
                ASSERT_LE (std::abs (ratio - previous), change / 64.0f * static_cast<float> (i - previousAt) * 1.01f + 1e-4f) << i;
            }
            previous = ratio;
            previousAt = i;
        }
    }
}

TEST (SignalChain, DualAmplifierTreatsBothChannelsAlike)
{
    // Stereo in, dual models: swapping the inputs swaps the outputs, so the right channel runs
    // through models of its own exactly as the left does.
    ConformanceModels models;
    const double rate = 48000;
    const auto input = guitarLikeInput (2, 9600, rate);
    juce::AudioBuffer<float> swapped (2, input.getNumSamples());
    swapped.copyFrom (0, 0, input, 1, 0, input.getNumSamples());
    swapped.copyFrom (1, 0, input, 0, 0, input.getNumSamples());
    auto setup = [] (KorvexAudioProcessor& p) { setParam (p, "stereo", 1); setParam (p, "irenable", 0); };
    const auto straight = render (input, rate, { 256 }, setup);
    const auto crossed = render (swapped, rate, { 256 }, setup);
    juce::AudioBuffer<float> uncrossed (2, crossed.getNumSamples());
    uncrossed.copyFrom (0, 0, crossed, 1, 0, crossed.getNumSamples());
    uncrossed.copyFrom (1, 0, crossed, 0, 0, crossed.getNumSamples());
    const float peak = straight.getMagnitude (1, 0, straight.getNumSamples());
    EXPECT_GT (peak, 0.01f);
    EXPECT_LT (maxDifference (straight, uncrossed), 1e-5f * peak);
    EXPECT_GT (maxDifference (straight, crossed), 0.01f * peak); // the two channels do differ
}

TEST (SignalChain, CabinetLevelsFollowTheTables)
{
    // The level after each cabinet: its table row (amplifier on) or its bypassed-amplifier level,
    // plus its offset; the uncabineted amplifier plays at -6.5 dB.
    struct Case { int choice; bool enabled, ampBypassed; float db; };
    const Case cases[] {
        { 1, true, true, -6.674398f - 6.6f }, { 2, true, true, -6.385673f - 0.3f - 6.6f }, { 3, true, true, -6.342528f - 0.35f - 6.6f },
        { 1, true, false, -6.464f - 6.6f }, { 2, true, false, -7.078f - 0.3f - 6.6f }, { 2, false, false, -6.5f },
    };
    ConformanceModels models;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.choice) + (c.enabled ? "" : " off") + (c.ampBypassed ? " amp bypassed" : ""));
        KorvexAudioProcessor p;
        setParam (p, "ampProfile", 5);
        setParam (p, "irChoice", static_cast<float> (c.choice));
        setParam (p, "irenable", c.enabled ? 1.0f : 0.0f);
        setParam (p, "ampbypass", c.ampBypassed ? 1.0f : 0.0f);
        p.prepareToPlay (48000, 256);
        auto audio = guitarLikeInput (2, 256 * 4, 48000);
        juce::MidiBuffer midi;
        p.processBlock (audio, midi);
        EXPECT_NEAR (juce::Decibels::gainToDecibels (p.irLevelGain), c.db, 2e-3f);
    }
}

TEST (SignalChain, RendersAreDeterministic)
{
    ConformanceModels models;
    const auto input = guitarLikeInput (2, 20000, 48000);
    EXPECT_EQ (maxDifference (render (input, 48000, { 256 }), render (input, 48000, { 256 })), 0.0f);
}

TEST (SignalChain, NonFiniteInputNeverPoisonsTheChain)
{
    // Bad samples early and in the last samples of a block (those that sit in the dry delay), on
    // every path; one case hands the bad block to the host bypass and plays on.
    struct Case { const char* name; std::vector<const char*> switches; bool hostBypassed; };
    const Case cases[] {
        { "default rig", {}, false },
        { "gate off", { "gatebypass" }, false },
        { "gate and cabinet off", { "gatebypass", "irenable" }, false },
        { "amp bypassed", { "ampbypass", "gatebypass" }, false },
        { "bypass", { "bypass", "gatebypass" }, false },
        { "host bypass, amp bypassed", { "ampbypass", "gatebypass" }, true },
        { "host bypass", { "gatebypass" }, true },
    };
    ConformanceModels models;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        KorvexAudioProcessor p;
        for (const auto* id : c.switches)
            setParam (p, id, std::string (id) == "irenable" ? 0.0f : 1.0f);
        p.prepareToPlay (44100, 256);
        juce::MidiBuffer midi;
        auto input = guitarLikeInput (2, 256 * 40, 44100);
        for (int block = 0; block < 40; ++block)
        {
            juce::AudioBuffer<float> b (input.getArrayOfWritePointers(), 2, block * 256, 256);
            if (block == 10)
            {
                b.setSample (0, 3, std::numeric_limits<float>::quiet_NaN());
                b.setSample (1, 7, std::numeric_limits<float>::infinity());
                b.setSample (1, 9, -std::numeric_limits<float>::infinity());
                b.setSample (0, 250, std::numeric_limits<float>::quiet_NaN());
                b.setSample (1, 255, std::numeric_limits<float>::infinity());
            }
            if (block == 10 && c.hostBypassed)
                p.processBlockBypassed (b, midi);
            else
                p.processBlock (b, midi);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 256; ++i)
                    ASSERT_TRUE (std::isfinite (b.getSample (ch, i))) << block << " " << ch << " " << i;
        }
    }
}

TEST (SignalChain, MidiBindingTakesEffectAtItsSample)
{
    ConformanceModels models;
    const auto input = guitarLikeInput (2, 256, 48000);
    auto bindOutput = [] (KorvexAudioProcessor& p) { p.midiLearn.entries[static_cast<size_t> (p.midiLearn.indexOfId ("output"))].key = 0x108; };
    const auto plain = render (input, 48000, { 256 }, bindOutput, 512);

    KorvexAudioProcessor p;
    bindOutput (p);
    p.prepareToPlay (48000, 512);
    juce::AudioBuffer<float> out (input);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (2, 7, 10), 100);   // output far down
    midi.addEvent (juce::MidiMessage::pitchWheel (2, 9000), 50);           // never splits
    p.processBlock (out, midi);
    EXPECT_TRUE (midi.isEmpty());
    p.chainValues.publishPendingMoves();
    EXPECT_NEAR (p.apvts.getParameter ("output")->getValue(), 10.0f / 127.0f, 1e-4f); // snapped to the 0.01 dB step
    // The cabinet's partitioned convolution rounds differently for other piece lengths.
    for (int i = 0; i < 100; ++i)
        ASSERT_NEAR (out.getSample (0, i), plain.getSample (0, i), 1e-6f) << i;
    EXPECT_LT (std::abs (out.getSample (0, 255)), 0.5f * std::abs (plain.getSample (0, 255)) + 1e-6f);
}

TEST (SignalChain, SectionSwitches)
{
    ConformanceModels models;
    const double rate = 48000;
    const auto input = guitarLikeInput (2, 4800, rate);
    const float gain = juce::Decibels::decibelsToGain (4.667f);

    struct Case { const char* id; std::function<float (float in, float amp)> expected; };
    // "bypass": the input, gated (the gate is open for this input); "ampbypass" without a cabinet: the
    // input at the uncabineted level, through the output gain.
    const auto bypassed = render (input, rate, { 256 }, [] (auto& p) { setParam (p, "bypass", 1); });
    const auto ampBypassed = render (input, rate, { 256 }, [] (auto& p) { setParam (p, "ampbypass", 1); setParam (p, "irenable", 0); });
    const auto gateOff = render (input, rate, { 256 }, [] (auto& p)
    {
        setParam (p, "gatebypass", 1);
        setParam (p, "ampbypass", 1);
        setParam (p, "irenable", 0);
    });
    const auto amp = render (input, rate, { 256 }, [] (auto& p) { setParam (p, "irenable", 0); });
    const auto cabinet = render (input, rate, { 256 }, [] (auto& p) { setParam (p, "ampbypass", 1); });
    for (int i = 2400; i < 4800; i += 97)
    {
        EXPECT_NEAR (bypassed.getSample (0, i), input.getSample (0, i), 1e-5f) << i;
        EXPECT_NEAR (ampBypassed.getSample (1, i), input.getSample (1, i) * juce::Decibels::decibelsToGain (-6.5f) * gain, 1e-4f) << i;
        EXPECT_NEAR (gateOff.getSample (1, i), ampBypassed.getSample (1, i), 1e-4f) << i;
    }
    EXPECT_GT (maxDifference (amp, ampBypassed), 0.01f);
    EXPECT_GT (maxDifference (cabinet, ampBypassed), 0.01f);

    // Mono in, stereo out: both outputs carry the mono path.
    juce::AudioBuffer<float> monoIn (2, 4800);
    monoIn.copyFrom (0, 0, input, 0, 0, 4800);
    monoIn.copyFrom (1, 0, input, 1, 0, 4800);
    const auto monoOut = render (monoIn, rate, { 256 }, [] (auto& p)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::mono());
        layout.outputBuses.add (juce::AudioChannelSet::stereo());
        ASSERT_TRUE (p.setBusesLayout (layout));
    });
    for (int i = 0; i < 4800; i += 13)
        ASSERT_EQ (monoOut.getSample (0, i), monoOut.getSample (1, i));
}

TEST (SignalChain, PedalsPlayOnlyWhenOnAndInTheChain)
{
    ConformanceModels models;
    const double rate = 48000;
    const auto input = guitarLikeInput (2, 9600, rate);
    const auto plain = render (input, rate, { 256 });
    struct Case { const char* name; std::function<void (KorvexAudioProcessor&)> setup; bool changes; };
    const Case cases[] {
        { "pedal 1 on in slot 1", [] (auto& p) { setParam (p, "p1On", 1); }, true },
        { "pedal 1 on, pedal bypass", [] (auto& p) { setParam (p, "p1On", 1); setParam (p, "pedalbypass", 1); }, false },
        { "pedal 1 on, not in the chain", [] (auto& p) { setParam (p, "p1On", 1); setParam (p, "pedalChain", 2); }, false },
        { "pedal 7 in slot 2", [] (auto& p) { setParam (p, "p7On", 1); setParam (p, "pedalChain", 0x70); }, true },
        { "pedal 2 in the chain, off", [] (auto& p) { setParam (p, "pedalChain", 0x21); }, false },
    };
    for (const auto& c : cases)
    {
        const auto out = render (input, rate, { 256 }, c.setup);
        if (c.changes)
            EXPECT_GT (maxDifference (out, plain), 0.01f) << c.name;
        else
            EXPECT_EQ (maxDifference (out, plain), 0.0f) << c.name;
    }
}

TEST (SignalChain, PedalKnobsReachThePedals)
{
    ConformanceModels models;
    const double rate = 48000;
    const auto input = guitarLikeInput (2, 9600, rate);
    struct Case { const char* on; float chain; const char* knob; float value; };
    const Case cases[] {
        { "p1On", 0x1, "p1Drive", 0.9f },
        { "bigOrseOn", 0x8, "bigOrseGain", 0.9f },
        { "p9On", 0x9, "p9Up", 1.0f },
        { "p9On", 0x9, "p9Dry", 0.0f },
        { "p10On", 0xA, "p10Depth", 1.0f },
    };
    for (const auto& c : cases)
    {
        auto on = [&c] (KorvexAudioProcessor& p) { setParam (p, c.on, 1); setParam (p, "pedalChain", c.chain); };
        const auto atDefault = render (input, rate, { 256 }, on);
        const auto moved = render (input, rate, { 256 }, [&] (auto& p) { on (p); setParam (p, c.knob, c.value); });
        EXPECT_GT (maxDifference (moved, atDefault), 0.001f) << c.knob;
    }
}

TEST (SignalChain, LatencyHoldsOnEveryPath)
{
    ConformanceModels models;
    const double rate = 44100;
    for (const char* path : { "", "ampbypass", "bypass" })
    {
        SCOPED_TRACE (path);
        KorvexAudioProcessor p;
        if (*path != 0)
            setParam (p, path, 1);
        setParam (p, "irenable", 0); // the cabinet's own response is not an impulse either
        p.prepareToPlay (rate, 128);
        const int latency = p.getLatencySamples();
        ASSERT_EQ (latency, 35);

        juce::AudioBuffer<float> b (2, 128);
        b.clear();
        b.setSample (0, 0, 1.0f);
        b.setSample (1, 0, 1.0f);
        juce::MidiBuffer midi;
        if (std::string (path) == "")
            continue; // the models' own response is not an impulse
        p.processBlock (b, midi);
        int peak = 0;
        for (int i = 1; i < 128; ++i)
            if (std::abs (b.getSample (0, i)) > std::abs (b.getSample (0, peak)))
                peak = i;
        EXPECT_EQ (peak, latency);
    }

    KorvexAudioProcessor host;
    host.prepareToPlay (rate, 128);
    juce::AudioBuffer<float> b (2, 128);
    b.clear();
    b.setSample (0, 0, 1.0f);
    juce::MidiBuffer midi;
    host.processBlockBypassed (b, midi);
    EXPECT_EQ (b.getSample (0, 35), 1.0f);
}

TEST (SignalChain, AmplifierPathLinesUpWithTheReportedLatency)
{
    // With identity models the amplifier path is the rate adapter and the EQs. The EQs' own phase is
    // the same at every rate, so against 48 kHz (no adapter, latency 0) the path is late by the
    // reported latency, to half a sample: measured by the phase of a steady tone (the impulse's peak
    // follows the EQs' ringing, so it only bounds the delay coarsely).
    IdentityModels models;
    struct Measured { int latency, peak; double phase; };
    const double tone = 1000.0;
    auto measure = [tone] (double rate)
    {
        KorvexAudioProcessor p;
        setParam (p, "irenable", 0);
        setParam (p, "gatebypass", 1);
        p.prepareToPlay (rate, 512);
        Measured m { p.getLatencySamples(), 0, 0.0 };
        juce::MidiBuffer midi;
        juce::AudioBuffer<float> b (2, 512);
        b.clear();
        b.setSample (0, 0, 1.0f);
        b.setSample (1, 0, 1.0f);
        p.processBlock (b, midi);
        for (int i = 1; i < 512; ++i)
            if (std::abs (b.getSample (0, i)) > std::abs (b.getSample (0, m.peak)))
                m.peak = i;

        const int total = static_cast<int> (rate * 0.3), from = static_cast<int> (rate * 0.2);
        const double w = 2.0 * juce::MathConstants<double>::pi * tone / rate;
        double re = 0.0, im = 0.0;
        for (int pos = 512; pos < total; pos += 512)
        {
            for (int i = 0; i < 512; ++i)
                for (int ch = 0; ch < 2; ++ch)
                    b.setSample (ch, i, static_cast<float> (0.05 * std::sin (w * (pos + i))));
            p.processBlock (b, midi);
            for (int i = 0; i < 512; ++i)
                if (pos + i >= from)
                {
                    const double hann = 0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * (pos + i - from) / (total - from));
                    re += hann * b.getSample (0, i) * std::cos (w * (pos + i));
                    im += hann * b.getSample (0, i) * std::sin (w * (pos + i));
                }
        }
        m.phase = std::atan2 (re, im); // the output's phase against the input sine
        return m;
    };
    const auto reference = measure (48000.0);
    EXPECT_EQ (reference.latency, 0);
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        const auto m = measure (rate);
        // Against where the EQs put the impulse's peak at 48 kHz, within 50 us: each rate's voicing rows
        // ring a little apart, so the bound is a time, not a count of samples.
        EXPECT_LE (std::abs (m.peak - (m.latency + reference.peak * rate / 48000.0)), 50e-6 * rate)
            << m.peak << ", latency " << m.latency;
        // The delay beyond the reference, in samples, taken within a period of the reported latency.
        const double period = rate / tone;
        double late = (reference.phase - m.phase) / (2.0 * juce::MathConstants<double>::pi) * period;
        late += period * std::round ((m.latency - late) / period);
        EXPECT_NEAR (late, m.latency, 0.5);
    }
}

TEST (SignalChain, HostBypassContinuesTheDelayedSignalOnBothOutputs)
{
    // The host bypass plays what the chain delayed: both outputs carry the input L samples late from
    // its first sample on, also for a mono guitar into a stereo track.
    ConformanceModels models;
    const double rate = 44100;
    for (const bool monoInput : { false, true })
    {
        SCOPED_TRACE (monoInput ? "mono in" : "stereo in");
        KorvexAudioProcessor p;
        if (monoInput)
        {
            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses.add (juce::AudioChannelSet::mono());
            layout.outputBuses.add (juce::AudioChannelSet::stereo());
            ASSERT_TRUE (p.setBusesLayout (layout));
        }
        setParam (p, "gatebypass", 1);
        p.prepareToPlay (rate, 128);
        const int latency = p.getLatencySamples();
        ASSERT_GT (latency, 0);

        const auto input = guitarLikeInput (2, 128 * 8, rate);
        juce::AudioBuffer<float> audio (input);
        if (monoInput)
            audio.clear (1, 0, audio.getNumSamples());
        juce::MidiBuffer midi;
        for (int block = 0; block < 8; ++block)
        {
            juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), 2, block * 128, 128);
            if (block < 3 || block == 6)
                p.processBlock (view, midi);
            else
                p.processBlockBypassed (view, midi);
        }
        for (const int block : { 3, 4, 7 })
            for (int ch = 0; ch < 2; ++ch)
                for (int i = block * 128; i < block * 128 + 128; ++i)
                    ASSERT_EQ (audio.getSample (ch, i), input.getSample (monoInput ? 0 : ch, i - latency)) << ch << " " << i;
    }
}

TEST (VoicingAndToneStack, Designs)
{
    // Rate classes: 46050 Hz sits exactly between 44.1 and 48 kHz and keeps the lower.
    OwnedVoicingEq v (voicingGainTable);
    v.eq.prepare();
    struct RateCase { double rate; std::int64_t rateClass; };
    for (auto c : { RateCase { 44100, 0 }, { 46050, 0 }, { 60000, 1 }, { 100000, 3 }, { 500, 0 } })
    {
        v.eq.update (c.rate, 0, 5.0f, true);
        EXPECT_EQ (v.lastRateClass, c.rateClass) << c.rate;
    }
    v.eq.update (48000, 0, 9.0f, true);
    const auto& shelf = *v.filters[0][12].coefficients;
    const double top = shelf.getMagnitudeForFrequency (20000.0, 48000.0);
    EXPECT_NEAR (juce::Decibels::gainToDecibels (top), 13.512, 0.6);
    EXPECT_EQ (v.filters[1][12].coefficients, v.filters[0][12].coefficients);

    // Tone stack: the depth knob moves the mid band only while "eq_mid" sits at 0.
    OwnedToneStack t;
    auto update = [&] (float low, float mid, float high, float tight, float tame, float presence, float depth, double rate = 48000) {
        t.toneStack.update (rate, low, mid, high, tight, tame, presence, depth);
    };
    auto midGainDb = [&] { return juce::Decibels::gainToDecibels (t.filters[2].coefficients->getMagnitudeForFrequency (600.0, 48000.0)); };
    update (0, 0, 0, 0, 0, 0, 1.0f);
    EXPECT_NEAR (midGainDb(), 3.0, 1e-3);
    update (0, 0, 0, 0, 0, 0, 0.0f);
    EXPECT_NEAR (midGainDb(), -3.0, 1e-3);
    update (0, 6.0f, 0, 0, 0, 0, 1.0f);
    EXPECT_NEAR (midGainDb(), 3.0, 1e-3);

    // Tight and tame at 0 pass everything; the flat stack needs no make-up.
    update (0, 0, 0, 0, 0, 0, 0.5f);
    for (size_t f : { 0u, 5u })
        for (double hz : { 30.0, 1000.0, 15000.0 })
            EXPECT_NEAR (t.filters[f].coefficients->getMagnitudeForFrequency (hz, 48000.0), 1.0, 1e-6);
    EXPECT_NEAR (t.gainWithCabinet, 1.0f, 1e-4f);
    update (12, 0, 12, 0, 0, 12, 0.5f);
    EXPECT_LT (t.gainWithCabinet, 0.9f);
    EXPECT_LT (t.gainWithoutCabinet, 0.9f);

    // No rate, no design.
    OwnedToneStack unprepared;
    unprepared.toneStack.update (0, 5, 5, 5, 0.5f, 0.5f, 5, 0.5f);
    EXPECT_EQ (unprepared.lastRate, 0.0);

    // The make-up follows the cabinet switch with a ramp from where it stood.
    t.toneStack.startMakeUp (true);
    EXPECT_EQ (t.gain, t.gainWithCabinet);
    juce::AudioBuffer<float> ones (1, 256);
    for (int i = 0; i < 256; ++i)
        ones.setSample (0, i, 1.0f);
    t.toneStack.applyMakeUp (false, ones.getArrayOfWritePointers(), 1, 256);
    EXPECT_FLOAT_EQ (ones.getSample (0, 0), t.gainWithCabinet);
    EXPECT_NEAR (ones.getSample (0, 255), t.gainWithoutCabinet, std::abs (t.gainWithCabinet - t.gainWithoutCabinet) * 0.01f);
    EXPECT_EQ (t.gain, t.gainWithoutCabinet);
}

TEST (SignalChain, PostRackRunsAfterTheCabinetAndFollowsItsSwitches)
{
    const double rate = 48000;
    const auto plain = [] (KorvexAudioProcessor& p)
    {
        setParam (p, "ampbypass", 1);
        setParam (p, "irenable", 0);
        setParam (p, "gatebypass", 1);
    };
    auto window = [] (const juce::AudioBuffer<float>& b, int from, int to)
    {
        double sum = 0.0;
        for (int i = from; i < to; ++i)
            sum += static_cast<double> (b.getSample (0, i)) * b.getSample (0, i);
        return std::sqrt (sum / (to - from));
    };

    // Echo at its shortest time (40 ms), one repeat at full mix; "fxbypass" lets it fade away.
    juce::AudioBuffer<float> impulse (2, 4800);
    impulse.clear();
    impulse.setSample (0, 0, 0.5f);
    impulse.setSample (1, 0, 0.5f);
    const auto echo = [&] (KorvexAudioProcessor& p)
    {
        plain (p);
        setParam (p, "fx1On", 1);
        setParam (p, "fx1Time", 0);
        setParam (p, "fx1Feedback", 0);
        setParam (p, "fx1Mix", 1);
    };
    const auto dry = render (impulse, rate, { 256 }, plain);
    const auto repeated = render (impulse, rate, { 256 }, echo);
    const auto fxBypassed = render (impulse, rate, { 256 }, [&] (auto& p) { echo (p); setParam (p, "fxbypass", 1); });
    EXPECT_LT (window (dry, 1900, 2400), 1e-6);
    EXPECT_GT (window (repeated, 1900, 2400), 1e-3);
    EXPECT_LT (window (fxBypassed, 1900, 2400), 1e-6);

    // A contour band at +12 dB lifts its tone; "postBypass" turns the equaliser off.
    juce::AudioBuffer<float> tone (2, 9600);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < tone.getNumSamples(); ++i)
            tone.setSample (ch, i, 0.1f * static_cast<float> (std::sin (2 * juce::MathConstants<double>::pi * 1000.0 * i / rate)));
    const auto contour = [&] (KorvexAudioProcessor& p)
    {
        plain (p);
        setParam (p, "fx3On", 1);
        setParam (p, "fx3b1k", 12);
    };
    const auto flat = render (tone, rate, { 256 }, plain);
    const auto lifted = render (tone, rate, { 256 }, contour);
    const auto postBypassed = render (tone, rate, { 256 }, [&] (auto& p) { contour (p); setParam (p, "postBypass", 1); });
    EXPECT_GT (window (lifted, 4800, 9600) / window (flat, 4800, 9600), 2.0);
    EXPECT_NEAR (window (postBypassed, 4800, 9600) / window (flat, 4800, 9600), 1.0, 1e-4);
}

// The transposer runs right after the input gain: with the rest bypassed, a tone leaves an octave
// up while "transposeon" is on, and unchanged while it is off.
TEST (SignalChain, TransposerShiftsTheInput)
{
    const double rate = 48000.0;
    const int n = 96000;
    juce::AudioBuffer<float> input (2, n);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < n; ++i)
            input.setSample (ch, i, 0.2f * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * i / rate)));
    for (const bool on : { false, true })
    {
        SCOPED_TRACE (on ? "on" : "off");
        const auto out = render (input, rate, { 256 }, [on] (auto& p)
        {
            setParam (p, "bypass", 1);
            setParam (p, "gatebypass", 1);
            setParam (p, "transpose", 12);
            setParam (p, "transposeon", on ? 1.0f : 0.0f);
        });
        std::vector<float> left (out.getReadPointer (0), out.getReadPointer (0) + n);
        const double f = korvex::test::peakFrequency (left, 30000, 16, rate);
        EXPECT_NEAR (korvex::test::cents (f, on ? 440.0 : 220.0), 0.0, 2.0);
        if (! on)
        {
            EXPECT_LT (maxDifference (out, input), 1e-5f);
        }
    }
}
