#pragma once

#include <array>
#include <string>
#include <vector>

namespace levelforge
{
using ProfileRow = std::array<double, 65>;
// [cabinet 1..3 as 0..2][variant bank + 2 * boost][profile point (profile - 1) * 8]
using CabinetRows = std::array<std::array<ProfileRow, 4>, 3>;

struct LevelAnchor
{
    int ir, variant, point;
    double db;
};
const std::vector<LevelAnchor>& levelAnchors();
constexpr double levelLowest = -14.37, levelHighest = -0.86;

struct LevelTable
{
    CabinetRows rows {};
    double reference = 0;                // K: level = K - (loudness with cabinet - without)
    std::vector<double> anchorResidualDb; // given - measured level, per anchor, before the correction
    int clippedPoints = 0;
};

// Rows with anchors get a smooth correction through their anchors' residuals (monotone cubic over the
// profile points); a row without anchors borrows the correction of its cabinet's row with the same bank
// setting, else of its cabinet's anchored row. Values are kept within the bounds, anchors exactly.
LevelTable makeLevelTable (const CabinetRows& loudnessDifference);

std::string levelTableSource (const LevelTable& table);

} // namespace levelforge
