#pragma once

#include "CabinetLevels.h"

#include <array>
#include <string>

namespace levelforge
{
// Per variant (bank + 2 * boost) and profile point: a loudness or a level in dB.
using VariantRows = std::array<ProfileRow, 4>;

// The models' output trims (index variant * 9 + profile - 1) that, with the model level table, put the
// chain with cabinet 1 on `target` (loudness after the voicing EQ + make-up, up to one constant) at
// every whole profile. The table's given values are kept; its other whole-profile values run linearly
// between them, and the trims take up the rest. `open` is the loudness after the voicing EQ with the
// files as they are.
std::array<double, 36> modelTrims (const VariantRows& open, const VariantRows& target);

// The model level table for trimmed models: target + shift - loudness at every point (blends included),
// the given values exactly, within the table's bounds.
VariantRows modelMakeup (const VariantRows& openTrimmed, const VariantRows& target, double shift);

// The make-up the trims assume at a whole profile's point: given, or linear between the given ones.
double wholeProfileMakeup (int variant, int point);

// Header with the trims, for the forge's captures (tools/ampforge/ModelTrims.h).
std::string modelTrimsSource (const std::array<double, 36>& trimDb);
} // namespace levelforge
