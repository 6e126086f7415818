#include <gtest/gtest.h>

#include "ConvolutionTestSignals.h"
#include "dsp/convolution/CabinetConvolution.h"

#include <atomic>
#include <chrono>
#include <thread>

using namespace convolution_test;
using Conv = juce::dsp::Convolution;

// An audio thread that loads a new IR every few blocks while it plays: the loader builds, hands
// over and frees concurrently (the thread-sanitised build watches the hand-over). The sound stays
// finite and bounded, and the last IR loaded is the one that plays at the end.
TEST (CabinetConvolutionThreads, LoadsHammeredFromTheAudioThread)
{
    for (const int block : { 16, 128 })
    {
        SCOPED_TRACE (block);
        CabinetConvolution engine;
        engine.loadImpulseResponse (makeIr (4096, 2, 1), 48000.0, Conv::Stereo::yes, Conv::Trim::no, Conv::Normalise::no);
        engine.prepare ({ 48000.0, static_cast<juce::uint32> (block), 2 });

        constexpr int total = 300;
        std::vector<juce::AudioBuffer<float>> irs;
        for (int i = 0; i < total; ++i)
            irs.push_back (makeIr (1000 + 11 * (i % 50), 2, i));
        const int lastLength = 1000 + 11 * ((total - 1) % 50);

        std::atomic<bool> finite { true };
        std::atomic<float> peak { 0.0f };
        std::thread audio ([&] {
            juce::AudioBuffer<float> buffer (2, block);
            juce::Random random (3);
            int loaded = 0;
            const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (800);
            for (int n = 0; std::chrono::steady_clock::now() < end || loaded < total || ! engine.isLoaderIdle()
                            || engine.getCurrentIRSize() != lastLength;
                 ++n)
            {
                if (loaded < total && n % 3 == 0)
                    engine.loadImpulseResponse (std::move (irs[static_cast<size_t> (loaded++)]), 48000.0, Conv::Stereo::yes,
                                                Conv::Trim::no, Conv::Normalise::no);
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < block; ++i)
                        buffer.setSample (c, i, random.nextFloat() - 0.5f);
                juce::dsp::AudioBlock<float> b (buffer);
                engine.process (juce::dsp::ProcessContextReplacing<float> (b));
                const auto range = buffer.findMinMax (0, 0, block);
                if (! std::isfinite (range.getStart()) || ! std::isfinite (range.getEnd()))
                    finite = false;
                peak = std::max (peak.load(), std::max (-range.getStart(), range.getEnd()));
                if (std::chrono::steady_clock::now() > end + std::chrono::seconds (20))
                    break; // a lost load: the expectation below says so
                std::this_thread::sleep_for (std::chrono::microseconds (50));
            }
        });
        audio.join();
        EXPECT_TRUE (finite.load());
        // Decaying-noise IRs of this length keep half-scale noise well inside 20.
        EXPECT_LT (peak.load(), 20.0f);
        EXPECT_EQ (engine.getCurrentIRSize(), lastLength);
    }
}
