#include "dsp/circuits/ExactDiodePair.h"

#include <algorithm>

namespace VelmorCentaur
{
void DiodePairSolver::prepare (double newH)
{
    if (newH == h)
        return;
    h = newH;
    halfH = 0.5 * h;
    halfHOverVt = 0.5 * h / Vt;
    for (int k = 0; k <= tableSize; ++k)
    {
        const double A = k * voltsPerStep;
        double x = solveExact (A);
        for (int n = 0; n < 2; ++n) // polish past the exact solve's stopping rule
            x -= (h * std::sinh (x / Vt) + x - A) / (h / Vt * std::cosh (x / Vt) + 1.0);
        table[size_t (k)] = { x, 1.0 / (h / Vt * std::cosh (x / Vt) + 1.0) };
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
