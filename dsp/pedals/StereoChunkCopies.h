#pragma once

#include "dsp/pedals/StereoKernels.h"

// The chunk loads and stores of the two-lane loops for processors with AVX2, picked at run time:
// floats widened to double and doubles rounded to float as the two-lane loops do, so the same bits.
namespace drovak::dsp::stereo_kernels
{
#if KORVEX_STEREO_KERNELS
// m frames of two float channels into x as interleaved doubles (left, right).
void loadStereoChunkAvx2 (double* x, const float* l, const float* r, int m) noexcept;
// m interleaved frames of x back into the two float channels.
void storeStereoChunkAvx2 (float* l, float* r, const double* x, int m) noexcept;
#endif
} // namespace drovak::dsp::stereo_kernels
