#include <gtest/gtest.h>

#include "dsp/GainRamp.h"

#include <algorithm>
#include <vector>

namespace
{
// Runs a buffer of ones through the ramp in the given blocks, the target set before each block.
std::vector<float> gains (GainRamp& ramp, float& gain, const std::vector<int>& blocks, const std::vector<float>& targets)
{
    std::vector<float> out;
    for (size_t b = 0; b < blocks.size(); ++b)
    {
        std::vector<float> x (static_cast<size_t> (blocks[b]), 1.0f);
        float* channels[] { x.data() };
        ramp.process (gain, targets[std::min (b, targets.size() - 1)], channels, 1, blocks[b]);
        out.insert (out.end(), x.begin(), x.end());
    }
    return out;
}
} // namespace

TEST (GainRamp, LastsAtLeastItsMinimumWhateverTheBlocks)
{
    // 1 -> 0.5: sample k of the ramp is 1 - 0.5 k / L with L = max(first block, 64), then 0.5.
    struct Case { std::vector<int> blocks; int length; };
    const Case cases[] {
        { std::vector<int> (200, 1), 64 }, { { 5, 7, 300 }, 64 }, { { 63, 2, 100 }, 64 }, { { 64, 64, 64 }, 64 },
        { { 256, 256 }, 256 }, { { 100, 1, 1, 100 }, 100 },
    };
    for (const auto& c : cases)
    {
        GainRamp ramp;
        float gain = 1.0f;
        const auto g = gains (ramp, gain, c.blocks, { 0.5f });
        for (size_t k = 0; k < g.size(); ++k)
            ASSERT_NEAR (g[k], 1.0f - 0.5f * static_cast<float> (std::min<size_t> (k, static_cast<size_t> (c.length))) / static_cast<float> (c.length), 1e-6f)
                << c.blocks[0] << " " << k;
        EXPECT_EQ (gain, 0.5f);
    }
}

// Sample k of a ramp from 1 to 0.3 over L samples is 1 + k ((0.3 - 1) / L) rounded as written, however
// the blocks split it.
TEST (GainRamp, EachGainIsTheStepTimesItsPositionPlusTheStart)
{
    for (const auto& blocks : std::vector<std::vector<int>> { { 5, 7, 300 }, { 63, 2, 100 }, { 256, 256 }, { 3, 3, 3, 3, 200 }, { 130, 1, 9 } })
    {
        GainRamp ramp;
        float gain = 1.0f;
        const auto g = gains (ramp, gain, blocks, { 0.3f });
        const int length = std::max (blocks[0], GainRamp::minimumLength);
        const float step = (0.3f - 1.0f) / static_cast<float> (length);
        for (size_t k = 0; k < g.size(); ++k)
            ASSERT_EQ (g[k], static_cast<int> (k) < length ? 1.0f + static_cast<float> (k) * step : 0.3f) << blocks[0] << " " << k;
    }
}

TEST (GainRamp, RetargetsFromWhereItIsAndFollowsGainsSetOutright)
{
    GainRamp ramp;
    float gain = 1.0f;
    // Turned back halfway: the gain turns at the value reached, without a step.
    auto g = gains (ramp, gain, std::vector<int> (200, 1), { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f });
    for (size_t k = 1; k < g.size(); ++k)
        ASSERT_LE (std::abs (g[k] - g[k - 1]), 1.0f / 64.0f + 1e-6f) << k;
    EXPECT_EQ (gain, 1.0f);

    // Set outright mid-ramp (a window installed without a ramp): that value holds at once.
    gains (ramp, gain, { 1, 1, 1 }, { 0.0f });
    gain = 0.25f;
    g = gains (ramp, gain, { 8 }, { 0.25f });
    EXPECT_TRUE (std::all_of (g.begin(), g.end(), [] (float v) { return v == 0.25f; }));

    // Unchanged targets cost nothing and change nothing; 0 clears.
    g = gains (ramp, gain, { 4 }, { 0.25f });
    EXPECT_EQ (g[3], 0.25f);
    ramp.reset();
    gain = 0.0f;
    g = gains (ramp, gain, { 4 }, { 0.0f });
    EXPECT_TRUE (std::all_of (g.begin(), g.end(), [] (float v) { return v == 0.0f; }));
}
