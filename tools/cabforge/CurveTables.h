#pragma once

#include <array>
#include <vector>

// The designer's band tables: cabinet correction, position, off-axis and distance curves.
namespace cabforge
{
constexpr int numBands = 240;
using Row = std::array<double, numBands>;

struct Knot
{
    double band, db;
};

double bandToHz (double band);
double hzToBand (double hz);

// Monotone cubic (Fritsch-Carlson) through knots sorted by band; constant beyond the ends.
double monotoneCubic (const std::vector<Knot>& knots, double band);

// Mean of a row over the bands of about 200 Hz to 5 kHz, the level a curve's compensation cancels.
double midbandMean (const Row& row);
constexpr int midbandFirst = 80, midbandLast = 191;

Row cabinetCorrection (int cabinet);
Row positionRow (bool towardsCap);
Row offAxisRow (int micKind);
Row distanceRow (int point);
extern const std::array<double, 7> distancePoints;

// The given anchors every curve must pass through exactly (empty where none are given).
std::vector<Knot> positionAnchors (bool towardsCap);
std::vector<Knot> offAxisAnchors (int micKind);
std::vector<Knot> distanceAnchors (int point);

// Compensation of each used shaping row: rows 6, 7 and 44 ... 49.
double compensationOf (int row);
} // namespace cabforge
