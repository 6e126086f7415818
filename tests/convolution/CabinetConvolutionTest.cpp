#include <gtest/gtest.h>

#include "ConvolutionTestSignals.h"
#include "RealtimeGuard.h"
#include "dsp/convolution/CabinetConvolution.h"

#include <chrono>
#include <thread>

using namespace convolution_test;
using Conv = juce::dsp::Convolution;

namespace
{
juce::AudioBuffer<float> makeStereoInput (int length, int channels)
{
    juce::AudioBuffer<float> x (channels, length);
    for (int c = 0; c < channels; ++c)
    {
        const auto v = makeInput (length, 20 + c);
        x.copyFrom (c, 0, v.data(), length);
    }
    return x;
}

template <typename Engine>
void run (Engine& engine, juce::AudioBuffer<float>& signal, const std::vector<int>& blocks, int from = 0)
{
    forEachBlock (signal.getNumSamples() - from, blocks, [&] (int start, int count) {
        juce::dsp::AudioBlock<float> block (signal.getArrayOfWritePointers(), static_cast<size_t> (signal.getNumChannels()),
                                            static_cast<size_t> (from + start), static_cast<size_t> (count));
        engine.process (juce::dsp::ProcessContextReplacing<float> (block));
    });
}

std::vector<float> channel (const juce::AudioBuffer<float>& b, int c)
{
    return { b.getReadPointer (c), b.getReadPointer (c) + b.getNumSamples() };
}

void load (CabinetConvolution& engine, juce::AudioBuffer<float> ir, double rate)
{
    engine.loadImpulseResponse (std::move (ir), rate, Conv::Stereo::yes, Conv::Trim::no, Conv::Normalise::no);
}
} // namespace

// At the IR's own rate the engine is a plain convolution: against the direct one, any block pattern.
TEST (CabinetConvolution, MatchesDirectConvolutionAtTheIrRate)
{
    struct Case
    {
        int irLength, irChannels, channels, maxBlock;
        std::vector<int> blocks;
    };
    const std::vector<Case> cases {
        { 4096, 2, 2, 128, { 128 } },
        { 4096, 2, 2, 1, { 1 } },
        { 4096, 2, 1, 7, { 7, 3, 1 } },
        { 4096, 1, 2, 512, { 441, 512, 17 } },
        { 4096, 2, 2, 4096, { 4096, 100, 3000 } },
        { 3000, 2, 2, 256, { 1000 } }, // longer than the maximum block: cut inside
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "IR " << c.irLength << "x" << c.irChannels << " channels " << c.channels
                                         << " max block " << c.maxBlock);
        const auto ir = makeIr (c.irLength, c.irChannels, 5);
        CabinetConvolution engine;
        load (engine, ir, 48000.0);
        engine.prepare ({ 48000.0, static_cast<juce::uint32> (c.maxBlock), 2 });
        EXPECT_EQ (engine.getCurrentIRSize(), c.irLength);
        EXPECT_EQ (engine.getLatency(), 0);

        auto signal = makeStereoInput (c.irLength * 2 + 1000, c.channels);
        const auto input = signal;
        run (engine, signal, c.blocks);
        for (int ch = 0; ch < c.channels; ++ch)
        {
            const auto expected = directConvolution (ir.getReadPointer (std::min (ch, c.irChannels - 1)), c.irLength, channel (input, ch));
            EXPECT_LT (errorDb (expected, channel (signal, ch)), -100.0) << "channel " << ch;
        }
    }
}

// At other rates both engines resample the 48 kHz IR with JUCE's resampler and scale it by the rate
// ratio, so the IRs they use are the same floats and only rounding in the two transforms differs
// (each about -120 dB of peak): -100 dB leaves room for it and catches any level, length or timing change.
TEST (CabinetConvolution, SoundsLikeJuceConvolutionAtEveryRate)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
        for (const int block : { 128, 441 })
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, block " << block);
            const auto ir = makeIr (4096, 2, 9);
            const juce::dsp::ProcessSpec spec { rate, static_cast<juce::uint32> (block), 2 };
            CabinetConvolution ours;
            Conv theirs;
            load (ours, ir, 48000.0);
            auto copy = ir;
            theirs.loadImpulseResponse (std::move (copy), 48000.0, Conv::Stereo::yes, Conv::Trim::no, Conv::Normalise::no);
            ours.prepare (spec);
            theirs.prepare (spec);
            EXPECT_EQ (ours.getCurrentIRSize(), theirs.getCurrentIRSize());

            const int length = static_cast<int> (rate * 0.25);
            auto a = makeStereoInput (length, 2);
            auto b = a;
            run (ours, a, { block });
            run (theirs, b, { block });
            for (int ch = 0; ch < 2; ++ch)
                EXPECT_LT (errorDb (channel (b, ch), channel (a, ch)), -100.0) << "channel " << ch;
        }
}

// A long IR split into a head and a tail sounds as JUCE's non-uniform engine with the same head, and
// as the engine that does not split it, at other rates and any block pattern; a shorter one than the
// split asks for plays whole.
TEST (CabinetConvolution, LongIrSplitsIntoAHeadAndATailThatSoundTheSame)
{
    struct Case
    {
        double rate;
        int maxBlock, head;
        std::vector<int> blocks;
    };
    const std::vector<Case> cases {
        { 48000.0, 64, 512, { 64, 1, 17 } },
        { 44100.0, 128, 512, { 128 } },
        { 96000.0, 256, 1024, { 256, 100 } },
        { 48000.0, 512, 1024, { 512, 441 } },
    };
    const auto ir = makeIr (40000, 2, 4);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, max block " << c.maxBlock << ", head " << c.head);
        const juce::dsp::ProcessSpec spec { c.rate, static_cast<juce::uint32> (c.maxBlock), 2 };
        CabinetConvolution split (nullptr, { c.head, 0 }), whole, unsplit (nullptr, { c.head, 1000000 });
        Conv theirs (Conv::NonUniform { c.head });
        for (auto* engine : { &split, &whole, &unsplit })
        {
            load (*engine, ir, 48000.0);
            engine->prepare (spec);
        }
        auto copy = ir;
        theirs.loadImpulseResponse (std::move (copy), 48000.0, Conv::Stereo::yes, Conv::Trim::no, Conv::Normalise::no);
        theirs.prepare (spec);
        EXPECT_TRUE (split.isSplit());
        EXPECT_FALSE (unsplit.isSplit());
        EXPECT_EQ (split.getCurrentIRSize(), theirs.getCurrentIRSize());

        const int length = static_cast<int> (c.rate);
        auto a = makeStereoInput (length, 2);
        auto b = a, w = a;
        run (split, a, c.blocks);
        run (whole, w, c.blocks);
        forEachBlock (length, c.blocks, [&] (int start, int count) {
            juce::dsp::AudioBlock<float> block (b.getArrayOfWritePointers(), 2, static_cast<size_t> (start), static_cast<size_t> (count));
            theirs.process (juce::dsp::ProcessContextReplacing<float> (block));
        });
        for (int ch = 0; ch < 2; ++ch)
        {
            EXPECT_LT (errorDb (channel (b, ch), channel (a, ch)), -100.0) << "against JUCE, channel " << ch;
            EXPECT_LT (errorDb (channel (w, ch), channel (a, ch)), -100.0) << "against the whole IR, channel " << ch;
        }
    }
}

namespace
{
// Processes blocks until the engine's IR length becomes `length`; returns the first sample played with it.
int runUntilIrSize (CabinetConvolution& engine, juce::AudioBuffer<float>& signal, int& position, int block, int length)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (60);
    while (position + block <= signal.getNumSamples() && std::chrono::steady_clock::now() < deadline)
    {
        juce::dsp::AudioBlock<float> b (signal.getArrayOfWritePointers(), 2, static_cast<size_t> (position), static_cast<size_t> (block));
        engine.process (juce::dsp::ProcessContextReplacing<float> (b));
        position += block;
        if (engine.getCurrentIRSize() == length)
            return position - block;
        std::this_thread::sleep_for (std::chrono::microseconds (300));
    }
    return -1;
}
} // namespace

// A load while playing: the new IR starts fresh and fades in linearly over 50 ms while the old one
// keeps playing and fades out, then the output is the new IR's alone. Checked sample by sample.
TEST (CabinetConvolution, LoadWhilePlayingCrossFadesToTheNewIr)
{
    const double rate = 48000.0;
    const int block = 64;
    const auto irA = makeIr (3000, 2, 1), irB = makeIr (2000, 2, 2);
    CabinetConvolution engine;
    load (engine, irA, rate);
    engine.prepare ({ rate, static_cast<juce::uint32> (block), 2 });

    const int length = 48000;
    auto signal = makeStereoInput (length, 2);
    const auto input = signal;
    int position = 0;
    {
        juce::dsp::AudioBlock<float> b (signal.getArrayOfWritePointers(), 2, 0, 6400);
        engine.process (juce::dsp::ProcessContextReplacing<float> (b));
        position = 6400;
    }
    load (engine, irB, rate);
    const int switched = runUntilIrSize (engine, signal, position, block, 2000);
    ASSERT_GE (switched, 0) << "the new IR never arrived";
    run (engine, signal, { block }, position);

    const int fadeLength = 2400;
    for (int ch = 0; ch < 2; ++ch)
    {
        auto x = channel (input, ch);
        const auto withA = directConvolution (irA.getReadPointer (ch), 3000, x);
        std::fill (x.begin(), x.begin() + switched, 0.0f);
        const auto freshB = directConvolution (irB.getReadPointer (ch), 2000, x);
        std::vector<double> expected (withA);
        double biggestStep = 0.0, biggestExpectedStep = 0.0;
        const auto out = channel (signal, ch);
        // The fade gain steps in float, as JUCE's linear smoother does.
        float s = 1.0f;
        const float step = -1.0f / static_cast<float> (fadeLength);
        for (int n = switched; n < length; ++n)
        {
            const int i = n - switched;
            s = i + 1 < fadeLength ? s + step : 0.0f;
            expected[static_cast<size_t> (n)] = s * withA[static_cast<size_t> (n)] + (1.0 - s) * freshB[static_cast<size_t> (n)];
        }
        for (int n = 1; n < length; ++n)
        {
            biggestStep = std::max (biggestStep, std::abs (static_cast<double> (out[static_cast<size_t> (n)] - out[static_cast<size_t> (n - 1)])));
            biggestExpectedStep = std::max (biggestExpectedStep, std::abs (expected[static_cast<size_t> (n)] - expected[static_cast<size_t> (n - 1)]));
        }
        EXPECT_LT (errorDb (expected, out), -100.0) << "channel " << ch;
        EXPECT_LE (biggestStep, biggestExpectedStep * 1.0001 + 1e-6) << "channel " << ch;
        // And it ends on B alone.
        EXPECT_LT (errorDb (directConvolution (irB.getReadPointer (ch), 2000, channel (input, ch)), out,
                            static_cast<size_t> (switched + fadeLength + 2000)),
                   -100.0);
    }
}

// Several loads before the loader wakes: the last one is what plays, whatever was dropped on the way.
TEST (CabinetConvolution, LatestLoadWins)
{
    CabinetConvolution engine;
    load (engine, makeIr (1000, 2, 1), 48000.0);
    engine.prepare ({ 48000.0, 128, 2 });
    for (int i = 0; i < 9; ++i)
    {
        auto ir = makeIr (1100 + 10 * i, 2, i);
        engine.loadImpulseResponse (std::move (ir), 48000.0, Conv::Stereo::yes, Conv::Trim::no, Conv::Normalise::no);
    }
    auto signal = makeStereoInput (48000 * 2, 2);
    int position = 0;
    EXPECT_GE (runUntilIrSize (engine, signal, position, 128, 1180), 0);
    // Nothing older replaces it later.
    run (engine, signal, { 128 }, position);
    EXPECT_EQ (engine.getCurrentIRSize(), 1180);
}

// A mono IR plays on both channels; a one-channel block uses IR channel 0; a prepare at a new rate
// rebuilds from the IR as loaded.
TEST (CabinetConvolution, ChannelsAndRePrepare)
{
    const auto stereoIr = makeIr (500, 2, 4);
    CabinetConvolution engine;
    load (engine, stereoIr, 48000.0);
    engine.prepare ({ 96000.0, 64, 2 });
    EXPECT_EQ (engine.getCurrentIRSize(), 1000);
    engine.prepare ({ 48000.0, 64, 1 });
    EXPECT_EQ (engine.getCurrentIRSize(), 500);
    auto mono = makeStereoInput (2000, 1);
    const auto monoIn = mono;
    run (engine, mono, { 64 });
    EXPECT_LT (errorDb (directConvolution (stereoIr.getReadPointer (0), 500, channel (monoIn, 0)), channel (mono, 0)), -100.0);

    CabinetConvolution monoEngine;
    load (monoEngine, makeIr (500, 1, 6), 48000.0);
    monoEngine.prepare ({ 48000.0, 64, 2 });
    auto both = makeStereoInput (2000, 2);
    const auto bothIn = both;
    run (monoEngine, both, { 64 });
    const auto monoIr = makeIr (500, 1, 6);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_LT (errorDb (directConvolution (monoIr.getReadPointer (0), 500, channel (bothIn, ch)), channel (both, ch)), -100.0);

    // No IR at all: a unit impulse, like JUCE.
    CabinetConvolution empty;
    empty.prepare ({ 44100.0, 32, 2 });
    auto through = makeStereoInput (500, 2);
    const auto throughIn = through;
    run (empty, through, { 32 });
    EXPECT_LT (errorDb (channel (throughIn, 1), channel (through, 1)), -120.0);
}

// The audio-thread calls: processing across a hand-over and its cross-fade, loads of moved buffers
// (including more than the slots hold) allocate, free and lock nothing.
TEST (CabinetConvolution, AudioThreadCallsAreRealtimeSafe)
{
    for (const int block : { 1, 128, 512 })
    {
        SCOPED_TRACE (block);
        CabinetConvolution engine;
        load (engine, makeIr (4096, 2, 1), 48000.0);
        engine.prepare ({ 48000.0, static_cast<juce::uint32> (block), 2 });
        std::vector<juce::AudioBuffer<float>> irs;
        for (int i = 0; i < 8; ++i)
            irs.push_back (makeIr (2000 + i, 2, i));
        juce::AudioBuffer<float> signal = makeStereoInput (48000, 2);

        korvex::test::RealtimeScope scope ("cabinet convolution audio thread");
        int loads = 0;
        int position = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (60);
        for (int blocks = 0; std::chrono::steady_clock::now() < deadline; ++blocks)
        {
            if (position + block > signal.getNumSamples())
                position = 0;
            if (loads < 8 && blocks % 40 == 3)
            {
                // Two at once now and then, to go through a replaced slot too.
                engine.loadImpulseResponse (std::move (irs[static_cast<size_t> (loads++)]), 48000.0, Conv::Stereo::yes,
                                            Conv::Trim::no, Conv::Normalise::no);
                if (loads % 3 == 0 && loads < 8)
                    engine.loadImpulseResponse (std::move (irs[static_cast<size_t> (loads++)]), 48000.0, Conv::Stereo::yes,
                                                Conv::Trim::no, Conv::Normalise::no);
            }
            juce::dsp::AudioBlock<float> b (signal.getArrayOfWritePointers(), 2, static_cast<size_t> (position), static_cast<size_t> (block));
            engine.process (juce::dsp::ProcessContextReplacing<float> (b));
            position += block;
            if (loads == 8 && engine.getCurrentIRSize() == 2007 && engine.isLoaderIdle())
                break;
            if (block < 64)
                std::this_thread::yield();
        }
        // Long enough for the last fade to end and the old engine to go back.
        for (int i = 0; i < 2 * 2400 / block + 2; ++i)
        {
            juce::dsp::AudioBlock<float> b (signal.getArrayOfWritePointers(), 2, 0, static_cast<size_t> (block));
            engine.process (juce::dsp::ProcessContextReplacing<float> (b));
        }
        engine.reset();
        const auto report = scope.finish();
        EXPECT_TRUE (report.clean()) << report.summary() << "\n" << report.details();
        EXPECT_EQ (engine.getCurrentIRSize(), 2007);
    }
}
