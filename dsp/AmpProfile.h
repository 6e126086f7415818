#pragma once

#include <algorithm>
#include <cmath>

namespace korvex
{
// The "ampProfile" range, and the one rule every stage reads it by: NaN counts as the lowest
// profile, anything else is limited to the range.
inline constexpr float minAmpProfile = 1.0f, maxAmpProfile = 9.0f;

inline float clampAmpProfile (float value)
{
    return std::isnan (value) ? minAmpProfile : std::clamp (value, minAmpProfile, maxAmpProfile);
}
} // namespace korvex
