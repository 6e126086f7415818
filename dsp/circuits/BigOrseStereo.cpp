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
        s1 = flushTiny (b1 * x - a1 * y + s2);
        s2 = flushTiny (b2 * x - a2 * y);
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
        s1 = flushTiny (b1 * x - a1 * y);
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
            next[i] = flushTiny (s);
        }
        KORVEX_UNROLL
        for (int i = 0; i < N; ++i)
            z[i] = next[i];
    }
};

struct Clipper2
{
    D2 Ca[2], Da, A[2][2], B[2], E[2], Ci[2], Di, Ei, z[2];

    Clipper2 (const ClipperNetworkForm& l, const ClipperNetworkForm& r) noexcept
        : Da (all (l.Da)), Di (all (l.Di)), Ei (all (l.Ei))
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
    }
    KORVEX_AUDIO_THREAD KORVEX_INLINE D2 wave (D2 v) const noexcept
    {
        D2 s = Da * v;
        KORVEX_UNROLL
        for (int k = 0; k < 2; ++k)
            s = s + Ca[k] * z[k];
        return s;
    }
    KORVEX_AUDIO_THREAD KORVEX_INLINE D2 step (D2 v, D2 b) noexcept
    {
        D2 i = Di * v + Ei * b;
        KORVEX_UNROLL
        for (int k = 0; k < 2; ++k)
            i = i + Ci[k] * z[k];
        D2 next[2];
        KORVEX_UNROLL
        for (int j = 0; j < 2; ++j)
        {
            D2 s = B[j] * v + E[j] * b;
            KORVEX_UNROLL
            for (int k = 0; k < 2; ++k)
                s = s + A[j][k] * z[k];
            next[j] = flushTiny (s);
        }
        z[0] = next[0];
        z[1] = next[1];
        return i;
    }
};

} // namespace

// The two circuits' states as lanes over a run of samples. The run is taken in chunks, each in three
// passes: the clean networks up to the clipper's input (their own short loops, independent of the
// diode pair), the clipper network around its diode pair (the one long loop), and the filters after
// the summed current. Each lane sees the operations of processSample in its order.
struct BigOrseCircuit::StereoLanes
{
    using Pair = decltype (ClipperNetwork::D1);
    static constexpr int chunk = 32;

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
        D2 clipperIn[chunk], clean[chunk];
        for (int start = 0; start < n; start += chunk)
        {
            const int m = n - start < chunk ? n - start : chunk;
            float* cl = l + start;
            float* cr = r + start;
            // The clean networks: the clipper's input and the sum iA + iC of the other two currents
            // (as float, the order of the float sum is kept in the third pass).
            __m128 iA[chunk], iC[chunk];
            for (int i = 0; i < m; ++i)
            {
                const D2 u = roundToFloat (f1.process (fromFloat (_mm_setr_ps (cl[i], cr[i], 0.0f, 0.0f))));
                D2 inputOut[2], gainOut[1];
                inputForm.process (u, inputOut);
                gainForm.process (u, gainOut);
                const D2 vA = roundToFloat (inputOut[0]);
                const D2 gainStage = f2.process (vA);
                clipperIn[i] = roundToFloat (antiAliased ? AntiAliasedClamp::process (gainStage, clipperLimit, clamp, lanewise::all2)
                                                         : clampTo (gainStage, -clipperLimit, clipperLimit));
                iA[i] = toFloat (inputOut[1]);
                iC[i] = toFloat (gainOut[0]);
                if (antiAliased)
                {
                    const __m128 nowA = iA[i], nowC = iC[i];
                    iA[i] = delayedA0, delayedA0 = delayedA1, delayedA1 = nowA;
                    iC[i] = delayedC0, delayedC0 = delayedC1, delayedC1 = nowC;
                }
            }
            // The clipper network around its diode pair.
            for (int i = 0; i < m; ++i)
            {
                const D2 a = clipper.wave (clipperIn[i]);
                const D2 b = pair.reflect (pairs, a);
                const __m128 iB = toFloat (clipper.step (clipperIn[i], b));
                clean[i] = fromFloat (_mm_add_ps (_mm_add_ps (iA[i], iB), iC[i]));
            }
            // The summed current through the transimpedance, treble and output filters.
            for (int i = 0; i < m; ++i)
            {
                D2 y = clampTo (f3.process (clean[i]), railLow, railHigh);
                y = clampTo (f4.process (y), railLow, railHigh);
                const __m128 out = toFloat (f5.process (y));
                _mm_store_ss (cl + i, out);
                _mm_store_ss (cr + i, _mm_shuffle_ps (out, out, _MM_SHUFFLE (1, 1, 1, 1)));
            }
        }
    }
};

namespace
{
void runBaseline (BigOrseCircuit::StereoLanes& lanes, float* l, float* r, int n) noexcept { lanes.run (l, r, n); }

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
 #define KORVEX_BIGORSE_AVX2 1
// The same code in the AVX2 encoding (three-operand forms; no FMA, so every operation rounds alike).
__attribute__ ((target ("avx2"))) void runAvx2 (BigOrseCircuit::StereoLanes& lanes, float* l, float* r, int n) noexcept
{
    lanes.run (l, r, n);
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
        return;
    }
    StereoLanes lanes (left, right);
#if KORVEX_BIGORSE_AVX2
    if (stereo_kernels::avx2Active())
        runAvx2 (lanes, l, r, n);
    else
#endif
        runBaseline (lanes, l, r, n);
    lanes.save (left, right);
}
#else
void BigOrseCircuit::processStereo (BigOrseCircuit& left, BigOrseCircuit& right, float* l, float* r, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        l[i] = left.processSample (l[i]);
        r[i] = right.processSample (r[i]);
    }
}
#endif
} // namespace drovak::dsp
