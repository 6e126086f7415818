#pragma once

#include "Node.h"

namespace wdf
{
// Resistance R: reflects nothing.
class Resistor : public Node
{
public:
    explicit Resistor (double resistance) noexcept { setPortResistance (resistance); }

    // Propagates only when the value changed.
    void setResistance (double newR) noexcept
    {
        if (newR != R)
            setPortResistance (newR);
    }

    void reset() noexcept { a = b = 0.0; }
    double reflected() noexcept { return b = 0.0; }
    void incident (double x) noexcept { a = x; }
};

// Capacitance C discretised by the trapezoidal rule: R = T / 2C, the reflected wave is the
// previous incident one.
class Capacitor : public Node
{
public:
    explicit Capacitor (double capacitance, double sampleRate = 48000.0) noexcept : C (capacitance), fs (sampleRate)
    {
        setPortResistance (1.0 / (2.0 * C * fs));
    }

    void prepare (double sampleRate) noexcept
    {
        fs = sampleRate;
        setPortResistance (1.0 / (2.0 * C * fs));
    }

    void setCapacitance (double newC) noexcept
    {
        if (newC == C)
            return;
        C = newC;
        setPortResistance (1.0 / (2.0 * C * fs));
    }

    double capacitance() const noexcept { return C; }

    // The one state: the incident wave of the last sample, reflected at the next.
    double state() const noexcept { return z; }
    void setState (double s) noexcept { z = s; }

    void reset() noexcept { a = b = z = 0.0; }
    double reflected() noexcept { return b = z; }
    void incident (double x) noexcept { a = z = x; }

private:
    double C;
    double fs;
    double z = 0.0;
};

// Voltage source Vs in series with resistance R: v = Vs + R i.
class ResistiveVoltageSource : public Node
{
public:
    explicit ResistiveVoltageSource (double resistance, double voltage = 0.0) noexcept : Vs (voltage)
    {
        setPortResistance (resistance);
    }

    void setResistance (double newR) noexcept
    {
        if (newR != R)
            setPortResistance (newR);
    }

    void setVoltage (double v) noexcept { Vs = v; }
    double sourceVoltage() const noexcept { return Vs; }

    void reset() noexcept { a = b = 0.0; }
    double reflected() noexcept { return b = Vs; }
    void incident (double x) noexcept { a = x; }

private:
    double Vs;
};
} // namespace wdf
