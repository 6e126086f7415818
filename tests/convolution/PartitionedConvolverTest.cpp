#include <gtest/gtest.h>

#include "ConvolutionTestSignals.h"
#include "dsp/convolution/PartitionedConvolver.h"

using namespace convolution_test;

// Against a direct double-precision convolution: IRs shorter than, equal to and longer than a
// partition, blocks from one sample to longer than a partition, fixed and changing block lengths;
// IRs that start with silence (the tail of a split IR), one partition or more of it and less.
TEST (PartitionedConvolver, MatchesDirectConvolution)
{
    struct Case
    {
        int irLength, partition, irChannels, channels;
        std::vector<int> blocks;
        int silent = 0; // leading zero samples
    };
    const std::vector<Case> cases {
        { 1, 64, 1, 1, { 1 } },
        { 63, 64, 1, 1, { 7 } },
        { 64, 64, 2, 2, { 64 } },
        { 65, 64, 1, 2, { 13, 1, 64, 100 } },
        { 1000, 128, 2, 2, { 128 } },
        { 4096, 128, 2, 2, { 128 } },
        { 4096, 128, 2, 1, { 1, 7, 128, 441, 33, 127, 129 } },
        { 4096, 512, 2, 2, { 441 } },
        { 4096, 4096, 2, 2, { 4096, 1, 4095 } },
        { 4096, 64, 1, 1, { 1 } },
        { 16384, 256, 2, 2, { 256, 3, 250 } },
        { 6000, 512, 2, 2, { 64, 1, 17, 600 }, 512 },
        { 5000, 128, 1, 2, { 128 }, 128 },
        { 2000, 256, 2, 2, { 1000, 5 }, 300 },
        { 2000, 128, 2, 2, { 7 }, 100 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "IR " << c.irLength << " partition " << c.partition << " channels " << c.channels
                                         << " first block " << c.blocks.front() << " silent " << c.silent);
        auto ir = makeIr (c.irLength, c.irChannels, c.irLength);
        for (int ch = 0; ch < c.irChannels; ++ch)
            ir.clear (ch, 0, c.silent);
        PartitionedConvolver conv (ir, c.partition, 2);
        EXPECT_EQ (conv.getIrSize(), c.irLength);
        const int length = 2 * c.irLength + 3 * c.partition + 500;
        std::vector<std::vector<float>> in, out;
        for (int ch = 0; ch < c.channels; ++ch)
        {
            in.push_back (makeInput (length, 10 + ch));
            out.emplace_back (static_cast<size_t> (length), 0.0f);
        }
        forEachBlock (length, c.blocks, [&] (int start, int count) {
            for (int ch = 0; ch < c.channels; ++ch)
            {
                // In place on channel 0, out of place on channel 1.
                auto& o = out[static_cast<size_t> (ch)];
                const auto& i = in[static_cast<size_t> (ch)];
                if (ch == 0)
                {
                    std::copy (i.begin() + start, i.begin() + start + count, o.begin() + start);
                    conv.process (ch, o.data() + start, o.data() + start, count);
                }
                else
                    conv.process (ch, i.data() + start, o.data() + start, count);
            }
        });
        for (int ch = 0; ch < c.channels; ++ch)
        {
            const auto expected = directConvolution (ir.getReadPointer (std::min (ch, c.irChannels - 1)), c.irLength, in[static_cast<size_t> (ch)]);
            EXPECT_LT (errorDb (expected, out[static_cast<size_t> (ch)]), -100.0) << "channel " << ch;
        }
    }
}

// After reset the history is gone: the output is that of a fresh engine.
TEST (PartitionedConvolver, ResetForgetsTheInput)
{
    const auto ir = makeIr (700, 1, 3);
    PartitionedConvolver conv (ir, 128, 2);
    auto junk = makeInput (1000, 4);
    conv.process (0, junk.data(), junk.data(), 77);
    conv.reset();
    const auto x = makeInput (3000, 5);
    auto y = x;
    forEachBlock (3000, { 100 }, [&] (int start, int count) { conv.process (0, y.data() + start, y.data() + start, count); });
    EXPECT_LT (errorDb (directConvolution (ir.getReadPointer (0), 700, x), y), -100.0);
}
