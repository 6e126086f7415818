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
constexpr double largestStepDb = 0.99; // between neighbouring profile points

struct LevelTable
{
    CabinetRows rows {};
    std::array<double, 3> reference {};   // K per cabinet: level = K - (loudness with cabinet - without)
    std::array<double, 3> offsetDb {};    // each cabinet's correction offset from cabinet 1's
    std::vector<double> anchorResidualDb; // given - measured level, per anchor, before the correction
    int clippedPoints = 0;
};

// K is fitted per cabinet by least squares to its anchors (one K for all three when `oneReference`): the
// designed cabinets' own gains are not the ones the anchors were made with. Rows with anchors get a smooth correction through their anchors' residuals (monotone cubic over the
// profile points); a row without anchors takes the correction of its variant's anchored row (cabinet 1's first), or
// where the variant has none, the mean of cabinet 1's anchored rows, plus its cabinet's offset from cabinet 1 (free for a
// cabinet sharing no anchored variant with cabinet 1: the one nearest zero with the fewest points at the bounds).
// Values are kept within the bounds, anchors exactly.
LevelTable makeLevelTable (const CabinetRows& loudnessDifference, bool oneReference = false);

std::string levelTableSource (const LevelTable& table);

} // namespace levelforge
