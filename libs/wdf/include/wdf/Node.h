#pragma once

namespace wdf
{
// Told when the port resistance of a child changed: adaptors recompute theirs and pass it on,
// roots take it as the resistance they terminate.
class ImpedanceListener
{
public:
    virtual void childImpedanceChanged() = 0;

protected:
    ~ImpedanceListener() = default;
};

// One port of a wave digital filter: port resistance R, incident wave a (from the parent) and
// reflected wave b (to the parent). Voltage and current are those of the element seen at its
// port, the current flowing into it: v = (a + b) / 2, i = (a - b) / 2R.
class Node
{
public:
    Node() = default;
    Node (const Node&) = delete;
    Node& operator= (const Node&) = delete;

    double resistance() const noexcept { return R; }
    double conductance() const noexcept { return G; }
    double incidentWave() const noexcept { return a; }
    double reflectedWave() const noexcept { return b; }

    double voltage() const noexcept { return 0.5 * (a + b); }
    double current() const noexcept { return 0.5 * (a - b) * G; }

    void connectTo (ImpedanceListener* p) noexcept { parent = p; }

protected:
    ~Node() = default;

    // Stores a new port resistance and lets the parent recompute.
    void setPortResistance (double newR) noexcept
    {
        R = newR;
        G = 1.0 / newR;
        if (parent != nullptr)
            parent->childImpedanceChanged();
    }

    double R = 1.0e-9;
    double G = 1.0e9;
    double a = 0.0;
    double b = 0.0;

private:
    ImpedanceListener* parent = nullptr;
};
} // namespace wdf
