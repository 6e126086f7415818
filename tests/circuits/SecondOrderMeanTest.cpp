// The second-order antiderivative means of the clip and the diode pair against the mean of each
// function over the triangle of its last three inputs, by quadrature, for steps
// from far below the forms' tolerances to whole volts, on and across the clip's corners and the
// diodes' knee.
#include "dsp/circuits/BigOrseCircuit.h"

#include <wdf/wdf.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace
{
using drovak::dsp::AntiAliasedClamp;
using drovak::dsp::SecondOrderMean;

// The mean of f over t x + t1 x1 + t2 x2 with the weights uniform over t + t1 + t2 = 1: the integral
// of f against the hat on the sorted points (height 2 / span at the middle one), by Simpson's rule on
// pieces split at the given corners (exact for a clip, whose pieces are lines).
double simplexMean (const std::function<double (double)>& f, double x2, double x1, double x, const std::vector<double>& corners, int steps)
{
    double k[3] { x2, x1, x };
    std::sort (k, k + 3);
    if (k[2] - k[0] == 0.0)
        return f (k[0]);
    const double peak = 2.0 / (k[2] - k[0]);
    auto side = [&] (double from, double to) // the hat rises from 0 at `from` to its peak at `to`
    {
        if (to == from)
            return 0.0;
        std::vector<double> cuts { 0.0, 1.0 };
        for (const double c : corners)
            if (const double t = (c - from) / (to - from); t > 0.0 && t < 1.0)
                cuts.push_back (t);
        std::sort (cuts.begin(), cuts.end());
        double sum = 0.0;
        for (size_t j = 0; j + 1 < cuts.size(); ++j)
            for (int i = 0; i < steps; ++i)
            {
                const double a = cuts[j] + (cuts[j + 1] - cuts[j]) * i / steps, b = cuts[j] + (cuts[j + 1] - cuts[j]) * (i + 1) / steps;
                auto g = [&] (double t) { return t * f (from + t * (to - from)); };
                sum += (b - a) / 6.0 * (g (a) + 4.0 * g (0.5 * (a + b)) + g (b));
            }
        return sum * peak * std::abs (to - from);
    };
    return side (k[0], k[1]) + side (k[2], k[1]);
}

// Triples around a point: the two steps each from a table of sizes and signs.
template <typename Check>
void forTriples (const std::vector<double>& centres, Check check)
{
    const double steps[] { 0.0, 3e-9, 4e-7, 2e-6, 3e-4, 2e-3, 0.04, 0.7, 3.1 };
    for (const double c : centres)
        for (const double s1 : steps)
            for (const double s2 : steps)
                for (const int signs : { 0, 1, 2, 3 })
                {
                    const double x2 = c, x1 = c + ((signs & 1) ? -s1 : s1), x = x1 + ((signs & 2) ? -s2 : s2);
                    check (x2, x1, x);
                }
}
} // namespace

TEST (SecondOrderMean, ClampMatchesTheMeanOverItsLastThreeInputs)
{
    const double L = 4.5;
    double worst = 0.0;
    forTriples ({ 0.0, 1.3, L, -L, L + 1e-7, 7.0, -60.0, 200.0 }, [&] (double x2, double x1, double x)
    {
        SecondOrderMean<double> m {};
        for (const double v : { x2 - 0.37, x2 + 0.11 }) // some history that does not count
            AntiAliasedClamp::process (v, L, m, drovak::dsp::lanewise::all1);
        AntiAliasedClamp::process (x2, L, m, drovak::dsp::lanewise::all1);
        AntiAliasedClamp::process (x1, L, m, drovak::dsp::lanewise::all1);
        const double got = AntiAliasedClamp::process (x, L, m, drovak::dsp::lanewise::all1);
        const double want = simplexMean ([L] (double v) { return std::clamp (v, -L, L); }, x2, x1, x, { -L, L }, 1);
        worst = std::max (worst, std::abs (got - want));
        ASSERT_NEAR (got, want, 1e-6) << x2 << " " << x1 << " " << x;
    });
    std::printf ("[ MEAN     ] clamp: worst error %.3g V\n", worst);
}

TEST (SecondOrderMean, DiodePairMatchesTheMeanOverItsLastThreeInputs)
{
    wdf::Resistor port { 1000.0 };
    VelmorCentaur::ExactDiodePair<wdf::Resistor> pair { port };
    const auto& solver = pair.diodeSolver();
    const auto voltage = [&solver] (double a) { return std::copysign (solver.solveExact (std::abs (a)), a); };
    double worst = 0.0;
    for (const bool exact : { true, false })
    {
        pair.exactSolve = exact;
        forTriples ({ 0.0, 0.02, -0.06, 0.3, 1.0, -4.4 }, [&] (double x2, double x1, double x)
        {
            pair.reset();
            for (const double v : { x2 + 0.2, x2 - 0.05 })
                pair.reflect (v);
            pair.reflect (x2);
            pair.reflect (x1);
            const double got = 0.5 * (pair.reflect (x) + x); // the port voltage is the mean diode voltage
            const double want = simplexMean (voltage, x2, x1, x, { 0.0 }, 400);
            worst = std::max (worst, std::abs (got - want));
            ASSERT_NEAR (got, want, 1e-8) << x2 << " " << x1 << " " << x << (exact ? " (reference solve)" : " (fast solve)");
        });
    }
    std::printf ("[ MEAN     ] diode pair: worst error %.3g V\n", worst);
}
