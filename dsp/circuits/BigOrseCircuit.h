#pragma once

#include "dsp/RealTime.h"
#include "dsp/circuits/ExactDiodePair.h"
#include "dsp/circuits/SecondOrderMean.h"

#include <wdf/wdf.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace drovak::dsp
{
// Transposed direct form II biquad in doubles; b0..a2 already divided by a0.
struct CircuitBiquad
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double s1 = 0.0, s2 = 0.0;

    KORVEX_AUDIO_THREAD double process (double x) noexcept
    {
        const double y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return y;
    }
    void flushTiny() noexcept
    {
        if (std::abs (s1) < 1.0e-20) s1 = 0.0;
        if (std::abs (s2) < 1.0e-20) s2 = 0.0;
    }
    void reset() noexcept { s1 = s2 = 0.0; }
    void setCoefficients (const CircuitBiquad& c) noexcept
    {
        b0 = c.b0; b1 = c.b1; b2 = c.b2; a1 = c.a1; a2 = c.a2;
    }
};

// Clamp to [-L, L] in second-order antiderivative form (one sample late). The mean of F1 over a
// step is taken piece by piece (below, inside and above the limits), each piece's mean weighted by
// its share of the step: no difference of the large F2 is needed. Where the last three inputs are
// all within the limits the mean is theirs, and where the last two are the step's mean of F1 is
// (x^2 + x x1 + x1^2) / 6; when every lane has its three inputs within, that is all it computes.
// Of the mean's state only x1, x2 and D1 carry over: the clamp and F1 of the last inputs (and F2,
// 0) are taken from those inputs where they are needed, and where the fast path left D1 out (F2_1
// set to 1 marks it) so is D1.
struct AntiAliasedClamp
{
    template <typename L, typename Splat>
    KORVEX_AUDIO_THREAD KORVEX_INLINE static L process (L x, double limit, SecondOrderMean<L>& m, Splat all) noexcept
    {
        using namespace lanewise;
        const L lim = all (limit);
        const L near1 = maximum (magnitude (x), magnitude (m.x1));
        const auto allInside = greater (lim, maximum (near1, magnitude (m.x2)));
        const L insideStep = (x * x + x * m.x1 + m.x1 * m.x1) * all (1.0 / 6.0);
        if (every (allInside))
        {
            const L insideMean = (x + m.x1 + m.x2) * all (1.0 / 3.0);
            m.x2 = m.x1, m.x1 = x;
            m.F2_1 = all (1.0); // D1 left out: insideStep of the last two inputs
            return minimum (maximum (insideMean, all (-limit)), lim);
        }
        const L halfSquare = all (0.5 * limit * limit);
        m.D1 = select (greater (m.F2_1, all (0.0)), (m.x1 * m.x1 + m.x1 * m.x2 + m.x2 * m.x2) * all (1.0 / 6.0), m.D1);
        const auto clamp = [&] (L v) { return minimum (maximum (v, all (-limit)), lim); };
        const auto F1of = [&] (L v)
        {
            const L av = magnitude (v);
            return select (greater (lim, av), all (0.5) * v * v, lim * av - halfSquare);
        };
        m.y1 = clamp (m.x1), m.y2 = clamp (m.x2);
        m.F1_1 = F1of (m.x1), m.F2_1 = all (0.0);
        const auto bothInside = greater (lim, near1);
        const L insideMean = (x + m.y1 + m.y2) * all (1.0 / 3.0);
        auto stepMean = [&] (L p, L q, L inverse, L)
        {
            const L lo = minimum (p, q), hi = maximum (p, q);
            const L c1 = minimum (maximum (all (-limit), lo), hi), c2 = minimum (maximum (lim, lo), hi);
            const L below = all (-0.5 * limit) * (lo + c1) - halfSquare;
            const L within = (c1 * c1 + c1 * c2 + c2 * c2) * all (1.0 / 6.0);
            const L above = all (0.5 * limit) * (c2 + hi) - halfSquare;
            return ((c1 - lo) * below + (c2 - c1) * within + (hi - c2) * above) * magnitude (inverse);
        };
        // F2 is not needed: steps too short for the piecewise form take the trapezoid (tolerance 1 V).
        L y = m.process (x, clamp (x), F1of (x), all (0.0), 1.0, all, stepMean);
        m.D1 = select (bothInside, insideStep, m.D1);
        y = select (allInside, insideMean, y);
        // A mean of values within the limits, held there against rounding.
        return clamp (y);
    }
};

// A linear network driven by one voltage u, in the exact state-space form of its wave digital
// realisation: z' = A z + B u and y = C z + D u, z being the capacitors' states.
template <int N, int M>
struct LinearNetworkForm
{
    double A[N][N] {}, B[N] {}, C[M][N] {}, D[M] {};

    // One step of the network per unit state and for a unit input gives the columns.
    template <typename Network, typename Outputs>
    void measure (Network& net, wdf::Capacitor* const (&caps)[N], Outputs outputs) noexcept
    {
        for (int k = 0; k <= N; ++k)
        {
            net.Vin.reset();
            if (k < N)
                caps[k]->setState (1.0);
            net.Vin.setVoltage (k < N ? 0.0 : 1.0);
            net.Vin.process();
            const auto y = outputs();
            KORVEX_UNROLL
            for (int i = 0; i < N; ++i)
                (k < N ? A[i][k] : B[i]) = caps[i]->state();
            KORVEX_UNROLL
            for (int m = 0; m < M; ++m)
                (k < N ? C[m][k] : D[m]) = y[size_t (m)];
        }
        net.Vin.reset();
    }
};

// The input network (three states; outputs vA and iA) and the gain network (four states; output
// iC), both driven by u, as two halves of five rows that are each a sum over u and the last values
// of rows 0..3: rows 0..3 are the states, except that the input network's row 3 is its iA, and row
// 4 holds vA and iC. Every row of every half is the same sum, so side by side the two halves of two
// channels are four lanes of one operation. Each sum runs in the state-space form's order (u
// first), the input network's terms ending with a 0 times its row 3.
struct PairedNetworkForm
{
    static constexpr int states = 4, rows = states + 1, terms = states + 1;
    double c[rows][terms][2] {}; // row, term (u, rows 0..3), half
    double s[states][2] {};      // the last values of rows 0..3

    void set (const LinearNetworkForm<3, 2>& input, const LinearNetworkForm<4, 1>& gain) noexcept
    {
        for (auto& row : c)
            for (auto& term : row)
                term[0] = term[1] = 0.0;
        for (int r = 0; r < rows; ++r)
        {
            const bool output = r >= 3;
            const int m = r == 3 ? 1 : 0; // iA in row 3, vA in row 4
            c[r][0][0] = output ? input.D[m] : input.B[r];
            for (int k = 0; k < 3; ++k)
                c[r][k + 1][0] = output ? input.C[m][k] : input.A[r][k];
            c[r][0][1] = r < 4 ? gain.B[r] : gain.D[0];
            for (int k = 0; k < 4; ++k)
                c[r][k + 1][1] = r < 4 ? gain.A[r][k] : gain.C[0][k];
        }
    }

    KORVEX_AUDIO_THREAD void process (double u, double& vA, double& iA, double& iC) noexcept
    {
        double next[rows][2];
        KORVEX_UNROLL
        for (int r = 0; r < rows; ++r)
        {
            KORVEX_UNROLL
            for (int h = 0; h < 2; ++h)
            {
                double sum = c[r][0][h] * u;
                KORVEX_UNROLL
                for (int k = 0; k < states; ++k)
                    sum += c[r][k + 1][h] * s[k][h];
                next[r][h] = sum;
            }
        }
        KORVEX_UNROLL
        for (int r = 0; r < states; ++r)
            s[r][0] = next[r][0], s[r][1] = next[r][1];
        vA = next[4][0];
        iA = next[3][0];
        iC = next[4][1];
    }

    void flushTiny() noexcept
    {
        for (auto& row : s)
            for (auto& v : row)
                if (std::abs (v) < 1.0e-20)
                    v = 0.0;
    }

    void reset() noexcept
    {
        for (auto& row : s)
            row[0] = row[1] = 0.0;
    }
};

// The clipper network below its diode pair, linear in its two capacitor states z, its input v and
// the pair's answer b: the wave a = Ca z + Da v it sends up, then z' = A z + B v + E b and the
// current i = Ci z + Di v + Ei b of its 1 uF / 47 kOhm branch. The next wave is kept as
// Ca (A z + B v) and the last b apart, so it waits on b for one product and one sum only.
struct ClipperNetworkForm
{
    double Ca[2] {}, Da = 0.0;
    double A[2][2] {}, B[2] {}, E[2] {};
    double Ci[2] {}, Di = 0.0, Ei = 0.0;
    double CaE = 0.0; // Ca E
    double z[2] {};
    double w = 0.0, b = 0.0; // Ca (A z + B v) of the last step and its answer

    KORVEX_AUDIO_THREAD double wave (double v) const noexcept { return (Da * v + w) + CaE * b; }
    // Steps the states with the answer; returns the branch current.
    KORVEX_AUDIO_THREAD double step (double v, double answer) noexcept
    {
        double i = Di * v + Ei * answer;
        KORVEX_UNROLL
        for (int k = 0; k < 2; ++k)
            i += Ci[k] * z[k];
        double free[2];
        KORVEX_UNROLL
        for (int j = 0; j < 2; ++j)
        {
            double s = B[j] * v;
            KORVEX_UNROLL
            for (int k = 0; k < 2; ++k)
                s += A[j][k] * z[k];
            free[j] = s;
        }
        w = Ca[0] * free[0] + Ca[1] * free[1];
        b = answer;
        KORVEX_UNROLL
        for (int j = 0; j < 2; ++j)
            z[j] = free[j] + E[j] * answer;
        return i;
    }
    void flushTiny() noexcept
    {
        for (auto& s : z)
            if (std::abs (s) < 1.0e-20)
                s = 0.0;
    }
    void reset() noexcept { z[0] = z[1] = w = b = 0.0; }
};

// One channel of the circuit overdrive at the oversampled rate: an input network and a gain
// network driven by the filtered input, a diode clipper driven through the gain-stage filter, and
// the sum of one branch current of each turned back into a voltage, clipped at the rails, shaped by
// the treble control and scaled by the output control.
class BigOrseCircuit
{
public:
    explicit BigOrseCircuit (double oversampledRate);

    // Pot legs and filters for knob values gain, treble, output in 0..1 at the oversampled rate.
    struct Design
    {
        double Rg = 50.0e3, Rh = 50.0e3;
        CircuitBiquad f1, f2, f3, f4, f5;
    };
    static Design design (double oversampledRate, double gain, double treble, double output) noexcept;
    void apply (const Design& d) noexcept
    {
        setPots (d.Rg, d.Rh);
        setFilters (d.f1, d.f2, d.f3, d.f4, d.f5);
    }

    // The pot's two legs: Rg in the input and gain networks, Rh in the gain network. Only changed
    // values are written (each write updates the resistances up to its root).
    void setPots (double Rg, double Rh) noexcept;

    // F1 input coupling, F2 gain stage, F3 transimpedance, F4 treble, F5 output; states are kept.
    void setFilters (const CircuitBiquad& f1, const CircuitBiquad& f2, const CircuitBiquad& f3,
                     const CircuitBiquad& f4, const CircuitBiquad& f5) noexcept;

    void reset() noexcept;

    KORVEX_AUDIO_THREAD float processSample (float x) noexcept;

    // Filter and network states below 1e-20 set to 0, so denormals never build up: after each run
    // of samples (processStereo does it at the end of its run).
    KORVEX_AUDIO_THREAD void flushTinyStates() noexcept;

    // n samples of two circuits with equal designs, the left and the right channel, side by side:
    // the same operations as processSample on each followed by flushTinyStates (so the same
    // output), two lanes at a time. Without state-space forms it runs processSample on each.
    KORVEX_AUDIO_THREAD static void processStereo (BigOrseCircuit& left, BigOrseCircuit& right, float* l, float* r, int n) noexcept;
    // Both circuits' states as lanes while processStereo runs.
    struct StereoLanes;

    // One sample through the clipper network: the current through its 1 uF / 47 kOhm branch.
    KORVEX_AUDIO_THREAD double processClipper (double v) noexcept;

    void setExactDiodeSolve (bool exact) noexcept { clipper.D1.exactSolve = exact; }
    // The three networks stepped as wave digital filters instead of their state-space forms.
    void setDirectNetworks (bool direct) noexcept
    {
        directNetworks = direct;
        measureLinearNetworks();
    }
    const VelmorCentaur::DiodePairSolver& diodeSolver() const noexcept { return clipper.D1.diodeSolver(); }
    double diodeIncidentWave() const noexcept { return clipper.D1.incidentWave(); }
    double gainLeg() const noexcept { return input.Rg.resistance(); }
    // The diode pair and the clipper's input clamp in antiderivative form (on by default); off, the
    // circuit is the plain discretisation a nodal solution reproduces.
    void setAntiAliasing (bool on) noexcept
    {
        clipper.D1.antiAliased = on;
        antiAliased = on;
    }

    // The branch signals of the last sample, for tests: vA feeds the gain stage, iA + iB + iC is
    // the summed current.
    struct Taps
    {
        float u = 0, vA = 0, clipperIn = 0, iA = 0, iB = 0, iC = 0;
    };
    const Taps& taps() const noexcept { return last; }

    static constexpr double railLow = -13.1, railHigh = 11.7, clipperLimit = 4.5;

private:
    // Rg is a resistive source that is never driven, as the network was drawn.
    struct InputNetwork
    {
        explicit InputNetwork (double fs);
        wdf::Capacitor C1;
        wdf::Resistor R1 { 10.0e3 };
        wdf::Parallel<wdf::Capacitor, wdf::Resistor> P1 { C1, R1 };
        wdf::ResistiveVoltageSource Rg { 1.0e-9 };
        wdf::Series<decltype (P1), wdf::ResistiveVoltageSource> S1 { P1, Rg };
        wdf::ResistiveVoltageSource R2 { 15.0e3 };
        wdf::Capacitor C2;
        wdf::Parallel<wdf::ResistiveVoltageSource, wdf::Capacitor> P2 { R2, C2 };
        wdf::Resistor R3 { 1.5e3 };
        wdf::Series<decltype (P2), wdf::Resistor> S2 { P2, R3 };
        wdf::Parallel<decltype (S1), decltype (S2)> P3 { S1, S2 };
        wdf::Capacitor C3;
        wdf::Series<decltype (P3), wdf::Capacitor> S3 { P3, C3 };
        wdf::PolarityInverter<decltype (S3)> I1 { S3 };
        wdf::IdealVoltageSource<decltype (I1)> Vin { I1 };
    };

    struct GainNetwork
    {
        explicit GainNetwork (double fs);
        wdf::Resistor R1 { 5.1e3 };
        wdf::Capacitor C1;
        wdf::Parallel<wdf::Resistor, wdf::Capacitor> P1 { R1, C1 };
        wdf::Capacitor C2;
        wdf::Resistor R2 { 22.0e3 };
        wdf::Series<wdf::Capacitor, wdf::Resistor> S1 { C2, R2 };
        wdf::Resistor R3 { 47.0e3 };
        wdf::Series<decltype (S1), wdf::Resistor> S2 { S1, R3 };
        wdf::Capacitor C3;
        wdf::Resistor R4 { 12.0e3 };
        wdf::Series<wdf::Capacitor, wdf::Resistor> S3 { C3, R4 };
        wdf::Resistor R5 { 27.0e3 };
        wdf::Parallel<decltype (S3), wdf::Resistor> P2 { S3, R5 };
        wdf::Parallel<decltype (S2), decltype (P2)> P3 { S2, P2 };
        wdf::Resistor Rh { 50.0e3 };
        wdf::Parallel<decltype (P3), wdf::Resistor> P4 { P3, Rh };
        wdf::Resistor Rg { 50.0e3 };
        wdf::Series<decltype (P4), wdf::Resistor> S4 { P4, Rg };
        wdf::Capacitor C4;
        wdf::Resistor R6 { 1.0e3 };
        wdf::Series<wdf::Capacitor, wdf::Resistor> S5 { C4, R6 };
        wdf::Parallel<decltype (S4), decltype (S5)> P5 { S4, S5 };
        wdf::Resistor R7 { 1.5e3 };
        wdf::Parallel<decltype (P5), wdf::Resistor> P6 { P5, R7 };
        wdf::ResistiveVoltageSource V1 { 1.0e-9 };
        wdf::Series<decltype (P6), wdf::ResistiveVoltageSource> S6 { P6, V1 };
        wdf::Series<decltype (P1), decltype (S6)> S7 { P1, S6 };
        wdf::PolarityInverter<decltype (S7)> I1 { S7 };
        wdf::IdealVoltageSource<decltype (I1)> Vin { I1 };
    };

    struct ClipperNetwork
    {
        explicit ClipperNetwork (double fs);
        wdf::ResistiveVoltageSource Vin { 1.0e-9 };
        wdf::PolarityInverter<wdf::ResistiveVoltageSource> I1 { Vin };
        wdf::Capacitor C1;
        wdf::Series<decltype (I1), wdf::Capacitor> S1 { I1, C1 };
        wdf::Resistor R1 { 1.0e3 };
        wdf::Series<decltype (S1), wdf::Resistor> S2 { S1, R1 };
        wdf::Capacitor C2;
        wdf::ResistiveVoltageSource R2 { 47.0e3 };
        wdf::Series<wdf::Capacitor, wdf::ResistiveVoltageSource> S3 { C2, R2 };
        wdf::Parallel<decltype (S2), decltype (S3)> P1 { S2, S3 };
        VelmorCentaur::ExactDiodePair<decltype (P1)> D1 { P1 };
    };

    void measureLinearNetworks() noexcept;
    void measureClipper() noexcept;

    InputNetwork input;
    GainNetwork gain;
    PairedNetworkForm networks;
    bool directNetworks = false;
    ClipperNetwork clipper;
    ClipperNetworkForm clipperForm;
    CircuitBiquad F1, F2, F3, F4, F5;
    SecondOrderMean<double> clipperClamp {};
    bool antiAliased = true;
    // The clean currents iA and iC of the last two samples, waiting for the clipper's.
    double delayedA[2] {}, delayedC[2] {};
    Taps last;
};
} // namespace drovak::dsp
