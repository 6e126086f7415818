#pragma once

#include "dsp/RealTime.h"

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

    // The solution with e = exp (x / Vt) and 1 / e, which the anti-aliased form needs.
    struct Solution
    {
        double x, e, ie;
    };

    // The integral of x over A from 0, from a solution: h (x sinh u - Vt (cosh u - 1)) + x^2 / 2 with
    // u = x / Vt (its derivative in A is x).
    static double antiderivative (const Solution& s, double h) noexcept
    {
        return h * (s.x * 0.5 * (s.e - s.ie) - Vt * (0.5 * (s.e + s.ie) - 1.0)) + 0.5 * s.x * s.x;
    }
    double antiderivative (const Solution& s) const noexcept { return antiderivative (s, h); }

    // Newton from Vt asinh (A / h), each step clamped to [0, A], until a step is below 1e-12 or
    // after 8 steps. The reference the fast solve is held to.
    KORVEX_AUDIO_THREAD double solveExact (double A) const noexcept;

    KORVEX_AUDIO_THREAD Solution solveExactWithExp (double A) const noexcept
    {
        const double x = solveExact (A), e = std::exp (x / Vt);
        return { x, e, 1.0 / e };
    }

    // A cubic Hermite guess from the table, then one Newton step (one exp, two divisions). Beyond
    // the table it falls back to the exact solve.
    KORVEX_AUDIO_THREAD double solve (double A) const noexcept { return solveWithExp (A).x; }

    KORVEX_AUDIO_THREAD Solution solveWithExp (double A) const noexcept
    {
        const double position = A * stepsPerVolt;
        if (! (position < double (tableSize)))
            return solveExactWithExp (A);
        const int k = int (position);
        const double t = position - k;
        const Knot& p = table[size_t (k)];
        const Knot& q = table[size_t (k) + 1];
        const double m0 = p.slope * voltsPerStep, m1 = q.slope * voltsPerStep, d = q.x - p.x;
        const double x0 = p.x + t * (m0 + t * ((3.0 * d - 2.0 * m0 - m1) + t * (m0 + m1 - 2.0 * d)));
        const double e0 = std::exp (x0 / Vt), ie0 = 1.0 / e0;
        double x = x0 - (halfH * (e0 - ie0) + x0 - A) / (halfHOverVt * (e0 + ie0) + 1.0);
        x = x < 0.0 ? 0.0 : (x > A ? A : x);
        // exp at the refined x from the guess's: the step is a tiny fraction of Vt.
        const double u = (x - x0) / Vt;
        if (std::abs (u) > 1.0e-3)
        {
            const double e = std::exp (x / Vt);
            return { x, e, 1.0 / e };
        }
        const double u2 = 0.5 * u * u, u3 = u2 * u * (1.0 / 3.0);
        return { x, e0 * (1.0 + u + u2 + u3), ie0 * (1.0 - u + u2 - u3) };
    }

private:
    static constexpr int tableSize = 512;
    static constexpr double stepsPerVolt = 32.0;
    static constexpr double voltsPerStep = 1.0 / stepsPerVolt;

    struct Knot
    {
        double x = 0.0, slope = 0.0; // x(A) and dx/dA at A = k / stepsPerVolt
    };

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
        const double A = std::abs (a);
        const auto solution = exactSolve ? solver.solveExactWithExp (A) : solver.solveWithExp (A);
        const double xs = std::copysign (solution.x, a);
        if (antiAliased)
        {
            const double X = solver.antiderivative (solution);
            const double da = a - this->a;
            // Only the diode voltage is averaged; the linear part of the reflection stays on time,
            // so the port voltage (a + b) / 2 is that average.
            this->b = std::abs (da) > 1.0e-6 ? 2.0 * (X - previousX) / da - a : xs + previousX_s - a;
            previousX = X;
            previousX_s = xs;
        }
        else
        {
            this->b = 2.0 * xs - a;
        }
        this->a = a;
        return this->b;
    }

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
    DiodePairSolver solver;
    double previousX = 0.0, previousX_s = 0.0; // antiderivative and signed solution of the last step
};
} // namespace VelmorCentaur
