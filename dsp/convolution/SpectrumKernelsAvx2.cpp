// Compiled with -mavx2 -mfma; only called after the run-time check in SpectrumKernels.cpp.
#include "dsp/convolution/SpectrumKernels.h"

#include <immintrin.h>

namespace spectrum_kernels
{
// Sums sixteen bins over the partitions per pass; a bins value that is no multiple of 16 would
// make the last pass read and write beyond the spectrum.
void sumAvx2 (float* outRe, float* outIm, const float* xRe, const float* xIm,
              const float* hRe, const float* hIm, int partitions, int bins) noexcept
{
    const auto stride = static_cast<long> (bins);
    for (int k = 0; k < bins; k += 16)
    {
        auto r0 = _mm256_setzero_ps(), i0 = _mm256_setzero_ps(), r1 = _mm256_setzero_ps(), i1 = _mm256_setzero_ps();
        const float* xr = xRe + k;
        const float* xi = xIm + k;
        const float* hr = hRe + k;
        const float* hi = hIm + k;
        for (int p = 0; p < partitions; ++p, xr += stride, xi += stride, hr += stride, hi += stride)
        {
            const auto ar0 = _mm256_loadu_ps (xr), ai0 = _mm256_loadu_ps (xi), br0 = _mm256_loadu_ps (hr), bi0 = _mm256_loadu_ps (hi);
            const auto ar1 = _mm256_loadu_ps (xr + 8), ai1 = _mm256_loadu_ps (xi + 8), br1 = _mm256_loadu_ps (hr + 8), bi1 = _mm256_loadu_ps (hi + 8);
            // The real part adds ar * br, then subtracts ai * bi, each fused step rounding once.
            // sumBaseline rounds the products and their difference before adding, so the last bits
            // of the two kernels can differ.
            r0 = _mm256_fnmadd_ps (ai0, bi0, _mm256_fmadd_ps (ar0, br0, r0));
            i0 = _mm256_fmadd_ps (ai0, br0, _mm256_fmadd_ps (ar0, bi0, i0));
            r1 = _mm256_fnmadd_ps (ai1, bi1, _mm256_fmadd_ps (ar1, br1, r1));
            i1 = _mm256_fmadd_ps (ai1, br1, _mm256_fmadd_ps (ar1, bi1, i1));
        }
        // Stored after the last partition, so the outputs get whole sums and needn't be cleared
        // beforehand.
        _mm256_storeu_ps (outRe + k, r0);
        _mm256_storeu_ps (outIm + k, i0);
        _mm256_storeu_ps (outRe + k + 8, r1);
        _mm256_storeu_ps (outIm + k + 8, i1);
    }
}
} // namespace spectrum_kernels
