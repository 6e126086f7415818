/*
 * Checks the stored makeup table against the given anchor values, then runs the table maker on a
 * computed loudness curve. Both tests walk the same givenMakeup list: the stored table is compared
 * after a cast to float, the maker's result exactly as given.
 */
#include "ForgeTestSupport.h"
#include "processor/ModelLoudnessTable.h"
#include "ModelTableMaker.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (ModelLoudnessTable, KeepsTheGivenValuesAndBounds)
{
    for (auto& g : forgetest::givenMakeup)
        EXPECT_EQ (modelLoudnessTable[g.variant][g.point], (float) g.db) << g.variant << " " << g.point;
    for (auto& row : modelLoudnessTable)
        for (float v : row)
        {
            EXPECT_GE (v, -3.088f);
            EXPECT_LE (v, 24.438f);
        }
    EXPECT_EQ (modelLoudnessTable[0][0], 24.438f);
}

// The maker keeps anchors exactly and levels a consistent curve.
TEST (ModelLoudnessTable, MakerKeepsAnchorsAndLevelsASmoothCurve)
{
    std::array<ampforge::ProfileRow, 4> loudness {};
    // Row 0 climbs from -38 at i = 0 to -12 at i = 64, because the 26 dB term shrinks to nothing.
    // The other rows ripple by at most 0.5 around -12.
    for (int v = 0; v < 4; ++v)
        for (int i = 0; i < 65; ++i)
            loudness[(size_t) v][(size_t) i] = -12.0 - (v == 0 ? 26.0 * std::pow (1.0 - i / 64.0, 1.5) : 0.5 * std::sin (i * 0.1 + v));
    const auto t = ampforge::makeLoudnessTable (loudness);
    for (auto& g : forgetest::givenMakeup)
        EXPECT_EQ (t.makeup[(size_t) g.variant][(size_t) g.point], g.db);
    for (int v = 0; v < 4; ++v)
        for (int i = 0; i < 65; ++i)
        {
            const double m = t.makeup[(size_t) v][(size_t) i];
            EXPECT_GE (m, ampforge::loudnessTableLowest);
            EXPECT_LE (m, ampforge::loudnessTableHighest);
        }
    // Between two anchors the made-up level moves only by the anchors' own residuals.
    for (int i = 33; i < 64; ++i)
    {
        // The 1e-9 below covers rounding when a and b nearly coincide.
        const double a = loudness[1][32] + t.makeup[1][32], b = loudness[1][64] + t.makeup[1][64];
        const double level = loudness[1][(size_t) i] + t.makeup[1][(size_t) i];
        EXPECT_GE (level, std::min (a, b) - 1e-9);
        EXPECT_LE (level, std::max (a, b) + 1e-9);
    }
}
