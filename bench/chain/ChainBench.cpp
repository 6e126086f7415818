// chain_bench [--seconds S] [--case NAME]
// Cases: amp-44k, amp-48k, amp-96k (mono, two profiles blending, no cabinet), chain-default, chain-no-cabinet,
// chain-all (stereo 48 kHz, different left and right: two model passes per profile),
// rig (chain-all with four pedals, echo, chamber with shimmer, contour EQ, dechugger and deharsher),
// chain-pedals (the default chain behind a board of four drive pedals),
// tuner (the tuner path while shown, mono 48 kHz),
// chain-user-ir, chain-user-ir-4s (the default chain playing a user IR of 0.5 s or 4 s instead of a cabinet).
// Prints x-real-time per case. Uses the embedded models, or a model of the same shape from the
// reference data when none are embedded.
#include <JuceHeader.h>

#include "processor/PluginProcessor.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
void setParam (KorvexAudioProcessor& p, const char* id, float plain)
{
    auto* parameter = p.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

struct Case
{
    const char* name;
    double rate;
    int inputs, outputs;
    bool everySection;
    bool tuner = false;
    bool cabinet = true;
    bool rig = false;
    bool pedals = false;
    double userIrSeconds = 0.0;
};

// A decaying noise IR at the case's rate, as a user would load.
juce::File writeUserIr (double seconds, double rate)
{
    const auto length = static_cast<int> (seconds * rate);
    juce::AudioBuffer<float> ir (2, length);
    juce::Random random (5);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < length; ++i)
            ir.setSample (ch, i, (random.nextFloat() - 0.5f) * std::exp (-6.0f * static_cast<float> (i) / static_cast<float> (length)));
    auto file = juce::File::createTempFile (".wav");
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), rate, 2, 24, {}, 0));
    writer->writeFromAudioSampleBuffer (ir, 0, length);
    return file;
}

double run (const Case& c, double seconds)
{
    KorvexAudioProcessor p;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (c.inputs == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
    layout.outputBuses.add (c.outputs == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
    p.setBusesLayout (layout);
    setParam (p, "ampProfile", 5.5f); // two profiles carry weight
    if (! c.cabinet)
        setParam (p, "irenable", 0.0f);
    if (c.everySection)
        for (auto* id : { "stereo", "ampBoost", "ampBank" })
            setParam (p, id, 1.0f);
    if (c.rig)
    {
        for (auto* id : { "p1On", "p4On", "p6On", "p10On", "fx1On", "fx1Mod", "fx2On", "fx3On", "dechugOn", "deharshOn" })
            setParam (p, id, 1.0f);
        setParam (p, "pedalChain", 0xA641);
        setParam (p, "fx2Shimmer", 0.5f);
        setParam (p, "dechugAmount", 0.5f);
        setParam (p, "deharshAmount", 0.6f);
        for (auto* id : { "fx3b125", "fx3b1k", "fx3b4k" })
            setParam (p, id, 3.0f);
    }
    if (c.pedals)
    {
        setParam (p, "pedalChain", 0x7321);
        for (auto* id : { "p1On", "p2On", "p3On", "p7On" })
            setParam (p, id, 1.0f);
    }
    if (c.userIrSeconds > 0.0)
    {
        const auto ir = writeUserIr (c.userIrSeconds, c.rate);
        const bool loaded = p.loadCustomIr (ir.getFullPathName());
        ir.deleteFile();
        if (! loaded)
        {
            std::fprintf (stderr, "the user IR could not be loaded\n");
            return 0.0;
        }
        setParam (p, "irChoice", 4.0f);
    }
    const int block = 128;
    p.prepareToPlay (c.rate, block);
    p.tunerShown = c.tuner;
    if (p.currentAmpWindow == nullptr)
    {
        std::fprintf (stderr, "no amplifier models could be loaded\n");
        return 0.0;
    }

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    juce::Random random (1);
    const auto total = static_cast<juce::int64> (seconds * c.rate);
    const auto start = juce::Time::getHighResolutionTicks();
    for (juce::int64 done = 0; done < total; done += block)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < block; ++i)
                buffer.setSample (ch, i, 0.2f * (random.nextFloat() - 0.5f) + 0.3f * std::sin (0.01f * static_cast<float> (done + i)));
        p.processBlock (buffer, midi);
    }
    const double elapsed = juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start);
    return seconds / elapsed;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    double seconds = 10.0;
    const char* only = nullptr;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        if (std::strcmp (argv[i], "--seconds") == 0)
            seconds = std::atof (argv[i + 1]);
        else if (std::strcmp (argv[i], "--case") == 0)
            only = argv[i + 1];
    }

    if (openEmbeddedModel ("amp01.nam") == nullptr)
    {
        const juce::File model (KORVEX_CONFORMANCE_DIR "/nam/a2-3ch.nam");
        setModelFileSource ([model] (const juce::String&) -> std::unique_ptr<juce::InputStream> { return std::make_unique<juce::FileInputStream> (model); });
        std::printf ("(no embedded models: using %s for every profile)\n", model.getFileName().toRawUTF8());
    }

    const Case cases[] {
        { "amp-44k", 44100, 1, 1, false, false, false }, { "amp-48k", 48000, 1, 1, false, false, false },
        { "amp-96k", 96000, 1, 1, false, false, false }, { "chain-default", 48000, 2, 2, false },
        { "chain-no-cabinet", 48000, 2, 2, false, false, false }, { "chain-all", 48000, 2, 2, true },
        { "rig", 48000, 2, 2, true, false, true, true },
        { "chain-pedals", 48000, 2, 2, false, false, true, false, true },
        { "tuner", 48000, 1, 1, false, true },
        { "chain-user-ir", 48000, 2, 2, false, false, true, false, false, 0.5 },
        { "chain-user-ir-4s", 48000, 2, 2, false, false, true, false, false, 4.0 },
    };
    for (const auto& c : cases)
    {
#if KORVEX_BENCH_AMP_ONLY
        if (std::strncmp (c.name, "amp", 3) != 0)
            continue;
#endif
        if (only == nullptr || std::strcmp (only, c.name) == 0)
            std::printf ("%-17s %8.1f x real time\n", c.name, run (c, seconds));
    }
    return 0;
}
