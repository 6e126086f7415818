#pragma once

// out = sum over p < partitions of x[p] * h[p], spectra in RealFft's layout, each `bins` floats
// after the previous one (x[p] at xRe + p * bins, the same for h). bins is a multiple of 16.
// Picks an AVX2/FMA kernel at run time when the processor has one.
void multiplySpectraSum (float* outRe, float* outIm, const float* xRe, const float* xIm,
                         const float* hRe, const float* hIm, int partitions, int bins) noexcept;

namespace spectrum_kernels
{
void sumBaseline (float* outRe, float* outIm, const float* xRe, const float* xIm,
                  const float* hRe, const float* hIm, int partitions, int bins) noexcept;
void sumAvx2 (float* outRe, float* outIm, const float* xRe, const float* xIm,
              const float* hRe, const float* hIm, int partitions, int bins) noexcept;
bool avx2Available() noexcept;
} // namespace spectrum_kernels
