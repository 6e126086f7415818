#pragma once

#include "dsp/RealTime.h"
#include "dsp/circuits/Lanes.h"

#include <wdf/Root.h>

#include <array>
#include <cmath>

namespace VelmorCentaur
{
// Solves h sinh (x / Vt) + x = A for x in [0, A], A >= 0: the voltage of an antiparallel diode pair
// fed by the wave A through the port resistance R, with h = 2 Is R.
class DiodePairSolver
{
public:
    static constexpr double Vt = 0.02585;

    // Builds the first-guess table for this h; not on the audio thread.
    void prepare (double h);

    double slope() const noexcept { return h; }

    // The solution with e = exp (x / Vt) and 1 / e, which the anti-aliased form needs; one lane or two.
    template <typename L>
    struct Solution
    {
        L x, e, ie;
    };

    // The integral of x over A from 0, from a solution: h (x sinh u - Vt (cosh u - 1)) + x^2 / 2 with
    // u = x / Vt (its derivative in A is x).
    template <typename L, typename Splat>
    static L antiderivative (const Solution<L>& s, double h, Splat all) noexcept
    {
        return all (h) * (s.x * all (0.5) * (s.e - s.ie) - all (Vt) * (all (0.5) * (s.e + s.ie) - all (1.0))) + all (0.5) * s.x * s.x;
    }
    double antiderivative (const Solution<double>& s) const noexcept { return antiderivative (s, h, drovak::dsp::lanes::all1); }

    // Newton from Vt asinh (A / h), each step clamped to [0, A], until a step is below 1e-12 or
    // after 8 steps. The reference the fast solve is held to.
    KORVEX_AUDIO_THREAD double solveExact (double A) const noexcept;

    KORVEX_AUDIO_THREAD Solution<double> solveExactWithExp (double A) const noexcept
    {
        const double x = solveExact (A), e = std::exp (x / Vt);
        return { x, e, 1.0 / e };
    }

    // A cubic Hermite guess from the table, then one Newton step (one exponential, two divisions).
    // Beyond the table it falls back to the exact solve.
    KORVEX_AUDIO_THREAD double solve (double A) const noexcept { return solveWithExp (A).x; }

    KORVEX_AUDIO_THREAD Solution<double> solveWithExp (double A) const noexcept { return solveLanes (A, drovak::dsp::lanes::all1); }

    // solveWithExp on one lane or two (each lane to the bit what the one-lane solve gives).
    template <typename L, typename Splat>
    KORVEX_AUDIO_THREAD KORVEX_CIRCUIT_INLINE Solution<L> solveLanes (L A, Splat all) const noexcept
    {
        using namespace drovak::dsp::lanes;
        const L position = A * all (stepsPerVolt);
        if (! every (less (position, all (double (tableSize)))))
            return beyondTable (A);
        const Knots<L> k = knots (position);
        const L m0 = k.p.slope * all (voltsPerStep), m1 = k.q.slope * all (voltsPerStep), d = k.q.x - k.p.x;
        const L x0 = k.p.x + k.t * (m0 + k.t * ((all (3.0) * d - all (2.0) * m0 - m1) + k.t * (m0 + m1 - all (2.0) * d)));
        const L e0 = exponential (x0 * all (1.0 / Vt), all), ie0 = all (1.0) / e0;
        L x = x0 - (all (halfH) * (e0 - ie0) + x0 - A) / (all (halfHOverVt) * (e0 + ie0) + all (1.0));
        x = minimum (maximum (x, all (0.0)), A);
        // exp at the refined x from the guess's: the step is mostly a tiny fraction of Vt.
        const L u = (x - x0) * all (1.0 / Vt);
        const L u2 = all (0.5) * u * u, u3 = u2 * u * all (1.0 / 3.0);
        Solution<L> s { x, e0 * (all (1.0) + u + u2 + u3), ie0 * (all (1.0) - u + u2 - u3) };
        const auto far = greater (magnitude (u), all (1.0e-3));
        if (any (far))
        {
            const L e = exponential (x * all (1.0 / Vt), all);
            s.e = select (far, e, s.e);
            s.ie = select (far, all (1.0) / e, s.ie);
        }
        return s;
    }

private:
    static constexpr int tableSize = 512;
    static constexpr double stepsPerVolt = 32.0;
    static constexpr double voltsPerStep = 1.0 / stepsPerVolt;

    struct Knot
    {
        double x = 0.0, slope = 0.0; // x(A) and dx/dA at A = k / stepsPerVolt
    };

    template <typename L>
    struct Knots
    {
        L t;
        struct { L x, slope; } p, q;
    };

    Knots<double> knots (double position) const noexcept
    {
        const int k = int (position);
        const Knot& p = table[size_t (k)];
        const Knot& q = table[size_t (k) + 1];
        return { position - k, { p.x, p.slope }, { q.x, q.slope } };
    }

    Solution<double> beyondTable (double A) const noexcept { return solveExactWithExp (A); }

#if KORVEX_CIRCUIT_SSE
    Knots<drovak::dsp::lanes::Lane2> knots (drovak::dsp::lanes::Lane2 position) const noexcept
    {
        using namespace drovak::dsp::lanes;
        const int k0 = truncatedIndex (position, 0), k1 = truncatedIndex (position, 1);
        // Each knot is x and slope side by side: two loads and two shuffles per neighbour.
        const __m128d p0 = _mm_loadu_pd (&table[size_t (k0)].x), p1 = _mm_loadu_pd (&table[size_t (k1)].x);
        const __m128d q0 = _mm_loadu_pd (&table[size_t (k0) + 1].x), q1 = _mm_loadu_pd (&table[size_t (k1) + 1].x);
        return { position - twoLanes (double (k0), double (k1)),
                 { { _mm_unpacklo_pd (p0, p1) }, { _mm_unpackhi_pd (p0, p1) } },
                 { { _mm_unpacklo_pd (q0, q1) }, { _mm_unpackhi_pd (q0, q1) } } };
    }

    // Each lane on its own, as the one-lane solve does it.
    Solution<drovak::dsp::lanes::Lane2> beyondTable (drovak::dsp::lanes::Lane2 A) const noexcept
    {
        using namespace drovak::dsp::lanes;
        const auto l = solveWithExp (lane0 (A)), r = solveWithExp (lane1 (A));
        return { twoLanes (l.x, r.x), twoLanes (l.e, r.e), twoLanes (l.ie, r.ie) };
    }
#endif

    double h = 0.0, halfH = 0.0, halfHOverVt = 0.0;
    std::array<Knot, tableSize + 1> table {};
};

// Root of the clipper network: an antiparallel pair of diodes with Is = 15 uA. Told the port
// resistance R on every impedance change below, it solves for the diode voltage x, which gives the
// reflection b = 2x - a. Anti-aliased, x is replaced by its mean over the step from the previous
// incident wave (first-order antiderivative form: the diode voltage half a sample late).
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
        using drovak::dsp::lanes::all1;
        const double A = std::abs (a);
        const auto solution = exactSolve ? solver.solveExactWithExp (A) : solver.solveWithExp (A);
        this->b = answer (solution, a, this->a, previousX, previousX_s, all1);
        this->a = a;
        return this->b;
    }

#if KORVEX_CIRCUIT_SSE
    // reflect on two pairs at once, lane 0 the left one's wave and lane 1 the right one's: each gets
    // what its own reflect gives. Both have the same port resistance and the fast solve.
    KORVEX_AUDIO_THREAD KORVEX_CIRCUIT_INLINE static drovak::dsp::lanes::Lane2 reflect (ExactDiodePair& left, ExactDiodePair& right,
                                                                  drovak::dsp::lanes::Lane2 a) noexcept
    {
        using namespace drovak::dsp::lanes;
        const auto solution = left.solver.solveLanes (magnitude (a), all2);
        Lane2 X = twoLanes (left.previousX, right.previousX), xs = twoLanes (left.previousX_s, right.previousX_s);
        const Lane2 b = left.answer (solution, a, twoLanes (left.a, right.a), X, xs, all2);
        left.previousX = lane0 (X), right.previousX = lane1 (X);
        left.previousX_s = lane0 (xs), right.previousX_s = lane1 (xs);
        left.a = lane0 (a), right.a = lane1 (a);
        left.b = lane0 (b), right.b = lane1 (b);
        return b;
    }
#endif

    void reset() noexcept
    {
        wdf::Root<Child>::reset();
        previousX = previousX_s = 0.0;
    }

    const DiodePairSolver& diodeSolver() const noexcept { return solver; }

    // The reference solve instead of the fast one (tests and measurements).
    bool exactSolve = false;
    bool antiAliased = true;

private:
    // b from a solution for |a|. Anti-aliased, b = (X - X1) 2 / (a - a1) - a, the plain form on the
    // mean of the two solutions when the step is tiny.
    template <typename L, typename Splat>
    KORVEX_AUDIO_THREAD KORVEX_CIRCUIT_INLINE L answer (const DiodePairSolver::Solution<L>& s, L a, L lastA, L& lastX, L& lastXs, Splat all) const noexcept
    {
        using namespace drovak::dsp::lanes;
        const L xs = copySign (s.x, a);
        if (! antiAliased)
            return all (2.0) * xs - a;
        const L da = a - lastA;
        const L twoOverDa = all (2.0) / da; // known long before X: off the solve's path
        const L X = DiodePairSolver::antiderivative (s, solver.slope(), all);
        // Only the diode voltage is averaged; the linear part of the reflection stays on time, so
        // the port voltage (a + b) / 2 is that average.
        const L b = select (greater (magnitude (da), all (1.0e-6)), (X - lastX) * twoOverDa - a, xs + lastXs - a);
        lastX = X;
        lastXs = xs;
        return b;
    }

    DiodePairSolver solver;
    double previousX = 0.0, previousX_s = 0.0; // antiderivative and signed solution of the last step
};
} // namespace VelmorCentaur
