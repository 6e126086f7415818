#include "dsp/convolution/SpectrumKernels.h"

#include <emmintrin.h>

namespace spectrum_kernels
{
bool avx2Available() noexcept
{
    static const bool available = __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
    return available;
}

void sumBaseline (float* outRe, float* outIm, const float* const* xRe, const float* const* xIm,
                  const float* hRe, const float* hIm, int partitions, int bins) noexcept
{
    for (int k = 0; k < bins; k += 4)
    {
        auto accR = _mm_setzero_ps(), accI = _mm_setzero_ps();
        const float* hr = hRe + k;
        const float* hi = hIm + k;
        for (int p = 0; p < partitions; ++p, hr += bins, hi += bins)
        {
            const auto ar = _mm_loadu_ps (xRe[p] + k), ai = _mm_loadu_ps (xIm[p] + k);
            const auto br = _mm_loadu_ps (hr), bi = _mm_loadu_ps (hi);
            accR = _mm_add_ps (accR, _mm_sub_ps (_mm_mul_ps (ar, br), _mm_mul_ps (ai, bi)));
            accI = _mm_add_ps (accI, _mm_add_ps (_mm_mul_ps (ar, bi), _mm_mul_ps (ai, br)));
        }
        _mm_storeu_ps (outRe + k, accR);
        _mm_storeu_ps (outIm + k, accI);
    }
}
} // namespace spectrum_kernels

void multiplySpectraSum (float* outRe, float* outIm, const float* const* xRe, const float* const* xIm,
                         const float* hRe, const float* hIm, int partitions, int bins) noexcept
{
    if (spectrum_kernels::avx2Available())
        spectrum_kernels::sumAvx2 (outRe, outIm, xRe, xIm, hRe, hIm, partitions, bins);
    else
        spectrum_kernels::sumBaseline (outRe, outIm, xRe, xIm, hRe, hIm, partitions, bins);

    // Bin 0 carries two real bins (DC, Nyquist) that multiply apart.
    float dc = 0.0f, nyquist = 0.0f;
    for (int p = 0; p < partitions; ++p)
    {
        dc += xRe[p][0] * hRe[p * bins];
        nyquist += xIm[p][0] * hIm[p * bins];
    }
    outRe[0] = dc;
    outIm[0] = nyquist;
}
