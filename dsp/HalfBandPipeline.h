#pragma once

// The half-band oversampler's four-lane arithmetic and its pipelined cascade, for
// HalfBandOversampler.cpp and, built for AVX2 with FMA, HalfBandOversamplerAvx2.cpp. All of it has
// internal linkage (each file its own copy), and it includes nothing with inline functions of its
// own, so no AVX2 copy of one can stand in for the baseline copy elsewhere.
#include "dsp/RealTime.h"

#include <algorithm>
#include <tuple>
#include <utility>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
 #include <emmintrin.h>
 #define KORVEX_OVERSAMPLER_SSE 1
#else
 #define KORVEX_OVERSAMPLER_SSE 0
#endif
#if defined(__FMA__)
 #include <immintrin.h>
#endif

// Before the short loops over a stage's sections, written out in full so the states stay in
// registers; the pipelined stages' steps are inlined into one loop for the same reason.
#if defined(__GNUC__)
 #define KORVEX_OVERSAMPLER_UNROLL _Pragma ("GCC unroll 8")
 #define KORVEX_OVERSAMPLER_INLINE inline __attribute__ ((always_inline))
#else
 #define KORVEX_OVERSAMPLER_UNROLL
 #define KORVEX_OVERSAMPLER_INLINE inline
#endif

namespace drovak::dsp
{
namespace half_band_kernels
{
// One stage's coefficients and states (four lanes each, 16-byte aligned) and, downwards, the
// delayed branch's last output.
struct StageData
{
    const float* coefficients;
    float* states;
    float* delayed;
};

// True when the processor runs AVX2 with FMA (false off x86).
bool fmaPresent() noexcept;
#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64) || defined(_M_IX86)
 #define KORVEX_OVERSAMPLER_FMA_KERNELS 1
// The pipelined cascade of numStages stages built for AVX2 with FMA: n base-rate frames of two
// planar channels up into n x 2^numStages frames, and back down.
void pipelinedUpFma (const StageData* stages, int numStages, const float* l, const float* r, float* outL, float* outR, int n) noexcept;
void pipelinedDownFma (const StageData* stages, int numStages, const float* l, const float* r, float* outL, float* outR, int n) noexcept;
#else
 #define KORVEX_OVERSAMPLER_FMA_KERNELS 0
#endif
} // namespace half_band_kernels

namespace
{
using half_band_kernels::StageData;

// Four float lanes (direct L, direct R, delayed L, delayed R) and the few moves the stages need.
// lowFrame and highFrame give (a0, a1, a0, a1) and (a2, a3, a2, a3), joinFrames (a0, a1, b0, b1).
#if KORVEX_OVERSAMPLER_SSE
struct F4
{
    __m128 v;
};
inline F4 operator+ (F4 a, F4 b) noexcept { return { _mm_add_ps (a.v, b.v) }; }
inline F4 operator- (F4 a, F4 b) noexcept { return { _mm_sub_ps (a.v, b.v) }; }
inline F4 operator* (F4 a, F4 b) noexcept { return { _mm_mul_ps (a.v, b.v) }; }
inline F4 load (const float* q) noexcept { return { _mm_load_ps (q) }; }
inline void store (float* q, F4 a) noexcept { _mm_store_ps (q, a.v); }
inline F4 broadcast (float x) noexcept { return { _mm_set1_ps (x) }; }
// (y0, y1, x2, x3)
inline F4 directFrom (F4 y, F4 x) noexcept { return { _mm_shuffle_ps (y.v, x.v, _MM_SHUFFLE (3, 2, 1, 0)) }; }
// (l, r, l, r)
inline F4 twice (float l, float r) noexcept { return { _mm_setr_ps (l, r, l, r) }; }
inline F4 twiceFrame (const float* lr) noexcept { return { _mm_castpd_ps (_mm_load1_pd (reinterpret_cast<const double*> (lr))) }; }
// Two consecutive frames of each channel: (L0, R0, L1, R1).
inline F4 framePair (const float* l, const float* r) noexcept
{
    const __m128 lo = _mm_loadl_pi (_mm_setzero_ps(), reinterpret_cast<const __m64*> (l));
    const __m128 both = _mm_loadh_pi (lo, reinterpret_cast<const __m64*> (r));
    return { _mm_shuffle_ps (both, both, _MM_SHUFFLE (3, 1, 2, 0)) };
}
inline F4 framePair (const float* lr) noexcept { return { _mm_load_ps (lr) }; }
inline void storeFramePair (float* l, float* r, F4 a) noexcept
{
    const __m128 s = _mm_shuffle_ps (a.v, a.v, _MM_SHUFFLE (3, 1, 2, 0));
    _mm_storel_pi (reinterpret_cast<__m64*> (l), s);
    _mm_storeh_pi (reinterpret_cast<__m64*> (r), s);
}
inline void storeFramePair (float* lr, F4 a) noexcept { _mm_store_ps (lr, a.v); }
// Four consecutive frames of each channel: (L0, R0, L1, R1) and (L2, R2, L3, R3).
inline void framePairs (const float* l, const float* r, F4& first, F4& second) noexcept
{
    const __m128 a = _mm_loadu_ps (l), b = _mm_loadu_ps (r);
    first = { _mm_unpacklo_ps (a, b) };
    second = { _mm_unpackhi_ps (a, b) };
}
inline void storeFramePairs (float* l, float* r, F4 first, F4 second) noexcept
{
    _mm_storeu_ps (l, _mm_shuffle_ps (first.v, second.v, _MM_SHUFFLE (2, 0, 2, 0)));
    _mm_storeu_ps (r, _mm_shuffle_ps (first.v, second.v, _MM_SHUFFLE (3, 1, 3, 1)));
}
// (a2, a3, a2, a3)
inline F4 delayedHalf (F4 a) noexcept { return { _mm_movehl_ps (a.v, a.v) }; }
inline void storeFrame (float* l, float* r, F4 a) noexcept
{
    _mm_store_ss (l, a.v);
    _mm_store_ss (r, _mm_shuffle_ps (a.v, a.v, _MM_SHUFFLE (1, 1, 1, 1)));
}
inline void storeFrame (float* lr, F4 a) noexcept { _mm_storel_pi (reinterpret_cast<__m64*> (lr), a.v); }
inline F4 lowFrame (F4 a) noexcept { return { _mm_movelh_ps (a.v, a.v) }; }
inline F4 highFrame (F4 a) noexcept { return { _mm_movehl_ps (a.v, a.v) }; }
inline F4 joinFrames (F4 a, F4 b) noexcept { return { _mm_movelh_ps (a.v, b.v) }; }
#else
struct F4
{
    float v[4];
};
template <typename Op>
inline F4 lanes (F4 a, F4 b, Op op) noexcept
{
    return { { op (a.v[0], b.v[0]), op (a.v[1], b.v[1]), op (a.v[2], b.v[2]), op (a.v[3], b.v[3]) } };
}
inline F4 operator+ (F4 a, F4 b) noexcept { return lanes (a, b, [] (float x, float y) { return x + y; }); }
inline F4 operator- (F4 a, F4 b) noexcept { return lanes (a, b, [] (float x, float y) { return x - y; }); }
inline F4 operator* (F4 a, F4 b) noexcept { return lanes (a, b, [] (float x, float y) { return x * y; }); }
inline F4 load (const float* q) noexcept { return { { q[0], q[1], q[2], q[3] } }; }
inline void store (float* q, F4 a) noexcept { q[0] = a.v[0], q[1] = a.v[1], q[2] = a.v[2], q[3] = a.v[3]; }
inline F4 broadcast (float x) noexcept { return { { x, x, x, x } }; }
inline F4 directFrom (F4 y, F4 x) noexcept { return { { y.v[0], y.v[1], x.v[2], x.v[3] } }; }
inline F4 twice (float l, float r) noexcept { return { { l, r, l, r } }; }
inline F4 twiceFrame (const float* lr) noexcept { return twice (lr[0], lr[1]); }
inline F4 framePair (const float* l, const float* r) noexcept { return { { l[0], r[0], l[1], r[1] } }; }
inline F4 framePair (const float* lr) noexcept { return { { lr[0], lr[1], lr[2], lr[3] } }; }
inline void storeFramePair (float* l, float* r, F4 a) noexcept
{
    l[0] = a.v[0], r[0] = a.v[1], l[1] = a.v[2], r[1] = a.v[3];
}
inline void storeFramePair (float* lr, F4 a) noexcept { store (lr, a); }
inline void framePairs (const float* l, const float* r, F4& first, F4& second) noexcept
{
    first = framePair (l, r);
    second = framePair (l + 2, r + 2);
}
inline void storeFramePairs (float* l, float* r, F4 first, F4 second) noexcept
{
    storeFramePair (l, r, first);
    storeFramePair (l + 2, r + 2, second);
}
inline F4 delayedHalf (F4 a) noexcept { return { { a.v[2], a.v[3], a.v[2], a.v[3] } }; }
inline void storeFrame (float* l, float* r, F4 a) noexcept { *l = a.v[0], *r = a.v[1]; }
inline void storeFrame (float* lr, F4 a) noexcept { lr[0] = a.v[0], lr[1] = a.v[1]; }
inline F4 lowFrame (F4 a) noexcept { return { { a.v[0], a.v[1], a.v[0], a.v[1] } }; }
inline F4 highFrame (F4 a) noexcept { return { { a.v[2], a.v[3], a.v[2], a.v[3] } }; }
inline F4 joinFrames (F4 a, F4 b) noexcept { return { { a.v[0], a.v[1], b.v[0], b.v[1] } }; }
#endif

// a b + c and c - a b, each rounded once where the processor fuses them.
#if defined(__FMA__)
inline F4 mulAdd (F4 a, F4 b, F4 c) noexcept { return { _mm_fmadd_ps (a.v, b.v, c.v) }; }
inline F4 minusProduct (F4 c, F4 a, F4 b) noexcept { return { _mm_fnmadd_ps (a.v, b.v, c.v) }; }
#else
inline F4 mulAdd (F4 a, F4 b, F4 c) noexcept { return a * b + c; }
inline F4 minusProduct (F4 c, F4 a, F4 b) noexcept { return c - a * b; }
#endif

// Input frames of one stage: two planar channels, or interleaved L R pairs.
struct Planar
{
    const float* l;
    const float* r;
};
struct PlanarOut
{
    float* l;
    float* r;
};

// The same section as y[n] = a x[n] + x[n-1] - a y[n-1], its feedback one multiply and one subtraction
// long instead of three operations: the same response, rounded differently. h[0] holds the previous
// input, h[k + 1] the previous output of section k. Through: as a x[n] + (x[n-1] - a y[n-1]), the
// input one multiply-add from the output and the feedback two, for the stages that run fewer times
// a frame than the top one (their sections' chains, not their feedback, hold the cascade back).
template <int P, bool E, bool Through = false>
struct Pipelined
{
    static constexpr int count = P + (E ? 1 : 0);
    // The coefficients stay in memory (operands of the multiplies), which leaves the registers to
    // the states of all the stages in a step.
    const float* coefficients;
    F4 h[count + 1];

    explicit Pipelined (const StageData& st) noexcept : coefficients (st.coefficients)
    {
        KORVEX_OVERSAMPLER_UNROLL
        for (int k = 0; k <= count; ++k)
            h[k] = load (st.states + 4 * k);
    }
    void save (const StageData& st) const noexcept
    {
        KORVEX_OVERSAMPLER_UNROLL
        for (int k = 0; k <= count; ++k)
            store (st.states + 4 * k, h[k]);
    }
    KORVEX_AUDIO_THREAD KORVEX_OVERSAMPLER_INLINE F4 run (F4 x) noexcept
    {
        F4 in = x, before = x;
        KORVEX_OVERSAMPLER_UNROLL
        for (int k = 0; k < count; ++k)
        {
            const F4 a = load (coefficients + 4 * k);
            F4 y;
            if constexpr (Through)
                y = mulAdd (a, in, minusProduct (h[k], a, h[k + 1]));
            else
                y = minusProduct (mulAdd (a, in, h[k]), a, h[k + 1]);
            h[k] = in;
            before = in;
            in = y;
        }
        h[count] = in;
        if constexpr (E)
            return directFrom (in, before);
        return in;
    }
};

// The stages' (pairs, extra) as the framework designs them, upwards and downwards, stage 0 first.
struct Shape
{
    int pairs;
    bool extra;
};
constexpr Shape upShapes[] { { 3, true }, { 2, true }, { 2, false } };
constexpr Shape downShapes[] { { 3, false }, { 2, false }, { 1, true } };

template <int K, int Top>
using UpStage = Pipelined<upShapes[K].pairs, upShapes[K].extra, (K < Top)>;
template <int K, int Top>
using DownStage = Pipelined<downShapes[K].pairs, downShapes[K].extra, (K < Top)>;

// The cascade software-pipelined: in the loop's step i, stage k works on base frame i - k (upwards)
// or i - (top - k) (downwards), on what the stage before gave in step i - 1. The stages' work in a
// step is then independent, so their feedback loops and section chains overlap. held[k] keeps
// stage k's output for its latest frame: 2^k vectors upwards (two frames each), 2^k frames
// downwards (in lanes 0 and 1).
constexpr int maxStages = 3;
using Held = F4[maxStages][1 << (maxStages - 1)];

// Edge: a step near the block's start or end, where some stages have no frame.
template <bool Edge, int K, typename Chain>
KORVEX_AUDIO_THREAD KORVEX_OVERSAMPLER_INLINE void upStep (Chain& chain, Held& held, Planar in, float*& l, float*& r, int i, int n) noexcept
{
    constexpr int top = static_cast<int> (std::tuple_size_v<Chain>) - 1;
    auto& stage = std::get<K> (chain);
    if constexpr (K == 0)
    {
        if (! Edge || i < n)
        {
            const F4 y = stage.run (twice (in.l[i], in.r[i]));
            if constexpr (top == 0)
                storeFramePair (l, r, y), l += 2, r += 2;
            else
                held[0][0] = y;
        }
    }
    else if (! Edge || (i >= K && i - K < n))
    {
        KORVEX_OVERSAMPLER_UNROLL
        for (int j = 0; j < (1 << (K - 1)); ++j)
        {
            const F4 first = stage.run (lowFrame (held[K - 1][j]));
            const F4 second = stage.run (highFrame (held[K - 1][j]));
            if constexpr (K == top)
            {
                storeFramePairs (l, r, first, second);
                l += 4, r += 4;
            }
            else
            {
                held[K][2 * j] = first;
                held[K][2 * j + 1] = second;
            }
        }
    }
}

template <bool Edge, int K, typename Chain>
KORVEX_AUDIO_THREAD KORVEX_OVERSAMPLER_INLINE void downStep (Chain& chain, Held& held, F4* previous, Planar in, PlanarOut out, int i, int n) noexcept
{
    constexpr int top = static_cast<int> (std::tuple_size_v<Chain>) - 1;
    const int frame = i - (top - K);
    if (Edge && (frame < 0 || frame >= n))
        return;
    auto& stage = std::get<K> (chain);
    const F4 half = broadcast (0.5f);
    F4 input[1 << K];
    if constexpr (K == top)
    {
        const float* l = in.l + (frame << (K + 1));
        const float* r = in.r + (frame << (K + 1));
        if constexpr (K == 0)
            input[0] = framePair (l, r);
        else
            KORVEX_OVERSAMPLER_UNROLL
            for (int j = 0; j < (1 << K); j += 2)
                framePairs (l + 2 * j, r + 2 * j, input[j], input[j + 1]);
    }
    KORVEX_OVERSAMPLER_UNROLL
    for (int j = 0; j < (1 << K); ++j)
    {
        F4 x;
        if constexpr (K == top)
            x = input[j];
        else
            x = joinFrames (held[K + 1][2 * j], held[K + 1][2 * j + 1]);
        const F4 y = stage.run (x);
        const F4 o = (delayedHalf (previous[K]) + y) * half;
        previous[K] = y;
        if constexpr (K == 0)
            storeFrame (out.l + frame, out.r + frame, o);
        else
            held[K][j] = o;
    }
}

template <int... K>
KORVEX_AUDIO_THREAD void pipelinedUp (const StageData* stages, Planar in, PlanarOut out, int n, std::integer_sequence<int, K...>) noexcept
{
    constexpr int top = static_cast<int> (sizeof... (K)) - 1;
    std::tuple<UpStage<K, top>...> chain { UpStage<K, top> (stages[K])... };
    Held held {};
    float* l = out.l;
    float* r = out.r;
    // The last stage first: it takes what the stage before gave in the previous step. Between the
    // first steps and the last, every stage has a frame.
    int i = 0;
    for (; i < std::min (top, n); ++i)
        (upStep<true, top - K> (chain, held, in, l, r, i, n), ...);
    for (; i < n; ++i)
        (upStep<false, top - K> (chain, held, in, l, r, i, n), ...);
    for (; i < n + top; ++i)
        (upStep<true, top - K> (chain, held, in, l, r, i, n), ...);
    (std::get<K> (chain).save (stages[K]), ...);
}

template <int... K>
KORVEX_AUDIO_THREAD void pipelinedDown (const StageData* stages, Planar in, PlanarOut out, int n, std::integer_sequence<int, K...>) noexcept
{
    constexpr int top = static_cast<int> (sizeof... (K)) - 1;
    std::tuple<DownStage<K, top>...> chain { DownStage<K, top> (stages[K])... };
    F4 previous[] { load (stages[K].delayed)... };
    Held held {};
    // Stage 0 first, the top stage last.
    int i = 0;
    for (; i < std::min (top, n); ++i)
        (downStep<true, K> (chain, held, previous, in, out, i, n), ...);
    for (; i < n; ++i)
        (downStep<false, K> (chain, held, previous, in, out, i, n), ...);
    for (; i < n + top; ++i)
        (downStep<true, K> (chain, held, previous, in, out, i, n), ...);
    (std::get<K> (chain).save (stages[K]), ...);
    (store (stages[K].delayed, previous[K]), ...);
}

// Runs f with the stage indices of a cascade of 1, 2 or 3 stages.
template <typename Run>
KORVEX_AUDIO_THREAD inline void withStageIndices (int numStages, Run&& run) noexcept
{
    if (numStages == 1)
        run (std::integer_sequence<int, 0> {});
    else if (numStages == 2)
        run (std::integer_sequence<int, 0, 1> {});
    else
        run (std::integer_sequence<int, 0, 1, 2> {});
}

// The pipelined cascade of 1, 2 or 3 stages.
KORVEX_AUDIO_THREAD inline void pipelinedUp (const StageData* stages, int numStages, Planar in, PlanarOut out, int n) noexcept
{
    withStageIndices (numStages, [&] (auto indices) { pipelinedUp (stages, in, out, n, indices); });
}
KORVEX_AUDIO_THREAD inline void pipelinedDown (const StageData* stages, int numStages, Planar in, PlanarOut out, int n) noexcept
{
    withStageIndices (numStages, [&] (auto indices) { pipelinedDown (stages, in, out, n, indices); });
}
} // namespace
} // namespace drovak::dsp
