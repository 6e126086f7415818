#pragma once

// Level compensation over the gain profile: the model loudness after the tone stack and the output
// level after the cabinet. Variant = bank + 2 * boost; ir 0 none, 1..3 built-in cabinets, 4 user IR.
float interpolateProfileTable (const float (&row)[65], float profile);
float modelLevelDb (bool bank, bool boost, float profile);
float irOutputLevelDb (int ir, bool bank, bool boost, float profile);

// Level of each cabinet while the amplifier is bypassed, and the per-cabinet offset.
inline constexpr float bypassedCabinetLevelDb[4] { 0.0f, -6.674398f, -6.385673f, -6.342528f };
inline constexpr float cabinetOffsetDb[3] { 0.0f, -0.3f, -0.35f };

// The IR level target before caching: base plus offset for the IR that plays.
float irLevelTargetDb (int ir, bool ampSection, bool bank, bool boost, float profile);
