#pragma once

#include "MnaCircuit.h"

#include <functional>

namespace mna
{
// A one-port placed between two nodes, element plus terminal on `plus`. The compositions follow
// the wave-digital conventions: a series connection's parts each appear reversed against its port
// (their voltages sum to minus the port's), a parallel one keeps the orientation, an inverter swaps.
using OnePort = std::function<void (Circuit&, int plus, int minus)>;

inline OnePort series (OnePort first, OnePort second)
{
    return [=] (Circuit& c, int plus, int minus)
    {
        const int mid = c.node();
        first (c, mid, plus);
        second (c, minus, mid);
    };
}

inline OnePort parallel (OnePort first, OnePort second)
{
    return [=] (Circuit& c, int plus, int minus)
    {
        first (c, plus, minus);
        second (c, plus, minus);
    };
}

inline OnePort inverted (OnePort inner)
{
    return [=] (Circuit& c, int plus, int minus) { inner (c, minus, plus); };
}

// Leaves record their element id in *id when given one.
inline OnePort resistor (double R, int* id = nullptr)
{
    return [=] (Circuit& c, int p, int m) { const int e = c.resistor (p, m, R); if (id) *id = e; };
}

inline OnePort capacitor (double C, int* id = nullptr)
{
    return [=] (Circuit& c, int p, int m) { const int e = c.capacitor (p, m, C); if (id) *id = e; };
}

inline OnePort resistiveSource (double R, int* id = nullptr)
{
    return [=] (Circuit& c, int p, int m) { const int e = c.resistiveSource (p, m, R); if (id) *id = e; };
}

// A root across the top one-port: an ideal source or a diode pair, plus terminal on the port's plus.
inline int idealSourceRoot (Circuit& c, const OnePort& top)
{
    const int n = c.node();
    top (c, n, 0);
    return c.idealSource (n, 0);
}

inline int diodePairRoot (Circuit& c, const OnePort& top, double Is, double Vt)
{
    const int n = c.node();
    top (c, n, 0);
    return c.diodePair (n, 0, Is, Vt);
}
} // namespace mna
