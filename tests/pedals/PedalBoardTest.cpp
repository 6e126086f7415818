/*
 * Runs the pedal board's chain against pedals called by hand, then checks a slot change and
 * real-time behaviour. Each test prepares and resets the board before it sets knobs, enables
 * pedals and picks a chain code, and audio then goes through runPedalChain in place. The order
 * test compares two boards set up alike, so the chain's order is what can make their samples
 * differ.
 */
#include <gtest/gtest.h>

#include "PedalTestSupport.h"
#include "RealtimeGuard.h"

#include "dsp/pedals/PedalBoard.h"

#include <vector>

using namespace korvex::test;
using drovak::dsp::PedalBoard;

namespace
{
// Distinct settings, so that two pedals in the other order give another sound.
void setKnobs (PedalBoard& b)
{
    b.scream.update (1.0f, 0.2f, 0.6f, 1.0f, true);
    b.snarl.update (0.7f, 0.6f, 0.5f, 0.8f, false);
    b.hyper.update (0.9f, 0.4f, 0.5f, 1.0f, false);
    b.chaos.update (0.8f, 0.7f, 0.3f, 0.5f, 1.0f, true);
    b.merciless.update (0.3f, 0.9f, 0.4f);
    b.odx.update (0.6f, 0.3f, 0.5f, 0.8f, true);
    b.swole.update (0.7f, 0.4f, 0.5f, 0.9f, true, false);
}

void enableOnly (PedalBoard& b, const std::vector<int>& indices)
{
    for (int i = 0; i < PedalBoard::numPedals; ++i)
        if (auto* p = b.pedal (i))
            p->enabled = std::find (indices.begin(), indices.end(), i) != indices.end();
}
} // namespace

TEST (PedalBoard, ChainCodesPlayThePedalsInSlotOrder)
{
    // order holds zero-based pedal indices, while the code's fields hold one-based pedal numbers
    // with 0 for an empty slot.
    struct Case { int code; std::vector<int> order; };
    // Each hex digit is a slot, lowest digit first: 0x0051 reads 1, 5, 0, 0 and plays indices 0
    // and 4. 40983 is 0xA017, so it reads 7, 1, 0, 10. 70000 must clamp to 0xFFFF, four fields of
    // 15 that name no pedal; cutting it to 16 bits would give 0x1170 and play pedals 7 and 1.
    const Case cases[] {
        { 0x0051, { 0, 4 } },   // pedal 1, then 5
        { 0x0015, { 4, 0 } },   // pedal 5, then 1
        { 0x1111, { 0 } },      // repeats are empty
        { 0x5B01, { 0, 4 } },   // field 11 is empty, slot 3 too
        { 40983, { 6, 0, 9 } }, // pedals 7, 1, 10
        { 36, { 3, 1 } },       // pedals 4, 2
        { 0x7632, { 1, 2, 5, 6 } },
        { 0, {} },
        { 70000, {} },          // clamped to 65535: all fields empty
    };
    const auto input = sineBuffer (2, 4096, 110.0, 48000.0, 0.4f);
    std::vector<juce::AudioBuffer<float>> outputs;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.code);
        PedalBoard board, reference;
        for (auto* b : { &board, &reference })
        {
            prepareAllPedals (*b, 48000.0, 512);
            resetAllPedals (*b);
            setKnobs (*b);
            enableOnly (*b, c.order);
        }
        board.chainCode = c.code;
        const auto inChain = pedalsInChain (board);
        for (int i = 0; i < PedalBoard::numPedals; ++i)
        {
            EXPECT_EQ (isPedalInChain (board, i), std::find (c.order.begin(), c.order.end(), i) != c.order.end()) << i;
            EXPECT_EQ (inChain[static_cast<size_t> (i)], isPedalInChain (board, i)) << i;
        }

        const auto played = runInBlocks (input, 512, [&] (auto& v) { runPedalChain (board, v); });
        // The reference skips the chain code and calls the pedals directly. Both boards start from
        // the same state and get the same block cuts, so even the fade-in must match bit for bit.
        const auto expected = runInBlocks (input, 512, [&] (auto& v)
        {
            for (const int i : c.order)
                if (auto* p = reference.pedal (i))
                    p->processBlock (v);
        });
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < input.getNumSamples(); ++i)
                ASSERT_EQ (played.getSample (ch, i), expected.getSample (ch, i)) << ch << " " << i;
        outputs.push_back (played);
    }
    // The pedals do not commute, so the order test above can see a wrong order.
    double difference = 0.0;
    // Compares order 1, 5 with order 5, 1 in the second half, once the fade-in is nearly over.
    for (int i = 2048; i < 4096; ++i)
        difference = std::max (difference, static_cast<double> (std::abs (outputs[0].getSample (0, i) - outputs[1].getSample (0, i))));
    EXPECT_GT (difference, 0.01);
}

TEST (PedalBoard, SlotSwitchMovesWithoutAClick)
{
    PedalBoard board;
    prepareAllPedals (board, 48000.0, 256);
    resetAllPedals (board);
    setKnobs (board);
    // About one second; half of it is 94 whole blocks, so the switch falls on a block start.
    const int total = 188 * 256;
    const auto input = sineBuffer (2, total, 82.4, 48000.0, 0.3f);
    juce::AudioBuffer<float> out (input);
    for (int start = 0; start < total; start += 256)
    {
        // Pedal 1 alone, then pedal 5 takes its slot: one fades out after the chain, the other in.
        board.chainCode = start < total / 2 ? 1 : 5;
        // The enabled flags follow the chain code just set, so the pedal that loses its slot is
        // switched off in the same block as the other comes on.
        board.scream.enabled = isPedalInChain (board, 0);
        board.merciless.enabled = isPedalInChain (board, 4);
        juce::AudioBuffer<float> view (out.getArrayOfWritePointers(), 2, start, 256);
        runPedalChain (board, view);
    }
    auto maxStep = [&] (int from, int to)
    {
        float m = 0.0f;
        for (int i = from + 1; i < to; ++i)
            m = std::max (m, std::abs (out.getSample (0, i) - out.getSample (0, i - 1)));
        return m;
    };
    // The largest normal step of either pedal, measured clear of the fades: from 100 ms after the
    // start and from 200 ms after the switch.
    const float steady = std::max (maxStep (4800, total / 2), maxStep (total / 2 + 9600, total));
    EXPECT_LE (maxStep (total / 2 - 256, total / 2 + 9600), 1.1f * steady + 0.005f);
}

TEST (PedalBoard, FourPedalsOnAreRealTimeSafeAtEveryRateAndBlock)
{
    PedalBoard board;
    for (const double rate : { 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 })
        for (const int block : { 1, 7, 64, 512, 4096 })
        {
            SCOPED_TRACE (std::to_string (rate) + " / " + std::to_string (block));
            prepareAllPedals (board, rate, block);
            resetAllPedals (board);
            board.chainCode = 0x4321;
            const std::vector<int> on { 0, 1, 2, 3 };
            enableOnly (board, on);
            setKnobs (board);
            auto buffer = sineBuffer (2, block, 196.0, rate, 0.3f);
            // About 20 ms of audio but at least one block: at 44.1 kHz, 882 / 4096 would round
            // down to none. The same buffer goes round each time, so every pass processes the last
            // one's output.
            const int blocks = std::max (1, static_cast<int> (0.02 * rate) / block);
            RealtimeScope scope ("pedal board");
            for (int k = 0; k < blocks; ++k)
                runPedalChain (board, buffer);
            const auto report = scope.finish();
            EXPECT_TRUE (report.clean()) << report.summary() << "\n" << report.details();
            for (int i = 0; i < block; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (0, i)));
        }
}
