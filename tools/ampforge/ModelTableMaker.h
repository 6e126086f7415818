#pragma once

#include <array>
#include <string>
#include <vector>

namespace ampforge
{

using ProfileRow = std::array<double, 65>;

// The given points of the model loudness table: by variant (bank + 2 * boost),
// the make-up in dB at profiles 1, 2, 5 and 9 (points 0, 8, 32 and 64).
struct LoudnessAnchor
{
    int variant, point;
    double db;
};
const std::vector<LoudnessAnchor>& loudnessAnchors();
constexpr double loudnessTableLowest = -3.088;
constexpr double loudnessTableHighest = 24.438;

// Output of the two whole-profile models a point of the table blends, each
// already delayed by the player's alignment, mixed as the player mixes them.
std::vector<float> blendAtPoint (const std::vector<std::vector<float>>& profileOutputs, int variant, int point);

// Loudness of every variant and point, from the nine model outputs of each
// variant on the reference clip (index variant * 9 + profile - 1).
std::array<ProfileRow, 4> measureTableLoudness (const std::vector<std::vector<float>>& outputs);

struct LoudnessTable
{
    std::array<ProfileRow, 4> makeup {};
    double reference = 0;          // the level every point is made up to
    double worstAnchorResidual = 0; // largest anchor correction spread between anchors
};

// Make-up = reference - loudness, the reference fitted to the anchors by least
// squares; the anchors' residuals are then spread linearly between anchors, so
// the given values are kept exactly; everything stays within the stated bounds.
LoudnessTable makeLoudnessTable (const std::array<ProfileRow, 4>& loudness);

std::string loudnessTableSource (const LoudnessTable& table);

bool makeModelLoudnessTable (const std::string& dir, const std::string& outHeader);

} // namespace ampforge
