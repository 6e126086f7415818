// korvex_render --in guitar.wav --out rig.wav [--set id=value ...] [--preset file.preset]
//               [--block N] [--model-file file.nam] [--ir ir.wav] [--float]
// Renders a WAV file through the processor at the file's rate, in host blocks of N samples (256),
// with parameters set from presets and the command line (plain values in each parameter's range).
// --model-file plays that model for every profile instead of the embedded ones.
// --ir loads a user impulse response (it plays with --set irChoice=4).
// --float writes 32-bit float samples (peaks above full scale are kept).
#include <JuceHeader.h>

#include "processor/PluginProcessor.h"
#include "processor/StateChunk.h"

#include <cstdio>

namespace
{
int fail (const juce::String& message)
{
    std::fprintf (stderr, "korvex_render: %s\n", message.toRawUTF8());
    return 1;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::File in, out, preset, modelFile, userIr;
    juce::StringPairArray settings;
    int block = 256;
    bool floatOut = false;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String a (argv[i]);
        const juce::String next = i + 1 < argc ? juce::String (argv[i + 1]) : juce::String();
        auto path = [&] { ++i; return juce::File::getCurrentWorkingDirectory().getChildFile (next); };
        if (a == "--in") in = path();
        else if (a == "--out") out = path();
        else if (a == "--preset") preset = path();
        else if (a == "--model-file") modelFile = path();
        else if (a == "--ir") userIr = path();
        else if (a == "--float") floatOut = true;
        else if (a == "--block") { block = juce::jmax (1, next.getIntValue()); ++i; }
        else if (a == "--set" && next.contains ("=")) { settings.set (next.upToFirstOccurrenceOf ("=", false, false), next.fromFirstOccurrenceOf ("=", false, false)); ++i; }
        else return fail ("unknown argument " + a);
    }
    if (! in.existsAsFile() || out == juce::File())
        return fail ("usage: korvex_render --in in.wav --out out.wav [--set id=value] [--preset file] [--block N] [--model-file f.nam] [--ir ir.wav] [--float]");

    if (modelFile.existsAsFile())
        setModelFileSource ([modelFile] (const juce::String&) -> std::unique_ptr<juce::InputStream> { return std::make_unique<juce::FileInputStream> (modelFile); });

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (in));
    if (reader == nullptr)
        return fail ("can't read " + in.getFullPathName());
    const auto length = static_cast<int> (reader->lengthInSamples);
    const double rate = reader->sampleRate;
    juce::AudioBuffer<float> audio (2, length);
    reader->read (&audio, 0, length, 0, true, true);
    if (reader->numChannels == 1)
        audio.copyFrom (1, 0, audio, 0, 0, length);

    KorvexAudioProcessor processor;
    if (preset.existsAsFile())
    {
        auto xml = parseStateXml (preset.loadFileAsString());
        if (xml == nullptr)
            return fail ("can't read the preset " + preset.getFullPathName());
        juce::MemoryBlock chunk;
        juce::AudioProcessor::copyXmlToBinary (*xml, chunk);
        processor.setStateInformation (chunk.getData(), static_cast<int> (chunk.getSize()));
    }
    for (const auto& id : settings.getAllKeys())
    {
        auto* parameter = processor.apvts.getParameter (id);
        if (parameter == nullptr)
            return fail ("no parameter " + id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (settings[id].getFloatValue()));
    }

    if (userIr != juce::File() && ! processor.loadCustomIr (userIr.getFullPathName()))
        return fail ("can't load the impulse response " + userIr.getFullPathName());

    // Prepare loads the model window for these settings synchronously: it is in place from the first block.
    processor.prepareToPlay (rate, block);
    std::printf ("%s: %d samples at %.0f Hz, latency %d, amplifier %s\n", in.getFileName().toRawUTF8(), length, rate,
                 processor.getLatencySamples(), processor.currentAmpWindow != nullptr ? "loaded" : "not loaded");

    juce::MidiBuffer midi;
    int lastPercent = -1;
    for (int pos = 0; pos < length; pos += block)
    {
        const int n = juce::jmin (block, length - pos);
        juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), 2, pos, n);
        processor.processBlock (view, midi);
        const int percent = static_cast<int> (100.0 * (pos + n) / length);
        if (percent / 10 != lastPercent / 10)
        {
            std::printf ("%d%%\n", percent);
            std::fflush (stdout);
            lastPercent = percent;
        }
    }
    processor.releaseResources();

    out.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (out), rate, 2, floatOut ? 32 : 24, {}, 0));
    if (writer == nullptr || ! writer->writeFromAudioSampleBuffer (audio, 0, length))
        return fail ("can't write " + out.getFullPathName());
    return 0;
}
