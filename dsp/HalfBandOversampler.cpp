#include "dsp/HalfBandOversampler.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <tuple>
#include <utility>
#include <type_traits>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
 #include <emmintrin.h>
 #define KORVEX_OVERSAMPLER_SSE 1
#else
 #define KORVEX_OVERSAMPLER_SSE 0
#endif

// Before the short loops over a stage's sections, written out in full so the states stay in registers.
// The pipelined stages' steps are inlined into one loop for the same reason.
#if defined(__GNUC__)
 #define KORVEX_OVERSAMPLER_UNROLL _Pragma ("GCC unroll 8")
 #define KORVEX_OVERSAMPLER_INLINE inline __attribute__ ((always_inline))
#else
 #define KORVEX_OVERSAMPLER_UNROLL
 #define KORVEX_OVERSAMPLER_INLINE inline
#endif

namespace drovak::dsp
{
namespace
{
using Quad = HalfBandOversampler::Quad;
using Stage = HalfBandOversampler::Stage;

// Four float lanes (direct L, direct R, delayed L, delayed R) and the few moves the stages need.
#if KORVEX_OVERSAMPLER_SSE
struct F4
{
    __m128 v;
};
inline F4 operator+ (F4 a, F4 b) noexcept { return { _mm_add_ps (a.v, b.v) }; }
inline F4 operator- (F4 a, F4 b) noexcept { return { _mm_sub_ps (a.v, b.v) }; }
inline F4 operator* (F4 a, F4 b) noexcept { return { _mm_mul_ps (a.v, b.v) }; }
inline F4 load (const Quad& q) noexcept { return { _mm_load_ps (q.v) }; }
inline void store (Quad& q, F4 a) noexcept { _mm_store_ps (q.v, a.v); }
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
// (a2, a3, a2, a3)
inline F4 delayedHalf (F4 a) noexcept { return { _mm_movehl_ps (a.v, a.v) }; }
inline void storeFrame (float* l, float* r, F4 a) noexcept
{
    _mm_store_ss (l, a.v);
    _mm_store_ss (r, _mm_shuffle_ps (a.v, a.v, _MM_SHUFFLE (1, 1, 1, 1)));
}
inline void storeFrame (float* lr, F4 a) noexcept { _mm_storel_pi (reinterpret_cast<__m64*> (lr), a.v); }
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
inline F4 load (const Quad& q) noexcept { return { { q.v[0], q.v[1], q.v[2], q.v[3] } }; }
inline void store (Quad& q, F4 a) noexcept { std::copy (a.v, a.v + 4, q.v); }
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
inline void storeFramePair (float* lr, F4 a) noexcept { std::copy (a.v, a.v + 4, lr); }
inline F4 delayedHalf (F4 a) noexcept { return { { a.v[2], a.v[3], a.v[2], a.v[3] } }; }
inline void storeFrame (float* l, float* r, F4 a) noexcept { *l = a.v[0], *r = a.v[1]; }
inline void storeFrame (float* lr, F4 a) noexcept { lr[0] = a.v[0], lr[1] = a.v[1]; }
#endif

// The first-order allpass (a + 1/z) / (1 + a/z) of the low rate, which is (a + z^-2) / (1 + a z^-2)
// at the high rate, in the order of operations of the framework's stages.
template <int P, bool E>
struct Sections
{
    F4 a[P + (E ? 1 : 0)], s[P + (E ? 1 : 0)];

    explicit Sections (const Stage& st) noexcept
    {
        for (int k = 0; k < P + (E ? 1 : 0); ++k)
        {
            a[k] = load (st.coefficients[static_cast<size_t> (k)]);
            s[k] = load (st.states[static_cast<size_t> (k)]);
        }
    }
    void save (Stage& st) const noexcept
    {
        for (int k = 0; k < P + (E ? 1 : 0); ++k)
            store (st.states[static_cast<size_t> (k)], s[k]);
    }
    KORVEX_AUDIO_THREAD F4 run (F4 x) noexcept
    {
        for (int k = 0; k < P; ++k)
        {
            const F4 y = a[k] * x + s[k];
            s[k] = x - a[k] * y;
            x = y;
        }
        if constexpr (E)
        {
            const F4 y = a[P] * x + s[P];
            s[P] = x - a[P] * y;
            x = directFrom (y, x);
        }
        return x;
    }
};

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

template <int P, bool E, typename In, typename Out>
KORVEX_AUDIO_THREAD void upStage (Stage& st, In in, Out out, int n) noexcept
{
    Sections<P, E> f (st);
    for (int i = 0; i < n; ++i)
    {
        F4 x;
        if constexpr (std::is_same_v<In, Planar>)
            x = twice (in.l[i], in.r[i]);
        else
            x = twiceFrame (in + 2 * i);
        const F4 y = f.run (x);
        if constexpr (std::is_same_v<Out, PlanarOut>)
            storeFramePair (out.l + 2 * i, out.r + 2 * i, y);
        else
            storeFramePair (out + 4 * i, y);
    }
    f.save (st);
}

template <int P, bool E, typename In, typename Out>
KORVEX_AUDIO_THREAD void downStage (Stage& st, In in, Out out, int n) noexcept
{
    Sections<P, E> f (st);
    F4 previous = load (st.delayed);
    const F4 half = broadcast (0.5f);
    for (int i = 0; i < n; ++i)
    {
        F4 x;
        if constexpr (std::is_same_v<In, Planar>)
            x = framePair (in.l + 2 * i, in.r + 2 * i);
        else
            x = framePair (in + 4 * i);
        const F4 y = f.run (x);
        const F4 o = (delayedHalf (previous) + y) * half;
        previous = y;
        if constexpr (std::is_same_v<Out, PlanarOut>)
            storeFrame (out.l + i, out.r + i, o);
        else
            storeFrame (out + 2 * i, o);
    }
    store (st.delayed, previous);
    f.save (st);
}

template <bool Up, typename In, typename Out>
KORVEX_AUDIO_THREAD void runStage (Stage& st, In in, Out out, int n) noexcept
{
    auto go = [&] (auto pairs, auto extra)
    {
        constexpr int P = decltype (pairs)::value;
        constexpr bool E = decltype (extra)::value;
        if constexpr (Up)
            upStage<P, E> (st, in, out, n);
        else
            downStage<P, E> (st, in, out, n);
    };
    using T = std::true_type;
    using F = std::false_type;
    using I = std::integral_constant<int, 0>;
    switch (st.pairs * 2 + (st.extra ? 1 : 0))
    {
        case 1: go (I {}, T {}); break;
        case 2: go (std::integral_constant<int, 1> {}, F {}); break;
        case 3: go (std::integral_constant<int, 1> {}, T {}); break;
        case 4: go (std::integral_constant<int, 2> {}, F {}); break;
        case 5: go (std::integral_constant<int, 2> {}, T {}); break;
        case 6: go (std::integral_constant<int, 3> {}, F {}); break;
        case 7: go (std::integral_constant<int, 3> {}, T {}); break;
        case 8: go (std::integral_constant<int, 4> {}, F {}); break;
        case 9: go (std::integral_constant<int, 4> {}, T {}); break;
        case 10: go (std::integral_constant<int, 5> {}, F {}); break;
        case 11: go (std::integral_constant<int, 5> {}, T {}); break;
        default: jassertfalse; break;
    }
}

// The same section as y[n] = a x[n] + x[n-1] - a y[n-1], its feedback one multiply and one subtraction
// long instead of three operations: the same response, rounded differently. h[0] holds the previous
// input, h[k + 1] the previous output of section k.
template <int P, bool E>
struct Pipelined
{
    static constexpr int count = P + (E ? 1 : 0);
    F4 a[count], h[count + 1];

    explicit Pipelined (const Stage& st) noexcept
    {
        KORVEX_OVERSAMPLER_UNROLL
        for (int k = 0; k < count; ++k)
            a[k] = load (st.coefficients[static_cast<size_t> (k)]);
        KORVEX_OVERSAMPLER_UNROLL
        for (int k = 0; k <= count; ++k)
            h[k] = load (st.states[static_cast<size_t> (k)]);
    }
    void save (Stage& st) const noexcept
    {
        KORVEX_OVERSAMPLER_UNROLL
        for (int k = 0; k <= count; ++k)
            store (st.states[static_cast<size_t> (k)], h[k]);
    }
    KORVEX_AUDIO_THREAD KORVEX_OVERSAMPLER_INLINE F4 run (F4 x) noexcept
    {
        F4 in = x, before = x;
        KORVEX_OVERSAMPLER_UNROLL
        for (int k = 0; k < count; ++k)
        {
            const F4 y = (a[k] * in + h[k]) - a[k] * h[k + 1];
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

#if KORVEX_OVERSAMPLER_SSE
inline F4 lowFrame (F4 a) noexcept { return { _mm_movelh_ps (a.v, a.v) }; }
inline F4 highFrame (F4 a) noexcept { return { _mm_movehl_ps (a.v, a.v) }; }
inline F4 joinFrames (F4 a, F4 b) noexcept { return { _mm_movelh_ps (a.v, b.v) }; }
#else
inline F4 lowFrame (F4 a) noexcept { return { { a.v[0], a.v[1], a.v[0], a.v[1] } }; }
inline F4 highFrame (F4 a) noexcept { return { { a.v[2], a.v[3], a.v[2], a.v[3] } }; }
inline F4 joinFrames (F4 a, F4 b) noexcept { return { { a.v[0], a.v[1], b.v[0], b.v[1] } }; }
#endif

// The stages' (pairs, extra) as the framework designs them, upwards and downwards, stage 0 first.
struct Shape
{
    int pairs;
    bool extra;
};
constexpr Shape upShapes[] { { 3, true }, { 2, true }, { 2, false } };
constexpr Shape downShapes[] { { 3, false }, { 2, false }, { 1, true } };

template <int K>
using UpStage = Pipelined<upShapes[K].pairs, upShapes[K].extra>;
template <int K>
using DownStage = Pipelined<downShapes[K].pairs, downShapes[K].extra>;

// The cascade software-pipelined: in the loop's step i, stage k works on base frame i - k (upwards)
// or i - (top - k) (downwards), on what the stage before gave in step i - 1. The stages' work in a
// step is then independent, so their feedback loops and section chains overlap. held[k] keeps
// stage k's output for its latest frame: 2^k vectors upwards (two frames each), 2^k frames
// downwards (in lanes 0 and 1).
constexpr int maxStages = 3;
using Held = F4[maxStages][1 << (maxStages - 1)];

template <int K, typename Chain>
KORVEX_AUDIO_THREAD KORVEX_OVERSAMPLER_INLINE void upStep (Chain& chain, Held& held, Planar in, float*& l, float*& r, int i, int n) noexcept
{
    constexpr int top = static_cast<int> (std::tuple_size_v<Chain>) - 1;
    auto& stage = std::get<K> (chain);
    if constexpr (K == 0)
    {
        if (i < n)
        {
            const F4 y = stage.run (twice (in.l[i], in.r[i]));
            if constexpr (top == 0)
                storeFramePair (l, r, y), l += 2, r += 2;
            else
                held[0][0] = y;
        }
    }
    else if (i >= K && i - K < n)
    {
        KORVEX_OVERSAMPLER_UNROLL
        for (int j = 0; j < (1 << (K - 1)); ++j)
        {
            const F4 first = stage.run (lowFrame (held[K - 1][j]));
            const F4 second = stage.run (highFrame (held[K - 1][j]));
            if constexpr (K == top)
            {
                storeFramePair (l, r, first);
                storeFramePair (l + 2, r + 2, second);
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

template <int K, typename Chain>
KORVEX_AUDIO_THREAD KORVEX_OVERSAMPLER_INLINE void downStep (Chain& chain, Held& held, F4* previous, Planar in, PlanarOut out, int i, int n) noexcept
{
    constexpr int top = static_cast<int> (std::tuple_size_v<Chain>) - 1;
    const int frame = i - (top - K);
    if (frame < 0 || frame >= n)
        return;
    auto& stage = std::get<K> (chain);
    const F4 half = broadcast (0.5f);
    KORVEX_OVERSAMPLER_UNROLL
    for (int j = 0; j < (1 << K); ++j)
    {
        F4 x;
        if constexpr (K == top)
            x = framePair (in.l + (frame << (K + 1)) + 2 * j, in.r + (frame << (K + 1)) + 2 * j);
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
KORVEX_AUDIO_THREAD void pipelinedUp (std::vector<Stage>& stages, Planar in, PlanarOut out, int n, std::integer_sequence<int, K...>) noexcept
{
    constexpr int top = static_cast<int> (sizeof... (K)) - 1;
    std::tuple<UpStage<K>...> chain { UpStage<K> (stages[static_cast<size_t> (K)])... };
    Held held {};
    float* l = out.l;
    float* r = out.r;
    for (int i = 0; i < n + top; ++i)
    {
        // The last stage first: it takes what the stage before gave in the previous step.
        (upStep<top - K> (chain, held, in, l, r, i, n), ...);
    }
    (std::get<K> (chain).save (stages[static_cast<size_t> (K)]), ...);
}

template <int... K>
KORVEX_AUDIO_THREAD void pipelinedDown (std::vector<Stage>& stages, Planar in, PlanarOut out, int n, std::integer_sequence<int, K...>) noexcept
{
    constexpr int top = static_cast<int> (sizeof... (K)) - 1;
    std::tuple<DownStage<K>...> chain { DownStage<K> (stages[static_cast<size_t> (K)])... };
    F4 previous[] { load (stages[static_cast<size_t> (K)].delayed)... };
    Held held {};
    for (int i = 0; i < n + top; ++i)
        (downStep<K> (chain, held, previous, in, out, i, n), ...); // stage 0 first, the top stage last
    (std::get<K> (chain).save (stages[static_cast<size_t> (K)]), ...);
    ((store (stages[static_cast<size_t> (K)].delayed, previous[K])), ...);
}

// The framework's maximum-quality settings for stage k of a cascade: transition width and
// stop-band level, narrower and deeper at the first stage.
Stage designStage (int k, bool upwards, double& latency)
{
    const float width = (upwards ? 0.10f : 0.12f) * (k == 0 ? 0.5f : 1.0f);
    const float stopDb = (upwards ? -90.0f : -75.0f) + 10.0f * static_cast<float> (k);
    const auto design = juce::dsp::FilterDesign<float>::designIIRLowpassHalfBandPolyphaseAllpassMethod (width, stopDb);

    std::vector<float> direct, delayed;
    for (int i = 0; i < design.directPath.size(); ++i)
        direct.push_back (design.directPath.getObjectPointer (i)->coefficients[0]);
    for (int i = 1; i < design.delayedPath.size(); ++i)
        delayed.push_back (design.delayedPath.getObjectPointer (i)->coefficients[0]);
    jassert (direct.size() == delayed.size() || direct.size() == delayed.size() + 1);

    Stage st;
    st.pairs = static_cast<int> (delayed.size());
    st.extra = direct.size() > delayed.size();
    for (size_t i = 0; i < delayed.size(); ++i)
        st.coefficients.push_back ({ { direct[i], direct[i], delayed[i], delayed[i] } });
    if (st.extra)
        st.coefficients.push_back ({ { direct.back(), direct.back(), 0.0f, 0.0f } });
    st.states.resize (st.coefficients.size() + 1);

    // Phase of the two branches summed at a low frequency, as the framework measures latency.
    const double w = 2.0 * juce::MathConstants<double>::pi * 1.0e-4;
    auto phase = [w] (const std::vector<float>& alphas, bool delay)
    {
        std::complex<double> h = delay ? std::polar (1.0, -w) : 1.0;
        const std::complex<double> z2 = std::polar (1.0, -2.0 * w);
        for (const float a : alphas)
            h *= (static_cast<double> (a) + z2) / (1.0 + static_cast<double> (a) * z2);
        return h;
    };
    latency += -std::arg (0.5 * (phase (direct, false) + phase (delayed, true))) / w;
    return st;
}

KORVEX_AUDIO_THREAD void snapTiny (Stage& st) noexcept
{
    for (auto& q : st.states)
        for (float& v : q.v)
            if (! (v < -1.0e-8f || v > 1.0e-8f))
                v = 0.0f;
}
} // namespace

void HalfBandOversampler::prepare (int maxBlockSize, int factorLog2, Arithmetic how)
{
    maxBlock = std::max (1, maxBlockSize);
    numStages = std::clamp (factorLog2, 0, 3);
    up.clear();
    down.clear();
    latency = 0.0;
    double stageLatency = 0.0, order = 1.0;
    for (int k = 0; k < numStages; ++k)
    {
        double l = 0.0;
        up.push_back (designStage (k, true, l));
        down.push_back (designStage (k, false, l));
        order *= 2.0;
        stageLatency += l / order;
    }
    latency = stageLatency;
    arithmetic = how;
    for (int k = 0; k < numStages; ++k)
    {
        const auto& u = up[static_cast<size_t> (k)];
        const auto& d = down[static_cast<size_t> (k)];
        const bool designed = u.pairs == upShapes[k].pairs && u.extra == upShapes[k].extra && d.pairs == downShapes[k].pairs
                              && d.extra == downShapes[k].extra;
        jassert (designed); // the pipelined stages are written for these designs
        if (! designed)
            arithmetic = Arithmetic::framework;
    }
    const auto size = static_cast<size_t> (maxBlock * factor());
    for (auto* b : { &planar[0], &planar[1], &bounce[0], &bounce[1] })
        b->assign (2 * size + 4, 0.0f);
    spare.assign (static_cast<size_t> (maxBlock), 0.0f);
    planarChannels[0] = planar[0].data();
    planarChannels[1] = planar[1].data();
    clearStates();
}

void HalfBandOversampler::reset() noexcept { clearStates(); }

void HalfBandOversampler::clearStates() noexcept
{
    for (auto* stages : { &up, &down })
        for (auto& st : *stages)
        {
            std::fill (st.states.begin(), st.states.end(), Quad {});
            st.delayed = {};
        }
}

juce::dsp::AudioBlock<float> HalfBandOversampler::processUp (const float* const* input, int numChannels, int n) noexcept
{
    float* const* out = planarChannels;
    n = std::clamp (n, 0, maxBlock);
    numChannels = std::clamp (numChannels, 1, 2);
    const Planar in { input[0], input[numChannels > 1 ? 1 : 0] };
    if (numStages == 0)
    {
        for (int c = 0; c < numChannels; ++c)
            std::copy (input[c], input[c] + n, out[c]);
    }
    else if (arithmetic == Arithmetic::pipelined)
    {
        const PlanarOut o { out[0], out[1] };
        if (numStages == 1)
            pipelinedUp (up, in, o, n, std::integer_sequence<int, 0> {});
        else if (numStages == 2)
            pipelinedUp (up, in, o, n, std::integer_sequence<int, 0, 1> {});
        else
            pipelinedUp (up, in, o, n, std::integer_sequence<int, 0, 1, 2> {});
    }
    else if (numStages == 1)
    {
        runStage<true> (up[0], in, PlanarOut { out[0], out[1] }, n);
    }
    else
    {
        float* from = bounce[0].data();
        runStage<true> (up[0], in, from, n);
        int m = 2 * n;
        for (int k = 1; k + 1 < numStages; ++k, m *= 2)
        {
            float* to = bounce[static_cast<size_t> (k % 2)].data();
            runStage<true> (up[static_cast<size_t> (k)], static_cast<const float*> (from), to, m);
            from = to;
        }
        runStage<true> (up.back(), static_cast<const float*> (from), PlanarOut { out[0], out[1] }, m);
    }
   #if JUCE_DSP_ENABLE_SNAP_TO_ZERO
    for (auto& st : up)
        snapTiny (st);
   #endif
    return juce::dsp::AudioBlock<float> (out, static_cast<size_t> (numChannels), static_cast<size_t> (n * factor()));
}

void HalfBandOversampler::processDown (float* const* output, int numChannels, int n) noexcept
{
    const float* in[2] { planar[0].data(), planar[1].data() };
    n = std::clamp (n, 0, maxBlock);
    numChannels = std::clamp (numChannels, 1, 2);
    const PlanarOut out { output[0], numChannels > 1 ? output[1] : spare.data() };
    if (numStages == 0)
    {
        for (int c = 0; c < numChannels; ++c)
            std::copy (in[c], in[c] + n, output[c]);
        return;
    }
    const int top = numStages - 1;
    int m = n << top; // output frames of the top stage
    if (arithmetic == Arithmetic::pipelined)
    {
        const Planar i { in[0], in[1] };
        if (numStages == 1)
            pipelinedDown (down, i, out, n, std::integer_sequence<int, 0> {});
        else if (numStages == 2)
            pipelinedDown (down, i, out, n, std::integer_sequence<int, 0, 1> {});
        else
            pipelinedDown (down, i, out, n, std::integer_sequence<int, 0, 1, 2> {});
    }
    else if (numStages == 1)
    {
        runStage<false> (down[0], Planar { in[0], in[1] }, out, n);
    }
    else
    {
        float* to = bounce[0].data();
        runStage<false> (down[static_cast<size_t> (top)], Planar { in[0], in[1] }, to, m);
        for (int k = top - 1; k > 0; --k)
        {
            m /= 2;
            float* next = bounce[static_cast<size_t> ((top - k) % 2)].data();
            runStage<false> (down[static_cast<size_t> (k)], static_cast<const float*> (to), next, m);
            to = next;
        }
        runStage<false> (down[0], static_cast<const float*> (to), out, n);
    }
   #if JUCE_DSP_ENABLE_SNAP_TO_ZERO
    for (auto& st : down)
        snapTiny (st);
   #endif
}
} // namespace drovak::dsp
