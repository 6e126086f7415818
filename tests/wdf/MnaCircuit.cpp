/*
 * Computes a circuit one sample at a time from elements placed between numbered nodes. Each step
 * turns the capacitors' past into source currents, solves the linear network without the diode
 * pair, finds the diode current and adds its effect in proportion. The matrix factors and the
 * response to a unit diode current are kept between steps; adding an element, changing a
 * resistance or preparing a sample rate marks them stale, and the next step rebuilds them. The
 * unknowns are the voltages of nodes 1 and up, then one current per source.
 */
#include "MnaCircuit.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace mna
{
// Ground exists from the start, so the first call returns 1. A node that no element reaches leaves
// an empty matrix row, and factor then throws.
int Circuit::node() { return nodes++; }

int Circuit::add (Element e)
{
    elements.push_back (e);
    dirty = true;
    // Elements are never removed, so this index stays valid as the element's handle.
    return int (elements.size()) - 1;
}

int Circuit::resistor (int p, int m, double R) { return add ({ Kind::resistor, p, m, R }); }
int Circuit::capacitor (int p, int m, double C) { return add ({ Kind::capacitor, p, m, C }); }
// A branch current of its own keeps a source of tiny resistance well conditioned.
int Circuit::resistiveSource (int p, int m, double R, double Vs)
{
    Element e { Kind::resistiveSource, p, m, R, Vs };
    e.branch = branches++;
    return add (e);
}

int Circuit::idealSource (int p, int m, double Vs)
{
    Element e { Kind::idealSource, p, m, 0.0, Vs };
    e.branch = branches++;
    return add (e);
}

int Circuit::diodePair (int p, int m, double Is, double Vt)
{
    // A step solves one scalar equation for one diode current, which a second pair would turn into
    // a coupled system.
    if (diode >= 0)
        throw std::logic_error ("one diode pair only");
    diode = add ({ Kind::diodePair, p, m, Is, Vt });
    return diode;
}

// A source voltage enters only the right-hand side, so it can change every sample without a new
// factorisation.
void Circuit::setSource (int element, double Vs) { elements[size_t (element)].Vs = Vs; }

void Circuit::setResistance (int element, double R)
{
    // Stored voltages and currents are kept, so capacitors carry their charge across the change.
    elements[size_t (element)].value = R;
    dirty = true;
}

void Circuit::prepare (double sampleRate)
{
    fs = sampleRate;
    dirty = true;
}

void Circuit::reset()
{
    for (auto& e : elements)
        e.v = e.i = 0.0;
}

double Circuit::voltage (int element) const { return elements[size_t (element)].v; }
double Circuit::current (int element) const { return elements[size_t (element)].i; }

void Circuit::factor()
{
    // Ground has no row: node p sits at index p - 1, hence the tests for p > 0 throughout.
    const int n = nodes - 1 + branches;
    lu.assign (size_t (n * n), 0.0);
    auto at = [&] (int r, int c) -> double& { return lu[size_t (r * n + c)]; };
    auto stampG = [&] (int p, int m, double g)
    {
        if (p > 0) at (p - 1, p - 1) += g;
        if (m > 0) at (m - 1, m - 1) += g;
        if (p > 0 && m > 0)
        {
            at (p - 1, m - 1) -= g;
            at (m - 1, p - 1) -= g;
        }
    };
    for (const auto& e : elements)
    {
        switch (e.kind)
        {
            case Kind::resistor: stampG (e.plus, e.minus, 1.0 / e.value); break;
            // The trapezoidal rule makes a capacitor a conductance of 2 C fs: 1 uF at 48 kHz gives
            // 0.096 S, about 10.4 ohm.
            case Kind::capacitor: stampG (e.plus, e.minus, 2.0 * e.value * fs); break;
            case Kind::idealSource:
            case Kind::resistiveSource: // v(plus) - v(minus) - R j = Vs
            {
                const int k = nodes - 1 + e.branch;
                // The column adds the branch current to the node balances; the row states the
                // source's voltage equation.
                if (e.plus > 0) { at (e.plus - 1, k) += 1.0; at (k, e.plus - 1) += 1.0; }
                if (e.minus > 0) { at (e.minus - 1, k) -= 1.0; at (k, e.minus - 1) -= 1.0; }
                if (e.kind == Kind::resistiveSource)
                    at (k, k) -= e.value;
                break;
            }
            case Kind::diodePair: break;
        }
    }
    pivot.assign (size_t (n), 0);
    for (int c = 0; c < n; ++c)
    {
        // An ideal source leaves a zero on its diagonal, so elimination needs row swaps to avoid
        // dividing by it.
        int best = c;
        for (int r = c + 1; r < n; ++r)
            if (std::abs (at (r, c)) > std::abs (at (best, c)))
                best = r;
        if (at (best, c) == 0.0)
            throw std::runtime_error ("singular circuit");
        pivot[size_t (c)] = best;
        if (best != c)
            for (int k = 0; k < n; ++k)
                std::swap (at (c, k), at (best, k));
        for (int r = c + 1; r < n; ++r)
        {
            // The multiplier replaces the entry it eliminates, so both factors share lu.
            const double f = (at (r, c) /= at (c, c));
            for (int k = c + 1; k < n; ++k)
                at (r, k) -= f * at (c, k);
        }
    }
    injection.assign (size_t (n), 0.0);
    if (diode >= 0)
    {
        const auto& d = elements[size_t (diode)];
        // Current into the pair's plus terminal leaves the plus node, hence -1. This solve needs
        // the finished factors above.
        if (d.plus > 0) injection[size_t (d.plus - 1)] = -1.0;
        if (d.minus > 0) injection[size_t (d.minus - 1)] = 1.0;
        solve (injection);
    }
    x.assign (size_t (n), 0.0);
    dirty = false;
}

void Circuit::solve (std::vector<double>& rhs) const
{
    const int n = int (rhs.size());
    auto at = [&] (int r, int c) { return lu[size_t (r * n + c)]; };
    // The factorisation swapped whole rows, multipliers included: permute first, then substitute.
    for (int c = 0; c < n; ++c)
        std::swap (rhs[size_t (c)], rhs[size_t (pivot[size_t (c)])]);
    // The lower factor has an implied diagonal of ones, so only the backward pass divides. The
    // solution replaces rhs.
    for (int c = 0; c < n; ++c)
        for (int r = c + 1; r < n; ++r)
            rhs[size_t (r)] -= at (r, c) * rhs[size_t (c)];
    for (int r = n - 1; r >= 0; --r)
    {
        double s = rhs[size_t (r)];
        for (int k = r + 1; k < n; ++k)
            s -= at (r, k) * rhs[size_t (k)];
        rhs[size_t (r)] = s / at (r, r);
    }
}

// The diode pair sees v = V0 + S i with S < 0 (minus the Thevenin resistance); solves
// v = V0 + S 2 Is sinh (v / Vt) by bisection polished with Newton steps.
double Circuit::diodeCurrent (const Element& d, double V0, double S) const
{
    const double Is = d.value, Vt = d.Vs;
    auto g = [&] (double v) { return v - V0 - S * 2.0 * Is * std::sinh (v / Vt); };
    // With S < 0, g rises throughout and its root lies between 0 and V0. For V0 = 0.6, g (0) is
    // -0.6 and g (0.6) is positive.
    double lo = std::min (0.0, V0), hi = std::max (0.0, V0);
    for (int k = 0; k < 60 && hi - lo > 1e-10 * (1.0 + std::abs (hi)); ++k)
    {
        const double mid = 0.5 * (lo + hi);
        (g (mid) < 0.0 ? lo : hi) = mid;
    }
    double v = 0.5 * (lo + hi);
    // Newton starts from the narrowed bracket because sinh grows exponentially, and a distant
    // start could overshoot badly.
    for (int k = 0; k < 4; ++k)
        v -= g (v) / (1.0 - S * 2.0 * Is / Vt * std::cosh (v / Vt));
    return 2.0 * Is * std::sinh (v / Vt);
}

void Circuit::step()
{
    if (dirty)
        factor();
    const size_t n = x.size();
    std::vector<double> rhs (n, 0.0);
    auto inject = [&] (int p, int m, double j)
    {
        if (p > 0) rhs[size_t (p - 1)] += j;
        if (m > 0) rhs[size_t (m - 1)] -= j;
    };
    for (const auto& e : elements)
    {
        switch (e.kind)
        {
            // The past state acts as a current source: 1 uF at 48 kHz that held 1 V with no
            // current injects 0.096 A.
            case Kind::capacitor: inject (e.plus, e.minus, 2.0 * e.value * fs * e.v + e.i); break;
            case Kind::idealSource:
            case Kind::resistiveSource: rhs[size_t (nodes - 1 + e.branch)] = e.Vs; break;
            default: break;
        }
    }
    solve (rhs);
    double id = 0.0;
    if (diode >= 0)
    {
        const auto& d = elements[size_t (diode)];
        auto across = [&] (const std::vector<double>& s)
        {
            return (d.plus > 0 ? s[size_t (d.plus - 1)] : 0.0) - (d.minus > 0 ? s[size_t (d.minus - 1)] : 0.0);
        };
        // The first argument is the voltage with the pair removed, the second its change per
        // ampere of diode current.
        id = diodeCurrent (d, across (rhs), across (injection));
    }
    // The rest of the network is linear, so scaling the unit response replaces a second solve.
    for (size_t k = 0; k < n; ++k)
        x[k] = rhs[k] + id * injection[k];

    for (auto& e : elements)
    {
        const double v = nodeVoltage (e.plus) - nodeVoltage (e.minus);
        switch (e.kind)
        {
            case Kind::resistor: e.i = v / e.value; break;
            // The new current needs the previous voltage and current, so e.v is overwritten only
            // after the switch.
            case Kind::capacitor: e.i = 2.0 * e.value * fs * (v - e.v) - e.i; break;
            case Kind::idealSource:
            case Kind::resistiveSource: e.i = x[size_t (nodes - 1 + e.branch)]; break;
            case Kind::diodePair: e.i = id; break;
        }
        e.v = v;
    }
}
} // namespace mna
