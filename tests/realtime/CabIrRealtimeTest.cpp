#include <gtest/gtest.h>

#include "RealtimeGuard.h"

#include "processor/PluginProcessor.h"

#include <chrono>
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
        // Each hand-over waits for a design and an engine build (seconds under the sanitizers).
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (20);
        for (int block = 0; handOvers < 3 && std::chrono::steady_clock::now() < end; ++block)
        {
            if (block % 50 == 0)
                distance->setValueNotifyingHost (random.nextFloat());
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < maxBlock; ++i)
                    buffer.setSample (ch, i, 0.3f * (random.nextFloat() - 0.5f));
            // A finished state waits for the playing engine (the worker and the loader made it).
            const bool ready = ! p.builtInCabEngines[0]->isLoaderIdle();

            RealtimeScope scope ("processBlock with designed IRs waiting");
            p.processBlock (buffer, midi);
            const auto report = scope.finish();
            ASSERT_TRUE (report.clean()) << report.summary() << "\n" << report.details();
            if (ready)
                ++handOvers;
            if (maxBlock < 64)
                std::this_thread::yield();
        }
        EXPECT_GE (handOvers, 2);
        p.releaseResources();
    }
}
