#pragma once

// The chamber's feedback mix for processors with AVX2, picked at run time: the eight lines side by
// side in one register where the span-wide loop takes two, each lane the same operations in the same
// order, so the same bits. Built for AVX2 on x86 only; includes nothing, so no wider copy of an
// inline function can stand in for the baseline one.
namespace chamber_network
{
// How the diffused input enters each line, and each line's share of the two outputs.
alignas (16) inline constexpr float inputSign[8] { 1, -1, 1, -1, 1, 1, -1, -1 };
inline constexpr float leftWeight[8] { 0.5f, 0, 0.5f, -0.5f, 0, 0.5f, 0.5f, 0 };
inline constexpr float rightWeight[8] { 0, 0.5f, -0.5f, 0, 0.5f, 0.5f, 0, 0.5f };

// n samples (read and written up to the next multiple of 8): rows[k] holds line k's outputs and takes
// what goes back into it; input the diffused input; left and right the outputs; gain, damping and
// state (updated) one value per line.
void mixAvx2 (float* const* rows, const float* input, float* left, float* right, int n, const float* gain, const float* damping,
              float* state) noexcept;
} // namespace chamber_network
