#include <gtest/gtest.h>

#include "RealtimeGuard.h"

#include "processor/PluginProcessor.h"

#include <chrono>
#include <thread>

using korvex::test::RealtimeScope;

// Moving the microphones while audio runs: the worker designs, the audio thread hands the designs
// to the engines and the engines cross-fade to them, and none of it allocates or locks there.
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
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (3);
        for (int block = 0; handOvers < 6 && std::chrono::steady_clock::now() < end; ++block)
        {
            if (block % 50 == 0)
                distance->setValueNotifyingHost (random.nextFloat());
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < maxBlock; ++i)
                    buffer.setSample (ch, i, 0.3f * (random.nextFloat() - 0.5f));
            const bool ready = p.cabIrFifo.getNumReady() > 0;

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
