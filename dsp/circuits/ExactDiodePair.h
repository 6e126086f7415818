#pragma once

#include "dsp/RealTime.h"
#include "dsp/pedals/StereoLanes.h"
#include "dsp/circuits/SecondOrderMean.h"

#include <wdf/Root.h>

#include <array>
#include <cmath>

namespace VelmorCentaur
{
// Solves h sinh (x / Vt) + x = A for x in [0, A], A >= 0: the voltage of an antiparallel diode pair
// fed by the wave A through the port resistance R, with h = 2 Is R. With x come its integral over A
// from 0 and that integral's integral, which the anti-aliased form needs.
class DiodePairSolver
{
    // One segment, the waves A0 <= A < A1 that tablePosition puts in it: the integral's integral over
    // A is the quintic q0 + q1 u + ... + q5 u^5 in u = A - A0 (exact) through its value and first two
    // derivatives at both ends, so the three parts from the table are continuous across the knots (x
    // to within 2e-9 of itself).
    struct alignas (64) Segment
    {
        double A0 = 0.0, q[6] {}, A1 = 0.0;
    };

    template <typename L>
    struct Segments
    {
        L A0, q0, q1, q2, q3, q4, q5, A1;
    };

public:
    static constexpr double Vt = 0.02585;

    // Builds the table for this h; not on the audio thread.
    void prepare (double h);

    double slope() const noexcept { return h; }

    // x, its integral over A from 0 and that integral's integral; one lane or two.
    template <typename L>
    struct Solution
    {
        L x, first, second;
    };

    // The two integrals from x and cosh and sinh of x / Vt: with g (x) = A, G and H the integrals of
    // g and g^2 / 2 from 0 to x, they are x A - G and A^2 x / 2 - A G + H. In this form an error in
    // x moves the first only in the order of the residual and the second in its square.
    template <typename T>
    static Solution<T> withIntegrals (T x, T ch, T sh, T A, T h) noexcept
    {
        const T x2 = x * x;
        const T G = h * Vt * ch + (T (0.5) * x2 - h * Vt);
        const T late = (h * Vt * x) * ch - h * Vt * Vt * sh;
        const T early = x2 * x / T (6) - T (0.25) * h * h * x;
        const T H = (T (0.25) * h * h * Vt * sh) * ch + (late + early);
        return { x, x * A - G, H + (T (0.5) * A * A * x - A * G) };
    }

    // Newton from Vt asinh (A / h), each step clamped to [0, A], until a step is below 1e-12 or
    // after 8 steps. The reference the fast solve is held to.
    KORVEX_AUDIO_THREAD double solveExact (double A) const noexcept;

    KORVEX_AUDIO_THREAD Solution<double> solveExactWithIntegrals (double A) const noexcept
    {
        const double x = solveExact (A), e = std::exp (x / Vt);
        return withIntegrals (x, 0.5 * (e + 1.0 / e), 0.5 * (e - 1.0 / e), A, h);
    }

    // From the table: the segment's quintic and its first two derivatives. Beyond the table it falls
    // back to the exact solve.
    KORVEX_AUDIO_THREAD double solve (double A) const noexcept { return solveWithIntegrals (A).x; }

    KORVEX_AUDIO_THREAD Solution<double> solveWithIntegrals (double A) const noexcept { return solveLanes (A, drovak::dsp::lanewise::all1); }

    // solveWithIntegrals on one lane or two (each lane to the bit what the one-lane solve gives).
    template <typename L, typename Splat>
    KORVEX_AUDIO_THREAD KORVEX_INLINE Solution<L> solveLanes (L A, Splat all) const noexcept
    {
        using namespace drovak::dsp::lanewise;
        const L position = tablePosition (A, all);
        if (! every (less (position, all (double (tableSize)))))
            return beyondTable (A);
        return fromSegment (segments (position), A, all);
    }

    // Where A falls in the table: the segment's index and the position within it. Three spans of
    // segments, each finer where x bends faster: 1024, 128 and 32 per volt below 0.25 V, 1 V and beyond.
    template <typename L, typename Splat>
    KORVEX_AUDIO_THREAD KORVEX_INLINE static L tablePosition (L A, Splat all) noexcept
    {
        using namespace drovak::dsp::lanewise;
        return minimum (A * all (1024.0), minimum (A * all (128.0) + all (224.0), A * all (32.0) + all (320.0)));
    }

#if KORVEX_STEREO_SSE
    // A segment fetched ahead for a guessed position (held within the table), for solveLanes (A, guess):
    // its rows' addresses are known early, so their loads stay off the path from A to x when the
    // guess is right.
    struct Guess
    {
        const double* g0;
        const double* g1;
    };
    KORVEX_AUDIO_THREAD KORVEX_INLINE Guess guess (drovak::dsp::lanewise::Lane2 position) const noexcept
    {
        using namespace drovak::dsp::lanewise;
        // A NaN guess becomes the last segment (minimum returns its second operand then).
        const Lane2 p = maximum (minimum (position, all2 (double (tableSize - 1))), all2 (0.0));
        const __m128i k = _mm_cvttpd_epi32 (p.v);
        const int k0 = _mm_cvtsi128_si32 (k), k1 = _mm_cvtsi128_si32 (_mm_shuffle_epi32 (k, 1));
        return { &table[size_t (k0)].A0, &table[size_t (k1)].A0 };
    }

    // solveLanes (A) (the same bits), from the guessed segment where it holds A in both lanes.
    KORVEX_AUDIO_THREAD KORVEX_INLINE Solution<drovak::dsp::lanewise::Lane2> solveLanes (drovak::dsp::lanewise::Lane2 A, const Guess& g) const noexcept
    {
        using namespace drovak::dsp::lanewise;
        const auto k = rows (g.g0, g.g1);
        const drovak::dsp::StereoMask within { _mm_and_pd (_mm_cmpge_pd (A.v, k.A0.v), _mm_cmplt_pd (A.v, k.A1.v)) };
        if (! every (within))
            return solveLanes (A, all2);
        return fromSegment (k, A, all2);
    }
#endif

    // Segments of the table and the volts of its knots (for tests).
    static constexpr int tableSize = 832;
    static double knotVoltage (int k) noexcept
    {
        return k <= 256 ? k / 1024.0 : (k <= 352 ? (k - 224) / 128.0 : (k - 320) / 32.0);
    }

private:
    // x and its integrals for A from its segment. The derivatives' coefficients wait only on the
    // table, so from A on it is one difference and three short polynomials.
    template <typename L, typename Splat>
    KORVEX_AUDIO_THREAD KORVEX_INLINE static Solution<L> fromSegment (const Segments<L>& k, L A, Splat all) noexcept
    {
        using namespace drovak::dsp::lanewise;
        const L e1 = all (2.0) * k.q2, e2 = all (3.0) * k.q3, e3 = all (4.0) * k.q4, e4 = all (5.0) * k.q5;
        const L x1 = all (6.0) * k.q3, x2 = all (12.0) * k.q4, x3 = all (20.0) * k.q5;
        const L u = A - k.A0, u2 = u * u, u4 = u2 * u2;
        const L second = ((k.q0 + k.q1 * u) + u2 * (k.q2 + k.q3 * u)) + u4 * (k.q4 + k.q5 * u);
        const L first = ((k.q1 + e1 * u) + u2 * (e2 + e3 * u)) + u4 * e4;
        const L x = minimum (maximum ((e1 + x1 * u) + u2 * (x2 + x3 * u), all (0.0)), A);
        return { x, first, second };
    }

    Segments<double> segments (double position) const noexcept
    {
        const Segment& g = table[size_t (int (position))];
        return { g.A0, g.q[0], g.q[1], g.q[2], g.q[3], g.q[4], g.q[5], g.A1 };
    }

    Solution<double> beyondTable (double A) const noexcept { return solveExactWithIntegrals (A); }

#if KORVEX_STEREO_SSE
    Segments<drovak::dsp::lanewise::Lane2> segments (drovak::dsp::lanewise::Lane2 position) const noexcept
    {
        // Both indices in one conversion (the same integers as int () of each lane).
        const __m128i k = _mm_cvttpd_epi32 (position.v);
        const int k0 = _mm_cvtsi128_si32 (k), k1 = _mm_cvtsi128_si32 (_mm_shuffle_epi32 (k, 1));
        return rows (&table[size_t (k0)].A0, &table[size_t (k1)].A0);
    }

    // The segments at rows g0 and g1 side by side: two loads and two shuffles per pair of fields.
    static Segments<drovak::dsp::lanewise::Lane2> rows (const double* g0, const double* g1) noexcept
    {
        const __m128d a0 = _mm_load_pd (g0), b0 = _mm_load_pd (g1), a1 = _mm_load_pd (g0 + 2), b1 = _mm_load_pd (g1 + 2);
        const __m128d a2 = _mm_load_pd (g0 + 4), b2 = _mm_load_pd (g1 + 4), a3 = _mm_load_pd (g0 + 6), b3 = _mm_load_pd (g1 + 6);
        return { { _mm_unpacklo_pd (a0, b0) }, { _mm_unpackhi_pd (a0, b0) }, { _mm_unpacklo_pd (a1, b1) }, { _mm_unpackhi_pd (a1, b1) },
                 { _mm_unpacklo_pd (a2, b2) }, { _mm_unpackhi_pd (a2, b2) }, { _mm_unpacklo_pd (a3, b3) }, { _mm_unpackhi_pd (a3, b3) } };
    }

    // Each lane on its own, as the one-lane solve does it.
    Solution<drovak::dsp::lanewise::Lane2> beyondTable (drovak::dsp::lanewise::Lane2 A) const noexcept
    {
        using namespace drovak::dsp::lanewise;
        const auto l = solveWithIntegrals (lane0 (A)), r = solveWithIntegrals (lane1 (A));
        return { twoLanes (l.x, r.x), twoLanes (l.first, r.first), twoLanes (l.second, r.second) };
    }
#endif

    double h = 0.0;
    std::array<Segment, tableSize> table {};
};

// Root of the clipper network: an antiparallel pair of diodes with Is = 15 uA. Told the port
// resistance R on every impedance change below, it solves for the diode voltage x, which gives the
// reflection b = 2x - a. Anti-aliased, x is replaced by its second-order antiderivative mean over
// the last three incident waves (the diode voltage one sample late).
template <typename Child>
class ExactDiodePair final : public wdf::Root<Child>
{
public:
    explicit ExactDiodePair (Child& c) : wdf::Root<Child> (c) { calcImpedance (this->resistance()); }

    void calcImpedance (double R) override { solver.prepare (3.0e-5 * R); }

    KORVEX_AUDIO_THREAD void process() noexcept { this->child.incident (reflect (this->child.reflected())); }

    // The root's answer b to an incident wave a (which it remembers), without touching the network:
    // for a caller that steps the network below in another form.
    KORVEX_AUDIO_THREAD double reflect (double a) noexcept
    {
        using drovak::dsp::lanewise::all1;
        const double A = std::abs (a);
        const auto solution = exactSolve ? solver.solveExactWithIntegrals (A) : solver.solveWithIntegrals (A);
        this->b = answer (solution, a, mean, all1);
        this->a = a;
        return this->b;
    }

#if KORVEX_STEREO_SSE
    // reflect on two pairs at once, lane 0 the left one's wave and lane 1 the right one's: each gets
    // what its own reflect gives. Both have the same port resistance and the fast solve. Over a run
    // of samples the two pairs' means stay in lanes (from lanes() to keep()); the remembered waves
    // are kept at its end too.
    struct Lanes
    {
        drovak::dsp::SecondOrderMean<drovak::dsp::lanewise::Lane2> mean;
        drovak::dsp::lanewise::Lane2 a, b;
    };
    static Lanes lanes (const ExactDiodePair& left, const ExactDiodePair& right) noexcept
    {
        using drovak::dsp::lanewise::twoLanes;
        return { drovak::dsp::twoLanes (left.mean, right.mean), twoLanes (left.a, right.a), twoLanes (left.b, right.b) };
    }
    static void keep (const Lanes& l, ExactDiodePair& left, ExactDiodePair& right) noexcept
    {
        using namespace drovak::dsp::lanewise;
        drovak::dsp::splitLanes (l.mean, left.mean, right.mean);
        left.a = lane0 (l.a), right.a = lane1 (l.a);
        left.b = lane0 (l.b), right.b = lane1 (l.b);
    }
    KORVEX_AUDIO_THREAD KORVEX_INLINE drovak::dsp::lanewise::Lane2 reflect (Lanes& both, drovak::dsp::lanewise::Lane2 a) const noexcept
    {
        using namespace drovak::dsp::lanewise;
        const auto solution = solver.solveLanes (magnitude (a), all2);
        both.b = answer (solution, a, both.mean, all2);
        both.a = a;
        return both.b;
    }
    // The same from a segment fetched ahead (DiodePairSolver::guess); the same bits whatever the guess.
    KORVEX_AUDIO_THREAD KORVEX_INLINE drovak::dsp::lanewise::Lane2 reflect (Lanes& both, drovak::dsp::lanewise::Lane2 a,
                                                                          const DiodePairSolver::Guess& g) const noexcept
    {
        using namespace drovak::dsp::lanewise;
        const auto solution = solver.solveLanes (magnitude (a), g);
        both.b = answer (solution, a, both.mean, all2);
        both.a = a;
        return both.b;
    }
#endif

    void reset() noexcept
    {
        wdf::Root<Child>::reset();
        mean = {};
    }

    const DiodePairSolver& diodeSolver() const noexcept { return solver; }

    // The reference solve instead of the fast one (tests and measurements).
    bool exactSolve = false;
    bool antiAliased = true;

    // Steps of the incident wave below this take the trapezoid form of the mean.
    static constexpr double tolerance = 1.0e-3;
    static_assert (tolerance > drovak::dsp::SecondOrderMean<double>::meeting);

private:
    // b from a solution for |a|. Only the diode voltage is averaged; the linear part of the
    // reflection stays on time, so the port voltage (a + b) / 2 is that average.
    template <typename L, typename Splat>
    KORVEX_AUDIO_THREAD KORVEX_INLINE L answer (const DiodePairSolver::Solution<L>& s, L a, drovak::dsp::SecondOrderMean<L>& m,
                                                       Splat all) const noexcept
    {
        using namespace drovak::dsp::lanewise;
        const L xs = copySign (s.x, a);
        if (! antiAliased)
            return all (2.0) * xs - a;
        const L F2 = copySign (s.second, a);
        if (m.apart (a, tolerance, all))
            return m.processApart (a, xs, s.first, F2, a, all, 2.0);
        return m.process (a, xs, s.first, F2, tolerance, all, [] (L, L, L, L D) { return D; }, 2.0) - a;
    }

    DiodePairSolver solver;
    drovak::dsp::SecondOrderMean<double> mean {};
};
} // namespace VelmorCentaur
