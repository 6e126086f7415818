/*
 * Multiplies partitioned spectra bin by bin and adds the products over the partitions.
 * multiplySpectraSum picks a kernel by the processor, lets it treat bin 0 like the other bins,
 * then works out bin 0 again from the inputs and overwrites it. The outputs therefore must not
 * overlap x or h, which are read once more after the kernel has written.
 */
#include "dsp/convolution/SpectrumKernels.h"

#include "dsp/CpuFeatures.h"
#include "dsp/SseIntrinsics.h"

namespace spectrum_kernels
{
// Needs FMA as well as AVX2, since sumAvx2 uses fused multiplies.
bool avx2Available() noexcept
{
#if KORVEX_SPECTRUM_AVX2
    return drovak::dsp::cpu_features::avx2AndFma();
#else
    return false;
#endif
}

// Takes eight bins through all partitions before storing them, so the sums stay in registers. With
// no partitions it writes zeros.
void sumBaseline (float* outRe, float* outIm, const float* xRe, const float* xIm,
                  const float* hRe, const float* hIm, int partitions, int bins) noexcept
{
    const auto stride = static_cast<long> (bins);
    for (int k = 0; k < bins; k += 8)
    {
        auto r0 = _mm_setzero_ps(), i0 = _mm_setzero_ps(), r1 = _mm_setzero_ps(), i1 = _mm_setzero_ps();
        const float* xr = xRe + k;
        const float* xi = xIm + k;
        const float* hr = hRe + k;
        const float* hi = hIm + k;
        for (int p = 0; p < partitions; ++p, xr += stride, xi += stride, hr += stride, hi += stride)
        {
            const auto ar0 = _mm_loadu_ps (xr), ai0 = _mm_loadu_ps (xi), br0 = _mm_loadu_ps (hr), bi0 = _mm_loadu_ps (hi);
            const auto ar1 = _mm_loadu_ps (xr + 4), ai1 = _mm_loadu_ps (xi + 4), br1 = _mm_loadu_ps (hr + 4), bi1 = _mm_loadu_ps (hi + 4);
            r0 = _mm_add_ps (r0, _mm_sub_ps (_mm_mul_ps (ar0, br0), _mm_mul_ps (ai0, bi0)));
            i0 = _mm_add_ps (i0, _mm_add_ps (_mm_mul_ps (ar0, bi0), _mm_mul_ps (ai0, br0)));
            r1 = _mm_add_ps (r1, _mm_sub_ps (_mm_mul_ps (ar1, br1), _mm_mul_ps (ai1, bi1)));
            i1 = _mm_add_ps (i1, _mm_add_ps (_mm_mul_ps (ar1, bi1), _mm_mul_ps (ai1, br1)));
        }
        _mm_storeu_ps (outRe + k, r0);
        _mm_storeu_ps (outIm + k, i0);
        _mm_storeu_ps (outRe + k + 4, r1);
        _mm_storeu_ps (outIm + k + 4, i1);
    }
}
} // namespace spectrum_kernels

void multiplySpectraSum (float* outRe, float* outIm, const float* xRe, const float* xIm,
                         const float* hRe, const float* hIm, int partitions, int bins) noexcept
{
#if KORVEX_SPECTRUM_AVX2
    if (spectrum_kernels::avx2Available())
        spectrum_kernels::sumAvx2 (outRe, outIm, xRe, xIm, hRe, hIm, partitions, bins);
    else
#endif
        spectrum_kernels::sumBaseline (outRe, outIm, xRe, xIm, hRe, hIm, partitions, bins);

    // Bin 0 carries two real bins (DC, Nyquist) that multiply apart.
    float dc = 0.0f, nyquist = 0.0f;
    for (long offset = 0; offset < static_cast<long> (partitions) * bins; offset += bins)
    {
        dc += xRe[offset] * hRe[offset];
        nyquist += xIm[offset] * hIm[offset];
    }
    // With x = (2, 3) and h = (5, 7) in bin 0, the kernel's complex product gives (-11, 29); the
    // two real products are 10 and 21.
    outRe[0] = dc;
    outIm[0] = nyquist;
}
