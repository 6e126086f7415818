#include <gtest/gtest.h>

#include "tests/common/ProcessorTestHelpers.h"
#include "tests/common/TestModels.h"

#include "processor/PluginProcessor.h"

#include <chrono>
#include <thread>

namespace
{
// Polls (never a fixed sleep) until the condition holds; the bound only stops a hang.
template <typename Condition>
bool waitFor (Condition&& condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (60);
    while (! condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return true;
}

} // namespace

TEST (CabIrManagement, PrepareDesignsAtOnceAndTheWorkerOnlyOnChanges)
{
    ConformanceModels models;
    KorvexAudioProcessor p;
    p.prepareToPlay (48000, 256);
    for (auto& engine : p.builtInCabEngines)
    {
        ASSERT_NE (engine, nullptr);
        EXPECT_EQ (engine->getCurrentIRSize(), 4096); // in place from the first block
    }
    ASSERT_NE (p.cabIrWorker, nullptr);
    EXPECT_TRUE (p.cabIrWorker->isThreadRunning());

    // The snapshot of prepare stands: the worker's passes find nothing to do.
    p.updateCabIrs (false);
    EXPECT_EQ (p.cabIrFifo.getNumReady(), 0);

    // A change reaches the engines through the worker and their loader without any audio block: the
    // FIFO empties by itself and each engine holds a finished state for its next block.
    for (const int choice : { 4, 2 })
    {
        setParam (p, "irChoice", static_cast<float> (choice));
        setParam (p, "cabMic1Distance", static_cast<float> (10 * choice));
        const auto wanted = p.cabMicSnapshot();
        ASSERT_TRUE (waitFor ([&] {
            const juce::ScopedLock sl (p.cabIrLock);
            return p.lastCabMicSettings == wanted && p.cabIrFifo.getNumReady() == 0;
        }));
        for (auto& engine : p.builtInCabEngines)
            EXPECT_FALSE (engine->isLoaderIdle());
        juce::AudioBuffer<float> block (2, 256);
        juce::MidiBuffer midi;
        if (choice == 2) // once it plays (after the switch's fade), the chosen engine swaps its state in
        {
            EXPECT_TRUE (waitFor ([&] {
                block.clear();
                p.processBlock (block, midi);
                return p.builtInCabEngines[1]->isLoaderIdle();
            }));
        }
    }

    // Another output layout is another design even with the same settings.
    {
        const juce::ScopedLock sl (p.cabIrLock);
        p.lastStereoOutput = ! p.stereoOutput.load();
    }
    ASSERT_TRUE (waitFor ([&] {
        const juce::ScopedLock sl (p.cabIrLock);
        return p.lastStereoOutput == p.stereoOutput.load();
    }));

    // Release stops the worker, empties the FIFO and drops the engines; the designer stays.
    p.releaseResources();
    EXPECT_FALSE (p.cabIrWorker->isThreadRunning());
    EXPECT_EQ (p.cabIrFifo.getNumReady(), 0);
    for (auto& engine : p.builtInCabEngines)
        EXPECT_EQ (engine, nullptr);
    EXPECT_NE (p.cabMicResponse, nullptr);

    // A second prepare reuses the designer and the worker object.
    auto* designer = p.cabMicResponse.get();
    auto* worker = p.cabIrWorker.get();
    p.prepareToPlay (96000, 128);
    EXPECT_EQ (p.cabMicResponse.get(), designer);
    EXPECT_EQ (p.cabIrWorker.get(), worker);
    EXPECT_TRUE (worker->isThreadRunning());
    EXPECT_EQ (p.builtInCabEngines[0]->getCurrentIRSize(), 8192); // the 48 kHz design at 96 kHz
}

TEST (CabIrManagement, SnapshotFollowsTheParameters)
{
    KorvexAudioProcessor p;
    const auto fresh = p.cabMicSnapshot();
    EXPECT_EQ (fresh, qarnamp::CabMicSettings {});

    // Microphone 1 off, microphone 2 on: microphone 2 is the one microphone.
    setParam (p, "cabMic1Enabled", 0);
    setParam (p, "cabMic2Enabled", 1);
    setParam (p, "cabMic2Type", 4);
    setParam (p, "cabMic2Distance", 33.3f);
    setParam (p, "cabMic2Phase", 1);
    auto s = p.cabMicSnapshot();
    EXPECT_EQ (s.micType[0], 4);
    EXPECT_FLOAT_EQ (s.distance[0], 33.3f);
    EXPECT_TRUE (s.phaseInvert[0]);
    EXPECT_FALSE (s.mic2Enabled);

    // Both off: microphone 1 still sounds.
    setParam (p, "cabMic2Enabled", 0);
    s = p.cabMicSnapshot();
    EXPECT_EQ (s.micType[0], 0);
    EXPECT_FALSE (s.mic2Enabled);

    // A non-finite value reads as the default, so the snapshot still equals itself.
    qarnamp::CabMicParameterRefs refs;
    std::array<std::atomic<float>, 15> values;
    for (size_t i = 0; i < values.size(); ++i)
    {
        values[i] = std::numeric_limits<float>::quiet_NaN();
        refs.values[i] = &values[i];
    }
    const auto broken = refs.snapshot();
    EXPECT_EQ (broken, qarnamp::CabMicSettings {});
    for (const float v : { broken.distance[0], broken.distance[1], broken.position[0], broken.position[1], broken.levelDb[0], broken.levelDb[1] })
        EXPECT_TRUE (std::isfinite (v)); // a NaN here would never equal the last design: a redesign every 15 ms
}

TEST (CabIrManagement, StereoCabinetAndMicrophoneMovesReachTheOutput)
{
    ConformanceModels models;
    juce::AudioBuffer<float> input (2, 9600);
    juce::Random random (3);
    for (int i = 0; i < input.getNumSamples(); ++i)
        input.setSample (0, i, 0.2f * (random.nextFloat() - 0.5f));
    input.copyFrom (1, 0, input, 0, 0, input.getNumSamples());

    auto play = [&] (KorvexAudioProcessor& p)
    {
        juce::AudioBuffer<float> out (input);
        juce::MidiBuffer midi;
        for (int start = 0; start < out.getNumSamples(); start += 480)
        {
            juce::AudioBuffer<float> view (out.getArrayOfWritePointers(), 2, start, 480);
            p.processBlock (view, midi);
        }
        return out;
    };
    auto difference = [] (const juce::AudioBuffer<float>& a, int chA, const juce::AudioBuffer<float>& b, int chB)
    {
        double d = 0, e = 0;
        for (int i = 4800; i < a.getNumSamples(); ++i)
        {
            d += juce::square (double (a.getSample (chA, i)) - b.getSample (chB, i));
            e += juce::square (double (a.getSample (chA, i)));
        }
        return std::sqrt (d / std::max (e, 1e-30));
    };

    // Two different microphones in stereo: the two sides differ; in mono they are one.
    KorvexAudioProcessor stereo;
    for (auto [id, value] : { std::pair { "cabMic2Enabled", 1.0f }, { "cabMicStereo", 1.0f }, { "cabMic2Type", 4.0f } })
        setParam (stereo, id, value);
    stereo.prepareToPlay (48000, 480);
    const auto wide = play (stereo);
    EXPECT_GT (difference (wide, 0, wide, 1), 0.05);

    KorvexAudioProcessor mono;
    for (auto [id, value] : { std::pair { "cabMic2Enabled", 1.0f }, { "cabMicStereo", 0.0f }, { "cabMic2Type", 4.0f } })
        setParam (mono, id, value);
    mono.prepareToPlay (48000, 480);
    const auto narrow = play (mono);
    EXPECT_EQ (difference (narrow, 0, narrow, 1), 0.0);

    // Moving microphone 1 while playing reaches the output through the worker.
    KorvexAudioProcessor moving;
    moving.prepareToPlay (48000, 480);
    play (moving);
    const auto before = play (moving);
    EXPECT_LT (difference (before, 0, play (moving), 0), 1e-3); // the same input plays the same
    setParam (moving, "cabMic1Position", 0.1f);
    EXPECT_TRUE (waitFor ([&] { return difference (before, 0, play (moving), 0) > 0.05; }));
}
