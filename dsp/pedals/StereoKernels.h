#pragma once

// Chunk kernels of the two-lane stages for processors with wider vectors, picked at run time. Each
// does exactly the operations of the stage's own chunk loop, so its output is the same to the bit.
#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64) || defined(_M_IX86)
 #define KORVEX_STEREO_KERNELS 1
#else
 #define KORVEX_STEREO_KERNELS 0
#endif

namespace drovak::dsp::stereo_kernels
{
// True when the processor runs AVX2 and the kernels are allowed (false off x86).
bool avx2Active() noexcept;
// Lets tests compare the kernels with the portable loops (allowed by default).
void allowAvx2 (bool allowed) noexcept;

#if KORVEX_STEREO_KERNELS
// StereoAntiAliasedTanh's chunk: x holds n lane values (both lanes of n / 2 samples, left first),
// in place; shape is kPos, kNeg, offset, bias, 1 / kPos^2, 1 / kNeg^2; state is x1 (left, right), then
// F1 (left, right).
void antiAliasedTanhAvx2 (double* x, int n, const double* shape, double* state) noexcept;
// StereoAntiAliasedHardClip's chunk, laid out the same way; state is x1 (left, right), then F1.
void antiAliasedHardClipAvx2 (double* x, int n, double* state) noexcept;
#endif
} // namespace drovak::dsp::stereo_kernels
