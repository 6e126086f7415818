#pragma once

// Four second-order sections in sequence over interleaved stereo frames, side by side in one 8-lane
// register a frame apart: section q's channels (lanes 2q and 2q + 1) take frame i - q. Each lane runs
// y = b0 x + s1, s1 = b1 x - a1 y + s2, s2 = b2 x - a2 y in that order (as StaggeredBiquadPair), so
// the output is that of the four sections one after another, to the bit. Built for AVX2 on x86 only,
// for callers that checked the processor; includes nothing, so no wider copy of an inline function
// can stand in for the baseline one.
namespace staggered_biquad_quad
{
// n frames in place. coefficients: b0, b1, b2, a1, a2 of each section in order; s1 and s2: the
// states lane by lane (first section left, first right, second left, ...). Sections only step
// on the frames they take.
void runAvx2 (float* frames, int n, const float* coefficients, float* s1, float* s2) noexcept;
} // namespace staggered_biquad_quad
