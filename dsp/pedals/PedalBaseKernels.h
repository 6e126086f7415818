#pragma once

#include "dsp/pedals/StereoKernels.h"

// The pedal base's settled wet path for processors with wider vectors, picked at run time (the
// shared kernels' check). Each does exactly the operations of the base's own loop, so its output
// is the same to the bit.
namespace drovak::dsp::pedal_base_kernels
{
#if KORVEX_STEREO_KERNELS
// n frames of two float channels, in place: the DC blocker four frames at a time (shape R, R^2,
// R^3, R^4; state x1 (left, right), then y1), the level (shape[4]) in double, then the soft limiter
// in float (ceiling: its exact inverse where multiply, else the ceiling to divide by).
void settledWetAvx2 (float* l, float* r, int n, const double* shape, float ceiling, bool multiply, double* state) noexcept;
// The input high-pass in direct form I on n frames of two float channels, in place:
// y = ((b0 x + b1 x1) + (b2 x2 - a2 y2)) - a1 y1 in double, four frames a load. coefficients b0, b1,
// b2, a1, a2; state x1, x2, y1, y2, each (left, right).
void highPassAvx2 (float* l, float* r, int n, const double* coefficients, double* state) noexcept;
#endif
} // namespace drovak::dsp::pedal_base_kernels
