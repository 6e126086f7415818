#include "dsp/circuits/ExactDiodePair.h"

#include <algorithm>
#include <cmath>

namespace VelmorCentaur
{
void DiodePairSolver::prepare (double newH)
{
    if (newH == h)
        return;
    h = newH;
    // The knots: the least wave tablePosition puts in each segment (at most an ulp from its volts).
    // (A few steps of an ulp each way; the first knot is 0.)
    std::array<double, tableSize + 1> ends {};
    for (int k = 1; k <= tableSize; ++k)
    {
        const auto in = [k] (double A) { return tablePosition (A, drovak::dsp::lanewise::all1) >= double (k); };
        double A = knotVoltage (k);
        for (int n = 0; n < 16 && in (std::nextafter (A, 0.0)); ++n)
            A = std::nextafter (A, 0.0);
        for (int n = 0; n < 16 && ! in (A); ++n)
            A = std::nextafter (A, 100.0);
        ends[size_t (k)] = A;
    }
    // x and its integrals at each knot in long double: the quintics' upper coefficients are small
    // differences of them.
    using Long = long double;
    const Long hl = h;
    std::array<Solution<Long>, tableSize + 1> knots {};
    for (int k = 0; k <= tableSize; ++k)
    {
        const Long A = ends[size_t (k)];
        Long v = solveExact (double (A));
        for (int n = 0; n < 3; ++n)
            v -= (hl * std::sinh (v / Vt) + v - A) / (hl / Vt * std::cosh (v / Vt) + 1.0L);
        knots[size_t (k)] = withIntegrals (v, std::cosh (v / Vt), std::sinh (v / Vt), A, hl);
    }
    for (int k = 0; k < tableSize; ++k)
    {
        const auto& p = knots[size_t (k)];
        const auto& n = knots[size_t (k) + 1];
        const Long w = Long (ends[size_t (k) + 1]) - Long (ends[size_t (k)]);
        // Value, w times the slope and w^2 times the curvature at t = 0, and what t^3 .. t^5 add at
        // t = 1, for the position t = u / w.
        const Long c0 = p.second, c1 = w * p.first, c2 = 0.5L * w * w * p.x;
        const Long r0 = n.second - (c0 + c1 + c2), r1 = w * n.first - (c1 + 2.0L * c2), r2 = w * w * n.x - 2.0L * c2;
        const Long c3 = 10.0L * r0 - 4.0L * r1 + 0.5L * r2, c4 = -15.0L * r0 + 7.0L * r1 - r2, c5 = 6.0L * r0 - 3.0L * r1 + 0.5L * r2;
        Segment& g = table[size_t (k)];
        g.A0 = ends[size_t (k)];
        g.A1 = ends[size_t (k) + 1];
        // In u: c_j / w^j.
        const Long q[6] { c0, c1, c2, c3, c4, c5 };
        Long scale = 1.0L;
        for (int j = 0; j < 6; ++j, scale /= w)
            g.q[j] = double (q[j] * scale);
    }
}

double DiodePairSolver::solveExact (double A) const noexcept
{
    double x = std::min (Vt * std::asinh (A / h), A);
    for (int n = 0; n < 8; ++n)
    {
        const double step = (h * std::sinh (x / Vt) + x - A) / (h / Vt * std::cosh (x / Vt) + 1.0);
        x -= step;
        x = x < 0.0 ? 0.0 : (x > A ? A : x);
        if (std::abs (step) < 1.0e-12)
            break;
    }
    return x;
}
} // namespace VelmorCentaur
