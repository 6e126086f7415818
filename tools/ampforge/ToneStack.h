#pragma once

#include <array>

namespace ampforge
{

// Passive three-knob tone stack (treble cap into the treble pot, slope resistor
// feeding the bass and mid caps), solved by nodal analysis with trapezoidal
// capacitor companions. Knob positions 0..1; the load is the next grid's 1 MOhm.
struct ToneStackParts
{
    double rTreble = 250e3, rBass = 1e6, rMid = 25e3, rSlope = 56e3;
    double cTreble = 250e-12, cBass = 22e-9, cMid = 22e-9, rLoad = 1e6;
};

class ToneStack
{
public:
    void prepare (double sampleRate, double treble, double mid, double bass) { prepare (sampleRate, treble, mid, bass, ToneStackParts()); }
    void prepare (double sampleRate, double treble, double mid, double bass, ToneStackParts parts);
    void reset();
    double process (double x) noexcept;

private:
    static constexpr int nodes = 5; // treble top, wiper, treble bottom, slope node, mid top
    std::array<std::array<double, nodes>, nodes> inverse {};
    std::array<double, nodes> fromInput {}; // conductance of each node to the driven input
    struct Cap
    {
        int a, b; // node indices, -1 = input, -2 = ground
        double g = 0, history = 0, current = 0;
    };
    std::array<Cap, 3> caps {};
    std::array<double, nodes> v {};
    double lastInput = 0;
};

} // namespace ampforge
