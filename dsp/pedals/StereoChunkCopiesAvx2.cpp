// Compiled with -mavx2; only called after the run-time check. Conversions only, so no rounding
// differs from the two-lane code's.
#include "dsp/pedals/StereoChunkCopies.h"

#include <immintrin.h>

namespace drovak::dsp::stereo_kernels
{
// Converts between two float channels and interleaved left/right doubles, four frames per vector
// step. A scalar loop takes the last m % 4 frames, so nothing beyond m frames is read or written.
void loadStereoChunkAvx2 (double* x, const float* l, const float* r, int m) noexcept
{
    int i = 0;
    for (; i + 4 <= m; i += 4)
    {
        const __m128 a = _mm_loadu_ps (l + i), b = _mm_loadu_ps (r + i);
        // The low unpack gives l0 r0 l1 r1 and the high one l2 r2 l3 r3, already in frame order.
        _mm256_storeu_pd (x + 2 * i, _mm256_cvtps_pd (_mm_unpacklo_ps (a, b)));
        _mm256_storeu_pd (x + 2 * i + 4, _mm256_cvtps_pd (_mm_unpackhi_ps (a, b)));
    }
    for (; i < m; ++i)
    {
        x[2 * i] = static_cast<double> (l[i]);
        x[2 * i + 1] = static_cast<double> (r[i]);
    }
}

void storeStereoChunkAvx2 (float* l, float* r, const double* x, int m) noexcept
{
    int i = 0;
    for (; i + 4 <= m; i += 4)
    {
        const __m128 lo = _mm256_cvtpd_ps (_mm256_loadu_pd (x + 2 * i)), hi = _mm256_cvtpd_ps (_mm256_loadu_pd (x + 2 * i + 4));
        // Elements 0 and 2 of both halves are the left samples, 1 and 3 the right.
        _mm_storeu_ps (l + i, _mm_shuffle_ps (lo, hi, _MM_SHUFFLE (2, 0, 2, 0)));
        _mm_storeu_ps (r + i, _mm_shuffle_ps (lo, hi, _MM_SHUFFLE (3, 1, 3, 1)));
    }
    for (; i < m; ++i)
    {
        l[i] = static_cast<float> (x[2 * i]);
        r[i] = static_cast<float> (x[2 * i + 1]);
    }
}
} // namespace drovak::dsp::stereo_kernels
