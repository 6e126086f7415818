#pragma once

#include "Node.h"

namespace wdf
{
// The element at the top of a tree: it terminates the child's port, takes the child's reflected
// wave as its incident wave a and sends its reflected wave b back down. Its voltage and current are
// its own, the current flowing into it. Every impedance change below ends in calcImpedance (R).
template <typename Child>
class Root : public ImpedanceListener
{
public:
    explicit Root (Child& c) noexcept : child (c), portResistance (c.resistance())
    {
        child.connectTo (this);
    }

    virtual ~Root() = default;
    Root (const Root&) = delete;
    Root& operator= (const Root&) = delete;

    void childImpedanceChanged() override
    {
        portResistance = child.resistance();
        calcImpedance (portResistance);
    }

    // Called with the child's port resistance whenever it changed (a derived root also calls it
    // once from its constructor).
    virtual void calcImpedance (double R) { (void) R; }

    double resistance() const noexcept { return portResistance; }
    double incidentWave() const noexcept { return a; }
    double reflectedWave() const noexcept { return b; }
    double voltage() const noexcept { return 0.5 * (a + b); }
    double current() const noexcept { return 0.5 * (a - b) / portResistance; }

    void reset() noexcept
    {
        child.reset();
        a = b = 0.0;
    }

protected:
    Child& child;
    double portResistance;
    double a = 0.0;
    double b = 0.0;
};

// Ideal voltage source as the root: its voltage is Vs whatever the network draws.
template <typename Child>
class IdealVoltageSource final : public Root<Child>
{
public:
    explicit IdealVoltageSource (Child& c) noexcept : Root<Child> (c) {}

    void setVoltage (double v) noexcept { Vs = v; }

    // One sample: waves up, reflection, waves down.
    void process() noexcept
    {
        this->a = this->child.reflected();
        this->b = 2.0 * Vs - this->a;
        this->child.incident (this->b);
    }

private:
    double Vs = 0.0;
};
} // namespace wdf
