/*
 * Renders a synthetic guitar-like signal through the external korvex_render program, once with the
 * default sound and once for each built-in preset, and compares the levels. Each preset is written
 * to a file as the editor would save it, so text, file and renderer are all part of the path. The
 * input file has to be complete on disk before the first render, and the default sound's level
 * must be known before the presets are judged. Everything lives in one temporary folder that is
 * removed at the end.
 */
#include "processor/PluginProcessor.h"
#include "ui/editor/PresetStore.h"

#include <gtest/gtest.h>

#include <cmath>

// Every built-in preset rendered by korvex_render from a plucked-chord DI: its level within 3 dB of
// the default sound's, and no sample at or above full scale.
namespace
{
constexpr double rate = 48000.0;

// Plucked strings (a damped delay-line loop), chords of four notes, about -10 dBFS peaks.
juce::AudioBuffer<float> pluckedChords()
{
    const int length = static_cast<int> (rate * 6.0);
    juce::AudioBuffer<float> di (1, length);
    di.clear();
    // A fixed seed gives the same noise on every run, so the measured levels can be compared
    // between runs.
    juce::Random random (7);
    const double chords[][4] = { { 82.41, 123.47, 164.81, 207.65 }, { 110.0, 164.81, 220.0, 277.18 },
                                 { 146.83, 220.0, 293.66, 369.99 }, { 98.0, 146.83, 196.0, 246.94 } };
    for (int c = 0; c < 4; ++c)
        for (int n = 0; n < 4; ++n)
        {
            // The strings of a chord start 10 ms apart, like a strum: string 2 of chord 1 begins
            // at 48000 * 1.52 = 72960 samples.
            const int start = static_cast<int> (rate * (1.5 * c + 0.01 * n));
            // The delay is a whole number of samples, so the pitch is slightly off: 48000 / 110 =
            // 436.4 becomes 436. For a level test this does not matter.
            const int period = static_cast<int> (rate / chords[c][n]);
            std::vector<float> loop (static_cast<size_t> (period));
            for (auto& s : loop)
                s = random.nextFloat() * 2.0f - 1.0f;
            // A string stops after 1.5 s or at the end of the buffer. The late strings of the last
            // chord need the second limit, as they start up to 30 ms into its 1.5 s.
            for (int i = 0, k = 0; start + i < length && i < static_cast<int> (rate * 1.5); ++i, k = (k + 1) % period)
            {
                const auto next = loop[static_cast<size_t> ((k + 1) % period)];
                const float out = loop[static_cast<size_t> (k)];
                // Averaging two neighbours damps high frequencies faster than low ones, and 0.996
                // makes the whole loop die away, as a plucked string does.
                loop[static_cast<size_t> (k)] = 0.996f * 0.5f * (out + next);
                // Added, not written, because strings overlap. Four of them at full swing reach 4
                // * 0.08 = 0.32, about -9.9 dBFS.
                di.addSample (0, start + i, 0.08f * out);
            }
        }
    return di;
}

struct Measure
{
    // The level a failed render reports, far below the checks that follow, so a failure cannot
    // pass as a quiet result.
    double rmsDb = -200.0, peak = 0.0;
};

Measure render (const juce::File& in, const juce::File& preset, const juce::File& out)
{
    // Float samples can go past 1.0, so an overload stays visible in the measured peak.
    juce::StringArray args { KORVEX_RENDER_PATH, "--in", in.getFullPathName(), "--out", out.getFullPathName(), "--float" };
    // An empty File stands for the default sound and leaves the option out.
    if (preset != juce::File())
        args.addArray ({ "--preset", preset.getFullPathName() });
    juce::ChildProcess child;
    // Failing to start, running longer than five minutes and a non-zero exit code all give the
    // default Measure.
    if (! child.start (args) || ! child.waitForProcessToFinish (300000) || child.getExitCode() != 0)
        return {};

    juce::WavAudioFormat wav;
    // The reader takes over the stream; the true argument has it deleted as well when the file
    // cannot be read.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (out), true));
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> audio (2, static_cast<int> (reader->lengthInSamples));
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    // The first half second holds the chain's start-up, left out.
    const int skip = static_cast<int> (rate * 0.5);
    double sum = 0.0, peak = 0.0;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = skip; i < audio.getNumSamples(); ++i)
        {
            const double s = audio.getSample (ch, i);
            sum += s * s;
            peak = std::max (peak, std::abs (s));
        }
    const auto count = 2.0 * (audio.getNumSamples() - skip);
    // The mean of squares needs a factor of 10, not 20: a mean of 0.01 is -20 dB. The tiny term
    // keeps the logarithm finite for silence.
    return { 10.0 * std::log10 (sum / count + 1e-30), peak };
}
} // namespace

TEST (FactoryPresets, LevelsStayNearTheDefaultSoundWithoutClipping)
{
    const juce::File folder = juce::File::createTempFile ("factory-levels");
    ASSERT_TRUE (folder.createDirectory());
    const auto in = folder.getChildFile ("di.wav");
    {
        // The inner scope destroys the writer before the first render, which completes the file
        // and closes it for the other process.
        const auto di = pluckedChords();
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (in), rate, 1, 24, {}, 0));
        ASSERT_NE (writer, nullptr);
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (di, 0, di.getNumSamples()));
    }

    const auto reference = render (in, {}, folder.getChildFile ("default.wav"));
    // Stops the test when the reference render failed or was nearly silent, since no preset could
    // be judged against it.
    ASSERT_GT (reference.rmsDb, -60.0);
    std::printf ("default: %.2f dB RMS, peak %.3f\n", reference.rmsDb, reference.peak);

    KorvexAudioProcessor p;
    for (int i = 0; i < korvex::presets::numFactoryPresets(); ++i)
    {
        auto xml = juce::parseXML (korvex::presets::factoryPresetText (i, p));
        ASSERT_NE (xml, nullptr);
        const auto name = xml->getStringAttribute (korvex::presets::nameAttribute);
        const auto file = folder.getChildFile ("factory" + juce::String (i) + ".preset");
        ASSERT_TRUE (korvex::presets::replaceFileWithText (file, korvex::presets::presetFileText (juce::ValueTree::fromXml (*xml))));
        const auto m = render (in, file, folder.getChildFile ("factory" + juce::String (i) + ".wav"));
        std::printf ("%-14s %.2f dB RMS (%+.2f dB), peak %.3f\n", name.toRawUTF8(), m.rmsDb, m.rmsDb - reference.rmsDb, m.peak);
        // A miss does not end the loop, so the levels of the remaining presets are still printed
        // and checked.
        EXPECT_NEAR (m.rmsDb, reference.rmsDb, 3.0) << name;
        EXPECT_LT (m.peak, 1.0) << name;
    }
    folder.deleteRecursively();
}
