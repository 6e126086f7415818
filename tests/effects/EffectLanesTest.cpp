#include <gtest/gtest.h>

#include "dsp/effects/EffectLanes.h"

#include <random>
#include <vector>

using namespace effects;

// Two Biquads per channel a frame apart in one register must play exactly what the one-channel
// Biquads play in sequence, states carried over between calls of any length.
TEST (StaggeredBiquads, MatchBiquadsInSequenceBitForBit)
{
    const auto design = [] (float b0, float b1, float b2, float a1, float a2) {
        Biquad q;
        q.b0 = b0, q.b1 = b1, q.b2 = b2, q.a1 = a1, q.a2 = a2;
        return q;
    };
    const Biquad first = design (0.21f, 0.13f, -0.057f, -1.61f, 0.83f);
    const Biquad second = design (0.93f, -1.17f, 0.49f, -1.13f, 0.31f);
    for (const int length : { 1, 2, 7, 64, 128 })
    {
        SCOPED_TRACE (length);
        // [channel][0 = first, 1 = second]: the staggered pair's states and the reference's.
        Biquad ours[2][2] { { first, second }, { first, second } };
        Biquad theirs[2][2] { { first, second }, { first, second } };
        std::mt19937 random (static_cast<unsigned> (length));
        std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
        std::vector<float> frames (2 * static_cast<size_t> (length));
        for (int round = 0; round < 20; ++round)
        {
            for (auto& v : frames)
                v = noise (random);
            auto expected = frames;
            for (size_t i = 0; i < expected.size(); ++i)
            {
                auto& channel = theirs[i % 2];
                expected[i] = channel[1].process (channel[0].process (expected[i]));
            }
            StaggeredBiquads pair (ours[0][0], ours[1][0], ours[0][1], ours[1][1]);
            pair.run (frames.data(), length);
            pair.store (ours[0][0], ours[1][0], ours[0][1], ours[1][1]);
            for (size_t i = 0; i < frames.size(); ++i)
                ASSERT_EQ (frames[i], expected[i]) << round << " " << i;
            for (int c = 0; c < 2; ++c)
                for (int b = 0; b < 2; ++b)
                {
                    ASSERT_EQ (ours[c][b].s1, theirs[c][b].s1);
                    ASSERT_EQ (ours[c][b].s2, theirs[c][b].s2);
                }
        }
    }
}
