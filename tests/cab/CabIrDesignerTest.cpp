#include <gtest/gtest.h>

#include "dsp/CabIrDesigner.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
// The designer's words and FIFO as an owner holds them, with engines on one loader.
struct Route
{
    juce::CriticalSection lock;
    qarnamp::CabMicResponsePtr response = std::make_unique<qarnamp::CabMicResponse>();
    ConvolutionLoader loader;
    CabIrDesigner::Engines engines;
    qarnamp::CabMicSettings lastSettings;
    bool lastStereo = true, hasDesign = false;
    juce::AbstractFifo fifo { 4 };
    std::array<DesignedCabIr, 4> slots;
    CabIrDesigner designer { lock, response, engines, lastSettings, lastStereo, hasDesign, fifo, slots, loader };

    Route()
    {
        for (auto& engine : engines)
            engine = std::make_shared<CabinetConvolution> (&loader);
    }
    ~Route()
    {
        loader.setFeed (nullptr);
        for (auto& engine : engines)
            engine.reset();
    }

    std::vector<int> waitingCabinets()
    {
        int s1 = 0, n1 = 0, s2 = 0, n2 = 0;
        fifo.prepareToRead (3, s1, n1, s2, n2);
        std::vector<int> cabs;
        for (int i = 0; i < n1 + n2; ++i)
            cabs.push_back (slots[static_cast<size_t> (i < n1 ? s1 + i : s2 + i - n1)].cabIndex);
        return cabs;
    }
};

qarnamp::CabMicSettings withDistance (float d)
{
    qarnamp::CabMicSettings s;
    s.distance[0] = d;
    return s;
}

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

juce::AudioBuffer<float> impulseResponse (CabinetConvolution& engine)
{
    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    buffer.setSample (0, 0, 1.0f);
    juce::dsp::AudioBlock<float> block (buffer);
    engine.process (juce::dsp::ProcessContextReplacing<float> (block));
    return buffer;
}

float impulsePeak (CabinetConvolution& engine)
{
    return impulseResponse (engine).getMagnitude (0, 0, 256);
}

// What the engine plays once any cross-fade is over and its history is gone.
juce::AudioBuffer<float> settledResponse (CabinetConvolution& engine)
{
    juce::AudioBuffer<float> silence (2, 256);
    for (int i = 0; i < 20; ++i)
    {
        silence.clear();
        juce::dsp::AudioBlock<float> block (silence);
        engine.process (juce::dsp::ProcessContextReplacing<float> (block));
    }
    engine.reset();
    return impulseResponse (engine);
}
} // namespace

// Without a running loader, each step of the hand-over shows: a set of three in the FIFO (the chosen
// cabinet first), no new set until the consumer took it, the designs moved into the engines.
TEST (CabIrDesigner, WritesWholeSetsOnlyWhenTakenAndFeedsTheEngines)
{
    Route r;
    EXPECT_TRUE (r.designer.design (withDistance (10), true, 2, false));
    EXPECT_EQ (r.waitingCabinets(), (std::vector<int> { 2, 0, 1 }));
    for (auto& slot : r.slots)
        EXPECT_TRUE (slot.ir.getNumSamples() == 0 || (slot.ir.getNumChannels() == 2 && slot.ir.getNumSamples() == 4096));

    // Unchanged settings are no design; a change waits while the set is untaken, and stores nothing.
    EXPECT_FALSE (r.designer.design (withDistance (10), true, 2, false));
    EXPECT_FALSE (r.designer.design (withDistance (20), true, 0, false));
    EXPECT_EQ (r.lastSettings, withDistance (10));
    EXPECT_EQ (r.fifo.getNumReady(), 3);

    // The consumer takes all three into the engines; nothing stays in the slots.
    r.designer.supply();
    EXPECT_EQ (r.fifo.getNumReady(), 0);
    for (auto& slot : r.slots)
        EXPECT_EQ (slot.ir.getNumSamples(), 0);
    for (auto& engine : r.engines)
    {
        engine->prepare ({ 48000.0, 256, 2 });
        EXPECT_EQ (engine->getCurrentIRSize(), 4096);
    }

    // The waiting change goes through now, in its own order; another output layout is another design.
    EXPECT_TRUE (r.designer.design (withDistance (20), true, 0, false));
    EXPECT_EQ (r.waitingCabinets(), (std::vector<int> { 0, 1, 2 }));
    r.designer.reset();
    EXPECT_EQ (r.fifo.getNumReady(), 0);
    EXPECT_TRUE (r.designer.design (withDistance (20), false, 1, false));
    EXPECT_EQ (r.waitingCabinets(), (std::vector<int> { 1, 2, 0 }));

    // An engine that is gone drops its design.
    r.engines[2].reset();
    r.designer.supply();
    EXPECT_EQ (r.fifo.getNumReady(), 0);
    for (auto& slot : r.slots)
        EXPECT_EQ (slot.ir.getNumSamples(), 0);

    // Immediate designs go straight to the engines, whatever the FIFO holds; no designer, no design.
    EXPECT_TRUE (r.designer.design (withDistance (20), false, 0, true));
    EXPECT_EQ (r.fifo.getNumReady(), 0);
    r.response.reset();
    EXPECT_FALSE (r.designer.design (withDistance (30), false, 0, false));
    EXPECT_FALSE (r.designer.design (withDistance (30), false, 0, true));
}

// With the engines' loader running the FIFO empties by itself: nothing but the engine's own block swaps
// the new design in.
TEST (CabIrDesigner, TheLoaderTakesTheDesignsWithoutTheAudioThread)
{
    Route r;
    r.loader.setFeed (&r.designer);
    for (auto& engine : r.engines)
        engine->prepare ({ 48000.0, 256, 2 });
    EXPECT_EQ (r.engines[0]->getCurrentIRSize(), 1); // nothing loaded yet: a unit impulse
    const float before = impulsePeak (*r.engines[0]);

    ASSERT_TRUE (r.designer.design (withDistance (5), true, 0, false));
    ASSERT_TRUE (waitFor ([&] { return r.fifo.getNumReady() == 0; }));
    for (auto& engine : r.engines)
        EXPECT_FALSE (engine->isLoaderIdle()); // a finished state waits for the engine's next block

    // A further change is designed as soon as the loader has the previous set.
    EXPECT_TRUE (r.designer.design (withDistance (50), true, 0, false));
    ASSERT_TRUE (waitFor ([&] { return r.fifo.getNumReady() == 0; }));

    ASSERT_TRUE (waitFor ([&] {
        impulsePeak (*r.engines[0]);
        return r.engines[0]->getCurrentIRSize() == 4096 && r.engines[0]->isLoaderIdle();
    }));
    EXPECT_NE (impulsePeak (*r.engines[0]), before);
}

// The designer thread designs change after change while the audio thread plays the engines and the
// loader takes the sets: every engine ends on the last design, as a route that designed only that one.
TEST (CabIrDesigner, DesignsRacingTheAudioThreadEndOnTheLastOne)
{
    Route r;
    r.loader.setFeed (&r.designer);
    for (auto& engine : r.engines)
        engine->prepare ({ 48000.0, 256, 2 });

    // The audio thread plays and, once asked, reports when nothing waits and every engine plays a design.
    std::atomic<bool> playing { true }, asked { false }, settled { false };
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 256);
        while (playing.load())
        {
            const bool checking = asked.load();
            bool done = r.fifo.getNumReady() == 0;
            for (auto& engine : r.engines)
            {
                buffer.clear();
                buffer.setSample (0, 0, 0.5f);
                juce::dsp::AudioBlock<float> block (buffer);
                engine->process (juce::dsp::ProcessContextReplacing<float> (block));
                done = done && engine->getCurrentIRSize() == 4096 && engine->isLoaderIdle();
            }
            if (checking && done)
                settled = true;
        }
    });

    const int designs = 12;
    std::thread designer ([&] {
        for (int k = 1; k <= designs; ++k)
            while (! r.designer.design (withDistance (static_cast<float> (2 * k)), true, k % 3, false))
                std::this_thread::yield(); // the previous set is still untaken
    });
    designer.join();
    asked = true;
    const bool done = waitFor ([&] { return settled.load(); });
    playing = false;
    audio.join();
    ASSERT_TRUE (done);

    Route reference;
    ASSERT_TRUE (reference.designer.design (withDistance (static_cast<float> (2 * designs)), true, 0, false));
    reference.designer.supply();
    for (size_t e = 0; e < r.engines.size(); ++e)
    {
        SCOPED_TRACE (e);
        reference.engines[e]->prepare ({ 48000.0, 256, 2 });
        const auto expected = settledResponse (*reference.engines[e]);
        const auto got = settledResponse (*r.engines[e]);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                ASSERT_NEAR (got.getSample (ch, i), expected.getSample (ch, i), 1.0e-6f) << ch << " " << i;
    }
}
