#pragma once

// The deharsher's spectrum loops for processors with AVX2, picked at run time: eight values at a
// time where the unit's own loops take four, each the same operations, so the same bits. Built for
// AVX2 on x86 only; includes nothing, so no wider copy of an inline function can stand in.
namespace deharsh_kernels
{
// to[i] = from[i] * window[i] for i < count.
void windowAvx2 (float* to, const float* from, const float* window, int count) noexcept;
// power[p] = scale (re[p]^2 + im[p]^2), or that added to power[p] unless first, for p < count (a
// multiple of 8).
void powerAvx2 (const float* re, const float* im, float* power, int count, float scale, bool first) noexcept;
} // namespace deharsh_kernels
