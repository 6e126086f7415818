#include "dsp/circuits/ExactDiodePair.h"

#include <algorithm>

namespace VelmorCentaur
{
void DiodePairSolver::prepare (double newH)
{
    if (newH == h)
        return;
    h = newH;
    // x and dx/dA at each knot, polished past the exact solve's stopping rule.
    std::array<double, tableSize + 1> x {}, slope {};
    for (int k = 0; k <= tableSize; ++k)
    {
        const double A = knotVoltage (k);
        double v = solveExact (A);
        for (int n = 0; n < 2; ++n)
            v -= (h * std::sinh (v / Vt) + v - A) / (h / Vt * std::cosh (v / Vt) + 1.0);
        x[size_t (k)] = v;
        slope[size_t (k)] = 1.0 / (h / Vt * std::cosh (v / Vt) + 1.0);
    }
    for (int k = 0; k < tableSize; ++k)
    {
        const auto i = size_t (k);
        const double w = knotVoltage (k + 1) - knotVoltage (k);
        const double m0 = slope[i] * w, m1 = slope[i + 1] * w, rise = x[i + 1] - x[i];
        table[i] = { x[i], std::cosh (x[i] / Vt), std::sinh (x[i] / Vt), m0 / Vt, (3.0 * rise - 2.0 * m0 - m1) / Vt, (m0 + m1 - 2.0 * rise) / Vt };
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
