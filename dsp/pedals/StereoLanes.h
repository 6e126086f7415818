#pragma once

#include "dsp/FilterDesign.h"
#include "dsp/RealTime.h"
#include "dsp/pedals/StereoChunkCopies.h"
#include "dsp/pedals/StereoKernels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <type_traits>
#include <utility>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
 #include <emmintrin.h>
 #define KORVEX_STEREO_SSE 1
#else
 #define KORVEX_STEREO_SSE 0
#endif

// A per-sample loop over the lanes is inlined whole (the stage states then live in registers).
#if defined(__GNUC__)
 #define KORVEX_FLATTEN __attribute__ ((flatten))
#else
 #define KORVEX_FLATTEN
#endif
// For the small per-sample steps of the circuits, which the compiler would otherwise sometimes call.
#if defined(__GNUC__)
 #define KORVEX_INLINE inline __attribute__ ((always_inline))
#elif defined(_MSC_VER)
 #define KORVEX_INLINE __forceinline
#else
 #define KORVEX_INLINE inline
#endif
// The same for a lambda (after its parameter list).
#if defined(__GNUC__)
 #define KORVEX_INLINE_LAMBDA __attribute__ ((always_inline))
#else
 #define KORVEX_INLINE_LAMBDA
#endif
// Before a short loop of fixed length that the compiler should write out in full.
#if defined(__GNUC__)
 #define KORVEX_UNROLL _Pragma ("GCC unroll 16")
#else
 #define KORVEX_UNROLL
#endif

namespace drovak::dsp
{
// Left and right as two double lanes, so a pedal runs both channels through one instruction
// stream. Each lane sees exactly the operations the scalar code does, so results are the same to
// the bit. (juce::dsp::SIMDRegister's width follows the build's instruction set, and it has no
// division or square root.)
struct Stereo
{
#if KORVEX_STEREO_SSE
    __m128d v;

    static Stereo both (double x) noexcept { return { _mm_set1_pd (x) }; }
    static Stereo of (double l, double r) noexcept { return { _mm_setr_pd (l, r) }; }
    double left() const noexcept { return _mm_cvtsd_f64 (v); }
    double right() const noexcept { return _mm_cvtsd_f64 (_mm_unpackhi_pd (v, v)); }
#else
    double l, r;

    static Stereo both (double x) noexcept { return { x, x }; }
    static Stereo of (double a, double b) noexcept { return { a, b }; }
    double left() const noexcept { return l; }
    double right() const noexcept { return r; }
#endif
    double lane (int i) const noexcept { return i == 0 ? left() : right(); }
};

#if KORVEX_STEREO_SSE
// All bits set in a lane where a comparison holds.
struct StereoMask
{
    __m128d m;
    int bits() const noexcept { return _mm_movemask_pd (m); }
};

inline Stereo operator+ (Stereo a, Stereo b) noexcept { return { _mm_add_pd (a.v, b.v) }; }
inline Stereo operator- (Stereo a, Stereo b) noexcept { return { _mm_sub_pd (a.v, b.v) }; }
inline Stereo operator* (Stereo a, Stereo b) noexcept { return { _mm_mul_pd (a.v, b.v) }; }
inline Stereo operator/ (Stereo a, Stereo b) noexcept { return { _mm_div_pd (a.v, b.v) }; }
inline Stereo sqrt (Stereo a) noexcept { return { _mm_sqrt_pd (a.v) }; }
inline Stereo abs (Stereo a) noexcept { return { _mm_andnot_pd (_mm_set1_pd (-0.0), a.v) }; }
inline Stereo operator- (Stereo a) noexcept { return { _mm_xor_pd (_mm_set1_pd (-0.0), a.v) }; }
inline StereoMask operator>= (Stereo a, Stereo b) noexcept { return { _mm_cmpge_pd (a.v, b.v) } ; }
inline StereoMask operator> (Stereo a, Stereo b) noexcept { return { _mm_cmpgt_pd (a.v, b.v) } ; }
inline StereoMask operator< (Stereo a, Stereo b) noexcept { return { _mm_cmplt_pd (a.v, b.v) } ; }
inline StereoMask operator<= (Stereo a, Stereo b) noexcept { return { _mm_cmple_pd (a.v, b.v) } ; }
// The lanes of std::clamp (v, lo, hi), a NaN passing through as it does there.
inline Stereo clamp (Stereo v, Stereo lo, Stereo hi) noexcept { return { _mm_min_pd (hi.v, _mm_max_pd (lo.v, v.v)) }; }
// a where the mask is set, b elsewhere.
inline Stereo select (StereoMask m, Stereo a, Stereo b) noexcept { return { _mm_or_pd (_mm_and_pd (m.m, a.v), _mm_andnot_pd (m.m, b.v)) }; }
// Zero where the mask is set.
inline Stereo zeroWhere (StereoMask m, Stereo a) noexcept { return { _mm_andnot_pd (m.m, a.v) }; }

// Both lanes rounded to float precision.
inline Stereo roundedToFloat (Stereo x) noexcept { return { _mm_cvtps_pd (_mm_cvtpd_ps (x.v)) }; }

// Sample i of two float channels, and back (rounded to nearest as a scalar conversion does).
inline Stereo loadStereo (const float* l, const float* r, int i) noexcept
{
    return { _mm_cvtps_pd (_mm_unpacklo_ps (_mm_load_ss (l + i), _mm_load_ss (r + i))) };
}
inline void storeStereo (float* l, float* r, int i, Stereo x) noexcept
{
    const __m128 f = _mm_cvtpd_ps (x.v);
    _mm_store_ss (l + i, f);
    _mm_store_ss (r + i, _mm_shuffle_ps (f, f, _MM_SHUFFLE (1, 1, 1, 1)));
}
// One frame of interleaved floats (left, right) as lanes.
inline Stereo loadFrame (const float* lr) noexcept
{
    return { _mm_cvtps_pd (_mm_castsi128_ps (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (lr)))) };
}
#else
struct StereoMask
{
    bool l, r;
    int bits() const noexcept { return (l ? 1 : 0) | (r ? 2 : 0); }
};

inline Stereo operator+ (Stereo a, Stereo b) noexcept { return { a.l + b.l, a.r + b.r }; }
inline Stereo operator- (Stereo a, Stereo b) noexcept { return { a.l - b.l, a.r - b.r }; }
inline Stereo operator* (Stereo a, Stereo b) noexcept { return { a.l * b.l, a.r * b.r }; }
inline Stereo operator/ (Stereo a, Stereo b) noexcept { return { a.l / b.l, a.r / b.r }; }
inline Stereo sqrt (Stereo a) noexcept { return { std::sqrt (a.l), std::sqrt (a.r) }; }
inline Stereo abs (Stereo a) noexcept { return { std::abs (a.l), std::abs (a.r) }; }
inline Stereo operator- (Stereo a) noexcept { return { -a.l, -a.r }; }
inline StereoMask operator>= (Stereo a, Stereo b) noexcept { return { a.l >= b.l, a.r >= b.r }; }
inline StereoMask operator> (Stereo a, Stereo b) noexcept { return { a.l > b.l, a.r > b.r }; }
inline StereoMask operator< (Stereo a, Stereo b) noexcept { return { a.l < b.l, a.r < b.r }; }
inline StereoMask operator<= (Stereo a, Stereo b) noexcept { return { a.l <= b.l, a.r <= b.r }; }
inline Stereo clamp (Stereo v, Stereo lo, Stereo hi) noexcept { return { std::clamp (v.l, lo.l, hi.l), std::clamp (v.r, lo.r, hi.r) }; }
inline Stereo select (StereoMask m, Stereo a, Stereo b) noexcept { return { m.l ? a.l : b.l, m.r ? a.r : b.r }; }
inline Stereo zeroWhere (StereoMask m, Stereo a) noexcept { return { m.l ? 0.0 : a.l, m.r ? 0.0 : a.r }; }

inline Stereo roundedToFloat (Stereo x) noexcept { return { static_cast<float> (x.l), static_cast<float> (x.r) }; }

inline Stereo loadStereo (const float* l, const float* r, int i) noexcept { return { l[i], r[i] }; }
inline void storeStereo (float* l, float* r, int i, Stereo x) noexcept
{
    l[i] = static_cast<float> (x.l);
    r[i] = static_cast<float> (x.r);
}
inline Stereo loadFrame (const float* lr) noexcept { return { lr[0], lr[1] }; }
#endif

inline Stereo operator+ (Stereo a, double b) noexcept { return a + Stereo::both (b); }
inline Stereo operator+ (double a, Stereo b) noexcept { return Stereo::both (a) + b; }
inline Stereo operator- (Stereo a, double b) noexcept { return a - Stereo::both (b); }
inline Stereo operator* (double a, Stereo b) noexcept { return Stereo::both (a) * b; }
inline Stereo operator* (Stereo a, double b) noexcept { return a * Stereo::both (b); }
inline Stereo& operator+= (Stereo& a, Stereo b) noexcept { return a = a + b; }

// flushTiny on both lanes: states this small are set to 0 so denormals never build up.
inline Stereo flushTiny (Stereo v) noexcept { return zeroWhere (abs (v) < Stereo::both (1.0e-20), v); }

// tanhAntiderivative on both lanes (x >= 0): the scalar function's operations (the same bits), both
// forms computed and the lane's one kept.
KORVEX_AUDIO_THREAD inline Stereo stereoTanhAntiderivative (Stereo x) noexcept
{
    auto c = [] (double v) { return Stereo::both (v); };
#if KORVEX_STEREO_SSE
    // exp (y), -37 <= y <= 0: y = k ln 2 + r, e^r by its Taylor series, 2^k put into the exponent.
    // The rounding constant's low bits hold k.
    const __m128d magic = _mm_set1_pd (6755399441055744.0);
    const Stereo y { _mm_max_pd (_mm_mul_pd (_mm_set1_pd (-2.0), x.v), _mm_set1_pd (-37.0)) };
    const __m128d shifted = _mm_add_pd (_mm_mul_pd (y.v, _mm_set1_pd (1.4426950408889634)), magic);
    const Stereo k { _mm_sub_pd (shifted, magic) };
    const Stereo r = (y - k * c (0.6931471803691238)) - k * c (1.9082149292705877e-10);
    const Stereo p = c (1.0) + r * (c (1.0) + r * (c (0.5) + r * (c (1.0 / 6.0) + r * (c (1.0 / 24.0) + r * (c (1.0 / 120.0) + r * (c (1.0 / 720.0)
                     + r * (c (1.0 / 5040.0) + r * (c (1.0 / 40320.0) + r * (c (1.0 / 362880.0) + r * (c (1.0 / 3628800.0)
                     + r * (c (1.0 / 39916800.0) + r * c (1.0 / 479001600.0))))))))))));
    const __m128i exponent = _mm_slli_epi64 (_mm_add_epi64 (_mm_sub_epi64 (_mm_castpd_si128 (shifted), _mm_castpd_si128 (magic)),
                                                            _mm_set1_epi64x (1023)), 52);
    const Stereo large = p * Stereo { _mm_castsi128_pd (exponent) };
#else
    const Stereo large = Stereo::of (std::exp (std::max (-2.0 * x.l, -37.0)), std::exp (std::max (-2.0 * x.r, -37.0)));
#endif
    const Stereo h = 0.5 * x, h2 = h * h;
    const Stereo sh = h + h * h2 * (c (1.0 / 6.0) + h2 * (c (1.0 / 120.0) + h2 * (c (1.0 / 5040.0) + h2 * (c (1.0 / 362880.0) + h2 * c (1.0 / 39916800.0)))));
    const StereoMask above = x >= c (0.5);
    const Stereo t = select (above, large, 2.0 * sh * sh);
    // log (1 + t) = 2 atanh (s), s = t / (2 + t), its odd series.
    const Stereo s = t / (c (2.0) + t), u = s * s;
    const Stereo q = c (1.0) + u * (c (1.0 / 3.0) + u * (c (1.0 / 5.0) + u * (c (1.0 / 7.0) + u * (c (1.0 / 9.0) + u * (c (1.0 / 11.0)
                     + u * (c (1.0 / 13.0) + u * (c (1.0 / 15.0) + u * (c (1.0 / 17.0) + u * c (1.0 / 19.0)))))))));
    const Stereo log1pT = 2.0 * s * q, lnTwo = c (0.6931471805599453);
    return select (above, select (x > c (18.0), x - lnTwo, (log1pT + x) - lnTwo), log1pT);
}

// body (Stereo) -> Stereo over samples 0 .. n-1 of two channels, in place. With r null (mono) both
// lanes read the left channel and only the left lane is written back.
template <typename Body>
KORVEX_AUDIO_THREAD inline void forEachStereoSample (float* l, float* r, int n, Body&& body) noexcept
{
    if (r != nullptr)
        for (int i = 0; i < n; ++i)
            storeStereo (l, r, i, body (loadStereo (l, r, i)));
    else
        for (int i = 0; i < n; ++i)
            l[i] = static_cast<float> (body (loadStereo (l, l, i)).left());
}
// Chunks of up to stereoChunk samples of two channels as lanes: body (Stereo* x, int m) works on
// the chunk in place, stage by stage, so a stage without feedback (the saturators) runs its
// samples independently of each other instead of waiting on the previous sample's stages.
// With r null (mono) both lanes read the left channel and only the left lane is written back.
constexpr int stereoChunk = 128;

// One chunk of m samples from l (and r, or l again when r is null) into x, and back; wide when the
// AVX2 copies may be used (stereo_kernels::avx2Active(), asked once per block).
KORVEX_AUDIO_THREAD inline void loadStereoChunk (Stereo* x, const float* l, const float* r, int m, bool wide = false) noexcept
{
#if KORVEX_STEREO_KERNELS
    if (wide && r != nullptr)
    {
        stereo_kernels::loadStereoChunkAvx2 (reinterpret_cast<double*> (x), l, r, m);
        return;
    }
#endif
    (void) wide;
    for (int i = 0; i < m; ++i)
        x[i] = loadStereo (l, r != nullptr ? r : l, i);
}

KORVEX_AUDIO_THREAD inline void storeStereoChunk (float* l, float* r, const Stereo* x, int m, bool wide = false) noexcept
{
#if KORVEX_STEREO_KERNELS
    if (wide && r != nullptr)
    {
        stereo_kernels::storeStereoChunkAvx2 (l, r, reinterpret_cast<const double*> (x), m);
        return;
    }
#endif
    (void) wide;
    if (r != nullptr)
        for (int i = 0; i < m; ++i)
            storeStereo (l, r, i, x[i]);
    else
        for (int i = 0; i < m; ++i)
            l[i] = static_cast<float> (x[i].left());
}

template <typename Body>
KORVEX_AUDIO_THREAD inline void forEachStereoChunk (float* l, float* r, int n, Body&& body) noexcept
{
    Stereo x[stereoChunk];
    const bool wide = stereo_kernels::avx2Active();
    for (int start = 0; start < n; start += stereoChunk)
    {
        const int m = std::min (stereoChunk, n - start);
        loadStereoChunk (x, l + start, r != nullptr ? r + start : nullptr, m, wide);
        body (x, m);
        storeStereoChunk (l + start, r != nullptr ? r + start : nullptr, x, m, wide);
    }
}

// forEachStereoChunk for a circuit of passes p0 .. pK (per-sample steps, Stereo -> Stereo, each
// on stages of its own) with chunk steps s0 .. sK-1 (the saturators) between them. The passes run
// as a wavefront over the chunks: at step t pass j works on chunk t - j, so their recursions
// overlap in one loop instead of waiting on each other. Every stage still sees its samples in
// order: the output is that of running the passes and saturators one after another per chunk.
namespace pipeline
{
// A pass with a lag (StaggeredBiquadChain) writes sample i at its step i + lag, step (x + i), with
// steps of its own before and after: begin (x, m) and finish (x, m).
template <typename P, typename = void>
struct LagOf : std::integral_constant<int, 0>
{
};
template <typename P>
struct LagOf<P, std::void_t<decltype (P::lag)>> : std::integral_constant<int, P::lag>
{
};
template <std::size_t K, typename Passes>
constexpr int lagOf = LagOf<std::remove_reference_t<std::tuple_element_t<K, Passes>>>::value;

// The passes of Mask over steps from .. to-1 of their chunks x[j].
template <unsigned Mask, typename Passes, std::size_t... J>
KORVEX_INLINE void runPasses (Passes& passes, Stereo* const* x, int from, int to, std::index_sequence<J...>) noexcept
{
    for (int i = from; i < to; ++i)
    {
        auto one = [&] (auto j) KORVEX_INLINE_LAMBDA
        {
            constexpr std::size_t k = decltype (j)::value;
            if constexpr (((Mask >> k) & 1u) != 0)
            {
                if constexpr (lagOf<k, Passes> > 0)
                    std::get<k> (passes).step (x[k] + i);
                else
                    x[k][i] = std::get<k> (passes) (x[k][i]);
            }
        };
        (one (std::integral_constant<std::size_t, J> {}), ...);
    }
}

// The passes of Mask side by side over their common length, then each over the rest of its chunk.
template <unsigned Mask, typename Passes, std::size_t... J>
KORVEX_INLINE void runStep (Passes& passes, Stereo* const* x, const int* m, std::index_sequence<J...> all) noexcept
{
    const int steps[] = { std::max (0, m[J] - lagOf<J, Passes>)... };
    int common = stereoChunk;
    ((((Mask >> J) & 1u) != 0 ? (void) (common = std::min (common, steps[J])) : (void) 0), ...);
    auto edge = [&] (auto j, bool last) KORVEX_INLINE_LAMBDA
    {
        constexpr std::size_t k = decltype (j)::value;
        if constexpr (((Mask >> k) & 1u) != 0 && lagOf<k, Passes> > 0)
            last ? std::get<k> (passes).finish (x[k], m[k]) : std::get<k> (passes).begin (x[k], m[k]);
    };
    (edge (std::integral_constant<std::size_t, J> {}, false), ...);
    runPasses<Mask> (passes, x, 0, common, all);
    auto rest = [&] (auto j) KORVEX_INLINE_LAMBDA
    {
        constexpr std::size_t k = decltype (j)::value;
        if constexpr (((Mask >> k) & 1u) != 0)
            runPasses<1u << k> (passes, x, common, steps[k], all);
    };
    (rest (std::integral_constant<std::size_t, J> {}), ...);
    (edge (std::integral_constant<std::size_t, J> {}, true), ...);
}

template <typename Op, std::size_t... J>
KORVEX_INLINE void each (Op& op, std::index_sequence<J...>) noexcept
{
    (op (std::integral_constant<int, int (J)> {}), ...);
}

template <typename Passes, std::size_t... J, unsigned... M>
KORVEX_INLINE void dispatch (unsigned mask, Passes& passes, Stereo* const* x, const int* m, std::index_sequence<J...> all,
                             std::integer_sequence<unsigned, M...>) noexcept
{
    ((mask == M ? (runStep<M> (passes, x, m, all), true) : false) || ...);
}
} // namespace pipeline

template <typename... Passes, typename... Saturators>
KORVEX_AUDIO_THREAD inline void forEachStereoChunkPipelined (float* l, float* r, int n, std::tuple<Passes...> passes,
                                                             std::tuple<Saturators...> saturators) noexcept
{
    constexpr int K = static_cast<int> (sizeof... (Saturators));
    static_assert (sizeof... (Passes) == sizeof... (Saturators) + 1, "a saturator between each two passes");
    // Chunk c lives in buffers[c % (K + 1)] from its load (step c) to its store (step c + K).
    Stereo buffers[K + 1][stereoChunk];
    const int chunks = (n + stereoChunk - 1) / stereoChunk;
    auto length = [n] (int c) { return std::min (stereoChunk, n - c * stereoChunk); };
    const bool wide = stereo_kernels::avx2Active();
    for (int t = 0; t < chunks + K; ++t)
    {
        if (t < chunks)
            loadStereoChunk (buffers[t % (K + 1)], l + t * stereoChunk, r != nullptr ? r + t * stereoChunk : nullptr, length (t), wide);
        Stereo* x[K + 1];
        int m[K + 1];
        unsigned mask = 0;
        for (int j = 0; j <= K; ++j)
        {
            const int c = t - j;
            const bool active = c >= 0 && c < chunks;
            x[j] = buffers[(c + K + 1) % (K + 1)];
            m[j] = active ? length (c) : 0;
            mask |= active ? 1u << j : 0u;
        }
        pipeline::dispatch (mask, passes, x, m, std::make_index_sequence<K + 1> {}, std::make_integer_sequence<unsigned, 1u << (K + 1)> {});
        auto saturate = [&] (auto j) KORVEX_INLINE_LAMBDA
        {
            constexpr int k = decltype (j)::value;
            if (m[k] > 0)
                std::get<k> (saturators) (x[k], m[k]);
        };
        pipeline::each (saturate, std::make_index_sequence<K> {});
        if (m[K] > 0)
        {
            const int c = t - K;
            storeStereoChunk (l + c * stereoChunk, r != nullptr ? r + c * stereoChunk : nullptr, x[K], m[K], wide);
        }
    }
}

// body() inlined whole into one of two copies: one for processors with AVX2 and FMA, picked at run
// time (stereo_kernels::fusedActive()), with three-operand forms and each product fused into the
// sum that takes it (rounding once where the other rounds twice), and the baseline one.
#if KORVEX_STEREO_KERNELS && defined(__GNUC__)
template <typename Body>
__attribute__ ((target ("avx2,fma"))) KORVEX_FLATTEN void runFusedCopy (Body& body) noexcept
{
    body();
}
#endif
template <typename Body>
KORVEX_FLATTEN void runBaselineCopy (Body& body) noexcept
{
    body();
}
template <typename Body>
KORVEX_AUDIO_THREAD inline void withFusedLoops (Body&& body) noexcept
{
#if KORVEX_STEREO_KERNELS && defined(__GNUC__)
    if (stereo_kernels::fusedActive())
    {
        runFusedCopy (body);
        return;
    }
#endif
    runBaselineCopy (body);
}
} // namespace drovak::dsp

// The same steps written once for one double (Lane1) or for both channels (Lane2, a Stereo), each
// lane seeing the operations the one-lane form does, so both give the same bits. A constant is
// spread over the lanes by a splat object (all1, all2), which code taking it as an argument inlines.
namespace drovak::dsp::lanewise
{
using Lane1 = double;

struct All1
{
    Lane1 operator() (double x) const noexcept { return x; }
};
inline constexpr All1 all1 {};
inline Lane1 magnitude (Lane1 a) noexcept { return std::abs (a); }
// As the SSE instructions: the second operand unless the comparison holds.
inline Lane1 maximum (Lane1 a, Lane1 b) noexcept { return a > b ? a : b; }
inline Lane1 minimum (Lane1 a, Lane1 b) noexcept { return a < b ? a : b; }
inline bool greater (Lane1 a, Lane1 b) noexcept { return a > b; }
inline bool less (Lane1 a, Lane1 b) noexcept { return a < b; }
inline bool any (bool m) noexcept { return m; }
inline bool every (bool m) noexcept { return m; }
inline Lane1 select (bool m, Lane1 a, Lane1 b) noexcept { return m ? a : b; }
inline Lane1 copySign (Lane1 magnitudeOf, Lane1 signOf) noexcept { return std::copysign (magnitudeOf, signOf); }
// t holds an integer n in the low bits of its mantissa (t = n + 1.5 * 2^52): p * 2^n.
inline Lane1 scaleByExponentIn (Lane1 p, Lane1 t) noexcept
{
    std::uint64_t pb, tb;
    std::memcpy (&pb, &p, sizeof p);
    std::memcpy (&tb, &t, sizeof t);
    pb += tb << 52;
    std::memcpy (&p, &pb, sizeof p);
    return p;
}

#if KORVEX_STEREO_SSE
using Lane2 = Stereo;

struct All2
{
    Lane2 operator() (double x) const noexcept { return Stereo::both (x); }
};
inline constexpr All2 all2 {};
inline Lane2 twoLanes (double l, double r) noexcept { return Stereo::of (l, r); }
inline double lane0 (Lane2 a) noexcept { return a.left(); }
inline double lane1 (Lane2 a) noexcept { return a.right(); }
inline Lane2 magnitude (Lane2 a) noexcept { return abs (a); }
inline Lane2 maximum (Lane2 a, Lane2 b) noexcept { return { _mm_max_pd (a.v, b.v) }; }
inline Lane2 minimum (Lane2 a, Lane2 b) noexcept { return { _mm_min_pd (a.v, b.v) }; }
inline StereoMask greater (Lane2 a, Lane2 b) noexcept { return a > b; }
inline StereoMask less (Lane2 a, Lane2 b) noexcept { return a < b; }
inline bool any (StereoMask m) noexcept { return m.bits() != 0; }
inline bool every (StereoMask m) noexcept { return m.bits() == 3; }
using drovak::dsp::select;
inline Lane2 copySign (Lane2 magnitudeOf, Lane2 signOf) noexcept
{
    const __m128d sign = _mm_set1_pd (-0.0);
    return { _mm_or_pd (_mm_andnot_pd (sign, magnitudeOf.v), _mm_and_pd (sign, signOf.v)) };
}
inline Lane2 scaleByExponentIn (Lane2 p, Lane2 t) noexcept
{
    return { _mm_castsi128_pd (_mm_add_epi64 (_mm_castpd_si128 (p.v), _mm_slli_epi64 (_mm_castpd_si128 (t.v), 52))) };
}
// int (a) of one lane, a >= 0.
inline int truncatedIndex (Lane2 a, int lane) noexcept { return int (a.lane (lane)); }
#endif

// exp (x) for |x| < 700 to within a few units in the last place: x = n ln 2 + r, |r| <= ln 2 / 2
// (ln 2 split so that n times its high part is exact), the Taylor polynomial of degree 12 for
// exp (r) in Estrin's form (eight operations deep instead of Horner's 24), scaled by 2^n.
template <typename L, typename Splat>
KORVEX_INLINE L exponential (L x, Splat all) noexcept
{
    const L magic = all (6755399441055744.0); // 1.5 * 2^52: adding it rounds to an integer
    const L t = x * all (1.4426950408889634) + magic;
    const L n = t - magic;
    const L r = x - n * all (6.93147180369123816490e-01) - n * all (1.90821492927058770002e-10);
    const L r2 = r * r, r4 = r2 * r2, r8 = r4 * r4;
    auto term = [&] (double c0, double c1) { return all (c0) + all (c1) * r; };
    const L s0 = term (1.0, 1.0) + term (1.0 / 2.0, 1.0 / 6.0) * r2;
    const L s1 = term (1.0 / 24.0, 1.0 / 120.0) + term (1.0 / 720.0, 1.0 / 5040.0) * r2;
    const L s2 = term (1.0 / 40320.0, 1.0 / 362880.0) + term (1.0 / 3628800.0, 1.0 / 39916800.0) * r2;
    const L p = (s0 + s1 * r4) + (s2 + all (1.0 / 479001600.0) * r4) * r8;
    return scaleByExponentIn (p, t);
}
} // namespace drovak::dsp::lanewise
