// Compiled with -mavx2 and without FMA (a fused multiply-add would round differently from the
// baseline); only called after the run-time check in RealFft.cpp.
#include "dsp/convolution/RealFftKernels.h"
#include "dsp/convolution/SplitComplexLanes.h"

#include <immintrin.h>

namespace
{
struct AvxOps
{
    using Reg = __m256;
    static constexpr int width = 8;
    static Reg load (const float* p) noexcept { return _mm256_loadu_ps (p); }
    static void store (float* p, Reg v) noexcept { _mm256_storeu_ps (p, v); }
    static Reg add (Reg a, Reg b) noexcept { return _mm256_add_ps (a, b); }
    static Reg sub (Reg a, Reg b) noexcept { return _mm256_sub_ps (a, b); }
    static Reg mul (Reg a, Reg b) noexcept { return _mm256_mul_ps (a, b); }
};
} // namespace

void real_fft_kernels::forwardPairAvx2 (float* re, float* im, const float* tr, const float* ti, int m, int h) noexcept
{
    split_complex::forwardPair<AvxOps> (re, im, tr, ti, m, h);
}
