#include <gtest/gtest.h>

#include "RealtimeGuard.h"

#include "processor/PluginProcessor.h"

#include <chrono>
#include <cmath>
#include <string>
#include <thread>

using korvex::test::RealtimeScope;

// Moving the microphones while audio runs: the worker designs, the engines' loader builds, the audio
// thread swaps the new states in and cross-fades to them, and none of it allocates or locks there.
TEST (CabIrRealtime, MicrophoneChangesReachTheEnginesWithoutAllocating)
{
    for (const int maxBlock : { 1, 64, 512 })
    {
        SCOPED_TRACE (maxBlock);
        KorvexAudioProcessor p;
        p.prepareToPlay (48000, maxBlock);
        auto* distance = p.apvts.getParameter ("cabMic1Distance");
        auto* mic2 = p.apvts.getParameter ("cabMic2Enabled");
        auto* stereo = p.apvts.getParameter ("cabMicStereo");
        mic2->setValueNotifyingHost (1.0f);
        stereo->setValueNotifyingHost (1.0f);

        juce::AudioBuffer<float> buffer (2, maxBlock);
        juce::MidiBuffer midi;
        juce::Random random (7);
        int handOvers = 0;
        const auto designedDistance = [&p] {
            const juce::ScopedLock sl (p.cabIrLock);
            return p.lastCabMicSettings.distance[0];
        };
        // Each move waits for its design, the engine's build and the audio thread's hand-over (seconds
        // under the sanitizers on a loaded machine). A design seen before a block has been handed over
        // once, after that block, nothing is queued, building or waiting for the engine (all of it can
        // happen within one block).
        for (const float value : { 0.1f, 0.7f, 0.35f })
        {
            distance->setValueNotifyingHost (value);
            const float wanted = p.cabMicSnapshot().distance[0];
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (120);
            while (std::chrono::steady_clock::now() < end)
            {
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < maxBlock; ++i)
                        buffer.setSample (ch, i, 0.3f * (random.nextFloat() - 0.5f));
                const bool designed = designedDistance() == wanted;

                RealtimeScope scope ("processBlock with designed IRs waiting");
                p.processBlock (buffer, midi);
                const auto report = scope.finish();
                ASSERT_TRUE (report.clean()) << report.summary() << "\n" << report.details();
                if (designed && p.cabIrFifo.getNumReady() == 0 && p.builtInCabEngines[0]->isLoaderIdle())
                {
                    ++handOvers;
                    break;
                }
                // Leaves the worker and the loader the processor time a real audio thread would.
                std::this_thread::sleep_for (std::chrono::microseconds (200));
            }
        }
        EXPECT_EQ (handOvers, 3);
        p.releaseResources();
    }
}

namespace
{
juce::File writeIr (const juce::File& folder, int length, int seed)
{
    juce::AudioBuffer<float> ir (2, length);
    juce::Random random (seed);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < length; ++i)
            ir.setSample (ch, i, (random.nextFloat() - 0.5f) * std::exp (-5.0f * static_cast<float> (i) / static_cast<float> (length)));
    auto file = folder.getChildFile ("ir-" + juce::String (length) + ".wav");
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), 48000.0, 2, 24, {}, 0));
    writer->writeFromAudioSampleBuffer (ir, 0, length);
    return file;
}
} // namespace

// A user IR plays and is replaced while audio runs: the engine's loader builds the new one and the
// audio thread cross-fades to it, and none of it allocates or locks there. The long IR plays as a
// head and a tail at the smaller blocks.
TEST (CabIrRealtime, UserIrPlaysAndIsReplacedWithoutAllocatingOrLocking)
{
    const juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());
    const int lengths[] { 14400, 72000 };
    const juce::File files[] { writeIr (folder.getFile(), lengths[0], 1), writeIr (folder.getFile(), lengths[1], 2) };
    for (const int maxBlock : { 1, 64, 512 })
    {
        SCOPED_TRACE (maxBlock);
        KorvexAudioProcessor p;
        for (const auto* id : { "ampbypass", "irChoice" })
        {
            auto* parameter = p.apvts.getParameter (id);
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (std::string (id) == "irChoice" ? 4.0f : 1.0f));
        }
        ASSERT_TRUE (p.loadCustomIr (files[0].getFullPathName()));
        p.prepareToPlay (48000, maxBlock);

        juce::AudioBuffer<float> buffer (2, maxBlock);
        juce::MidiBuffer midi;
        juce::Random random (3);
        int swaps = 0, playing = 0;
        bool split = false;
        // Ends after the third swap; the bound only stops a hang (one-sample blocks under the guard
        // on a loaded machine take several seconds per swap).
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (60);
        while (swaps < 3 && std::chrono::steady_clock::now() < end)
        {
            auto& engine = p.customIrEngine.load()->convolution;
            if (engine.getCurrentIRSize() == lengths[playing] && engine.isLoaderIdle())
            {
                playing = 1 - playing;
                ASSERT_TRUE (p.loadCustomIr (files[playing].getFullPathName()));
            }
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < maxBlock; ++i)
                    buffer.setSample (ch, i, 0.3f * (random.nextFloat() - 0.5f));

            RealtimeScope scope ("processBlock playing a user IR");
            p.processBlock (buffer, midi);
            const auto report = scope.finish();
            ASSERT_TRUE (report.clean()) << report.summary() << "\n" << report.details();
            if (engine.getCurrentIRSize() == lengths[playing] && p.customIrEngineInUse != nullptr)
            {
                split = split || engine.isSplit();
                swaps += engine.isLoaderIdle() ? 1 : 0;
            }
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
        EXPECT_GE (swaps, 2);
        EXPECT_EQ (split, maxBlock <= 128);
        p.releaseResources();
    }
}
