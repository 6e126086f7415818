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
// Rounded to float and back, as the circuit rounds its branch signals.
inline __m128 toFloat (D2 a) noexcept { return _mm_cvtpd_ps (a.v); }
inline D2 fromFloat (__m128 a) noexcept { return { _mm_cvtps_pd (a) }; }
inline D2 roundToFloat (D2 a) noexcept { return fromFloat (toFloat (a)); }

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

template <int N, int M>
struct Form2
{
    D2 A[N][N], B[N], C[M][N], D[M], z[N];

    Form2 (const LinearNetworkForm<N, M>& l, const LinearNetworkForm<N, M>& r) noexcept
    {
        KORVEX_UNROLL
        for (int i = 0; i < N; ++i)
        {
            KORVEX_UNROLL
            for (int k = 0; k < N; ++k)
                A[i][k] = all (l.A[i][k]);
            B[i] = all (l.B[i]);
            z[i] = twoLanes (l.z[i], r.z[i]);
        }
        KORVEX_UNROLL
        for (int m = 0; m < M; ++m)
        {
            KORVEX_UNROLL
            for (int k = 0; k < N; ++k)
                C[m][k] = all (l.C[m][k]);
            D[m] = all (l.D[m]);
        }
    }
    void save (LinearNetworkForm<N, M>& l, LinearNetworkForm<N, M>& r) const noexcept
    {
        KORVEX_UNROLL
        for (int i = 0; i < N; ++i)
            l.z[i] = lane0 (z[i]), r.z[i] = lane1 (z[i]);
    }
    KORVEX_AUDIO_THREAD KORVEX_INLINE void process (D2 u, D2 (&y)[M]) noexcept
    {
        KORVEX_UNROLL
        for (int m = 0; m < M; ++m)
        {
            D2 s = D[m] * u;
            KORVEX_UNROLL
            for (int k = 0; k < N; ++k)
                s = s + C[m][k] * z[k];
            y[m] = s;
        }
        D2 next[N];
        KORVEX_UNROLL
        for (int i = 0; i < N; ++i)
        {
            D2 s = B[i] * u;
            KORVEX_UNROLL
            for (int k = 0; k < N; ++k)
                s = s + A[i][k] * z[k];
            next[i] = s;
        }
        KORVEX_UNROLL
        for (int i = 0; i < N; ++i)
            z[i] = next[i];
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
    Form2<3, 2> inputForm;
    Form2<4, 1> gainForm;
    Clipper2 clipper;
    SecondOrderMean<D2> clamp;
    Pair::Lanes pairs;
    const Pair& pair;
    bool antiAliased;
    __m128 delayedA0, delayedA1, delayedC0, delayedC1;

    StereoLanes (const BigOrseCircuit& left, const BigOrseCircuit& right) noexcept
        : f2 (left.F2, right.F2), f1 (left.F1, right.F1), f3 (left.F3, right.F3), f4 (left.F4, right.F4), f5 (left.F5, right.F5),
          inputForm (left.inputForm, right.inputForm), gainForm (left.gainForm, right.gainForm),
          clipper (left.clipperForm, right.clipperForm), clamp (twoLanes (left.clipperClamp, right.clipperClamp)),
          pairs (Pair::lanes (left.clipper.D1, right.clipper.D1)), pair (left.clipper.D1), antiAliased (left.antiAliased),
          delayedA0 (_mm_setr_ps (left.delayedA[0], right.delayedA[0], 0.0f, 0.0f)),
          delayedA1 (_mm_setr_ps (left.delayedA[1], right.delayedA[1], 0.0f, 0.0f)),
          delayedC0 (_mm_setr_ps (left.delayedC[0], right.delayedC[0], 0.0f, 0.0f)),
          delayedC1 (_mm_setr_ps (left.delayedC[1], right.delayedC[1], 0.0f, 0.0f))
    {
    }

    void save (BigOrseCircuit& left, BigOrseCircuit& right) const noexcept
    {
        f1.save (left.F1, right.F1);
        f2.save (left.F2, right.F2);
        f3.save (left.F3, right.F3);
        f4.save (left.F4, right.F4);
        f5.save (left.F5, right.F5);
        inputForm.save (left.inputForm, right.inputForm);
        gainForm.save (left.gainForm, right.gainForm);
        clipper.save (left.clipperForm, right.clipperForm);
        splitLanes (clamp, left.clipperClamp, right.clipperClamp);
        Pair::keep (pairs, left.clipper.D1, right.clipper.D1);
        const auto split = [] (__m128 both, float& l, float& r)
        {
            float d[4];
            _mm_storeu_ps (d, both);
            l = d[0], r = d[1];
        };
        split (delayedA0, left.delayedA[0], right.delayedA[0]);
        split (delayedA1, left.delayedA[1], right.delayedA[1]);
        split (delayedC0, left.delayedC[0], right.delayedC[0]);
        split (delayedC1, left.delayedC[1], right.delayedC[1]);
    }

    KORVEX_AUDIO_THREAD KORVEX_INLINE void run (float* l, float* r, int n) noexcept
    {
        // The clean networks run `lead` samples ahead of the clipper loop, which waits on nothing
        // but its own last sample (the processor overlaps the two).
        constexpr int lead = 2, ring = 4;
        D2 clipperIn[ring];
        __m128 iA[ring], iC[ring];
        const auto clean = [&] (int i) KORVEX_INLINE_LAMBDA
        {
            const int j = i & (ring - 1);
            const D2 u = roundToFloat (f1.process (fromFloat (_mm_setr_ps (l[i], r[i], 0.0f, 0.0f))));
            D2 inputOut[2], gainOut[1];
            inputForm.process (u, inputOut);
            gainForm.process (u, gainOut);
            const D2 vA = roundToFloat (inputOut[0]);
            const D2 gainStage = f2.process (vA);
            clipperIn[j] = roundToFloat (antiAliased ? AntiAliasedClamp::process (gainStage, clipperLimit, clamp, lanewise::all2)
                                                     : clampTo (gainStage, -clipperLimit, clipperLimit));
            iA[j] = toFloat (inputOut[1]);
            iC[j] = toFloat (gainOut[0]);
            if (antiAliased)
            {
                const __m128 nowA = iA[j], nowC = iC[j];
                iA[j] = delayedA0, delayedA0 = delayedA1, delayedA1 = nowA;
                iC[j] = delayedC0, delayedC0 = delayedC1, delayedC1 = nowC;
            }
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
            const __m128 iB = toFloat (clipper.step (clipperIn[j], part, b));
            const D2 sum = fromFloat (_mm_add_ps (_mm_add_ps (iA[j], iB), iC[j]));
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
