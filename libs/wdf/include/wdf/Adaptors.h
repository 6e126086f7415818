#pragma once

#include "Node.h"

namespace wdf
{
// Three-port series adaptor, adapted at the parent port: R = R1 + R2. The port voltages sum to
// zero and one current flows through all three ports, so each child appears reversed against the
// parent port (v = -(v1 + v2)).
template <typename Port1, typename Port2>
class Series final : public Node, public ImpedanceListener
{
public:
    Series (Port1& p1, Port2& p2) noexcept : port1 (p1), port2 (p2)
    {
        port1.connectTo (this);
        port2.connectTo (this);
        calcImpedance();
    }

    void childImpedanceChanged() noexcept override { calcImpedance(); }

    void reset() noexcept
    {
        port1.reset();
        port2.reset();
        a = b = 0.0;
    }

    double reflected() noexcept { return b = -(port1.reflected() + port2.reflected()); }

    void incident (double x) noexcept
    {
        const double b1 = port1.reflectedWave() - port1Share * (x - b);
        port1.incident (b1);
        port2.incident (-(x + b1));
        a = x;
    }

private:
    void calcImpedance() noexcept
    {
        const double r = port1.resistance() + port2.resistance();
        port1Share = port1.resistance() / r;
        setPortResistance (r);
    }

    Port1& port1;
    Port2& port2;
    double port1Share = 0.5;
};

// Three-port parallel adaptor, adapted at the parent port: G = G1 + G2. All three ports share one
// voltage and the children keep the parent port's orientation.
template <typename Port1, typename Port2>
class Parallel final : public Node, public ImpedanceListener
{
public:
    Parallel (Port1& p1, Port2& p2) noexcept : port1 (p1), port2 (p2)
    {
        port1.connectTo (this);
        port2.connectTo (this);
        calcImpedance();
    }

    void childImpedanceChanged() noexcept override { calcImpedance(); }

    void reset() noexcept
    {
        port1.reset();
        port2.reset();
        a = b = 0.0;
    }

    double reflected() noexcept
    {
        const double b1 = port1.reflected();
        const double b2 = port2.reflected();
        return b = b2 + port1Share * (b1 - b2);
    }

    void incident (double x) noexcept
    {
        const double common = x + b;
        port1.incident (common - port1.reflectedWave());
        port2.incident (common - port2.reflectedWave());
        a = x;
    }

private:
    void calcImpedance() noexcept
    {
        const double g = port1.conductance() + port2.conductance();
        port1Share = port1.conductance() / g;
        setPortResistance (1.0 / g);
    }

    Port1& port1;
    Port2& port2;
    double port1Share = 0.5;
};

// Swaps the terminals of its child: v = -v_child, i = -i_child, same resistance.
template <typename Port>
class PolarityInverter final : public Node, public ImpedanceListener
{
public:
    explicit PolarityInverter (Port& p) noexcept : port (p)
    {
        port.connectTo (this);
        setPortResistance (port.resistance());
    }

    void childImpedanceChanged() noexcept override { setPortResistance (port.resistance()); }

    void reset() noexcept
    {
        port.reset();
        a = b = 0.0;
    }

    double reflected() noexcept { return b = -port.reflected(); }

    void incident (double x) noexcept
    {
        port.incident (-x);
        a = x;
    }

private:
    Port& port;
};
} // namespace wdf
