/*
 * Checks level lookups against fixed decibel values and a gain cache against known conversions.
 * The first three tests compare plain function results: table entries first, then clamping and the
 * blend between neighbouring entries, then the IR targets. The cache test works differently,
 * because one object carries its last result from call to call, so its checks must stay in
 * sequence.
 */
#include <gtest/gtest.h>

#include "dsp/CachedDecibelGain.h"
#include "processor/LevelTables.h"

#include <limits>

TEST (LevelTables, KeepTheFixedValues)
{
    struct Case { int variant; float profile; float db; };
    // variant packs the two flags: bit 0 is the first argument and bit 1 the second, so variant 2
    // passes false, true and variant 3 sets both.
    const Case model[] {
        { 0, 1, 24.438f }, { 0, 2, 18.331f }, { 0, 5, 6.873f }, { 0, 9, -2.018f },
        { 1, 1, 1.445f }, { 1, 2, 1.539f }, { 1, 5, 2.657f }, { 1, 9, 0.302f },
        { 2, 1, 8.857f }, { 2, 2, 2.276f }, { 2, 5, -0.337f }, { 2, 9, -0.477f },
        { 3, 1, 1.535f }, { 3, 2, 0.438f }, { 3, 5, -0.798f }, { 3, 9, 0.310f },
    };
    for (const auto& c : model)
        EXPECT_NEAR (modelLevelDb (c.variant & 1, c.variant & 2, c.profile), c.db, 5e-4f) << c.variant << " @ " << c.profile;

    struct IrCase { int ir, variant; float profile, db; };
    // IR choices 1 to 3 have levels of their own; 0, 4 and 7 must give 0 dB whatever the profile.
    const IrCase cabinet[] {
        { 1, 0, 1, -10.146f }, { 1, 0, 5, -6.464f }, { 1, 0, 9, -5.822f },
        { 1, 1, 1, -2.611f }, { 1, 1, 5, -11.521f }, { 1, 1, 9, -13.327f },
        { 2, 0, 1, -10.858f }, { 2, 0, 5, -7.078f }, { 2, 0, 9, -5.129f },
        { 3, 3, 1, -14.083f }, { 3, 3, 5, -13.036f }, { 3, 3, 9, -14.098f },
        { 0, 2, 4.3f, 0.0f }, { 4, 0, 3, 0.0f }, { 7, 0, 3, 0.0f },
    };
    for (const auto& c : cabinet)
        EXPECT_NEAR (irOutputLevelDb (c.ir, c.variant & 1, c.variant & 2, c.profile), c.db, 5e-4f) << c.ir << "/" << c.variant;
}

TEST (LevelTables, ProfilesOutsideTheRangeClamp)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FLOAT_EQ (modelLevelDb (false, false, 0.2f), modelLevelDb (false, false, 1.0f));
    // NaN lands on the lower end, profile 1, just as 0.2 does.
    EXPECT_FLOAT_EQ (modelLevelDb (false, false, nan), modelLevelDb (false, false, 1.0f));
    EXPECT_FLOAT_EQ (modelLevelDb (false, false, 12.0f), modelLevelDb (false, false, 9.0f));
    EXPECT_NEAR (modelLevelDb (false, false, 1.0f) - 2.3f, 22.138f, 1e-4f);
    EXPECT_NEAR (modelLevelDb (false, false, 9.0f) - 2.3f, -4.318f, 1e-4f);
    // halfway between two points
    const float a = modelLevelDb (true, false, 1.0f), b = modelLevelDb (true, false, 1.125f);
    EXPECT_NEAR (modelLevelDb (true, false, 1.0625f), 0.5f * (a + b), 1e-5f);
}

TEST (LevelTables, IrLevelTargets)
{
    EXPECT_FLOAT_EQ (irLevelTargetDb (0, true, false, false, 5), -6.5f);
    EXPECT_FLOAT_EQ (irLevelTargetDb (2, false, false, false, 5), -6.385673f - 0.3f - 6.6f);
    EXPECT_FLOAT_EQ (irLevelTargetDb (1, false, true, true, 5), -6.674398f - 6.6f);
    EXPECT_FLOAT_EQ (irLevelTargetDb (3, false, true, true, 5), -6.342528f - 0.35f - 6.6f);
    EXPECT_FLOAT_EQ (irLevelTargetDb (4, true, true, false, 5), 0.0f);
    // -6.464 is the cabinet level checked above for IR 1 at profile 5 with both flags off, so this
    // target follows the table.
    EXPECT_FLOAT_EQ (irLevelTargetDb (1, true, false, false, 5), -6.464f - 6.6f);
}

TEST (CachedDecibelGain, ConvertsAndCaches)
{
    CachedDecibelGain g;
    EXPECT_FALSE (g.valid);
    EXPECT_FLOAT_EQ (g.get (0.0f), 1.0f);
    EXPECT_TRUE (g.valid);
    EXPECT_FLOAT_EQ (g.get (-100.0f), 0.0f);
    EXPECT_FLOAT_EQ (g.get (-140.0f), 0.0f);
    EXPECT_NEAR (g.get (-6.0f), 0.501187f, 1e-6f);
    // The last input was -6 dB, so 42 can only come from the stored gain; a fresh conversion would
    // give 0.501187 again.
    g.lastGain = 42.0f; // a repeated input answers from the cache
    EXPECT_FLOAT_EQ (g.get (-6.0f), 42.0f);
}
