#include "dsp/circuits/ExactDiodePair.h"

#include <algorithm>

namespace VelmorCentaur
{
void DiodePairSolver::prepare (double newH)
{
    if (newH == h)
        return;
    h = newH;
    // x and its integrals at each knot in long double: the quintics' upper coefficients are small
    // differences of them.
    using Long = long double;
    const Long hl = h;
    std::array<Solution<Long>, tableSize + 1> knots {};
    for (int k = 0; k <= tableSize; ++k)
    {
        const Long A = knotVoltage (k);
        Long v = solveExact (double (A));
        for (int n = 0; n < 3; ++n)
            v -= (hl * std::sinh (v / Vt) + v - A) / (hl / Vt * std::cosh (v / Vt) + 1.0L);
        knots[size_t (k)] = withIntegrals (v, std::cosh (v / Vt), std::sinh (v / Vt), A, hl);
    }
    for (int k = 0; k < tableSize; ++k)
    {
        const auto& p = knots[size_t (k)];
        const auto& n = knots[size_t (k) + 1];
        const double a0 = knotVoltage (k), w = knotVoltage (k + 1) - a0;
        const Long wl = w;
        // Value, w times the slope and w^2 times the curvature at t = 0, and what t^3 .. t^5 add at t = 1.
        const Long c0 = p.second, c1 = wl * p.first, c2 = 0.5L * wl * wl * p.x;
        const Long r0 = n.second - (c0 + c1 + c2), r1 = wl * n.first - (c1 + 2.0L * c2), r2 = wl * wl * n.x - 2.0L * c2;
        const Long c3 = 10.0L * r0 - 4.0L * r1 + 0.5L * r2, c4 = -15.0L * r0 + 7.0L * r1 - r2, c5 = 6.0L * r0 - 3.0L * r1 + 0.5L * r2;
        Segment& g = table[size_t (k)];
        // In u = A - A0 = w t: c_j / w^j (w a power of two).
        g.A0 = a0;
        const Long q[6] { c0, c1, c2, c3, c4, c5 };
        Long scale = 1.0L;
        for (int j = 0; j < 6; ++j, scale /= wl)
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
