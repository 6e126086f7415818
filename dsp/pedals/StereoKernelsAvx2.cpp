// Compiled with -mavx2 (no FMA: every operation rounds as in the two-lane code); only called after
// the run-time check. Includes nothing with inline functions of its own, so no AVX2 copy of one can
// stand in for the baseline copy elsewhere.
#include "dsp/pedals/StereoKernels.h"

#include <immintrin.h>

namespace drovak::dsp::stereo_kernels
{
namespace
{
inline __m256d both (double v) { return _mm256_set1_pd (v); }
inline __m256d absOf (__m256d v) { return _mm256_andnot_pd (both (-0.0), v); }
inline __m256d selectWhere (__m256d mask, __m256d a, __m256d b) { return _mm256_blendv_pd (b, a, mask); }

// Lanes i .. i+3 of a, or i, i+1 twice when only two are left.
inline __m256d load (const double* a, int i, int n)
{
    if (i + 4 <= n)
        return _mm256_loadu_pd (a + i);
    const __m128d two = _mm_loadu_pd (a + i);
    return _mm256_set_m128d (two, two);
}
inline void store (double* a, int i, int n, __m256d v)
{
    if (i + 4 <= n)
        _mm256_storeu_pd (a + i, v);
    else
        _mm_storeu_pd (a + i, _mm256_castpd256_pd128 (v));
}
} // namespace

namespace
{
inline __m256 all (float v) { return _mm256_set1_ps (v); }
inline __m256 plus (__m256 a, __m256 b) { return _mm256_add_ps (a, b); }
inline __m256 times (__m256 a, __m256 b) { return _mm256_mul_ps (a, b); }
// c + v p
inline __m256 term (float c, __m256 v, __m256 p) { return plus (all (c), times (v, p)); }

// The portable kernel's exponential on eight lanes, operation for operation.
inline __m256 exponential8 (__m256 t)
{
    t = _mm256_max_ps (t, all (-24.0f));
    const __m256 magic = all (12582912.0f);
    const __m256 shifted = plus (times (t, all (1.44269504f)), magic);
    const __m256 n = _mm256_sub_ps (shifted, magic);
    const __m256 r = _mm256_sub_ps (_mm256_sub_ps (t, times (n, all (0.693145752f))), times (n, all (1.42860677e-6f)));
    __m256 p = term (1.0f / 720.0f, r, all (1.0f / 5040.0f));
    p = term (1.0f / 120.0f, r, p), p = term (1.0f / 24.0f, r, p), p = term (1.0f / 6.0f, r, p);
    p = term (0.5f, r, p), p = term (1.0f, r, p), p = term (1.0f, r, p);
    const __m256i bits = _mm256_slli_epi32 (_mm256_add_epi32 (_mm256_sub_epi32 (_mm256_castps_si256 (shifted), _mm256_castps_si256 (magic)),
                                                              _mm256_set1_epi32 (127)), 23);
    return times (p, _mm256_castsi256_ps (bits));
}

// The portable kernel's e^z - 1 (-0.7 <= z <= 0) on eight lanes.
inline __m256 exponentialLessOne8 (__m256 z)
{
    __m256 w = term (1.0f / 40320.0f, z, all (1.0f / 362880.0f));
    w = term (1.0f / 5040.0f, z, w), w = term (1.0f / 720.0f, z, w), w = term (1.0f / 120.0f, z, w), w = term (1.0f / 24.0f, z, w);
    w = term (1.0f / 6.0f, z, w), w = term (0.5f, z, w), w = term (1.0f, z, w);
    return times (z, w);
}

// The portable kernel's ln (1 + numerator / (1 + high)) on eight lanes.
inline __m256 logOnePlus8 (__m256 numerator, __m256 high)
{
    const __m256 s = _mm256_div_ps (numerator, plus (times (plus (all (1.0f), high), all (2.0f)), numerator)), u = times (s, s);
    __m256 series = term (1.0f / 11.0f, u, all (1.0f / 13.0f));
    series = term (1.0f / 9.0f, u, series), series = term (1.0f / 7.0f, u, series), series = term (1.0f / 5.0f, u, series);
    series = term (1.0f / 3.0f, u, series), series = term (1.0f, u, series);
    return times (times (all (2.0f), s), series);
}

// The portable kernel's ln cosh v from e = e^-2v on eight lanes.
inline __m256 lnCoshFromZero8 (__m256 v, __m256 e)
{
    const __m256 one = all (1.0f);
    return plus (v, logOnePlus8 (_mm256_blendv_ps (_mm256_sub_ps (e, one), exponentialLessOne8 (times (all (-2.0f), v)), _mm256_cmp_ps (v, all (0.35f), _CMP_LT_OQ)),
                                 one));
}

// Each lane's previous value of C interleaved channels: (p6, p7, v0 .. v5) for two, the previous
// vector's last two first; (p7, v0 .. v6) for one.
template <int C>
inline __m256 previousLanes (__m256 before, __m256 v)
{
    const __m256i joined = _mm256_castps_si256 (_mm256_permute2f128_ps (before, v, 0x21));
    return _mm256_castsi256_ps (_mm256_alignr_epi8 (_mm256_castps_si256 (v), joined, 16 - 4 * C));
}

template <int C>
void antiAliasedTanhOf (double* x, int n, const double* shape, double* state) noexcept
{
    const __m256 kPos = all (static_cast<float> (shape[0])), kNeg = all (static_cast<float> (shape[1]));
    const __m256 inversePos = all (static_cast<float> (1.0 / shape[0])), inverseNeg = all (static_cast<float> (1.0 / shape[1]));
    const __m256 squarePos = all (static_cast<float> (shape[4])), squareNeg = all (static_cast<float> (shape[5]));
    const __m256d offset = both (shape[2]), bias = both (shape[3]);
    const __m256 signBit = all (-0.0f), zero = _mm256_setzero_ps();
    // The previous values in the last lanes; d as doubles (two before each vector's) for the exact lanes.
    const float before = C == 2 ? static_cast<float> (state[0]) : 0.0f, beforeE = C == 2 ? static_cast<float> (state[2]) : 0.0f;
    __m256 previousA = _mm256_setr_ps (0, 0, 0, 0, 0, 0, before, static_cast<float> (state[C - 1]));
    __m256 previousE = _mm256_setr_ps (0, 0, 0, 0, 0, 0, beforeE, static_cast<float> (state[C + 1]));
    alignas (32) double d[10];
    d[8] = state[0], d[9] = state[C - 1];
    int last = 8;
    for (int i = 0; i < n; i += 8)
    {
        const int count = n - i < 8 ? n - i : 8;
        d[0] = d[8], d[1] = d[9];
        __m256d d0, d1;
        if (count == 8)
            d0 = _mm256_add_pd (_mm256_loadu_pd (x + i), bias), d1 = _mm256_add_pd (_mm256_loadu_pd (x + i + 4), bias);
        else
        {
            alignas (32) double rest[8] {};
            for (int j = 0; j < count; ++j)
                rest[j] = x[i + j];
            d0 = _mm256_add_pd (_mm256_load_pd (rest), bias), d1 = _mm256_add_pd (_mm256_load_pd (rest + 4), bias);
        }
        _mm256_storeu_pd (d + 2, d0);
        _mm256_storeu_pd (d + 6, d1);
        const __m256 a = _mm256_set_m128 (_mm256_cvtpd_ps (d1), _mm256_cvtpd_ps (d0));
        const __m256 b = previousLanes<C> (previousA, a);
        const __m256 positive = _mm256_cmp_ps (a, zero, _CMP_GE_OQ);
        const __m256 k = _mm256_blendv_ps (kNeg, kPos, positive);
        const __m256 ea = exponential8 (times (all (-2.0f), times (k, _mm256_andnot_ps (signBit, a))));
        const __m256 eb = previousLanes<C> (previousE, ea);
        const __m256 step = _mm256_andnot_ps (signBit, _mm256_sub_ps (a, b));
        const __m256 across = _mm256_xor_ps (positive, _mm256_cmp_ps (b, zero, _CMP_GE_OQ));
        const __m256 irregular = _mm256_or_ps (_mm256_cmp_ps (step, all (1.0e-5f), _CMP_NGE_UQ), _mm256_cmp_ps (step, all (1.0e30f), _CMP_NLE_UQ));
        const __m256 p = times (k, step);
        const __m256 high = _mm256_max_ps (ea, eb), low = _mm256_min_ps (ea, eb);
        const __m256 numerator = _mm256_blendv_ps (_mm256_sub_ps (low, high), times (high, exponentialLessOne8 (times (all (-2.0f), p))),
                                                   _mm256_cmp_ps (p, all (0.35f), _CMP_LT_OQ));
        __m256 y = times (_mm256_blendv_ps (inverseNeg, inversePos, positive), plus (all (1.0f), _mm256_div_ps (logOnePlus8 (numerator, high), p)));
        // Steps across 0: ln cosh of each side from 0.
        const int special = _mm256_movemask_ps (_mm256_or_ps (across, irregular));
        if (special != 0)
        {
            const __m256 here = lnCoshFromZero8 (times (k, _mm256_andnot_ps (signBit, a)), ea);
            const __m256 below = lnCoshFromZero8 (times (_mm256_blendv_ps (kPos, kNeg, positive), _mm256_andnot_ps (signBit, b)), eb);
            const __m256 difference = _mm256_sub_ps (times (here, _mm256_blendv_ps (squareNeg, squarePos, positive)),
                                                     times (below, _mm256_blendv_ps (squarePos, squareNeg, positive)));
            y = _mm256_blendv_ps (y, _mm256_div_ps (difference, step), across);
        }
        const __m256 result = _mm256_xor_ps (y, _mm256_andnot_ps (positive, signBit));
        const __m256d y0 = _mm256_sub_pd (_mm256_cvtps_pd (_mm256_castps256_ps128 (result)), offset);
        const __m256d y1 = _mm256_sub_pd (_mm256_cvtps_pd (_mm256_extractf128_ps (result, 1)), offset);
        if (count == 8)
            _mm256_storeu_pd (x + i, y0), _mm256_storeu_pd (x + i + 4, y1);
        else
        {
            alignas (32) double rest[8];
            _mm256_store_pd (rest, y0), _mm256_store_pd (rest + 4, y1);
            for (int j = 0; j < count; ++j)
                x[i + j] = rest[j];
        }
        // The rest lanes: steps below 1e-5, values not finite.
        for (int exact = special != 0 ? _mm256_movemask_ps (irregular) & ((1 << count) - 1) : 0; exact != 0; exact &= exact - 1)
        {
            const int j = __builtin_ctz (static_cast<unsigned> (exact));
            x[i + j] = antiAliasedTanhExact (d[j + 2], d[j + 2 - C], shape);
        }
        previousA = a, previousE = ea, last = count;
    }
    if (n > 0)
    {
        alignas (32) float e[8];
        _mm256_store_ps (e, previousE);
        if constexpr (C == 2)
            state[0] = d[last], state[1] = d[last + 1], state[2] = e[last - 2], state[3] = e[last - 1];
        else
            state[0] = d[last + 1], state[2] = e[last - 1];
    }
}
} // namespace

void antiAliasedTanhAvx2 (double* x, int n, const double* shape, double* state, int channels) noexcept
{
    if (channels == 2)
        antiAliasedTanhOf<2> (x, n, shape, state);
    else
        antiAliasedTanhOf<1> (x, n, shape, state);
}

void antiAliasedHardClipAvx2 (double* x, int n, double* state) noexcept
{
    __m256d x1 = _mm256_insertf128_pd (_mm256_setzero_pd(), _mm_loadu_pd (state), 1);
    __m256d F1 = _mm256_insertf128_pd (_mm256_setzero_pd(), _mm_loadu_pd (state + 2), 1);
    const __m256d one = both (1.0);
    for (int i = 0; i < n; i += 4)
    {
        const __m256d xi = load (x, i, n);
        const __m256d inside = _mm256_cmp_pd (absOf (xi), one, _CMP_LE_OS);
        const __m256d F = selectWhere (inside, _mm256_mul_pd (_mm256_mul_pd (both (0.5), xi), xi), _mm256_sub_pd (absOf (xi), both (0.5)));
        const __m256d previous = _mm256_permute2f128_pd (x1, xi, 0x21), previousF = _mm256_permute2f128_pd (F1, F, 0x21);
        const __m256d delta = _mm256_sub_pd (xi, previous);
        const __m256d moved = _mm256_cmp_pd (absOf (delta), both (1.0e-5), _CMP_GE_OS);
        const __m256d quotient = _mm256_div_pd (_mm256_sub_pd (F, previousF), delta);
        const __m256d mid = _mm256_min_pd (one, _mm256_max_pd (both (-1.0), _mm256_mul_pd (both (0.5), _mm256_add_pd (xi, previous))));
        store (x, i, n, selectWhere (moved, quotient, mid));
        x1 = xi, F1 = F;
    }
    if (n > 0)
    {
        const bool half = n % 4 != 0;
        _mm_storeu_pd (state, half ? _mm256_castpd256_pd128 (x1) : _mm256_extractf128_pd (x1, 1));
        _mm_storeu_pd (state + 2, half ? _mm256_castpd256_pd128 (F1) : _mm256_extractf128_pd (F1, 1));
    }
}

namespace
{
// The chorus's tanh of floats (1 - 2 / (e^2|x| + 1) with the sign of x, e^y by its series to r^7
// after y = n ln 2 + r) on eight values, operation for operation.
inline __m256 chorusTanh8 (__m256 x)
{
    const __m256 signBit = _mm256_set1_ps (-0.0f);
    const __m256 a = _mm256_min_ps (_mm256_andnot_ps (signBit, x), _mm256_set1_ps (9.0f));
    const __m256 y = _mm256_add_ps (a, a);
    const __m256 n = _mm256_cvtepi32_ps (_mm256_cvtps_epi32 (_mm256_mul_ps (y, _mm256_set1_ps (1.44269504f))));
    const __m256 r = _mm256_sub_ps (_mm256_sub_ps (y, _mm256_mul_ps (n, _mm256_set1_ps (0.693145752f))), _mm256_mul_ps (n, _mm256_set1_ps (1.42860677e-6f)));
    auto step = [r] (__m256 p, float c) { return _mm256_add_ps (_mm256_mul_ps (p, r), _mm256_set1_ps (c)); };
    const __m256 p = step (step (step (step (step (step (step (_mm256_set1_ps (1.0f / 5040.0f), 1.0f / 720.0f), 1.0f / 120.0f),
                                                         1.0f / 24.0f), 1.0f / 6.0f), 0.5f), 1.0f), 1.0f);
    const __m256i scale = _mm256_slli_epi32 (_mm256_cvtps_epi32 (n), 23);
    const __m256 e = _mm256_castsi256_ps (_mm256_add_epi32 (_mm256_castps_si256 (p), scale));
    const __m256 t = _mm256_sub_ps (_mm256_set1_ps (1.0f), _mm256_div_ps (_mm256_set1_ps (2.0f), _mm256_add_ps (e, _mm256_set1_ps (1.0f))));
    return _mm256_or_ps (t, _mm256_and_ps (x, signBit));
}

// A transposed direct form II filter of order N on both channels (lanes left, right).
template <int N>
struct LaneFilter
{
    __m128d a[N + 1], b[N + 1], s[N];

    LaneFilter (const double* ca, const double* cb, const double* states)
    {
        for (int k = 0; k <= N; ++k)
            a[k] = _mm_set1_pd (ca[k]), b[k] = _mm_set1_pd (cb[k]);
        for (int k = 0; k < N; ++k)
            s[k] = _mm_setr_pd (states[k], states[N + k]);
    }
    void save (double* states) const
    {
        for (int k = 0; k < N; ++k)
        {
            states[k] = _mm_cvtsd_f64 (s[k]);
            states[N + k] = _mm_cvtsd_f64 (_mm_unpackhi_pd (s[k], s[k]));
        }
    }
    __m128d process (__m128d x)
    {
        const __m128d y = _mm_add_pd (_mm_mul_pd (b[0], x), s[0]);
        for (int k = 1; k < N; ++k)
            s[k - 1] = _mm_sub_pd (_mm_add_pd (_mm_mul_pd (b[k], x), s[k]), _mm_mul_pd (a[k], y));
        s[N - 1] = _mm_sub_pd (_mm_mul_pd (b[N], x), _mm_mul_pd (a[N], y));
        return y;
    }
    void flush()
    {
        for (auto& v : s)
            v = _mm_andnot_pd (_mm_cmplt_pd (_mm_andnot_pd (_mm_set1_pd (-0.0), v), _mm_set1_pd (1.0e-20)), v);
    }
};

// Frames f and g of the line (left, right each) as four doubles.
inline __m256d twoFrames (const float* line, int f, int g)
{
    const __m128 lo = _mm_castsi128_ps (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (line + 2 * f)));
    return _mm256_cvtps_pd (_mm_loadh_pi (lo, reinterpret_cast<const __m64*> (line + 2 * g)));
}
} // namespace

void chorusSteadyAvx2 (float* l, float* r, int n, const double* mix, const double* inA, const double* inB,
                       double* inStates, const double* outA, const double* outB, double* outStates, float* line,
                       int lineFrames, int& writeIndex, const ChorusTap* taps) noexcept
{
    constexpr int piece = 64;
    LaneFilter<3> in (inA, inB, inStates);
    LaneFilter<4> out (outA, outB, outStates);
    const __m256d drive = both (mix[0]);
    const __m256d wetScale = both (mix[1]), wetShare = both (mix[2]), dry = both (mix[3]), dryShare = both (mix[4]), gain = both (mix[5]);
    const int m = lineFrames;
    alignas (32) double u[2 * piece], v[2 * piece];
    for (int start = 0; start < n; start += piece)
    {
        const int count = n - start < piece ? n - start : piece;
        // Drive and saturation, four frames at a time.
        for (int i = 0; i < count; i += 4)
        {
            const __m128 left = _mm_loadu_ps (l + start + i);
            const __m128 right = r != nullptr ? _mm_loadu_ps (r + start + i) : _mm_setzero_ps();
            const __m128 a = _mm256_cvtpd_ps (_mm256_mul_pd (drive, _mm256_cvtps_pd (_mm_unpacklo_ps (left, right))));
            const __m128 b = _mm256_cvtpd_ps (_mm256_mul_pd (drive, _mm256_cvtps_pd (_mm_unpackhi_ps (left, right))));
            const __m256 t = _mm256_mul_ps (chorusTanh8 (_mm256_set_m128 (b, a)), _mm256_set1_ps (12.5f));
            _mm256_store_pd (u + 2 * i, _mm256_cvtps_pd (_mm256_castps256_ps128 (t)));
            _mm256_store_pd (u + 2 * i + 4, _mm256_cvtps_pd (_mm256_extractf128_ps (t, 1)));
        }
        for (int i = 0; i < count; ++i)
            _mm_store_pd (v + 2 * i, in.process (_mm_load_pd (u + 2 * i)));
        // The compander into the line.
        int w = writeIndex;
        for (int i = 0; i < count; i += 4)
        {
            const __m256d third = both (0.6666667);
            const __m128 a = _mm256_cvtpd_ps (_mm256_mul_pd (_mm256_load_pd (v + 2 * i), third));
            const __m128 b = _mm256_cvtpd_ps (_mm256_mul_pd (_mm256_load_pd (v + 2 * i + 4), third));
            const __m256 written = _mm256_mul_ps (chorusTanh8 (_mm256_set_m128 (b, a)), _mm256_set1_ps (1.5f));
            if (w >= 3 && w + 4 <= m)
            {
                _mm256_storeu_ps (line + 2 * w, written);
                w += 4;
                if (w == m)
                    w = 0;
                continue;
            }
            alignas (32) float frames[8];
            _mm256_store_ps (frames, written);
            for (int j = 0; j < 4; ++j)
            {
                _mm_storel_pi (reinterpret_cast<__m64*> (line + 2 * w), _mm_castsi128_ps (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (frames + 2 * j))));
                if (w < 3)
                    _mm_storel_pi (reinterpret_cast<__m64*> (line + 2 * (w + m)), _mm_castsi128_ps (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (frames + 2 * j))));
                if (++w == m)
                    w = 0;
            }
        }
        writeIndex = w;
        // Catmull-Rom reads, two frames at a time.
        const ChorusTap* tap = taps + start;
        for (int i = 0; i < count; i += 2)
        {
            const int f = tap[i].first, g = tap[i + 1].first;
            const __m256d p0 = twoFrames (line, f, g), p1 = twoFrames (line, f + 1, g + 1);
            const __m256d p2 = twoFrames (line, f + 2, g + 2), p3 = twoFrames (line, f + 3, g + 3);
            const __m256d t = _mm256_setr_pd (tap[i].t, tap[i].t, tap[i + 1].t, tap[i + 1].t);
            const __m256d cubic = _mm256_sub_pd (_mm256_add_pd (_mm256_mul_pd (both (3.0), _mm256_sub_pd (p1, p2)), p3), p0);
            const __m256d square = _mm256_sub_pd (_mm256_add_pd (_mm256_sub_pd (_mm256_mul_pd (both (2.0), p0), _mm256_mul_pd (both (5.0), p1)),
                                                                 _mm256_mul_pd (both (4.0), p2)), p3);
            const __m256d inner = _mm256_add_pd (_mm256_sub_pd (p2, p0), _mm256_mul_pd (t, _mm256_add_pd (square, _mm256_mul_pd (t, cubic))));
            _mm256_store_pd (v + 2 * i, _mm256_add_pd (p1, _mm256_mul_pd (_mm256_mul_pd (both (0.5), t), inner)));
        }
        for (int i = 0; i < count; ++i)
            _mm_store_pd (v + 2 * i, out.process (_mm_load_pd (v + 2 * i)));
        // The mix, four frames at a time.
        for (int i = 0; i < count; i += 4)
        {
            __m128 y[2];
            for (int h = 0; h < 2; ++h)
            {
                const __m256d wet = _mm256_load_pd (v + 2 * i + 4 * h), direct = _mm256_load_pd (u + 2 * i + 4 * h);
                const __m256d wetPart = _mm256_mul_pd (_mm256_mul_pd (_mm256_mul_pd (wet, both (0.6666667)), wetScale), wetShare);
                const __m256d dryPart = _mm256_mul_pd (_mm256_mul_pd (dry, _mm256_mul_pd (direct, both (0.20833333))), dryShare);
                y[h] = _mm256_cvtpd_ps (_mm256_mul_pd (_mm256_add_pd (wetPart, dryPart), gain));
            }
            _mm_storeu_ps (l + start + i, _mm_shuffle_ps (y[0], y[1], _MM_SHUFFLE (2, 0, 2, 0)));
            if (r != nullptr)
                _mm_storeu_ps (r + start + i, _mm_shuffle_ps (y[0], y[1], _MM_SHUFFLE (3, 1, 3, 1)));
        }
        in.flush();
        out.flush();
    }
    in.save (inStates);
    out.save (outStates);
}
} // namespace drovak::dsp::stereo_kernels
