#pragma once

#include "dsp/pedals/StereoKernels.h"

// The boost stage's saturator-stage filters for processors with wider vectors, picked at run time
// (the shared kernels' check). Each does exactly the operations of the stage's own loop, so its
// output is the same to the bit.
namespace drovak::dsp::boost_stage_kernels
{
#if KORVEX_STEREO_KERNELS
// m frames of two interleaved channels from in to out (which may be the same): a DC blocker, then
// two biquads in transposed direct form II. coefficients: R, then b0, b1, b2, a1, a2 of each biquad,
// every value for left and right; state: the DC blocker's x1, y1, then s1, s2 of each biquad, the
// same way. The states come back unflushed. affine: null, or a gain then an offset (left and right
// each) that every output y becomes gain y + offset with.
void stageFiltersAvx2 (const double* in, double* out, int m, const double* coefficients, double* state, const double* affine) noexcept;
#endif
} // namespace drovak::dsp::boost_stage_kernels
