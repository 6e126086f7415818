/*
 * Shapes one or two channels with a pre-stage and a post-stage of filters and tanh saturators, the
 * saturators running at four times the sample rate. runPre and runPost are written once for one
 * channel as doubles and two channels as Stereo lanes; two channels move to wide kernels where
 * AVX2 is active. Filter states are loaded from the BoostStage members, run in locals and stored
 * back after each stretch or block. The caller sets previousAmount and amount, and calls
 * updateFilters when the amount changes; gains then ramp between the two amounts over the block,
 * while filter coefficients stay fixed within it.
 */
#include "dsp/BoostStage.h"

#include "dsp/BoostStageKernels.h"
#include "dsp/pedals/StereoKernels.h"
#include "dsp/pedals/StereoLanes.h"

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif


namespace
{
using drovak::dsp::Stereo;

// With stageBias, sets what goes into saturator k at amount d: ((slope - 1) d + 1) x + bias d. At
// d = 0 that is x itself, and at d = 1 it is slope x + bias.
constexpr double stageSlope[3] { 1.9, 2.3, 2.8 };
constexpr double stageBias[3] { 0.3, 0.18, 0.1 };
constexpr float driveCurveDb[11] { 0.0f, 1.0f, 2.4f, 3.6f, 4.7f, 4.9f, 4.5f, 3.5f, 2.0f, 0.2f, -0.8f };

// The three saturators' input gains multiplied together, the gain a small signal would collect on
// the way. For d = 0.5 this is 1.45 * 1.65 * 1.9 = 4.55.
double slopeProduct (double d)
{
    double p = 1.0;
    for (const double g : stageSlope)
        p *= (g - 1.0) * d + 1.0;
    return p;
}

// Divides out the gain the saturator inputs add, so the level follows the drive curve rather than
// the stage slopes. For d = 0.5: 1.758 * 1.6 / 4.55 = 0.62. The lower bound of 0.001 keeps the
// divisor away from zero.
double preGain (double d) { return boostDriveGain (static_cast<float> (d)) * 1.6 / std::max (slopeProduct (d), 0.001); }
// The divisor is the post saturator's input gain at the same amount, so more drive doesn't simply
// mean more level: c = 0 gives 1.15 and c = 0.5 gives 1.15 / 1.225 = 0.94.
double postGain (double c) { return 1.15 / (1.0 + 0.45 * c); }

// Values past +-64 (infinities too) to +-64, NaN to 0.
KORVEX_AUDIO_THREAD void sanitise (float* x, int n) noexcept
{
    // The filters are recursive, so one NaN or infinity would stay in their states for good. That
    // is why runPre and runPost call this before their first filter.
    int i = 0;
#if defined(__SSE2__)
    // max and min give their second operand for NaN, which the mask then sets to 0.
    const __m128 low = _mm_set1_ps (-64.0f), high = _mm_set1_ps (64.0f);
    for (; i + 4 <= n; i += 4)
    {
        const __m128 v = _mm_loadu_ps (x + i);
        _mm_storeu_ps (x + i, _mm_and_ps (_mm_cmpord_ps (v, v), _mm_min_ps (_mm_max_ps (v, low), high)));
    }
#endif
    // The test is negated so that NaN, for which every comparison is false, enters the branch too
    // and falls through both conditions to 0.
    for (; i < n; ++i)
        if (! (std::abs (x[i]) <= 64.0f))
            x[i] = x[i] > 0.0f ? 64.0f : (x[i] < 0.0f ? -64.0f : 0.0f);
}

// The values of C channels side by side: one double, or the two lanes of a Stereo. Each lane sees
// the operations one channel's double does, so both give the same bits.
template <int C>
struct Lanes;

template <>
struct Lanes<1>
{
    using T = double;
    static T all (double v) noexcept { return v; }
    template <typename Get>
    static T gather (Get&& get) noexcept { return get (0); }
    static double at (T v, int) noexcept { return v; }
    static T load (const float* const* x, int i) noexcept { return x[0][i]; }
    static void store (float* const* x, int i, T v) noexcept { x[0][i] = static_cast<float> (v); }
};

template <>
struct Lanes<2>
{
    using T = Stereo;
    static T all (double v) noexcept { return Stereo::both (v); }
    template <typename Get>
    static T gather (Get&& get) noexcept { return Stereo::of (get (0), get (1)); }
    static double at (T v, int c) noexcept { return v.lane (c); }
    static T load (const float* const* x, int i) noexcept { return drovak::dsp::loadStereo (x[0], x[1], i); }
    static void store (float* const* x, int i, T v) noexcept { drovak::dsp::storeStereo (x[0], x[1], i, v); }
};

// flushTiny on the states a stretch leaves: set to 0 below 1e-20, long before a decay reaches the
// denormal range, so the output is the per-sample flush's unless a state falls that low.
using drovak::dsp::flushTiny;

// The same member of each of C stages.
template <int C, typename Get>
auto each (BoostStage* const* stages, Get&& get) noexcept
{
    std::array<std::remove_reference_t<decltype (get (*stages[0]))>*, C> of {};
    for (int c = 0; c < C; ++c)
        of[static_cast<size_t> (c)] = &get (*stages[c]);
    return of;
}

// PedalBiquad::process and DcBlocker::process on C channels' filters, held in registers over a
// stretch; save() puts the states back.
template <int C>
struct BiquadLanes
{
    using L = Lanes<C>;
    using T = typename L::T;
    // Must stay the first data member: the initialisers below read the filters through q, and
    // members are initialised in the order of their declaration.
    std::array<BoostStage::Biquad*, C> q;
    T b0 = L::gather ([this] (int c) { return q[static_cast<size_t> (c)]->b0; });
    T b1 = L::gather ([this] (int c) { return q[static_cast<size_t> (c)]->b1; });
    T b2 = L::gather ([this] (int c) { return q[static_cast<size_t> (c)]->b2; });
    T a1 = L::gather ([this] (int c) { return q[static_cast<size_t> (c)]->a1; });
    T a2 = L::gather ([this] (int c) { return q[static_cast<size_t> (c)]->a2; });
    T s1 = L::gather ([this] (int c) { return q[static_cast<size_t> (c)]->s1; });
    T s2 = L::gather ([this] (int c) { return q[static_cast<size_t> (c)]->s2; });

    explicit BiquadLanes (std::array<BoostStage::Biquad*, C> of) noexcept : q (of) {}
    KORVEX_INLINE T process (T x) noexcept
    {
        const T y = b0 * x + s1;
        // The order matters: s1 needs s2 as the previous sample left it, so s2 is updated last.
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return y;
    }
    // process changes the copies alone, so without this call the next stretch or block would start
    // again from the old states.
    void save() noexcept
    {
        s1 = flushTiny (s1), s2 = flushTiny (s2);
        for (size_t c = 0; c < C; ++c)
            q[c]->s1 = L::at (s1, static_cast<int> (c)), q[c]->s2 = L::at (s2, static_cast<int> (c));
    }
};

template <int C>
struct DcLanes
{
    using L = Lanes<C>;
    using T = typename L::T;
    std::array<BoostStage::Dc*, C> q;
    T R = L::gather ([this] (int c) { return q[static_cast<size_t> (c)]->R; });
    T x1 = L::gather ([this] (int c) { return q[static_cast<size_t> (c)]->x1; });
    T y1 = L::gather ([this] (int c) { return q[static_cast<size_t> (c)]->y1; });

    explicit DcLanes (std::array<BoostStage::Dc*, C> of) noexcept : q (of) {}
    KORVEX_INLINE T process (T x) noexcept
    {
        // A constant input cancels in x - x1 and what is left decays by R per sample; the closer R
        // is to 1, the lower the frequencies that still pass.
        const T y = x - x1 + R * y1;
        x1 = x;
        y1 = y;
        return y;
    }
    void save() noexcept
    {
        // Only y1 feeds back and can decay without end; x1 is just the last input.
        y1 = flushTiny (y1);
        for (size_t c = 0; c < C; ++c)
            q[c]->x1 = L::at (x1, static_cast<int> (c)), q[c]->y1 = L::at (y1, static_cast<int> (c));
    }
};

#if KORVEX_STEREO_KERNELS
// Two channels' filter as the kernels take it: coefficients, then states, each left and right.
void pack (const BiquadLanes<2>& q, double* c, double* s) noexcept
{
    // Writes ten doubles, b0 left, b0 right, b1 left and so on. c is a by-value pointer, so
    // advancing it here doesn't move the caller's.
    for (const Stereo v : { q.b0, q.b1, q.b2, q.a1, q.a2 })
        c[0] = v.left(), c[1] = v.right(), c += 2;
    s[0] = q.s1.left(), s[1] = q.s1.right(), s[2] = q.s2.left(), s[3] = q.s2.right();
}
void pack (const DcLanes<2>& q, double* c, double* s) noexcept
{
    c[0] = q.R.left(), c[1] = q.R.right();
    s[0] = q.x1.left(), s[1] = q.x1.right(), s[2] = q.y1.left(), s[3] = q.y1.right();
}
// Only states come back, since the kernels are handed the coefficients just to read; save() still
// has to run afterwards to flush them and put them into the stages.
void unpack (BiquadLanes<2>& q, const double* s) noexcept { q.s1 = Stereo::of (s[0], s[1]), q.s2 = Stereo::of (s[2], s[3]); }
void unpack (DcLanes<2>& q, const double* s) noexcept { q.x1 = Stereo::of (s[0], s[1]), q.y1 = Stereo::of (s[2], s[3]); }
#endif

// A saturator stage's filters over m values from u to s, on the wide kernel for two channels. With
// `affine` (a gain, then an offset) each output y becomes gain y + offset.
template <int C, typename T>
KORVEX_AUDIO_THREAD void stageFilters (DcLanes<C>& dc, BiquadLanes<C>& highPass, BiquadLanes<C>& lowPass, const T* u, T* s, int m,
                                       const T* affine = nullptr) noexcept
{
#if KORVEX_STEREO_KERNELS
    if constexpr (C == 2)
        if (drovak::dsp::stereo_kernels::avx2Active())
        {
            // Layout for the kernel, with left and right next to each other: R (2), high-pass (10)
            // and low-pass (10) make 22 coefficients; four states each for the DC blocker,
            // high-pass and low-pass make 12. pipelinedStages fills its arrays in the same order.
            double coefficients[22], state[12];
            auto put = [] (double* to, Stereo v) { to[0] = v.left(), to[1] = v.right(); };
            auto get = [] (const double* from) { return Stereo::of (from[0], from[1]); };
            put (coefficients, dc.R);
            double* to = coefficients + 2;
            for (const auto* q : { &highPass, &lowPass })
                for (const Stereo v : { q->b0, q->b1, q->b2, q->a1, q->a2 })
                    put (to, v), to += 2;
            put (state, dc.x1), put (state + 2, dc.y1);
            put (state + 4, highPass.s1), put (state + 6, highPass.s2), put (state + 8, lowPass.s1), put (state + 10, lowPass.s2);
            double scale[4];
            if (affine != nullptr)
                put (scale, affine[0]), put (scale + 2, affine[1]);
            drovak::dsp::boost_stage_kernels::stageFiltersAvx2 (reinterpret_cast<const double*> (u), reinterpret_cast<double*> (s), m,
                                                               coefficients, state, affine != nullptr ? scale : nullptr);
            dc.x1 = get (state), dc.y1 = get (state + 2);
            highPass.s1 = get (state + 4), highPass.s2 = get (state + 6), lowPass.s1 = get (state + 8), lowPass.s2 = get (state + 10);
            return;
        }
#endif
    // Each output depends on u[i] and the states alone, so u and s may be the same array, as
    // runPre uses them.
    if (affine != nullptr)
        for (int i = 0; i < m; ++i)
            s[i] = affine[0] * lowPass.process (highPass.process (dc.process (u[i]))) + affine[1];
    else
        for (int i = 0; i < m; ++i)
            s[i] = lowPass.process (highPass.process (dc.process (u[i])));
}

// True when the amount of each of C stages stays the same over the block: each ramp is then its
// start value, and what depends on it alone is worked out once.
// The n base-rate frames through filter, then times a gain ramping from g0 to g1 over them (g0 throughout
// while steady).
template <typename L, typename Filter>
KORVEX_AUDIO_THREAD void filterWithGainRamp (float* const* x, int n, typename L::T g0, typename L::T g1, bool steady, Filter&& filter) noexcept
{
    using T = typename L::T;
    if (steady)
        for (int i = 0; i < n; ++i)
            L::store (x, i, filter (L::load (x, i)) * g0);
    else
        for (int i = 0; i < n; ++i)
        {
            // The ramp reaches both ends: with n = 5 the shares of g1 are 0, 1/4, 1/2, 3/4 and 1,
            // so the next block, starting from this block's amount, continues without a step. A
            // single frame takes g0, as n - 1 would be zero.
            const T g = n < 2 ? g0 : g0 + L::all (i) * (g1 - g0) / L::all (n - 1);
            L::store (x, i, filter (L::load (x, i)) * g);
        }
}

// The lanes share one code path, so a single moving channel puts both on the ramping one. Exact
// comparison is enough, because BoostPath copies amount to previousAmount before it decides on a
// change.
template <int C>
bool settled (BoostStage* const* stages) noexcept
{
    for (int c = 0; c < C; ++c)
        if (stages[c]->previousAmount != stages[c]->amount)
            return false;
    return true;
}

// Oversampled samples per stretch that the stages run over one after another.
constexpr int stretch = 256;

// The symmetric shape of the pedals' anti-aliased tanh: k = 1, no offset, no bias.
constexpr double tanhShape[6] { 1.0, 1.0, 0.0, 0.0, 1.0, 1.0 };

// The anti-aliased tanh over n values of C interleaved channels, in place.
KORVEX_AUDIO_THREAD void antiAliasedTanh (double* x, int n, double* state, int channels) noexcept
{
    // n counts values over all channels, not frames: m stereo frames are 2 * m. The state holds x1
    // for up to two channels in slots 0 and 1, then e1 in slots 2 and 3.
    drovak::dsp::stereo_kernels::antiAliasedTanh (x, n, tanhShape, state, channels);
}

// Value at oversampled sample j of a ramp from p to a over N samples.
template <typename L>
typename L::T rampAt (typename L::T p, typename L::T a, int j, int N) noexcept
{
    // j counts from the start of the block, not of the stretch, so stretches join up. With p =
    // 0.2, a = 0.4 and N = 5, sample 2 gets 0.2 + 2 * 0.2 / 4 = 0.3.
    return N < 2 ? p : p + L::all (j) * (a - p) / L::all (N - 1);
}

#if KORVEX_STEREO_KERNELS
namespace kernels = drovak::dsp::boost_stage_kernels;

// Frames per piece of the pipelined saturator stages.
constexpr int piece = 128;

// m values of the ramp from p to a over N samples from sample j0, both lanes, into d (16-byte aligned).
KORVEX_AUDIO_THREAD void rampValues (double* d, Stereo p, Stereo a, int j0, int m, int N) noexcept
{
    auto* to = reinterpret_cast<Stereo*> (d);
    for (int i = 0; i < m; ++i)
        to[i] = rampAt<Lanes<2>> (p, a, j0 + i, N);
}

// The three saturator stages of two channels on the wide kernels, over the N oversampled frames of
// v in place: stage k on piece t - k, so each pass runs the filters of up to three stages side by
// side. While steady, affine holds each stage's input gain and offset; otherwise the drive ramps
// from p to a. The filter states are flushed where the stage-by-stage loop flushes them (every
// stretch and at the end).
KORVEX_AUDIO_THREAD void pipelinedStages (BoostStage* const* st, float* const* v, int N, const Stereo (*affine)[2], bool steady, Stereo p,
                                          Stereo a) noexcept
{
    // Stage k reads buffers[k] and writes buffers[k + 1], which stage k + 1 reads in the same
    // pass. That buffer holds the piece stage k finished one pass earlier, so each frame has to be
    // read before it is overwritten. The last buffer collects the finished output.
    alignas (32) double buffers[4][2 * piece], ramps[3][2 * piece];
    double coefficients[3][22], state[3][12], scale[3][4], tanhState[3][4];
    kernels::StageJob jobs[3];
    for (size_t k = 0; k < 3; ++k)
    {
        for (int c = 0; c < 2; ++c)
        {
            const BoostStage& b = *st[c];
            const BoostStage::Dc& dc = b.stageDc[k];
            const BoostStage::Biquad &highPass = b.stageHighPass[k], &lowPass = b.stageLowPass[k];
            double* to = coefficients[k];
            to[c] = dc.R;
            int at = 2;
            for (const auto* q : { &highPass, &lowPass })
                for (const double x : { q->b0, q->b1, q->b2, q->a1, q->a2 })
                    to[at + c] = x, at += 2;
            double* s = state[k];
            s[c] = dc.x1, s[2 + c] = dc.y1, s[4 + c] = highPass.s1, s[6 + c] = highPass.s2, s[8 + c] = lowPass.s1, s[10 + c] = lowPass.s2;
            // Steady, the kernel gets the finished gain and offset. Otherwise it gets the factors
            // that the drive ramp multiplies, so that the gain becomes slope * d + 1 and the
            // offset bias * d.
            if (steady)
                scale[k][c] = affine[k][0].lane (c), scale[k][2 + c] = affine[k][1].lane (c);
            else
                scale[k][c] = stageSlope[k] - 1.0, scale[k][2 + c] = stageBias[k];
            tanhState[k][c] = b.stageTanh[k].x1, tanhState[k][2 + c] = b.stageTanh[k].e1;
        }
        // Stage k's filters apply the input gain and offset of stage k + 1 while writing, hence
        // scale[k + 1]. The last stage has no successor and writes its plain output.
        jobs[k] = { buffers[k], buffers[k + 1], coefficients[k], state[k], k < 2 ? scale[k + 1] : nullptr };
    }
    // What a stretch's save() does: y1 of the DC blocker and the biquads' states.
    auto flush = [] (double* s)
    {
        // Slots 0 and 1 are x1 of the DC blocker, which DcLanes::save doesn't flush either.
        for (int j = 2; j < 12; ++j)
            s[j] = flushTiny (s[j]);
    };
    // Rounds up, so a shorter last piece counts: N = 200 gives two pieces of 128 and 72 frames.
    // length returns 0 for pieces before the first or past the last, which leaves those stages
    // idle.
    const int pieces = (N + piece - 1) / piece;
    auto length = [&] (int q) { return q >= 0 && q < pieces ? std::min (piece, N - q * piece) : 0; };
    // The two extra passes drain the pipeline. With three pieces, pass 0 runs stage 0 on piece 0,
    // pass 2 runs stages 0, 1 and 2 on pieces 2, 1 and 0, and pass 4 runs just stage 2 on piece 2.
    for (int t = 0; t < pieces + 2; ++t)
    {
        int m[3], mask = 0, shortest = piece;
        for (int k = 0; k < 3; ++k)
            if ((m[k] = length (t - k)) > 0)
                mask |= 1 << k, shortest = std::min (shortest, m[k]);
        // In one pass the stages work on pieces t, t - 1 and t - 2, so three ramp buffers used in
        // turn keep each piece's drive values until its last stage has read them.
        for (int k = 0; k < 3 && ! steady; ++k)
            jobs[k].ramp = t >= k ? ramps[(t - k) % 3] : nullptr;
        if (m[0] > 0)
        {
            if (steady)
                kernels::affineFromFloatsAvx2 (v[0] + t * piece, v[1] + t * piece, buffers[0], m[0], scale[0]);
            else
            {
                rampValues (ramps[t % 3], p, a, t * piece, m[0], N);
                kernels::rampFromFloatsAvx2 (v[0] + t * piece, v[1] + t * piece, buffers[0], m[0], ramps[t % 3], scale[0]);
            }
        }
        // The saturators go first: they turn what lies in buffers[k] into the input that the
        // filters of this pass read, and in the same pass those filters write the next piece into
        // buffers[k + 1].
        for (size_t k = 0; k < 3; ++k)
            if (m[k] > 0)
                antiAliasedTanh (buffers[k], 2 * m[k], tanhState[k], 2);
        kernels::threeStageFiltersAvx2 (jobs, mask, shortest, ! steady);
        // Only the last piece can be shorter, and it is the first active stage's: the others finish
        // their full pieces together.
        int longer = 0;
        for (int k = 0; k < 3; ++k)
            if (m[k] > shortest)
                longer |= 1 << k;
        if (longer != 0)
        {
            // With N = 200, pass 1 has 72 frames for stage 0 and 128 for stage 1. The first call
            // runs 72 frames of both, and this one the other 56 of stage 1. Offsets are doubled
            // because a frame is two doubles.
            kernels::StageJob rest[3];
            for (size_t k = 0; k < 3; ++k)
            {
                rest[k] = jobs[k], rest[k].in += 2 * shortest, rest[k].out += 2 * shortest;
                if (rest[k].ramp != nullptr)
                    rest[k].ramp += 2 * shortest;
            }
            kernels::threeStageFiltersAvx2 (rest, longer, piece - shortest, ! steady);
        }
        for (int k = 0; k < 3; ++k)
        {
            const int q = t - k;
            // A stretch is two pieces, so this flushes after pieces 1, 3, 5 and so on, and after
            // the last one, where runPre's own loop would call save().
            if (m[k] > 0 && (((q + 1) * piece) % stretch == 0 || q == pieces - 1))
                flush (state[k]);
        }
        // Writing into v is possible here because stage 0 read this piece two passes ago.
        if (m[2] > 0)
            kernels::toFloatsAvx2 (buffers[3], v[0] + (t - 2) * piece, v[1] + (t - 2) * piece, m[2]);
    }
    for (size_t k = 0; k < 3; ++k)
        for (int c = 0; c < 2; ++c)
        {
            BoostStage& b = *st[c];
            BoostStage::Dc& dc = b.stageDc[k];
            BoostStage::Biquad &highPass = b.stageHighPass[k], &lowPass = b.stageLowPass[k];
            const double* s = state[k];
            dc.x1 = s[c], dc.y1 = s[2 + c], highPass.s1 = s[4 + c], highPass.s2 = s[6 + c], lowPass.s1 = s[8 + c], lowPass.s2 = s[10 + c];
            b.stageTanh[k].x1 = tanhState[k][c], b.stageTanh[k].e1 = tanhState[k][2 + c];
        }
}

// The post-stage's oversampled part of two channels on the wide kernels: gain v + offset (the
// drive's, ramping from p to a unless steady), the saturator, then the low-pass, over stretches of
// v in place.
KORVEX_AUDIO_THREAD void widePost (BoostStage* const* st, float* const* v, int N, bool steady, Stereo p, Stereo a) noexcept
{
    alignas (32) double u[2 * stretch], ramp[2 * stretch];
    double scale[4], coefficients[10], state[4], tanhState[4];
    // Used as they stand only while steady, when p equals a. On a ramp the kernel works out 1 +
    // 0.45 d and 0.06 d from each frame's drive instead.
    const Stereo gain = Stereo::both (1.0) + Stereo::both (0.45) * p, offset = Stereo::both (0.06) * p;
    for (int c = 0; c < 2; ++c)
    {
        const BoostStage& b = *st[c];
        const auto& q = b.postLowPass;
        int at = 0;
        for (const double x : { q.b0, q.b1, q.b2, q.a1, q.a2 })
            coefficients[at + c] = x, at += 2;
        state[c] = q.s1, state[2 + c] = q.s2;
        if (steady)
            scale[c] = gain.lane (c), scale[2 + c] = offset.lane (c);
        else
            scale[c] = 0.45, scale[2 + c] = 0.06;
        tanhState[c] = b.postTanh.x1, tanhState[2 + c] = b.postTanh.e1;
    }
    for (int j0 = 0; j0 < N; j0 += stretch)
    {
        const int m = std::min (stretch, N - j0);
        if (steady)
            kernels::affineFromFloatsAvx2 (v[0] + j0, v[1] + j0, u, m, scale);
        else
        {
            rampValues (ramp, p, a, j0, m, N);
            kernels::rampFromFloatsAvx2 (v[0] + j0, v[1] + j0, u, m, ramp, scale);
        }
        antiAliasedTanh (u, 2 * m, tanhState, 2);
        kernels::biquadToFloatsAvx2 (u, v[0] + j0, v[1] + j0, m, coefficients, state);
        // These four slots are all biquad states, so none is left out, unlike the DC blocker's x1
        // in pipelinedStages.
        for (double& s : state)
            s = flushTiny (s);
    }
    for (int c = 0; c < 2; ++c)
    {
        BoostStage& b = *st[c];
        b.postLowPass.s1 = state[c], b.postLowPass.s2 = state[2 + c];
        b.postTanh.x1 = tanhState[c], b.postTanh.e1 = tanhState[2 + c];
    }
}
#endif

// C channels' saturators over u[0 .. m - 1], in place.
template <int C, typename T>
KORVEX_AUDIO_THREAD void saturate (std::array<BoostStage::TanhMemory*, C> t, T* u, int m) noexcept
{
    // For one channel t[0] and t[C - 1] are the same memory, so the second slot is just a copy.
    // Reading back from c and 2 + c fits both channel counts.
    double state[4] { t[0]->x1, t[C - 1]->x1, t[0]->e1, t[C - 1]->e1 };
    antiAliasedTanh (reinterpret_cast<double*> (u), C * m, state, C);
    for (size_t c = 0; c < C; ++c)
        t[c]->x1 = state[c], t[c]->e1 = state[2 + c];
}
} // namespace

double BoostStage::TanhMemory::process (double u) noexcept
{
    // Slots 1 and 3 belong to a second channel, which a one-channel call doesn't have; they are
    // filled but not read back.
    double state[4] { x1, x1, e1, e1 };
    antiAliasedTanh (&u, 1, state, 1);
    x1 = state[0], e1 = state[2];
    return u;
}

double BoostStage::dcCoefficientFor (double rate) noexcept { return std::pow (0.995, 48000.0 / rate); }

void BoostStage::prepare (double rate, int maxBlock)
{
    sampleRate = static_cast<float> (rate);
    // The factor of four also stands in the filter designs below and in the N = 4 * n of runPre
    // and runPost, so these have to change together with the oversamplers.
    oversampledRate = static_cast<float> (4.0 * rate);
    maxBlockSize = std::max (1, maxBlock);
    preOversampler.prepare (maxBlockSize, 2);
    postOversampler.prepare (maxBlockSize, 2);
    for (auto* dc : { &preInputDc, &preOutputDc, &postOutputDc })
        dc->R = dcCoefficientFor (rate);
    for (auto& dc : stageDc)
        dc.R = dcCoefficientFor (4.0 * rate);
    // Needs sampleRate, set above. restart() comes after it and after the R values, so clear()
    // must leave coefficients alone: nothing sets R again until the next prepare.
    updateFilters();
    restart();
}

// Forgets all signal history but keeps amount and the filter designs. For two channels both stages
// need it, since each holds its own filter states.
void BoostStage::restart()
{
    for (auto* dc : { &preInputDc, &preOutputDc, &postOutputDc, &stageDc[0], &stageDc[1], &stageDc[2] })
        dc->clear();
    for (auto* q : { &preHighPass, &prePeak, &preLowPass, &postHighPass, &postLowPass, &postShelf })
        q->clear();
    for (auto& q : stageHighPass)
        q.clear();
    for (auto& q : stageLowPass)
        q.clear();
    for (auto& t : stageTanh)
        t.clear();
    postTanh.clear();
    preOversampler.reset();
    postOversampler.reset();
}

void BoostStage::updateFilters()
{
    // The cutoffs move linearly with the amount and the band narrows as drive rises. At a = 0.5
    // the pre high-pass is at 18 + 17 = 35 Hz and the pre low-pass at 20000 - 5250 = 14750 Hz.
    // Filters that run between up- and downsampling are designed for fs4, the others for fs;
    // mixing them up would shift the cutoffs by a factor of four.
    const double a = amount, fs = sampleRate, fs4 = 4.0 * static_cast<double> (sampleRate);
    designHighPassBiquad (preHighPass, fs, 18.0 + 34.0 * a, 0.707);
    designPeakingBiquad (prePeak, fs, 2400.0, 0.8, 3.5 * a);
    designLowPassBiquad (preLowPass, fs, 20000.0 - 10500.0 * a, 0.707);
    const double highPass[3] { 60.0, 77.0, 100.0 }, lowPass[3] { 9000.0, 11000.0, 12500.0 };
    for (size_t k = 0; k < 3; ++k)
    {
        designHighPassBiquad (stageHighPass[k], fs4, 18.0 + highPass[k] * a, 0.707);
        designLowPassBiquad (stageLowPass[k], fs4, 20000.0 - lowPass[k] * a, 0.707);
    }
    designHighPassBiquad (postHighPass, fs, 18.0 + 27.0 * a, 0.707);
    designLowPassBiquad (postLowPass, fs4, 20000.0 - 11500.0 * a, 0.707);
    designLowShelfBiquad (postShelf, fs, 150.0, 1.5 * a, 0.9);
}

// In order: sanitise, DC blocker, high-pass and peak at the base rate; upsample; three rounds of
// tanh, DC blocker, high-pass and low-pass; downsample; then low-pass, DC blocker and the
// compensating gain. The wide branches must keep this order and leave the same states behind.
template <int C>
void BoostStage::runPre (BoostStage* const* st, float* const* x, int n) noexcept
{
    using L = Lanes<C>;
    using T = typename L::T;
    for (int c = 0; c < C; ++c)
        sanitise (x[c], n);
    {
        DcLanes<C> dc (each<C> (st, [] (BoostStage& b) -> Dc& { return b.preInputDc; }));
        BiquadLanes<C> highPass (each<C> (st, [] (BoostStage& b) -> Biquad& { return b.preHighPass; }));
        BiquadLanes<C> peak (each<C> (st, [] (BoostStage& b) -> Biquad& { return b.prePeak; }));
        bool wide = false;
#if KORVEX_STEREO_KERNELS
        // The same three filters as a saturator stage's, so its kernel runs them.
        if constexpr (C == 2)
            if (drovak::dsp::stereo_kernels::avx2Active())
            {
                alignas (32) T y[piece];
                for (int i0 = 0; i0 < n; i0 += piece)
                {
                    const int m = std::min (piece, n - i0);
                    kernels::toDoublesAvx2 (x[0] + i0, x[1] + i0, reinterpret_cast<double*> (y), m);
                    // The peak filter takes the low-pass place; the kernel just runs two biquads
                    // after a DC blocker. Reading and writing y is fine, as each frame is read
                    // before it is written.
                    stageFilters (dc, highPass, peak, y, y, m);
                    kernels::toFloatsAvx2 (reinterpret_cast<const double*> (y), x[0] + i0, x[1] + i0, m);
                }
                wide = true;
            }
#endif
        for (int i = 0; i < n && ! wide; ++i)
            L::store (x, i, peak.process (highPass.process (dc.process (L::load (x, i)))));
        // Needed on both paths, because the wide one also hands its states back to these lanes and
        // not to the stages.
        dc.save(), highPass.save(), peak.save();
    }

    // The first stage's oversampler carries both channels, so for two channels the right stage's
    // own oversampler isn't used and its history stands still.
    auto up = st[0]->preOversampler.processUp (x, C, n);
    float* v[C];
    for (int c = 0; c < C; ++c)
        v[c] = up.getChannelPointer (static_cast<size_t> (c));
    const int N = 4 * n;
    const T p = L::gather ([&] (int c) { return static_cast<double> (st[c]->previousAmount); });
    const T a = L::gather ([&] (int c) { return static_cast<double> (st[c]->amount); });
    const bool steady = settled<C> (st);
    // While steady each stage's input is gain s + offset, the gain and offset worked out once; the
    // filters of the stage before apply them as they write.
    T affine[3][2];
    // For an amount of 0.5 the gain and offset pairs are 1.45 and 0.15, 1.65 and 0.09, then 1.9
    // and 0.05. They are built from p alone, so they hold only while p equals a.
    for (size_t k = 0; k < 3; ++k)
        affine[k][0] = L::all (stageSlope[k] - 1.0) * p + L::all (1.0), affine[k][1] = p * L::all (stageBias[k]);
    bool wide = false;
#if KORVEX_STEREO_KERNELS
    if constexpr (C == 2)
        if (drovak::dsp::stereo_kernels::avx2Active())
            pipelinedStages (st, v, N, affine, steady, p, a), wide = true;
#endif
    T d[stretch], s[stretch], u[stretch];
    for (int j0 = 0; j0 < N && ! wide; j0 += stretch)
    {
        const int m = std::min (stretch, N - j0);
        // A steady stretch starts with u already scaled for the first saturator. A ramping one
        // keeps the plain signal in s and the drive in d, and forms u anew for each stage.
        if (steady)
            for (int i = 0; i < m; ++i)
                u[i] = affine[0][0] * L::load (v, j0 + i) + affine[0][1];
        else
            for (int i = 0; i < m; ++i)
                s[i] = L::load (v, j0 + i), d[i] = rampAt<L> (p, a, j0 + i, N);
        for (size_t k = 0; k < 3; ++k)
        {
            if (! steady)
            {
                const T slope = L::all (stageSlope[k] - 1.0), bias = L::all (stageBias[k]);
                for (int i = 0; i < m; ++i)
                    u[i] = (slope * d[i] + L::all (1.0)) * s[i] + d[i] * bias;
            }
            saturate<C> (each<C> (st, [k] (BoostStage& b) -> TanhMemory& { return b.stageTanh[k]; }), u, m);
            DcLanes<C> dc (each<C> (st, [k] (BoostStage& b) -> Dc& { return b.stageDc[k]; }));
            BiquadLanes<C> highPass (each<C> (st, [k] (BoostStage& b) -> Biquad& { return b.stageHighPass[k]; }));
            BiquadLanes<C> lowPass (each<C> (st, [k] (BoostStage& b) -> Biquad& { return b.stageLowPass[k]; }));
            // While steady, the first two stages write the next stage's finished input back into
            // u; the last writes plain output to s, which goes back to v. On a ramp each stage
            // writes s, from which the next u is formed.
            if (steady && k < 2)
                stageFilters (dc, highPass, lowPass, u, u, m, affine[k + 1]);
            else
                stageFilters (dc, highPass, lowPass, u, s, m);
            dc.save(), highPass.save(), lowPass.save();
        }
        for (int i = 0; i < m; ++i)
            L::store (v, j0 + i, s[i]);
    }
    st[0]->preOversampler.processDown (x, C, n);

    // The gain itself is ramped between its values at the two amounts, not worked out again for
    // each sample's amount.
    const T g0 = L::gather ([&] (int c) { return preGain (st[c]->previousAmount); });
    const T g1 = L::gather ([&] (int c) { return preGain (st[c]->amount); });
    BiquadLanes<C> lowPass (each<C> (st, [] (BoostStage& b) -> Biquad& { return b.preLowPass; }));
    DcLanes<C> dc (each<C> (st, [] (BoostStage& b) -> Dc& { return b.preOutputDc; }));
    wide = false;
#if KORVEX_STEREO_KERNELS
    if constexpr (C == 2)
        if (drovak::dsp::stereo_kernels::avx2Active())
        {
            double c[12], state[8];
            const double gains[] { g0.left(), g0.right(), g1.left(), g1.right() };
            // Low-pass first, then DC blocker, as in the loop below: 10 + 2 coefficients and 4 + 4
            // states. runPost packs its pair the other way round because its DC blocker comes
            // first.
            pack (lowPass, c, state), pack (dc, c + 10, state + 4);
            kernels::biquadDcAvx2 (x[0], x[1], n, c, state, gains, steady);
            unpack (lowPass, state), unpack (dc, state + 4);
            wide = true;
        }
#endif
    if (! wide)
        filterWithGainRamp<L> (x, n, g0, g1, steady, [&] (T v) { return dc.process (lowPass.process (v)); });
    lowPass.save(), dc.save();
}

// The models' output passes sanitise and a high-pass, one oversampled saturator with a low-pass,
// then at the base rate a DC blocker, a shelf and the make-up gain. Loading, wide branches and
// saving follow the pattern of runPre.
template <int C>
void BoostStage::runPost (BoostStage* const* st, float* const* x, int n) noexcept
{
    using L = Lanes<C>;
    using T = typename L::T;
    for (int c = 0; c < C; ++c)
        sanitise (x[c], n);
    {
        BiquadLanes<C> highPass (each<C> (st, [] (BoostStage& b) -> Biquad& { return b.postHighPass; }));
        bool wide = false;
#if KORVEX_STEREO_KERNELS
        if constexpr (C == 2)
            if (drovak::dsp::stereo_kernels::avx2Active())
            {
                double c[10], state[4];
                pack (highPass, c, state);
                kernels::biquadAvx2 (x[0], x[1], n, c, state);
                unpack (highPass, state);
                wide = true;
            }
#endif
        for (int i = 0; i < n && ! wide; ++i)
            L::store (x, i, highPass.process (L::load (x, i)));
        highPass.save();
    }

    auto up = st[0]->postOversampler.processUp (x, C, n);
    float* v[C];
    for (int c = 0; c < C; ++c)
        v[c] = up.getChannelPointer (static_cast<size_t> (c));
    const int N = 4 * n;
    const T p = L::gather ([&] (int c) { return static_cast<double> (st[c]->previousAmount); });
    const T a = L::gather ([&] (int c) { return static_cast<double> (st[c]->amount); });
    const bool steady = settled<C> (st);
    const T g = L::all (1.0) + L::all (0.45) * p, o = L::all (0.06) * p;
    bool wide = false;
#if KORVEX_STEREO_KERNELS
    if constexpr (C == 2)
        if (drovak::dsp::stereo_kernels::avx2Active())
            widePost (st, v, N, steady, p, a), wide = true;
#endif
    T u[stretch];
    for (int j0 = 0; j0 < N && ! wide; j0 += stretch)
    {
        const int m = std::min (stretch, N - j0);
        if (steady)
            for (int i = 0; i < m; ++i)
                u[i] = g * L::load (v, j0 + i) + o;
        else
            for (int i = 0; i < m; ++i)
            {
                const T c = rampAt<L> (p, a, j0 + i, N);
                // Gain and offset at this sample's amount c: for c = 0.5 the saturator gets 1.225
                // x + 0.03. The offset makes the curve asymmetric, and postOutputDc takes out the
                // constant part that results.
                u[i] = (L::all (1.0) + L::all (0.45) * c) * L::load (v, j0 + i) + L::all (0.06) * c;
            }
        saturate<C> (each<C> (st, [] (BoostStage& b) -> TanhMemory& { return b.postTanh; }), u, m);
        BiquadLanes<C> lowPass (each<C> (st, [] (BoostStage& b) -> Biquad& { return b.postLowPass; }));
        for (int i = 0; i < m; ++i)
            L::store (v, j0 + i, lowPass.process (u[i]));
        lowPass.save();
    }
    st[0]->postOversampler.processDown (x, C, n);

    const T h0 = L::gather ([&] (int c) { return postGain (st[c]->previousAmount); });
    const T h1 = L::gather ([&] (int c) { return postGain (st[c]->amount); });
    DcLanes<C> dc (each<C> (st, [] (BoostStage& b) -> Dc& { return b.postOutputDc; }));
    BiquadLanes<C> shelf (each<C> (st, [] (BoostStage& b) -> Biquad& { return b.postShelf; }));
    wide = false;
#if KORVEX_STEREO_KERNELS
    if constexpr (C == 2)
        if (drovak::dsp::stereo_kernels::avx2Active())
        {
            double c[12], state[8];
            const double gains[] { h0.left(), h0.right(), h1.left(), h1.right() };
            // The DC blocker fills coefficients 0 and 1 and states 0 to 3; the shelf follows from
            // coefficient 2 and state 4.
            pack (dc, c, state), pack (shelf, c + 2, state + 4);
            kernels::dcBiquadAvx2 (x[0], x[1], n, c, state, gains, steady);
            unpack (dc, state), unpack (shelf, state + 4);
            wide = true;
        }
#endif
    if (! wide)
        filterWithGainRamp<L> (x, n, h0, h1, steady, [&] (T v) { return shelf.process (dc.process (v)); });
    dc.save(), shelf.save();
}

void BoostStage::processPre (float* x, int n)
{
    // A refused block returns with its samples and the stage's states untouched.
    if (! accepts (n))
        return;
    BoostStage* stages[] { this };
    float* channels[] { x };
    runPre<1> (stages, channels, n);
}

void BoostStage::processPost (float* x, int n)
{
    if (! accepts (n))
        return;
    BoostStage* stages[] { this };
    float* channels[] { x };
    runPost<1> (stages, channels, n);
}

void BoostStage::processPre (BoostStage& left, BoostStage& right, float* l, float* r, int n)
{
    // Both stages have to accept the length before either runs, so the channels are processed
    // together or not at all.
    if (! left.accepts (n) || ! right.accepts (n))
        return;
    BoostStage* stages[] { &left, &right };
    float* channels[] { l, r };
    runPre<2> (stages, channels, n);
}

void BoostStage::processPost (BoostStage& left, BoostStage& right, float* l, float* r, int n)
{
    if (! left.accepts (n) || ! right.accepts (n))
        return;
    BoostStage* stages[] { &left, &right };
    float* channels[] { l, r };
    runPost<2> (stages, channels, n);
}

// Reads the dB curve, whose points lie 0.1 apart, with straight lines between them. a = 0.5 gives
// t = 5, so 4.9 dB or a factor of 1.758. Negative amounts and NaN keep t at 0 and give 0 dB.
float boostDriveGain (float a)
{
    float t = 0.0f;
    int i = 0;
    if (a >= 0.0f)
    {
        t = 10.0f * std::min (a, 1.0f);
        // The index stops at 9 because i + 1 is read as well. For a = 1, t is 10 and i is 9, so t
        // - i = 1 lands exactly on the last point, -0.8 dB.
        i = std::clamp (static_cast<int> (std::floor (t)), 0, 9);
    }
    const float db = driveCurveDb[i] + (driveCurveDb[i + 1] - driveCurveDb[i]) * (t - static_cast<float> (i));
    return std::pow (10.0f, 0.05f * db);
}

float smoothBoostAmount (float amount, float target, int numSamples, double sampleRate)
{
    // One exponential step with a 25 ms time constant, scaled by block length so the speed doesn't
    // depend on how the signal is cut up. 480 samples at 48000 Hz give 1 - exp(-0.4) = 0.33, so
    // from 0 toward 0.5 the first step reaches 0.165.
    const double step = 1.0 - std::exp (-std::max (1, numSamples) / (0.025 * sampleRate));
    const float next = amount + static_cast<float> ((target - amount) * step);
    // An exponential approach would never quite arrive. The snap lets the amount settle and lets
    // BoostPath see it reach 0 after switching off.
    return std::abs (next - target) < 1.0e-4f ? target : next;
}

void BoostMixRamp::prepare (int maxBlockSize)
{
    // Allocates here so that advance has its storage ready on the audio thread; at least one
    // element, even for a block size of zero.
    curve.assign (static_cast<size_t> (std::max (1, maxBlockSize)), 0.0f);
    held = false;
    reset();
}

const float* BoostMixRamp::advance (float& share, float end, int n) noexcept
{
    // Keeps the fill and the ramp inside the storage: a block longer than prepared gets values
    // only for the prepared length.
    n = std::clamp (n, 0, static_cast<int> (curve.size()));
    // The ramp multiplies what it is given, so running it over ones leaves the share of each
    // sample in the curve.
    std::fill (curve.begin(), curve.begin() + n, 1.0f);
    // From 1 to 1 the ramp multiplies by nothing.
    held = share == 1.0f && end == 1.0f;
    // Here the ones already are the shares. held records this, so BoostPath can skip its copies
    // and crossfade.
    if (held)
        return curve.data();
    float* channels[] { curve.data() };
    ramp.process (share, end, channels, 1, n);
    return curve.data();
}
