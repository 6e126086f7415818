#include <gtest/gtest.h>

#include "dsp/DualAmpSwitch.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// The switch on words of its own, with stand-in models: the left and right "models" scale by 0.5, and
// the right one counts the samples it ran.
struct Switch
{
    int state = 0, identicalRun = 0, fadePosition = 0, fadeDelay = 0, fadeLength = 0, monoReturnHold = 0;
    bool rightStale = false;
    DualAmpSwitch unit { state, rightStale, identicalRun, fadePosition, fadeDelay, fadeLength, monoReturnHold };
    bool syncWorks = false;
    int syncCalls = 0, rightRan = 0;

    Switch (int delay, int length, int hold)
    {
        unit.prepare (1000.0);
        fadeDelay = delay;
        fadeLength = length;
        monoReturnHold = hold;
    }

    // Runs `left` and `right` through in blocks of `block`, returning the right output.
    std::vector<float> run (std::vector<float> left, std::vector<float> right, int block)
    {
        for (size_t start = 0; start < left.size(); start += static_cast<size_t> (block))
        {
            const int n = static_cast<int> (std::min (left.size() - start, static_cast<size_t> (block)));
            float* l = left.data() + start;
            float* r = right.data() + start;
            const bool rightRuns = unit.begin (l, r, n, [&] { ++syncCalls; return syncWorks; });
            for (int i = 0; i < n; ++i)
                l[i] *= 0.5f;
            if (rightRuns)
            {
                for (int i = 0; i < n; ++i)
                    r[i] *= 0.5f;
                rightRan += n;
            }
            unit.finish (l, r, n);
        }
        return right;
    }
};

std::vector<float> ramp (int n, float from, float step)
{
    std::vector<float> v (static_cast<size_t> (n));
    for (int i = 0; i < n; ++i)
        v[static_cast<size_t> (i)] = from + step * static_cast<float> (i);
    return v;
}
} // namespace

TEST (DualAmpSwitch, PrepareSetsTheTimesFromTheRateAndStartsOnTheCopy)
{
    int state = 2, run = 7, position = 9, delay = 0, length = 0, hold = 0;
    bool stale = true;
    DualAmpSwitch unit { state, stale, run, position, delay, length, hold };
    unit.prepare (48000.0);
    EXPECT_EQ (delay, 6720);
    EXPECT_EQ (length, 1920);
    EXPECT_EQ (hold, 24000);
    EXPECT_EQ (state, DualAmpSwitch::copying);
    EXPECT_FALSE (stale);
    EXPECT_EQ (run, 0);
    EXPECT_EQ (position, 0);
    unit.prepare (10.0); // the fade never shrinks to nothing
    EXPECT_EQ (length, 1);
}

// Identical inputs: the right models rest and the right output is the left's; the right models then
// count as stale.
TEST (DualAmpSwitch, IdenticalInputsCopyTheLeftOutput)
{
    Switch s (4, 4, 8);
    const auto in = ramp (20, 0.1f, 0.01f);
    const auto right = s.run (in, in, 5);
    for (size_t i = 0; i < in.size(); ++i)
        EXPECT_FLOAT_EQ (right[i], 0.5f * in[i]);
    EXPECT_EQ (s.rightRan, 0);
    EXPECT_EQ (s.state, DualAmpSwitch::copying);
    EXPECT_TRUE (s.rightStale);
}

// Once the inputs part, stale right models that can't be brought level fade in over the copy: the
// copy for `fadeDelay` samples, then a linear fade of `fadeLength`; the result doesn't depend on the
// block size. Right models that can be brought level run at once.
TEST (DualAmpSwitch, PartedInputsFadeTheStaleRightModelsIn)
{
    const int delay = 6, length = 4, total = 24;
    const auto left = ramp (total, 1.0f, 0.0f), right = ramp (total, 3.0f, 0.0f);
    for (const int block : { 1, 3, 5, 24 })
    {
        SCOPED_TRACE (block);
        Switch s (delay, length, 100);
        s.run (ramp (2, 1.0f, 0.0f), ramp (2, 1.0f, 0.0f), 2); // copying: the right models go stale
        ASSERT_TRUE (s.rightStale);
        const auto out = s.run (left, right, block);
        EXPECT_EQ (s.syncCalls, 1);
        for (int i = 0; i < total; ++i)
        {
            const float t = std::clamp (static_cast<float> (i - delay) / static_cast<float> (length), 0.0f, 1.0f);
            EXPECT_NEAR (out[static_cast<size_t> (i)], 0.5f + t * (1.5f - 0.5f), 1e-6f) << i;
        }
        EXPECT_EQ (s.state, DualAmpSwitch::bothRun);
        EXPECT_FALSE (s.rightStale);
    }

    Switch level (delay, length, 100);
    level.syncWorks = true;
    level.run (ramp (2, 1.0f, 0.0f), ramp (2, 1.0f, 0.0f), 2);
    const auto out = level.run (left, right, 4);
    EXPECT_EQ (level.state, DualAmpSwitch::bothRun);
    for (float v : out)
        EXPECT_FLOAT_EQ (v, 1.5f);
}

// Running both, identical input goes back to the copy only after a run of `monoReturnHold` samples;
// a single differing sample starts the count again.
TEST (DualAmpSwitch, ReturnsToTheCopyAfterAHeldRunOfIdenticalInput)
{
    Switch s (0, 1, 10);
    s.syncWorks = true;
    s.run (ramp (4, 1.0f, 0.0f), ramp (4, 2.0f, 0.0f), 4);
    ASSERT_EQ (s.state, DualAmpSwitch::bothRun);

    const auto same = ramp (8, 1.0f, 0.0f);
    s.run (same, same, 4);
    EXPECT_EQ (s.state, DualAmpSwitch::bothRun);
    s.run (ramp (1, 1.0f, 0.0f), ramp (1, 2.0f, 0.0f), 1);
    s.run (same, same, 4);
    EXPECT_EQ (s.state, DualAmpSwitch::bothRun); // 8 < 10 again after the differing sample
    EXPECT_EQ (s.identicalRun, 8);
    s.run (ramp (4, 1.0f, 0.0f), ramp (4, 1.0f, 0.0f), 4);
    EXPECT_EQ (s.identicalRun, 10); // held at its limit
    EXPECT_EQ (s.state, DualAmpSwitch::copying);
}
