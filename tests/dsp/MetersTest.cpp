#include <gtest/gtest.h>

#include "dsp/Meters.h"

#include <array>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
struct Words
{
    std::atomic<float> peakLeft { -120.0f }, peakRight { -120.0f }, inLeft { 0.0f }, inRight { 0.0f }, outLeft { 0.0f }, outRight { 0.0f };
    Meters meters { peakLeft, peakRight, inLeft, inRight, outLeft, outRight };
};
} // namespace

// The meters work on words they are handed: a mono input leaves the right side silent, a held input
// peak falls by 40 dB per second of the rate given, and the output meters rise fast and fall slowly.
TEST (Meters, InputHoldAndOutputSmoothingOnTheWordsGiven)
{
    Words w;
    std::vector<float> loud (480, 0.5f), quiet (480, 0.0f);
    const float* mono[] { loud.data() };
    w.meters.measureInput (mono, 1, 480, 48000.0);
    EXPECT_NEAR (w.peakLeft.load(), 20.0f * std::log10 (0.5f), 1e-4f);
    EXPECT_FLOAT_EQ (w.peakRight.load(), -120.0f);
    EXPECT_FLOAT_EQ (w.inLeft.load(), inputMeterPosition (w.peakLeft.load()));
    EXPECT_FLOAT_EQ (w.inRight.load(), 0.0f);

    const float* silent[] { quiet.data(), quiet.data() };
    const float held = w.peakLeft.load();
    w.meters.measureInput (silent, 2, 480, 48000.0);   // 10 ms: 0.4 dB lower
    EXPECT_NEAR (w.peakLeft.load(), held - 0.4f, 1e-4f);
    w.meters.measureInput (silent, 2, 480, 24000.0);   // the same block at half the rate lasts twice as long
    EXPECT_NEAR (w.peakLeft.load(), held - 1.2f, 1e-4f);

    const float* stereo[] { loud.data(), quiet.data() };
    w.meters.measureOutput (stereo, 2, 480);
    const float target = outputMeterPosition (0.5f);
    EXPECT_NEAR (w.outLeft.load(), 0.45f * target, 1e-6f);
    EXPECT_FLOAT_EQ (w.outRight.load(), 0.0f);
    const float risen = w.outLeft.load();
    w.meters.fallOutput();
    EXPECT_NEAR (w.outLeft.load(), 0.9f * risen, 1e-6f);

    // A stuck (non-finite) word is replaced, not carried on.
    w.outLeft = std::nanf ("");
    w.meters.measureOutput (stereo, 2, 480);
    EXPECT_NEAR (w.outLeft.load(), 0.45f * target, 1e-6f);
}

// The peak is the largest magnitude at any length and position: NaN is passed over, infinity reads
// as full scale.
TEST (Meters, BufferPeakAtEveryLengthAndPosition)
{
    const float nan = std::nanf (""), inf = std::numeric_limits<float>::infinity();
    std::vector<float> x (40);
    for (int n = 1; n <= 40; ++n)
        for (int at = 0; at < n; ++at)
            for (const float odd : { nan, inf, -inf, 0.75f, -0.9f, 0.0f })
            {
                for (int i = 0; i < n; ++i)
                    x[static_cast<size_t> (i)] = 0.01f * static_cast<float> ((i * 7) % 13) - 0.05f;
                x[static_cast<size_t> (at)] = odd;
                float want = 0.0f;
                for (int i = 0; i < n; ++i)
                    if (! std::isnan (x[static_cast<size_t> (i)]))
                        want = std::max (want, std::abs (x[static_cast<size_t> (i)]));
                ASSERT_EQ (bufferPeak (x.data(), n), std::min (want, 1.0f)) << n << " " << at << " " << odd;
            }
}
