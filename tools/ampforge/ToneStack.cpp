/*
 * Solves the tone-control circuit one sample at a time for its five unknown node voltages. All the
 * costly work is in prepare, which builds the conductance matrix for fixed knob positions and
 * inverts it once; process then needs only a matrix-vector product plus the capacitor updates. The
 * capacitors' remembered currents, the last node voltages and the last input form the state, so
 * prepare must run before process and again whenever a knob or the sample rate changes.
 */
#include "ToneStack.h"

#include <cmath>
#include <stdexcept>

namespace ampforge
{
namespace
{
// Unknown nodes are numbered from 0 as matrix indices. The two known voltages are negative, so a
// test for >= 0 keeps them out of the matrix.
enum Node
{
    input = -1,
    ground = -2,
    trebleTop = 0,
    wiper = 1,
    trebleBottom = 2,
    slope = 3,
    midTop = 4
};

// Gauss-Jordan elimination: the row steps that turn a into the identity turn inv into the inverse.
// The largest remaining entry becomes the pivot to limit rounding error, and a vanishing pivot
// throws.
template <size_t N>
std::array<std::array<double, N>, N> invert (std::array<std::array<double, N>, N> a)
{
    std::array<std::array<double, N>, N> inv {};
    for (size_t i = 0; i < N; ++i)
        inv[i][i] = 1;
    for (size_t c = 0; c < N; ++c)
    {
        size_t pivot = c;
        for (size_t r = c + 1; r < N; ++r)
            if (std::abs (a[r][c]) > std::abs (a[pivot][c]))
                pivot = r;
        if (std::abs (a[pivot][c]) < 1e-300)
            throw std::runtime_error ("singular tone stack");
        std::swap (a[c], a[pivot]);
        std::swap (inv[c], inv[pivot]);
        // Copied first, because the loop overwrites a[c][c] itself; f below is copied for the same
        // reason.
        const double d = a[c][c];
        for (size_t k = 0; k < N; ++k)
        {
            a[c][k] /= d;
            inv[c][k] /= d;
        }
        for (size_t r = 0; r < N; ++r)
            if (r != c && a[r][c] != 0)
            {
                const double f = a[r][c];
                for (size_t k = 0; k < N; ++k)
                {
                    a[r][k] -= f * a[c][k];
                    inv[r][k] -= f * inv[c][k];
                }
            }
    }
    return inv;
}
} // namespace

void ToneStack::prepare (double sampleRate, double treble, double mid, double bass, ToneStackParts p)
{
    std::array<std::array<double, nodes>, nodes> m {};
    fromInput = {};
    // Adds a conductance between two nodes. A grounded end leaves only the other node's diagonal
    // term, and an end at the input goes to fromInput: the 56 kOhm slope resistor adds about 17.9
    // uS to both m[3][3] and fromInput[3].
    auto stamp = [&] (int a, int b, double g) {
        if (a >= 0)
            m[(size_t) a][(size_t) a] += g;
        if (b >= 0)
            m[(size_t) b][(size_t) b] += g;
        if (a >= 0 && b >= 0)
        {
            m[(size_t) a][(size_t) b] -= g;
            m[(size_t) b][(size_t) a] -= g;
        }
        if (a == input && b >= 0)
            fromInput[(size_t) b] += g;
        if (b == input && a >= 0)
            fromInput[(size_t) a] += g;
    };
    // Keeps conductances finite at the ends of the knobs: with treble at 1, the upper part of the
    // pot is 50 ohms instead of 0.
    const double minR = 50.0;
    stamp (trebleTop, wiper, 1.0 / ((1.0 - treble) * p.rTreble + minR));
    stamp (wiper, trebleBottom, 1.0 / (treble * p.rTreble + minR));
    stamp (input, slope, 1.0 / p.rSlope);
    stamp (trebleBottom, midTop, 1.0 / (bass * p.rBass + minR));
    stamp (midTop, ground, 1.0 / (mid * p.rMid + minR));
    stamp (wiper, ground, 1.0 / p.rLoad);

    const double t = 1.0 / sampleRate;
    // The trapezoidal rule turns a capacitor into a conductance of 2C/T plus a history current. At
    // 48 kHz, 250 pF becomes 24 uS.
    caps[0] = { input, trebleTop, 2 * p.cTreble / t };
    caps[1] = { slope, trebleBottom, 2 * p.cBass / t };
    caps[2] = { slope, midTop, 2 * p.cMid / t };
    // These conductances must be in the matrix before it is inverted.
    for (auto& c : caps)
        stamp (c.a, c.b, c.g);
    inverse = invert (m);
    reset();
}

void ToneStack::reset()
{
    v = {};
    lastInput = 0;
    for (auto& c : caps)
        c.history = c.current = 0;
}

double ToneStack::process (double x) noexcept
{
    std::array<double, nodes> rhs {};
    for (int i = 0; i < nodes; ++i)
        rhs[(size_t) i] = fromInput[(size_t) i] * x;
    auto voltage = [&] (int n, const std::array<double, nodes>& vv, double in) {
        return n == input ? in : (n == ground ? 0.0 : vv[(size_t) n]);
    };
    for (auto& c : caps)
    {
        // Companion source: i = g*v - history, history = g*v[n-1] + i[n-1].
        c.history = c.g * (voltage (c.a, v, lastInput) - voltage (c.b, v, lastInput)) + c.current;
        // The history term moves to the right-hand side, entering with opposite signs at the two
        // ends.
        if (c.a >= 0)
            rhs[(size_t) c.a] += c.history;
        if (c.b >= 0)
            rhs[(size_t) c.b] -= c.history;
    }
    std::array<double, nodes> next {};
    for (int r = 0; r < nodes; ++r)
    {
        double s = 0;
        for (int k = 0; k < nodes; ++k)
            s += inverse[(size_t) r][(size_t) k] * rhs[(size_t) k];
        next[(size_t) r] = s;
    }
    v = next;
    lastInput = x;
    // Uses the new voltages with the history from this same step; the result feeds the next
    // sample's history.
    for (auto& c : caps)
        c.current = c.g * (voltage (c.a, v, x) - voltage (c.b, v, x)) - c.history;
    return v[wiper];
}

} // namespace ampforge
