// Compiled with -mavx2 -mfma; only called after the run-time check in SpectrumKernels.cpp.
#include "dsp/convolution/SpectrumKernels.h"

#include <immintrin.h>

namespace spectrum_kernels
{
void sumAvx2 (float* outRe, float* outIm, const float* const* xRe, const float* const* xIm,
              const float* hRe, const float* hIm, int partitions, int bins) noexcept
{
    for (int k = 0; k < bins; k += 8)
    {
        auto accR = _mm256_setzero_ps(), accI = _mm256_setzero_ps();
        const float* hr = hRe + k;
        const float* hi = hIm + k;
        for (int p = 0; p < partitions; ++p, hr += bins, hi += bins)
        {
            const auto ar = _mm256_loadu_ps (xRe[p] + k), ai = _mm256_loadu_ps (xIm[p] + k);
            const auto br = _mm256_loadu_ps (hr), bi = _mm256_loadu_ps (hi);
            accR = _mm256_fmadd_ps (ar, br, accR);
            accR = _mm256_fnmadd_ps (ai, bi, accR);
            accI = _mm256_fmadd_ps (ar, bi, accI);
            accI = _mm256_fmadd_ps (ai, br, accI);
        }
        _mm256_storeu_ps (outRe + k, accR);
        _mm256_storeu_ps (outIm + k, accI);
    }
}
} // namespace spectrum_kernels
