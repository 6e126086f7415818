#pragma once

// The AVX2/FMA kernel exists on x86 only.
#if defined(__x86_64__) || defined(__i386__)
 #define KORVEX_SPECTRUM_AVX2 1
#else
 #define KORVEX_SPECTRUM_AVX2 0
#endif

// out = sum over p < partitions of x[p] * h[p], spectra in RealFft's layout, each `bins` floats
// after the previous one (x[p] at xRe + p * bins, the same for h). bins is a multiple of 16.
// Picks an AVX2/FMA kernel at run time when the processor has one.
void multiplySpectraSum (float* outRe, float* outIm, const float* xRe, const float* xIm,
                         const float* hRe, const float* hIm, int partitions, int bins) noexcept;

namespace spectrum_kernels
{
void sumBaseline (float* outRe, float* outIm, const float* xRe, const float* xIm,
                  const float* hRe, const float* hIm, int partitions, int bins) noexcept;
#if KORVEX_SPECTRUM_AVX2
void sumAvx2 (float* outRe, float* outIm, const float* xRe, const float* xIm,
              const float* hRe, const float* hIm, int partitions, int bins) noexcept;
#endif
bool avx2Available() noexcept;
} // namespace spectrum_kernels
