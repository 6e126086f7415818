/*
 * Runs the plugin processor on two threads at once: runAudio calls processBlock as fast as it can
 * while the test body changes parameters, loads impulse responses and saves and restores state.
 * The threads share the processor, the stop flag and the counters in AudioThreadResult. The body
 * ends its rounds when enough audio and enough restores are done or the wall-clock cap is hit,
 * then sets stop and joins before it judges the counters. Last it checks that the saved state
 * restores to the same bytes.
 */
#include <gtest/gtest.h>

#include "RealtimeGuard.h"

#include "processor/PluginProcessor.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <thread>

using korvex::test::RealtimeScope;

namespace
{
// Seconds of audio to run; KORVEX_SOAK_SECONDS sets a longer run. The wall-clock cap keeps
// instrumented builds within their time; the test reports how much audio it covered.
double soakSeconds()
{
    // atof gives 0 for text without a number, so such a value, like anything below 1, runs 1
    // second.
    if (const char* s = std::getenv ("KORVEX_SOAK_SECONDS"))
        return std::max (1.0, std::atof (s));
    return 180.0;
}

double wallCapSeconds()
{
    if (const char* s = std::getenv ("KORVEX_SOAK_WALL_SECONDS"))
        return std::max (1.0, std::atof (s));
    return 20.0;
}

juce::File writeImpulse (const juce::File& dir, double rate, int length)
{
    // The name holds only the length, so two impulses of one length in the same folder would share
    // a file.
    auto file = dir.getChildFile ("soak-ir-" + juce::String (length) + ".wav");
    juce::AudioBuffer<float> ir (1, length);
    // Sample 0 is 0.7, samples 1 to 6 are negative and start near -0.2, and the envelope falls to
    // about exp(-8), or 0.0003, at the end.
    for (int i = 0; i < length; ++i)
        ir.setSample (0, i, std::exp (-8.0f * static_cast<float> (i) / static_cast<float> (length)) * (i % 7 == 0 ? 0.7f : -0.2f));
    juce::WavAudioFormat wav;
    // The writer owns the stream and is destroyed on return, which completes the WAV header before
    // the caller uses the file.
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), rate, 1, 24, {}, 0));
    if (writer != nullptr)
        writer->writeFromAudioSampleBuffer (ir, 0, length);
    return file;
}

juce::MemoryBlock saveState (juce::AudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

struct AudioThreadResult
{
    std::atomic<juce::int64> samples { 0 };
    std::atomic<int> nonFinite { 0 };
    std::atomic<int> unsafeBlocks { 0 };
    // Written by the audio thread for the first unsafe block only. It is not atomic, so it is read
    // after the join.
    std::string firstUnsafe;
};

// The host's side: blocks of varying length as fast as it can, each under the guard, with some
// host automation (which JUCE delivers on the audio thread) between blocks.
void runAudio (KorvexAudioProcessor& p, int maxBlock, const std::atomic<bool>& stop, AudioThreadResult& result)
{
    juce::AudioBuffer<float> buffer (2, maxBlock);
    juce::MidiBuffer midi;
    midi.ensureSize (64);
    juce::Random random (7);
    auto* input = p.apvts.getParameter ("input");
    const int lengths[] { maxBlock, 1, maxBlock / 2, 17, maxBlock, 64 };

    for (int index = 0; ! stop.load(); ++index)
    {
        // For a maxBlock of 256 the lengths are 256, 1, 128, 17, 256 and 64. The clamp keeps 17
        // and 64 inside a smaller buffer and lifts a halved 1 from 0 back to 1.
        const int n = juce::jlimit (1, maxBlock, lengths[index % 6]);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                buffer.setSample (ch, i, 0.3f * (random.nextFloat() * 2.0f - 1.0f));
        if (index % 50 == 0)
            input->setValueNotifyingHost (random.nextFloat());

        // The view points at the buffer's own samples. It is made before the scope opens, so its
        // set-up is not part of the report.
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, n);
        RealtimeScope scope;
        p.processBlock (view, midi);
        const auto report = scope.finish();
        if (! report.clean() && result.unsafeBlocks++ == 0)
            result.firstUnsafe = report.summary() + "\n" + report.details();

        // The break leaves just the sample loop, so a block counts once for each bad channel,
        // twice at most.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                if (! std::isfinite (view.getSample (ch, i)))
                {
                    ++result.nonFinite;
                    break;
                }
        result.samples += n;
    }
}
} // namespace

TEST (Soak, ProcessorSurvivesALongSessionOfChanges)
{
    constexpr double rate = 48000.0;
    constexpr int maxBlock = 256;
    const juce::TemporaryFile tempDir;
    ASSERT_TRUE (tempDir.getFile().createDirectory());
    const juce::File irs[] { writeImpulse (tempDir.getFile(), rate, 2048), writeImpulse (tempDir.getFile(), 44100.0, 300) };

    KorvexAudioProcessor p;
    p.setRateAndBufferSizeDetails (rate, maxBlock);
    p.prepareToPlay (rate, maxBlock);

    const auto totalSamples = static_cast<juce::int64> (soakSeconds() * rate);
    std::atomic<bool> stop { false };
    AudioThreadResult result;
    std::thread audio ([&] { runAudio (p, maxBlock, stop, result); });

    // The message thread's side: the editor moving every parameter, profile and bank switches,
    // state saves and restores, user impulse responses.
    const auto& parameters = p.getParameters();
    juce::Random random (11);
    const auto started = juce::Time::getMillisecondCounterHiRes();
    // At least this many rounds of changes, however fast the audio side runs.
    constexpr int minRounds = 300;
    int changes = 0, restores = 0;
    // With the default length the target is 180 * 48000 = 8,640,000 samples, and the rounds go on
    // until that and 300 restores are both reached. The cap can end the loop earlier with either
    // one unfinished.
    while (result.samples.load() < totalSamples || restores < minRounds)
    {
        if (juce::Time::getMillisecondCounterHiRes() - started > wallCapSeconds() * 1000.0)
            break;
        for (auto* parameter : parameters)
        {
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (random.nextFloat());
            parameter->endChangeGesture();
            ++changes;
        }
        for (auto* id : { "ampProfile", "ampBank", "ampBoost", "irChoice" })
            p.apvts.getParameter (id)->setValueNotifyingHost (random.nextFloat());
        if (restores % 5 == 0)
            p.loadCustomIr (irs[random.nextInt (2)].getFullPathName());

        const auto saved = saveState (p);
        p.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
        ++restores;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }
    stop = true;
    audio.join();
    // Messages still queued from the last round are delivered here, so they cannot change the
    // state between the save and the comparisons below.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    const double seconds = static_cast<double> (result.samples.load()) / rate;
    std::cout << "[ SOAK     ] " << seconds << " s of audio, " << changes << " parameter changes, " << restores
              << " state restores, " << (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0 << " s wall\n";
    RecordProperty ("audioSeconds", juce::String (seconds, 1).toStdString());

    EXPECT_EQ (result.unsafeBlocks.load(), 0) << result.firstUnsafe;
    EXPECT_EQ (result.nonFinite.load(), 0);
    EXPECT_GE (seconds, 1.0);
    EXPECT_GT (restores, 0);

    // The state saved at the end restores exactly, into this instance and into a fresh one.
    const auto finalState = saveState (p);
    KorvexAudioProcessor fresh;
    fresh.setStateInformation (finalState.getData(), static_cast<int> (finalState.getSize()));
    EXPECT_EQ (saveState (fresh), finalState);
    p.setStateInformation (finalState.getData(), static_cast<int> (finalState.getSize()));
    EXPECT_EQ (saveState (p), finalState);
    // Both processors were last set from finalState, so the values are compared without a
    // tolerance. The cast leaves out parameters that are not ranged.
    for (auto* parameter : parameters)
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
        {
            const auto& id = ranged->getParameterID();
            EXPECT_EQ (fresh.apvts.getRawParameterValue (id)->load(), p.apvts.getRawParameterValue (id)->load()) << id;
        }
}
