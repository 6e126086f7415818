// Compiled with -mavx2 (no FMA: every operation rounds as in the stage's own loop); only called after
// the run-time check. Includes nothing with inline functions of its own, so no AVX2 copy of one can
// stand in for the baseline copy elsewhere.
#include "dsp/BoostStageKernels.h"

#include <immintrin.h>

#define KORVEX_KERNEL_INLINE inline __attribute__ ((always_inline))

namespace drovak::dsp::boost_stage_kernels
{
namespace
{
// (slope d + 1) x + d bias.
KORVEX_KERNEL_INLINE __m128d rampedAffine (__m128d slope, __m128d bias, __m128d d, __m128d x)
{
    return _mm_add_pd (_mm_mul_pd (_mm_add_pd (_mm_mul_pd (slope, d), _mm_set1_pd (1.0)), x), _mm_mul_pd (d, bias));
}

// One stage's DC blocker and biquads, the two biquads side by side a frame apart: lanes 0 and 1
// hold the high-pass at frame i, lanes 2 and 3 the low-pass at frame i - 1 on the high-pass's output
// of that frame. begin() takes frame 0, step (i) frame i (writing frame i - 1), end (m) the last.
template <bool Scaled, bool Ramped = false>
struct StageRun
{
    const double* in;
    double* out;
    const double* c;
    double* state;
    const double* ramp;
    __m128d gain = _mm_setzero_pd(), offset = _mm_setzero_pd();
    __m128d R, x1, y1;
    __m256d b0, b1, b2, a1, a2, s1, s2, y;

    KORVEX_KERNEL_INLINE explicit StageRun (const StageJob& job)
        : in (job.in), out (job.out), c (job.coefficients), state (job.state), ramp (job.ramp)
    {
        if constexpr (Scaled)
            gain = _mm_loadu_pd (job.affine), offset = _mm_loadu_pd (job.affine + 2);
        R = _mm_loadu_pd (c);
        b0 = pair (1, 6), b1 = pair (2, 7), b2 = pair (3, 8), a1 = pair (4, 9), a2 = pair (5, 10);
        x1 = _mm_loadu_pd (state), y1 = _mm_loadu_pd (state + 2);
        s1 = _mm256_loadu2_m128d (state + 8, state + 4), s2 = _mm256_loadu2_m128d (state + 10, state + 6);
        y = _mm256_setzero_pd();
    }
    KORVEX_KERNEL_INLINE __m256d pair (int high, int low) const { return _mm256_loadu2_m128d (c + 2 * low, c + 2 * high); }
    KORVEX_KERNEL_INLINE void put (int i, __m256d v) const
    {
        const __m128d l = _mm256_extractf128_pd (v, 1);
        if constexpr (Scaled && Ramped)
            _mm_storeu_pd (out + 2 * i, rampedAffine (gain, offset, _mm_loadu_pd (ramp + 2 * i), l));
        else if constexpr (Scaled)
            _mm_storeu_pd (out + 2 * i, _mm_add_pd (_mm_mul_pd (gain, l), offset));
        else
            _mm_storeu_pd (out + 2 * i, l);
    }
    KORVEX_KERNEL_INLINE __m128d dc (int i)
    {
        // y = x - x1 + R y1
        const __m128d x = _mm_loadu_pd (in + 2 * i);
        const __m128d d = _mm_add_pd (_mm_sub_pd (x, x1), _mm_mul_pd (R, y1));
        x1 = x, y1 = d;
        return d;
    }
    KORVEX_KERNEL_INLINE __m256d tick (__m256d x)
    {
        // y = b0 x + s1, s1 = b1 x - a1 y + s2, s2 = b2 x - a2 y
        const __m256d v = _mm256_add_pd (_mm256_mul_pd (b0, x), s1);
        s1 = _mm256_add_pd (_mm256_sub_pd (_mm256_mul_pd (b1, x), _mm256_mul_pd (a1, v)), s2);
        s2 = _mm256_sub_pd (_mm256_mul_pd (b2, x), _mm256_mul_pd (a2, v));
        return v;
    }
    // The first frame through the high-pass alone: the low-pass's states are put back.
    KORVEX_KERNEL_INLINE void begin()
    {
        const __m256d k1 = s1, k2 = s2;
        const __m128d d0 = dc (0);
        y = tick (_mm256_set_m128d (d0, d0));
        s1 = _mm256_blend_pd (s1, k1, 0b1100), s2 = _mm256_blend_pd (s2, k2, 0b1100);
    }
    KORVEX_KERNEL_INLINE void step (int i)
    {
        y = tick (_mm256_insertf128_pd (_mm256_castpd128_pd256 (dc (i)), _mm256_castpd256_pd128 (y), 1));
        put (i - 1, y);
    }
    // The last through the low-pass alone; the states go back.
    KORVEX_KERNEL_INLINE void end (int m)
    {
        const __m256d k1 = s1, k2 = s2;
        const __m128d h = _mm256_castpd256_pd128 (y);
        y = tick (_mm256_set_m128d (h, h));
        s1 = _mm256_blend_pd (s1, k1, 0b0011), s2 = _mm256_blend_pd (s2, k2, 0b0011);
        put (m - 1, y);
        _mm_storeu_pd (state, x1), _mm_storeu_pd (state + 2, y1);
        _mm256_storeu2_m128d (state + 8, state + 4, s1), _mm256_storeu2_m128d (state + 10, state + 6, s2);
    }
};

template <bool Scaled>
void run (const double* in, double* out, int m, const double* c, double* state, const double* affine) noexcept
{
    if (m <= 0)
        return;
    StageRun<Scaled> s (StageJob { in, out, c, state, affine });
    s.begin();
    for (int i = 1; i < m; ++i)
        s.step (i);
    s.end (m);
}

// The stages of jobs whose flags are set, frame by frame in one loop: the first two scale their
// outputs, the third does not. Every job holds valid pointers; those of the others are only read.
template <bool Ramped, bool First, bool Second, bool Third>
void runStages (const StageJob* jobs, int m) noexcept
{
    StageRun<true, Ramped> a (jobs[0]), b (jobs[1]);
    StageRun<false> z (jobs[2]);
    if constexpr (First)
        a.begin();
    if constexpr (Second)
        b.begin();
    if constexpr (Third)
        z.begin();
    for (int i = 1; i < m; ++i)
    {
        if constexpr (First)
            a.step (i);
        if constexpr (Second)
            b.step (i);
        if constexpr (Third)
            z.step (i);
    }
    if constexpr (First)
        a.end (m);
    if constexpr (Second)
        b.end (m);
    if constexpr (Third)
        z.end (m);
}
} // namespace

void stageFiltersAvx2 (const double* in, double* out, int m, const double* coefficients, double* state, const double* affine) noexcept
{
    if (affine != nullptr)
        run<true> (in, out, m, coefficients, state, affine);
    else
        run<false> (in, out, m, coefficients, state, nullptr);
}

namespace
{
template <bool Ramped>
void runMask (const StageJob* jobs, int mask, int m) noexcept
{
    switch (mask)
    {
        case 1: runStages<Ramped, true, false, false> (jobs, m); break;
        case 2: runStages<Ramped, false, true, false> (jobs, m); break;
        case 3: runStages<Ramped, true, true, false> (jobs, m); break;
        case 4: runStages<Ramped, false, false, true> (jobs, m); break;
        case 5: runStages<Ramped, true, false, true> (jobs, m); break;
        case 6: runStages<Ramped, false, true, true> (jobs, m); break;
        case 7: runStages<Ramped, true, true, true> (jobs, m); break;
        default: break;
    }
}
} // namespace

void threeStageFiltersAvx2 (const StageJob* jobs, int mask, int m, bool ramped) noexcept
{
    if (m <= 0)
        return;
    ramped ? runMask<true> (jobs, mask, m) : runMask<false> (jobs, mask, m);
}

void rampFromFloatsAvx2 (const float* l, const float* r, double* out, int m, const double* ramp, const double* slopeBias) noexcept
{
    const __m128d slope = _mm_loadu_pd (slopeBias), bias = _mm_loadu_pd (slopeBias + 2);
    for (int i = 0; i < m; ++i)
    {
        const __m128d x = _mm_cvtps_pd (_mm_unpacklo_ps (_mm_load_ss (l + i), _mm_load_ss (r + i)));
        _mm_storeu_pd (out + 2 * i, rampedAffine (slope, bias, _mm_loadu_pd (ramp + 2 * i), x));
    }
}

void affineFromFloatsAvx2 (const float* l, const float* r, double* out, int m, const double* affine) noexcept
{
    const __m256d gain = _mm256_broadcast_pd (reinterpret_cast<const __m128d*> (affine));
    const __m256d offset = _mm256_broadcast_pd (reinterpret_cast<const __m128d*> (affine + 2));
    for (int i = 0; i + 4 <= m; i += 4)
    {
        const __m128 a = _mm_loadu_ps (l + i), b = _mm_loadu_ps (r + i);
        const __m256d low = _mm256_cvtps_pd (_mm_unpacklo_ps (a, b)), high = _mm256_cvtps_pd (_mm_unpackhi_ps (a, b));
        _mm256_storeu_pd (out + 2 * i, _mm256_add_pd (_mm256_mul_pd (gain, low), offset));
        _mm256_storeu_pd (out + 2 * i + 4, _mm256_add_pd (_mm256_mul_pd (gain, high), offset));
    }
}

namespace
{
// Four frames of two channels (frames 0, 1 then 2, 3) into the float channels at l, r.
KORVEX_KERNEL_INLINE void putFloats (__m256d first, __m256d second, float* l, float* r)
{
    const __m128 a = _mm256_cvtpd_ps (first), b = _mm256_cvtpd_ps (second);
    _mm_storeu_ps (l, _mm_shuffle_ps (a, b, _MM_SHUFFLE (2, 0, 2, 0)));
    _mm_storeu_ps (r, _mm_shuffle_ps (a, b, _MM_SHUFFLE (3, 1, 3, 1)));
}
} // namespace

void toFloatsAvx2 (const double* in, float* l, float* r, int m) noexcept
{
    int i = 0;
    for (; i + 4 <= m; i += 4)
        putFloats (_mm256_loadu_pd (in + 2 * i), _mm256_loadu_pd (in + 2 * i + 4), l + i, r + i);
    for (; i < m; ++i)
    {
        const __m128 v = _mm_cvtpd_ps (_mm_loadu_pd (in + 2 * i));
        _mm_store_ss (l + i, v), _mm_store_ss (r + i, _mm_shuffle_ps (v, v, 1));
    }
}

void toDoublesAvx2 (const float* l, const float* r, double* out, int m) noexcept
{
    int i = 0;
    for (; i + 4 <= m; i += 4)
    {
        const __m128 a = _mm_loadu_ps (l + i), b = _mm_loadu_ps (r + i);
        _mm256_storeu_pd (out + 2 * i, _mm256_cvtps_pd (_mm_unpacklo_ps (a, b)));
        _mm256_storeu_pd (out + 2 * i + 4, _mm256_cvtps_pd (_mm_unpackhi_ps (a, b)));
    }
    for (; i < m; ++i)
        _mm_storeu_pd (out + 2 * i, _mm_cvtps_pd (_mm_unpacklo_ps (_mm_load_ss (l + i), _mm_load_ss (r + i))));
}

void biquadToFloatsAvx2 (const double* in, float* l, float* r, int m, const double* c, double* state) noexcept
{
    const __m128d b0 = _mm_loadu_pd (c), b1 = _mm_loadu_pd (c + 2), b2 = _mm_loadu_pd (c + 4);
    const __m128d a1 = _mm_loadu_pd (c + 6), a2 = _mm_loadu_pd (c + 8);
    __m128d s1 = _mm_loadu_pd (state), s2 = _mm_loadu_pd (state + 2);
    auto tick = [&] (const double* at) __attribute__ ((always_inline))
    {
        // y = b0 x + s1, s1 = b1 x - a1 y + s2, s2 = b2 x - a2 y
        const __m128d x = _mm_loadu_pd (at);
        const __m128d y = _mm_add_pd (_mm_mul_pd (b0, x), s1);
        s1 = _mm_add_pd (_mm_sub_pd (_mm_mul_pd (b1, x), _mm_mul_pd (a1, y)), s2);
        s2 = _mm_sub_pd (_mm_mul_pd (b2, x), _mm_mul_pd (a2, y));
        return y;
    };
    for (int i = 0; i + 4 <= m; i += 4)
    {
        const double* at = in + 2 * i;
        const __m128d y0 = tick (at), y1 = tick (at + 2), y2 = tick (at + 4), y3 = tick (at + 6);
        putFloats (_mm256_set_m128d (y1, y0), _mm256_set_m128d (y3, y2), l + i, r + i);
    }
    _mm_storeu_pd (state, s1), _mm_storeu_pd (state + 2, s2);
}

namespace
{
// A DC blocker or a biquad of two channels in the lanes of one register, as the stage's loops run them.
struct DcPair
{
    __m128d R, x1, y1;
    double* state;
    KORVEX_KERNEL_INLINE explicit DcPair (const double* c, double* s) : R (_mm_loadu_pd (c)), x1 (_mm_loadu_pd (s)), y1 (_mm_loadu_pd (s + 2)), state (s) {}
    KORVEX_KERNEL_INLINE __m128d process (__m128d x)
    {
        const __m128d y = _mm_add_pd (_mm_sub_pd (x, x1), _mm_mul_pd (R, y1));
        x1 = x, y1 = y;
        return y;
    }
    KORVEX_KERNEL_INLINE void save() const { _mm_storeu_pd (state, x1), _mm_storeu_pd (state + 2, y1); }
};

struct BiquadPair
{
    __m128d b0, b1, b2, a1, a2, s1, s2;
    double* state;
    KORVEX_KERNEL_INLINE explicit BiquadPair (const double* c, double* s)
        : b0 (_mm_loadu_pd (c)), b1 (_mm_loadu_pd (c + 2)), b2 (_mm_loadu_pd (c + 4)), a1 (_mm_loadu_pd (c + 6)), a2 (_mm_loadu_pd (c + 8)),
          s1 (_mm_loadu_pd (s)), s2 (_mm_loadu_pd (s + 2)), state (s)
    {
    }
    KORVEX_KERNEL_INLINE __m128d process (__m128d x)
    {
        const __m128d y = _mm_add_pd (_mm_mul_pd (b0, x), s1);
        s1 = _mm_add_pd (_mm_sub_pd (_mm_mul_pd (b1, x), _mm_mul_pd (a1, y)), s2);
        s2 = _mm_sub_pd (_mm_mul_pd (b2, x), _mm_mul_pd (a2, y));
        return y;
    }
    KORVEX_KERNEL_INLINE void save() const { _mm_storeu_pd (state, s1), _mm_storeu_pd (state + 2, s2); }
};

// Nothing: the second filter of a chain of one.
struct NoFilter
{
    KORVEX_KERNEL_INLINE __m128d process (__m128d x) const { return x; }
    KORVEX_KERNEL_INLINE void save() const {}
};

// n frames of two float channels in place through first, then second, then (Gained) times the
// gain: g0 throughout while steady, else g0 + i (g1 - g0) / (n - 1) at frame i.
template <bool Gained, typename First, typename Second>
void baseRate (float* l, float* r, int n, First first, Second second, const double* gains, bool steady) noexcept
{
    const __m128d g0 = Gained ? _mm_loadu_pd (gains) : _mm_setzero_pd(), g1 = Gained ? _mm_loadu_pd (gains + 2) : _mm_setzero_pd();
    const __m128d slope = _mm_sub_pd (g1, g0), last = _mm_set1_pd (n - 1);
    auto frame = [&] (int i, __m128d x) __attribute__ ((always_inline))
    {
        const __m128d y = second.process (first.process (x));
        if constexpr (! Gained)
            return y;
        const __m128d g = steady || n < 2 ? g0 : _mm_add_pd (g0, _mm_div_pd (_mm_mul_pd (_mm_set1_pd (i), slope), last));
        return _mm_mul_pd (y, g);
    };
    int i = 0;
    for (; i + 2 <= n; i += 2)
    {
        const __m128 a = _mm_unpacklo_ps (_mm_castpd_ps (_mm_load_sd (reinterpret_cast<const double*> (l + i))),
                                          _mm_castpd_ps (_mm_load_sd (reinterpret_cast<const double*> (r + i))));
        const __m128d y0 = frame (i, _mm_cvtps_pd (a)), y1 = frame (i + 1, _mm_cvtps_pd (_mm_movehl_ps (a, a)));
        // Frames i, i + 1 as l0 r0 l1 r1, then l0 l1 and r0 r1.
        const __m128 v = _mm_movelh_ps (_mm_cvtpd_ps (y0), _mm_cvtpd_ps (y1));
        const __m128 split = _mm_shuffle_ps (v, v, _MM_SHUFFLE (3, 1, 2, 0));
        _mm_store_sd (reinterpret_cast<double*> (l + i), _mm_castps_pd (split));
        _mm_store_sd (reinterpret_cast<double*> (r + i), _mm_castps_pd (_mm_movehl_ps (split, split)));
    }
    for (; i < n; ++i)
    {
        const __m128 v = _mm_cvtpd_ps (frame (i, _mm_cvtps_pd (_mm_unpacklo_ps (_mm_load_ss (l + i), _mm_load_ss (r + i)))));
        _mm_store_ss (l + i, v), _mm_store_ss (r + i, _mm_shuffle_ps (v, v, 1));
    }
    first.save(), second.save();
}
} // namespace

void biquadDcAvx2 (float* l, float* r, int n, const double* coefficients, double* state, const double* gains, bool steady) noexcept
{
    baseRate<true> (l, r, n, BiquadPair (coefficients, state), DcPair (coefficients + 10, state + 4), gains, steady);
}

void dcBiquadAvx2 (float* l, float* r, int n, const double* coefficients, double* state, const double* gains, bool steady) noexcept
{
    baseRate<true> (l, r, n, DcPair (coefficients, state), BiquadPair (coefficients + 2, state + 4), gains, steady);
}

void biquadAvx2 (float* l, float* r, int n, const double* coefficients, double* state) noexcept
{
    baseRate<false> (l, r, n, BiquadPair (coefficients, state), NoFilter {}, nullptr, true);
}
} // namespace drovak::dsp::boost_stage_kernels
