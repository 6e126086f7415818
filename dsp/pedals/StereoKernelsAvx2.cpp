// Compiled with -mavx2 (no FMA: every operation rounds as in the two-lane code); only called after
// the run-time check. Includes nothing with inline functions of its own, so no AVX2 copy of one can
// stand in for the baseline copy elsewhere.
#include "dsp/pedals/AntiAliasedTanhLanes.h"
#include "dsp/pedals/StereoKernels.h"

#include <immintrin.h>

namespace drovak::dsp::stereo_kernels
{
namespace
{
// Runs the anti-aliased tanh, the hard clip and the chorus on 256-bit vectors. The hard clip holds
// two stereo frames per vector and pairs each with the frame before it. The chorus goes piece by
// piece: saturation fills u, the input filter turns u into v, the compander writes v to the delay
// line, the taps read the line back into v, and after the output filter v is mixed with u. State
// is read from the caller's arrays on entry and written back before returning, so consecutive
// calls continue one signal.
inline __m256d both (double v) { return _mm256_set1_pd (v); }
inline __m256d absOf (__m256d v) { return _mm256_andnot_pd (both (-0.0), v); }
// blendv takes its second operand where the mask is set, hence the swapped order of a and b.
inline __m256d selectWhere (__m256d mask, __m256d a, __m256d b) { return _mm256_blendv_pd (b, a, mask); }

// Lanes i .. i+3 of a, or i, i+1 twice when only two are left.
inline __m256d load (const double* a, int i, int n)
{
    if (i + 4 <= n)
        return _mm256_loadu_pd (a + i);
    // A two-lane tail is one stereo frame, so n must be even. The duplicate in the upper half is
    // computed too, but store drops it.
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


void antiAliasedTanhAvx2 (double* x, int n, const double* shape, double* state, int channels) noexcept
{
    antiAliasedTanhLanes<false> (x, n, shape, state, channels);
}

void antiAliasedHardClipAvx2 (double* x, int n, double* state) noexcept
{
    // The saved frame goes into the upper half because the loop's permute takes the previous frame
    // from there; the zeros below are not read.
    __m256d x1 = _mm256_insertf128_pd (_mm256_setzero_pd(), _mm_loadu_pd (state), 1);
    __m256d F1 = _mm256_insertf128_pd (_mm256_setzero_pd(), _mm_loadu_pd (state + 2), 1);
    const __m256d one = both (1.0);
    for (int i = 0; i < n; i += 4)
    {
        const __m256d xi = load (x, i, n);
        const __m256d inside = _mm256_cmp_pd (absOf (xi), one, _CMP_LE_OS);
        // Antiderivative of the clip: x^2 / 2 inside [-1, 1] and |x| - 1/2 outside, both 1/2 where
        // they meet. A step from 0.5 to 2 gives (1.5 - 0.125) / 1.5, about 0.917.
        const __m256d F = selectWhere (inside, _mm256_mul_pd (_mm256_mul_pd (both (0.5), xi), xi), _mm256_sub_pd (absOf (xi), both (0.5)));
        // Selector 0x21 joins the upper half of the last vector to the lower half of this one,
        // which delays the signal by one frame.
        const __m256d previous = _mm256_permute2f128_pd (x1, xi, 0x21), previousF = _mm256_permute2f128_pd (F1, F, 0x21);
        const __m256d delta = _mm256_sub_pd (xi, previous);
        // For a tiny step the quotient is mostly rounding error, and 0 / 0 for no step at all, so
        // the clipped midpoint replaces it.
        const __m256d moved = _mm256_cmp_pd (absOf (delta), both (1.0e-5), _CMP_GE_OS);
        const __m256d quotient = _mm256_div_pd (_mm256_sub_pd (F, previousF), delta);
        // The bounds come first in min and max, which return their second operand for a NaN, so a
        // NaN passes through instead of turning into a bound.
        const __m256d mid = _mm256_min_pd (one, _mm256_max_pd (both (-1.0), _mm256_mul_pd (both (0.5), _mm256_add_pd (xi, previous))));
        store (x, i, n, selectWhere (moved, quotient, mid));
        x1 = xi, F1 = F;
    }
    if (n > 0)
    {
        // The newest frame is the upper half after a full vector; after a tail, as with n = 6, it
        // is read from the lower half.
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
    // The limit of 9 keeps n at 26 or less. min returns its second operand for a NaN, so a NaN
    // input leaves here as a finite value near 1 in magnitude and does not reach the filter
    // states.
    const __m256 a = _mm256_min_ps (_mm256_andnot_ps (signBit, x), _mm256_set1_ps (9.0f));
    const __m256 y = _mm256_add_ps (a, a);
    const __m256 n = _mm256_cvtepi32_ps (_mm256_cvtps_epi32 (_mm256_mul_ps (y, _mm256_set1_ps (1.44269504f))));
    // ln 2 is taken away in two parts to keep low bits of r that one rounded constant would lose.
    // For y = 2, n is 3 and r about -0.079.
    const __m256 r = _mm256_sub_ps (_mm256_sub_ps (y, _mm256_mul_ps (n, _mm256_set1_ps (0.693145752f))), _mm256_mul_ps (n, _mm256_set1_ps (1.42860677e-6f)));
    auto step = [r] (__m256 p, float c) { return _mm256_add_ps (_mm256_mul_ps (p, r), _mm256_set1_ps (c)); };
    const __m256 p = step (step (step (step (step (step (step (_mm256_set1_ps (1.0f / 5040.0f), 1.0f / 720.0f), 1.0f / 120.0f),
                                                         1.0f / 24.0f), 1.0f / 6.0f), 0.5f), 1.0f), 1.0f);
    const __m256i scale = _mm256_slli_epi32 (_mm256_cvtps_epi32 (n), 23);
    // Adding n to the exponent field multiplies p by 2^n; p stays near 1 and n is small, so the
    // field cannot overflow.
    const __m256 e = _mm256_castsi256_ps (_mm256_add_epi32 (_mm256_castps_si256 (p), scale));
    const __m256 t = _mm256_sub_ps (_mm256_set1_ps (1.0f), _mm256_div_ps (_mm256_set1_ps (2.0f), _mm256_add_ps (e, _mm256_set1_ps (1.0f))));
    return _mm256_or_ps (t, _mm256_and_ps (x, signBit));
}

// A transposed direct form II filter of order N on both channels (lanes left, right).
template <int N>
struct LaneFilter
{
    // process takes a[0] as 1 and does not read it, so the coefficients must be normalised.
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
        // Ascending order matters: s[k] must be read before the next turn overwrites it.
        for (int k = 1; k < N; ++k)
            s[k - 1] = _mm_sub_pd (_mm_add_pd (_mm_mul_pd (b[k], x), s[k]), _mm_mul_pd (a[k], y));
        s[N - 1] = _mm_sub_pd (_mm_mul_pd (b[N], x), _mm_mul_pd (a[N], y));
        return y;
    }
    void flush()
    {
        // Clears states below 1e-20 in magnitude so that a decaying tail does not run into
        // denormals.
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
    // u keeps the saturated signal for the dry part of the mix, while v is reused for each later
    // stage.
    alignas (32) double u[2 * piece], v[2 * piece];
    for (int start = 0; start < n; start += piece)
    {
        const int count = n - start < piece ? n - start : piece;
        // Drive and saturation, four frames at a time.
        for (int i = 0; i < count; i += 4)
        {
            const __m128 left = _mm_loadu_ps (l + start + i);
            // In mono the right lane runs on silence through all stages, and its line frames and
            // states are still written.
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
            // Nearly linear for small signals and bounded by 1.5: v = 0.3 gives 1.5 tanh (0.2),
            // about 0.296.
            const __m256 written = _mm256_mul_ps (chorusTanh8 (_mm256_set_m128 (b, a)), _mm256_set1_ps (1.5f));
            // The block store needs four frames without a wrap and none of the first three, which
            // also have to be copied past the end.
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
                // The copies let a tap starting at frame m - 1 read its four frames straight
                // through to m + 2.
                if (w < 3)
                    _mm_storel_pi (reinterpret_cast<__m64*> (line + 2 * (w + m)), _mm_castsi128_ps (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (frames + 2 * j))));
                if (++w == m)
                    w = 0;
            }
        }
        writeIndex = w;
        // Catmull-Rom reads, two frames at a time.
        const ChorusTap* tap = taps + start;
        // The whole piece is in the line by now, so a tap may read frames of this piece, but the
        // line must be long enough that the writes have not overrun the oldest frame a tap needs.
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
            // t = 0 gives p1 and t = 1 gives p2, so neighbouring segments join.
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
                // The factors stay separate and in this order, since merging them could change the
                // last bits of the result.
                const __m256d wetPart = _mm256_mul_pd (_mm256_mul_pd (_mm256_mul_pd (wet, both (0.6666667)), wetScale), wetShare);
                const __m256d dryPart = _mm256_mul_pd (_mm256_mul_pd (dry, _mm256_mul_pd (direct, both (0.20833333))), dryShare);
                y[h] = _mm256_cvtpd_ps (_mm256_mul_pd (_mm256_add_pd (wetPart, dryPart), gain));
            }
            _mm_storeu_ps (l + start + i, _mm_shuffle_ps (y[0], y[1], _MM_SHUFFLE (2, 0, 2, 0)));
            if (r != nullptr)
                _mm_storeu_ps (r + start + i, _mm_shuffle_ps (y[0], y[1], _MM_SHUFFLE (3, 1, 3, 1)));
        }
        // Once per piece is enough to stop tiny states from lingering, and keeps the test out of
        // the per-frame loops.
        in.flush();
        out.flush();
    }
    in.save (inStates);
    out.save (outStates);
}
} // namespace drovak::dsp::stereo_kernels
