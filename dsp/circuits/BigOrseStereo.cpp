// Both channels of the circuit overdrive side by side: every step of BigOrseCircuit::processSample
// in the same order of operations, two double lanes at a time, so each lane gives that channel's
// output to the bit.
#include "dsp/circuits/BigOrseCircuit.h"

#include "dsp/pedals/StereoKernels.h"
#include "dsp/pedals/StereoLanes.h"

#include <type_traits>

namespace drovak::dsp
{
#if KORVEX_STEREO_SSE
namespace
{
using D2 = lanewise::Lane2;
using lanewise::lane0;
using lanewise::lane1;
using lanewise::twoLanes;
using lanewise::magnitude;
using lanewise::select;
inline D2 all (double x) noexcept { return lanewise::all2 (x); }
inline D2 clampTo (D2 x, double lo, double hi) noexcept { return { _mm_min_pd (_mm_max_pd (x.v, _mm_set1_pd (lo)), _mm_set1_pd (hi)) }; }
inline __m128 toFloat (D2 a) noexcept { return _mm_cvtpd_ps (a.v); }
inline D2 fromFloat (__m128 a) noexcept { return { _mm_cvtps_pd (a) }; }

struct Biquad2
{
    D2 b0, b1, b2, a1, a2, s1, s2;

    Biquad2 (const CircuitBiquad& l, const CircuitBiquad& r) noexcept
        : b0 (all (l.b0)), b1 (all (l.b1)), b2 (all (l.b2)), a1 (all (l.a1)), a2 (all (l.a2)), s1 (twoLanes (l.s1, r.s1)), s2 (twoLanes (l.s2, r.s2))
    {
    }
    void save (CircuitBiquad& l, CircuitBiquad& r) const noexcept
    {
        l.s1 = lane0 (s1), r.s1 = lane1 (s1);
        l.s2 = lane0 (s2), r.s2 = lane1 (s2);
    }
    KORVEX_AUDIO_THREAD KORVEX_INLINE D2 process (D2 x) noexcept
    {
        const D2 y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return y;
    }
};

// A first-order section (b2 = a2 = 0): Biquad2 without its second state, which stays 0.
struct FirstOrder2
{
    D2 b0, b1, a1, s1;

    FirstOrder2 (const CircuitBiquad& l, const CircuitBiquad& r) noexcept
        : b0 (all (l.b0)), b1 (all (l.b1)), a1 (all (l.a1)), s1 (twoLanes (l.s1, r.s1))
    {
    }
    void save (CircuitBiquad& l, CircuitBiquad& r) const noexcept { l.s1 = lane0 (s1), r.s1 = lane1 (s1); }
    KORVEX_AUDIO_THREAD KORVEX_INLINE D2 process (D2 x) noexcept
    {
        const D2 y = b0 * x + s1;
        s1 = b1 * x - a1 * y;
        return y;
    }
};

// Four double lanes: the left and right channel of half 0 and then of half 1 of a
// PairedNetworkForm. Written as a vector of the compiler's, so the AVX2 copy takes each operation
// in one instruction and the baseline in two.
typedef double Lane4 __attribute__ ((vector_size (32)));
inline D2 lowHalf (const Lane4& a) noexcept { return { __builtin_shufflevector (a, a, 0, 1) }; }
inline D2 highHalf (const Lane4& a) noexcept { return { __builtin_shufflevector (a, a, 2, 3) }; }

struct Paired4
{
    static constexpr int states = PairedNetworkForm::states, rows = PairedNetworkForm::rows;
    Lane4 c[rows][PairedNetworkForm::terms], s[states];

    Paired4 (const PairedNetworkForm& l, const PairedNetworkForm& r) noexcept
    {
        KORVEX_UNROLL
        for (int i = 0; i < rows; ++i)
        {
            KORVEX_UNROLL
            for (int t = 0; t < PairedNetworkForm::terms; ++t)
                c[i][t] = Lane4 { l.c[i][t][0], l.c[i][t][0], l.c[i][t][1], l.c[i][t][1] };
        }
        KORVEX_UNROLL
        for (int i = 0; i < states; ++i)
            s[i] = Lane4 { l.s[i][0], r.s[i][0], l.s[i][1], r.s[i][1] };
    }
    void save (PairedNetworkForm& l, PairedNetworkForm& r) const noexcept
    {
        KORVEX_UNROLL
        for (int i = 0; i < states; ++i)
        {
            l.s[i][0] = s[i][0], r.s[i][0] = s[i][1];
            l.s[i][1] = s[i][2], r.s[i][1] = s[i][3];
        }
    }
    // One step for u in both channels; out gets row 4 (vA of both, then iC of both).
    KORVEX_AUDIO_THREAD KORVEX_INLINE void process (D2 u, Lane4& out) noexcept
    {
        const Lane4 uu = __builtin_shufflevector (u.v, u.v, 0, 1, 0, 1);
        Lane4 next[rows];
        KORVEX_UNROLL
        for (int i = 0; i < rows; ++i)
        {
            Lane4 sum = c[i][0] * uu;
            KORVEX_UNROLL
            for (int k = 0; k < states; ++k)
                sum = sum + c[i][k + 1] * s[k];
            next[i] = sum;
        }
        KORVEX_UNROLL
        for (int i = 0; i < states; ++i)
            s[i] = next[i];
        out = next[rows - 1];
    }
};

struct Clipper2
{
    D2 Ca[2], Da, A[2][2], B[2], E[2], Ci[2], Di, Ei, CaE, z[2], w, b;

    Clipper2 (const ClipperNetworkForm& l, const ClipperNetworkForm& r) noexcept
        : Da (all (l.Da)), Di (all (l.Di)), Ei (all (l.Ei)), CaE (all (l.CaE)), w (twoLanes (l.w, r.w)), b (twoLanes (l.b, r.b))
    {
        KORVEX_UNROLL
        for (int k = 0; k < 2; ++k)
        {
            Ca[k] = all (l.Ca[k]);
            Ci[k] = all (l.Ci[k]);
            B[k] = all (l.B[k]);
            E[k] = all (l.E[k]);
            z[k] = twoLanes (l.z[k], r.z[k]);
            KORVEX_UNROLL
            for (int j = 0; j < 2; ++j)
                A[k][j] = all (l.A[k][j]);
        }
    }
    void save (ClipperNetworkForm& l, ClipperNetworkForm& r) const noexcept
    {
        KORVEX_UNROLL
        for (int k = 0; k < 2; ++k)
            l.z[k] = lane0 (z[k]), r.z[k] = lane1 (z[k]);
        l.w = lane0 (w), r.w = lane1 (w);
        l.b = lane0 (b), r.b = lane1 (b);
    }
    KORVEX_AUDIO_THREAD KORVEX_INLINE D2 wave (D2 v) const noexcept { return (Da * v + w) + CaE * b; }
    // The part of a step that waits on no answer: B v + A z, and Ca times it (the next wave's share).
    struct Free
    {
        D2 s[2], w;
    };
    KORVEX_AUDIO_THREAD KORVEX_INLINE Free unanswered (D2 v) const noexcept
    {
        Free f;
        KORVEX_UNROLL
        for (int j = 0; j < 2; ++j)
        {
            D2 s = B[j] * v;
            KORVEX_UNROLL
            for (int k = 0; k < 2; ++k)
                s = s + A[j][k] * z[k];
            f.s[j] = s;
        }
        f.w = Ca[0] * f.s[0] + Ca[1] * f.s[1];
        return f;
    }
    // The wave after the step of f for the input vNext, were that step's answer bGuess.
    KORVEX_AUDIO_THREAD KORVEX_INLINE D2 nextWave (const Free& f, D2 vNext, D2 bGuess) const noexcept { return (Da * vNext + f.w) + CaE * bGuess; }
    KORVEX_AUDIO_THREAD KORVEX_INLINE D2 step (D2 v, const Free& f, D2 answer) noexcept
    {
        D2 i = Di * v + Ei * answer;
        KORVEX_UNROLL
        for (int k = 0; k < 2; ++k)
            i = i + Ci[k] * z[k];
        w = f.w;
        b = answer;
        KORVEX_UNROLL
        for (int j = 0; j < 2; ++j)
            z[j] = f.s[j] + E[j] * answer;
        return i;
    }
};

} // namespace

// The two circuits' states as lanes over a run of samples. Each lane sees the operations of
// processSample in its order.
struct BigOrseCircuit::StereoLanes
{
    using Pair = decltype (ClipperNetwork::D1);

    Biquad2 f2;
    FirstOrder2 f1, f3, f4, f5;
    Paired4 networks;
    Clipper2 clipper;
    SecondOrderMean<D2> clamp;
    Pair::Lanes pairs;
    const Pair& pair;
    bool antiAliased;
    // The clean currents of both channels by sample, [iA left, iA right, iC left, iC right]: sample
    // i in slot i % 8, the run's first in slot 0 and the two before it in slots 6 and 7.
    Lane4 currents[8];
    int samples = 0; // in the last run

    // Inlined with save, so the lanes are never seen outside the run and the compiler keeps
    // its states where it likes (an outlined call in the run cannot reach them).
    KORVEX_INLINE StereoLanes (const BigOrseCircuit& left, const BigOrseCircuit& right) noexcept
        : f2 (left.F2, right.F2), f1 (left.F1, right.F1), f3 (left.F3, right.F3), f4 (left.F4, right.F4), f5 (left.F5, right.F5),
          networks (left.networks, right.networks),
          clipper (left.clipperForm, right.clipperForm), clamp (twoLanes (left.clipperClamp, right.clipperClamp)),
          pairs (Pair::lanes (left.clipper.D1, right.clipper.D1)), pair (left.clipper.D1), antiAliased (left.antiAliased),
          currents {}
    {
        for (int k = 0; k < 2; ++k)
            currents[6 + k] = Lane4 { left.delayedA[k], right.delayedA[k], left.delayedC[k], right.delayedC[k] };
    }

    KORVEX_INLINE void save (BigOrseCircuit& left, BigOrseCircuit& right) const noexcept
    {
        f1.save (left.F1, right.F1);
        f2.save (left.F2, right.F2);
        f3.save (left.F3, right.F3);
        f4.save (left.F4, right.F4);
        f5.save (left.F5, right.F5);
        networks.save (left.networks, right.networks);
        clipper.save (left.clipperForm, right.clipperForm);
        splitLanes (clamp, left.clipperClamp, right.clipperClamp);
        Pair::keep (pairs, left.clipper.D1, right.clipper.D1);
        // Plain, the currents are not delayed.
        if (antiAliased)
            for (int k = 0; k < 2; ++k)
            {
                const Lane4& d = currents[(samples - 2 + k) & 7];
                left.delayedA[k] = d[0], right.delayedA[k] = d[1], left.delayedC[k] = d[2], right.delayedC[k] = d[3];
            }
    }

    KORVEX_AUDIO_THREAD KORVEX_INLINE void run (float* l, float* r, int n) noexcept
    {
        // The clean networks run `lead` samples ahead of the clipper loop, which waits on nothing
        // but its own last sample (the processor overlaps the two).
        constexpr int lead = 2, ring = 4;
        D2 clipperIn[ring];
        // The clamp and the diode pair each answer a sample late: the clean currents wait two
        // samples so the three still add in phase.
        const int delay = antiAliased ? 2 : 0;
        samples = n;
        const auto clean = [&] (int i) KORVEX_INLINE_LAMBDA
        {
            const int j = i & (ring - 1);
            const D2 u = f1.process (fromFloat (_mm_setr_ps (l[i], r[i], 0.0f, 0.0f)));
            Lane4 out; // vA, vA, iC, iC
            networks.process (u, out);
            const D2 gainStage = f2.process (lowHalf (out));
            clipperIn[j] = antiAliased ? AntiAliasedClamp::process (gainStage, clipperLimit, clamp, lanewise::all2)
                                       : clampTo (gainStage, -clipperLimit, clipperLimit);
            currents[i & 7] = __builtin_shufflevector (networks.s[3], out, 0, 1, 6, 7);
        };
        for (int i = 0; i < ring; ++i)
            clipperIn[i] = all (0.0);
        for (int i = 0; i < lead && i < n; ++i)
            clean (i);
        // The diode pair's table segment for each wave is fetched a sample ahead, for a wave guessed
        // before the last answer is known: the network's next step without it and that answer
        // extrapolated from the two before (it enters the wave scaled by CaE, about 0.0025). A wrong
        // guess only costs the fetch again.
        using Solver = VelmorCentaur::DiodePairSolver;
        Solver::Guess guess = pair.diodeSolver().guess (Solver::tablePosition (magnitude (clipper.wave (clipperIn[0])), lanewise::all2));
        D2 bBefore = clipper.b;
        for (int i = 0; i < n; ++i)
        {
            if (i + lead < n)
                clean (i + lead);
            const int j = i & (ring - 1);
            // The clipper network around its diode pair, then the summed current through the
            // transimpedance, treble and output filters.
            const D2 a = clipper.wave (clipperIn[j]);
            const auto part = clipper.unanswered (clipperIn[j]);
            const D2 aGuess = clipper.nextWave (part, clipperIn[(i + 1) & (ring - 1)], clipper.b + (clipper.b - bBefore));
            const Solver::Guess nextGuess = pair.diodeSolver().guess (Solver::tablePosition (magnitude (aGuess), lanewise::all2));
            bBefore = clipper.b;
            const D2 b = pair.reflect (pairs, a, guess);
            guess = nextGuess;
            const D2 iB = clipper.step (clipperIn[j], part, b);
            const Lane4& iAC = currents[(i - delay) & 7];
            const D2 sum = (lowHalf (iAC) + iB) + highHalf (iAC);
            D2 y = clampTo (f3.process (sum), railLow, railHigh);
            y = clampTo (f4.process (y), railLow, railHigh);
            const __m128 out = toFloat (flushTiny (f5.process (y)));
            _mm_store_ss (l + i, out);
            _mm_store_ss (r + i, _mm_shuffle_ps (out, out, _MM_SHUFFLE (1, 1, 1, 1)));
        }
    }
};

namespace
{
// The lanes are locals here, so the compiler keeps what it can of them in registers.
void runBaseline (BigOrseCircuit& left, BigOrseCircuit& right, float* l, float* r, int n) noexcept
{
    BigOrseCircuit::StereoLanes lanes (left, right);
    lanes.run (l, r, n);
    lanes.save (left, right);
}

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
 #define KORVEX_BIGORSE_AVX2 1
// The same code in the AVX2 encoding (three-operand forms; no FMA, so every operation rounds alike).
__attribute__ ((target ("avx2"))) void runAvx2 (BigOrseCircuit& left, BigOrseCircuit& right, float* l, float* r, int n) noexcept
{
    BigOrseCircuit::StereoLanes lanes (left, right);
    lanes.run (l, r, n);
    lanes.save (left, right);
}
#else
 #define KORVEX_BIGORSE_AVX2 0
#endif
} // namespace

void BigOrseCircuit::processStereo (BigOrseCircuit& left, BigOrseCircuit& right, float* l, float* r, int n) noexcept
{
    const auto& leftPair = left.clipper.D1;
    const auto firstOrder = [] (const CircuitBiquad& f) { return f.b2 == 0.0 && f.a2 == 0.0 && f.s2 == 0.0; };
    if (! (firstOrder (left.F1) && firstOrder (left.F3) && firstOrder (left.F4) && firstOrder (left.F5)) || left.directNetworks
        || right.directNetworks || left.antiAliased != right.antiAliased || leftPair.exactSolve
        || right.clipper.D1.exactSolve || leftPair.antiAliased != right.clipper.D1.antiAliased
        || leftPair.diodeSolver().slope() != right.clipper.D1.diodeSolver().slope())
    {
        for (int i = 0; i < n; ++i)
        {
            l[i] = left.processSample (l[i]);
            r[i] = right.processSample (r[i]);
        }
    }
    else
    {
#if KORVEX_BIGORSE_AVX2
        if (stereo_kernels::avx2Active())
            runAvx2 (left, right, l, r, n);
        else
#endif
            runBaseline (left, right, l, r, n);
    }
    left.flushTinyStates();
    right.flushTinyStates();
}
#else
void BigOrseCircuit::processStereo (BigOrseCircuit& left, BigOrseCircuit& right, float* l, float* r, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        l[i] = left.processSample (l[i]);
        r[i] = right.processSample (r[i]);
    }
    left.flushTinyStates();
    right.flushTinyStates();
}
#endif
} // namespace drovak::dsp
