#include <gtest/gtest.h>

#include "ConvolutionTestSignals.h"
#include "RealtimeGuard.h"
#include "dsp/WakeSignal.h"
#include "dsp/convolution/CabinetConvolution.h"

#include <array>
#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

using namespace convolution_test;
using Conv = juce::dsp::Convolution;

namespace
{
// Context switches so far of this process's threads named `name` (-1 for each missing one).
std::vector<long> switchesOfThreadsNamed (const std::string& name)
{
    std::vector<long> found;
    for (const auto& task : juce::RangedDirectoryIterator (juce::File ("/proc/self/task"), false, "*", juce::File::findDirectories))
    {
        const auto dir = task.getFile();
        if (dir.getChildFile ("comm").loadFileAsString().trim() != juce::String (name))
            continue;
        long total = 0;
        for (auto line : juce::StringArray::fromLines (dir.getChildFile ("status").loadFileAsString()))
            if (line.startsWith ("voluntary_ctxt_switches") || line.startsWith ("nonvoluntary_ctxt_switches"))
                total += line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();
        found.push_back (total);
    }
    return found;
}

void process (CabinetConvolution& engine, int blocks)
{
    juce::AudioBuffer<float> buffer (2, 64);
    for (int b = 0; b < blocks; ++b)
    {
        buffer.clear();
        buffer.setSample (0, 0, 1.0f);
        juce::dsp::AudioBlock<float> block (buffer);
        engine.process (juce::dsp::ProcessContextReplacing<float> (block));
    }
}
} // namespace

TEST (WakeSignal, PostsWakeOnceAndNeverLock)
{
    WakeSignal signal;
    // Posts before a wait are kept, several as one.
    EXPECT_REALTIME_SAFE (signal.post());
    signal.post();
    signal.wait();

    std::atomic<int> woken { 0 };
    std::thread sleeper ([&] {
        for (int i = 0; i < 3; ++i)
        {
            signal.wait();
            woken.fetch_add (1);
        }
    });
    for (int expected = 1; expected <= 3; ++expected)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
        EXPECT_EQ (woken.load(), expected - 1); // asleep until posted
        EXPECT_REALTIME_SAFE (signal.post());
        for (int i = 0; i < 2000 && woken.load() < expected; ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        EXPECT_EQ (woken.load(), expected);
    }
    sleeper.join();
}

#if defined(__linux__)
// One thread for all the engines of an owner; it sleeps while they are idle and wakes for a load.
TEST (ConvolutionLoader, OneThreadForItsEnginesAsleepWhileIdle)
{
    const std::string name = "cabinet loader";
    ASSERT_TRUE (switchesOfThreadsNamed (name).empty());
    {
        ConvolutionLoader loader;
        std::array<std::unique_ptr<CabinetConvolution>, 3> engines;
        for (auto& e : engines)
        {
            e = std::make_unique<CabinetConvolution> (&loader);
            e->loadImpulseResponse (makeIr (512, 2, 1), 48000.0, Conv::Stereo::yes, Conv::Trim::no, Conv::Normalise::no);
            e->prepare ({ 48000.0, 64, 2 });
        }
        // The thread names itself once it runs.
        for (int i = 0; i < 1000 && switchesOfThreadsNamed (name).empty(); ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        ASSERT_EQ (switchesOfThreadsNamed (name).size(), 1u);

        for (auto& e : engines)
            process (*e, 10);
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
        const auto before = switchesOfThreadsNamed (name).at (0);
        for (int i = 0; i < 10; ++i)
        {
            for (auto& e : engines)
                process (*e, 10);
            std::this_thread::sleep_for (std::chrono::milliseconds (30));
        }
        EXPECT_LE (switchesOfThreadsNamed (name).at (0) - before, 2); // nothing wakes an idle loader

        // A load wakes it: the second engine plays the new IR, the others keep theirs.
        auto ir = makeIr (777, 2, 2);
        EXPECT_REALTIME_SAFE (engines[1]->loadImpulseResponse (std::move (ir), 48000.0, Conv::Stereo::yes, Conv::Trim::no,
                                                               Conv::Normalise::no));
        for (int i = 0; i < 2000 && engines[1]->getCurrentIRSize() != 777; ++i)
        {
            process (*engines[1], 1);
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
        EXPECT_EQ (engines[1]->getCurrentIRSize(), 777);
        EXPECT_EQ (engines[0]->getCurrentIRSize(), 512);
        // The cross-fade ends and the old state is given back: that wakes the loader to free it.
        for (int i = 0; i < 2000 && ! engines[1]->isSettled(); ++i)
        {
            process (*engines[1], 10);
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
        EXPECT_TRUE (engines[1]->isLoaderIdle());
        EXPECT_TRUE (engines[1]->isSettled());
        for (auto& e : engines)
            e.reset();
    }
    EXPECT_TRUE (switchesOfThreadsNamed (name).empty());
}
#endif
