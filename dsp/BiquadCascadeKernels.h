#pragma once

#include <cstddef>

// BiquadCascade's stereo run for processors with AVX2, picked at run time: up to four sections at a
// time side by side in one 8-lane register, a frame apart (section q's channels in lanes 2q and 2q + 1
// take frame i - q). Each lane does y = b0 x + s1, s1 = b1 x - a1 y + s2, s2 = b2 x - a2 y in that
// order, as the portable run does, so the output is the same to the bit. Declares nothing inline, so
// no wider copy of an inline function can stand in for the baseline one.
namespace biquad_cascade_kernels
{
#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64) || defined(_M_IX86)
 #define KORVEX_BIQUAD_CASCADE_AVX2 1
// count sections over n frames of left and right in place. coefficients[s]: b0, b1, b2, a1, a2 of
// section s; states: per section s1 left, s1 right, s2 left, s2 right. At the end, and (for the
// first `periodic` sections) after every snapEvery frames when it is not 0 (a power of two), states
// within 1e-8 of zero snap to zero.
void processStereoAvx2 (const float* const* coefficients, std::size_t count, float* states, float* left, float* right, int n,
                        int snapEvery, std::size_t periodic) noexcept;
#else
 #define KORVEX_BIQUAD_CASCADE_AVX2 0
#endif
} // namespace biquad_cascade_kernels
