/*
 * Raises blocks to the oversampled rate and brings them back through chains of half-band stages.
 * prepare must run first: it designs the stages of both directions, picks the arithmetic and sizes
 * the buffers. processUp leaves its result in the planar buffers, the caller changes it in place,
 * and processDown reads those same buffers, so the two calls go in pairs with the same n. Each
 * direction keeps its own filter states from block to block until prepare or reset clears them.
 */
#include "dsp/HalfBandOversampler.h"
#include "dsp/CpuFeatures.h"

#include "dsp/HalfBandPipeline.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <tuple>
#include <utility>
#include <type_traits>

namespace drovak::dsp
{
namespace
{
using Quad = HalfBandOversampler::Quad;
using Stage = HalfBandOversampler::Stage;

inline F4 load (const Quad& q) noexcept { return load (q.v); }
inline void store (Quad& q, F4 a) noexcept { store (q.v, a); }

// The pointers reach into the stage's own vectors, so they hold only until prepare rebuilds the
// stages.
StageData dataOf (Stage& st) noexcept { return { st.coefficients.data()->v, st.states.data()->v, st.delayed.v }; }

// The first-order allpass (a + 1/z) / (1 + a/z) of the low rate, which is (a + z^-2) / (1 + a z^-2)
// at the high rate, in the order of operations of the framework's stages.
template <int P, bool E>
struct Sections
{
    // Working copies for one block. The states must go back through save, or the next block would
    // start from old history and click.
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
    // Each section needs one state: the output is a * x + s and the next state x - a * y. With a =
    // 0.5, s = 0 and inputs 1 then 0, y is 0.5, s becomes 0.75, and the next y is 0.75.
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
            // Computed on all four lanes, but only the direct half is kept: the delayed lanes pass
            // x on, as that branch has one section fewer.
            const F4 y = a[P] * x + s[P];
            s[P] = x - a[P] * y;
            x = directFrom (y, x);
        }
        return x;
    }
};

template <int P, bool E, typename In, typename Out>
KORVEX_AUDIO_THREAD void upStage (Stage& st, In in, Out out, int n) noexcept
{
    Sections<P, E> f (st);
    for (int i = 0; i < n; ++i)
    {
        // Both branches take the same input frame. The direct result becomes output frame 2 * i
        // and the delayed one frame 2 * i + 1, so the second branch's one-sample delay comes from
        // where it is stored, not from a state.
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
    // Carried over from the last block so that the first output frame has its delayed half.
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
        // The even frame of each input pair went through the direct branch and the odd one through
        // the delayed branch, whose output counts one low-rate frame later. Both branches have
        // unity gain at low frequencies, so halving the sum keeps the level.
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
    // Turns the run-time section counts into template arguments, giving each shape loops of fixed
    // length. The key is twice the pairs plus one for the extra section: 3 pairs and an extra give
    // 7. No sections at all, or more than five pairs, lands in default, where the output is left
    // unwritten.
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

// The framework's maximum-quality settings for stage k of a cascade: transition width and
// stop-band level, narrower and deeper at the first stage.
Stage designStage (int k, bool upwards, double& latency)
{
    // Upwards, stages 0, 1 and 2 get widths 0.05, 0.10 and 0.10 with levels of -90, -80 and -70
    // dB; downwards 0.06, 0.12 and 0.12 with -75, -65 and -55 dB.
    const float width = (upwards ? 0.10f : 0.12f) * (k == 0 ? 0.5f : 1.0f);
    const float stopDb = (upwards ? -90.0f : -75.0f) + 10.0f * static_cast<float> (k);
    const auto design = juce::dsp::FilterDesign<float>::designIIRLowpassHalfBandPolyphaseAllpassMethod (width, stopDb);

    std::vector<float> direct, delayed;
    for (int i = 0; i < design.directPath.size(); ++i)
        direct.push_back (design.directPath.getObjectPointer (i)->coefficients[0]);
    // Starts at 1 because the first entry of the delayed path is the plain one-sample delay, which
    // the stages supply through frame order and the phase sum below as a factor of its own.
    for (int i = 1; i < design.delayedPath.size(); ++i)
        delayed.push_back (design.delayedPath.getObjectPointer (i)->coefficients[0]);
    jassert (direct.size() == delayed.size() || direct.size() == delayed.size() + 1);

    Stage st;
    st.pairs = static_cast<int> (delayed.size());
    st.extra = direct.size() > delayed.size();
    for (size_t i = 0; i < delayed.size(); ++i)
        st.coefficients.push_back ({ { direct[i], direct[i], delayed[i], delayed[i] } });
    // The zeros only fill the vector, since the delayed lanes of this section's result are
    // discarded.
    if (st.extra)
        st.coefficients.push_back ({ { direct.back(), direct.back(), 0.0f, 0.0f } });
    st.states.resize (st.coefficients.size() + 1);

    // Phase of the two branches summed at a low frequency, as the framework measures latency.
    const double w = 2.0 * juce::MathConstants<double>::pi * 1.0e-4;
    // Response of one branch at w radians per high-rate sample. A section's unit delay spans two
    // such samples, hence z2.
    auto phase = [w] (const std::vector<float>& alphas, bool delay)
    {
        std::complex<double> h = delay ? std::polar (1.0, -w) : 1.0;
        const std::complex<double> z2 = std::polar (1.0, -2.0 * w);
        for (const float a : alphas)
            h *= (static_cast<double> (a) + z2) / (1.0 + static_cast<double> (a) * z2);
        return h;
    };
    // The frequency is low enough for the phase not to wrap, so minus the phase over w is the
    // delay in samples of this stage's higher rate. It is added to what the caller passed, which
    // lets one variable collect both directions.
    latency += -std::arg (0.5 * (phase (direct, false) + phase (delayed, true))) / w;
    return st;
}

KORVEX_AUDIO_THREAD void snapTiny (Stage& st) noexcept
{
    // The test is negated so that a NaN, which fails both comparisons, is cleared along with the
    // tiny values.
    for (auto& q : st.states)
        for (float& v : q.v)
            if (! (v < -1.0e-8f || v > 1.0e-8f))
                v = 0.0f;
}
} // namespace

bool half_band_kernels::fmaPresent() noexcept
{
#if KORVEX_OVERSAMPLER_FMA_KERNELS
    return drovak::dsp::cpu_features::avx2AndFma();
#else
    return false;
#endif
}

// Arguments out of range are clamped: a block size below 1 becomes 1, and a factorLog2 of 0 or
// less leaves no stages, so processing only copies.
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
        // l holds the up and down delays of stage k at 2^(k + 1) times the base rate: 6 samples at
        // stage 1 count as 6 / 4 = 1.5 base-rate samples.
        stageLatency += l / order;
    }
    latency = stageLatency;
    arithmetic = how;
    for (int k = 0; k < numStages; ++k)
    {
        const auto& u = up[static_cast<size_t> (k)];
        const auto& d = down[static_cast<size_t> (k)];
        // The pipelined kernels have their section counts fixed at compile time, so one stage with
        // other counts sends the whole cascade, in both directions, to the framework path.
        const bool designed = u.pairs == upShapes[k].pairs && u.extra == upShapes[k].extra && d.pairs == downShapes[k].pairs
                              && d.extra == downShapes[k].extra;
        jassert (designed); // the pipelined stages are written for these designs
        if (! designed)
            arithmetic = Arithmetic::framework;
    }
    fused = arithmetic == Arithmetic::pipelined && half_band_kernels::fmaPresent();
    // Interleaved data takes two floats per frame: a maxBlock of 512 at factor 4 gives 2 * 2048 +
    // 4 = 4100 floats per buffer.
    const auto size = static_cast<size_t> (maxBlock * factor());
    for (auto* b : { &planar[0], &planar[1], &bounce[0], &bounce[1] })
        b->assign (2 * size + 4, 0.0f);
    spare.assign (static_cast<size_t> (maxBlock), 0.0f);
    // Taken after the assigns, which may move the storage.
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
            // The two forms of arithmetic store different quantities in these states, but all
            // zeros means silence to both.
            std::fill (st.states.begin(), st.states.end(), Quad {});
            st.delayed = {};
        }
}

juce::dsp::AudioBlock<float> HalfBandOversampler::processUp (const float* const* input, int numChannels, int n) noexcept
{
    float* const* out = planarChannels;
    n = std::clamp (n, 0, maxBlock);
    numChannels = std::clamp (numChannels, 1, 2);
    // In mono both lanes filter the same channel, and the second result stays out of the returned
    // block.
    const Planar in { input[0], input[numChannels > 1 ? 1 : 0] };
    if (numStages == 0)
    {
        for (int c = 0; c < numChannels; ++c)
            std::copy (input[c], input[c] + n, out[c]);
    }
    else if (arithmetic != Arithmetic::framework)
    {
        StageData data[maxStages];
        for (int k = 0; k < numStages; ++k)
            data[k] = dataOf (up[static_cast<size_t> (k)]);
#if KORVEX_OVERSAMPLER_FMA_KERNELS
        if (fused)
            half_band_kernels::pipelinedUpFma (data, numStages, in.l, in.r, out[0], out[1], n);
        else
#endif
            pipelinedUp (data, numStages, in, PlanarOut { out[0], out[1] }, n);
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
        // Only a three-stage cascade enters this loop, once, going from bounce[0] to bounce[1] so
        // that input and output never overlap. With n = 64 the stages give 128, 256 and 512
        // frames.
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
    // The right lane is computed in mono too, so spare takes its n samples.
    const PlanarOut out { output[0], numChannels > 1 ? output[1] : spare.data() };
    if (numStages == 0)
    {
        for (int c = 0; c < numChannels; ++c)
            std::copy (in[c], in[c] + n, output[c]);
        return;
    }
    const int top = numStages - 1;
    // With three stages and n = 64 the top stage turns 512 frames into m = 256; the loop below
    // halves that to 128 for stage 1, and stage 0 ends at 64.
    int m = n << top; // output frames of the top stage
    if (arithmetic != Arithmetic::framework)
    {
        StageData data[maxStages];
        for (int k = 0; k < numStages; ++k)
            data[k] = dataOf (down[static_cast<size_t> (k)]);
#if KORVEX_OVERSAMPLER_FMA_KERNELS
        if (fused)
            half_band_kernels::pipelinedDownFma (data, numStages, in[0], in[1], out.l, out.r, n);
        else
#endif
            pipelinedDown (data, numStages, Planar { in[0], in[1] }, out, n);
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
