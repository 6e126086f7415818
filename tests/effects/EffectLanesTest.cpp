/*
 * Checks the vectorised biquad cascades against plain Biquads run one after the other, requiring
 * equal bits in the output and in the filter states. Each test keeps two sets of states, feeds
 * both the same interleaved stereo noise, and carries the states through 20 rounds without a
 * reset. An error in how a call starts or ends the stagger thus shows up at once or in the next
 * round.
 */
#include <gtest/gtest.h>

#include "dsp/effects/EffectLanes.h"
#include "dsp/effects/StaggeredBiquadQuad.h"
#include "dsp/pedals/StereoKernels.h"

#include <algorithm>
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
    // Length 1 is the edge case: a second filter that runs a frame behind the first has no full
    // overlap with it.
    for (const int length : { 1, 2, 7, 64, 128 })
    {
        SCOPED_TRACE (length);
        // [channel][0 = first, 1 = second]: the staggered pair's states and the reference's.
        Biquad ours[2][2] { { first, second }, { first, second } };
        Biquad theirs[2][2] { { first, second }, { first, second } };
        // Seeding with the length makes a failing case repeat with the same noise.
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
                // Even indices are left and odd ones right. The output of the first filter feeds
                // the second within the same frame.
                expected[i] = channel[1].process (channel[0].process (expected[i]));
            }
            // The arguments go stage by stage, not channel by channel: the first filter of both
            // channels, then the second of both. The object works on its own states, so store has
            // to follow run before they can be compared or used in the next round.
            StaggeredBiquads pair (ours[0][0], ours[1][0], ours[0][1], ours[1][1]);
            pair.run (frames.data(), length);
            pair.store (ours[0][0], ours[1][0], ours[0][1], ours[1][1]);
            for (size_t i = 0; i < frames.size(); ++i)
                ASSERT_EQ (frames[i], expected[i]) << round << " " << i;
            for (int c = 0; c < 2; ++c)
                for (int b = 0; b < 2; ++b)
                {
                    // Equal states show that the run finished the trailing frames of the second
                    // filter and left nothing pending in the register.
                    ASSERT_EQ (ours[c][b].s1, theirs[c][b].s1);
                    ASSERT_EQ (ours[c][b].s2, theirs[c][b].s2);
                }
        }
    }
}

// Four Biquads per channel a frame apart in one AVX2 register: the same bits as the four in
// sequence, states carried over between calls of any length (shorter than the stagger too).
TEST (StaggeredBiquadQuad, MatchesBiquadsInSequenceBitForBit)
{
#if KORVEX_STEREO_KERNELS
    // Support is asked at run time, because executing AVX2 instructions on a processor without
    // them would end the program.
    if (! drovak::dsp::stereo_kernels::avx2Active())
        GTEST_SKIP() << "no AVX2";
    const float designs[4][5] { { 0.21f, 0.13f, -0.057f, -1.61f, 0.83f },
                                { 0.93f, -1.17f, 0.49f, -1.13f, 0.31f },
                                { 1.07f, -1.71f, 0.74f, -1.68f, 0.79f },
                                { 0.88f, -0.52f, 0.27f, -0.49f, 0.12f } };
    for (const int length : { 1, 2, 3, 4, 5, 64, 128 })
    {
        SCOPED_TRACE (length);
        Biquad theirs[2][4];
        // Both channels share the coefficients, five per filter, while the states hold a left and
        // right pair per filter. Filter 2 has its b0 at coefficients[10] and its right channel
        // state at s1[2 * 2 + 1] = s1[5].
        float coefficients[20], s1[8] {}, s2[8] {};
        for (int q = 0; q < 4; ++q)
            for (auto& channel : theirs)
            {
                auto& f = channel[q];
                f.b0 = designs[q][0], f.b1 = designs[q][1], f.b2 = designs[q][2], f.a1 = designs[q][3], f.a2 = designs[q][4];
                std::copy (designs[q], designs[q] + 5, coefficients + 5 * q);
            }
        std::mt19937 random (static_cast<unsigned> (length));
        std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
        std::vector<float> frames (2 * static_cast<size_t> (length));
        for (int round = 0; round < 20; ++round)
        {
            for (auto& v : frames)
                v = noise (random);
            auto expected = frames;
            // Each sample passes through all four filters of its channel before the next one is
            // taken.
            for (size_t i = 0; i < expected.size(); ++i)
                for (auto& f : theirs[i % 2])
                    expected[i] = f.process (expected[i]);
            // Updates frames, s1 and s2 in place, so the next round continues from these states.
            staggered_biquad_quad::runAvx2 (frames.data(), length, coefficients, s1, s2);
            for (size_t i = 0; i < frames.size(); ++i)
                ASSERT_EQ (frames[i], expected[i]) << round << " " << i;
            for (int q = 0; q < 4; ++q)
                for (int c = 0; c < 2; ++c)
                {
                    ASSERT_EQ (s1[2 * q + c], theirs[c][q].s1);
                    ASSERT_EQ (s2[2 * q + c], theirs[c][q].s2);
                }
        }
    }
#else
    GTEST_SKIP() << "x86 only";
#endif
}
