// Wave digital networks against a nodal solution of the same circuit: every probe of every element,
// driven by sines and sweeps at rates from 44.1 kHz to 768 kHz, with a resistance changed mid-run.
#include "NetlistBuilder.h"

#include <wdf/wdf.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace
{
using namespace wdf;

// Ideal source on an inverted ladder with a driven resistive source inside.
struct Ladder
{
    Capacitor C1 { 100e-9 };
    Resistor R1 { 2200.0 };
    Capacitor C2 { 10e-9 };
    Resistor R2 { 4700.0 };
    ResistiveVoltageSource V3 { 1000.0 };
    Capacitor C3 { 470e-9 };
    // Members are built in declaration order, so the elements have to stay above the adaptors that
    // take them.
    Parallel<Capacitor, Resistor> P1 { C1, R1 };
    Series<Capacitor, Resistor> S2 { C2, R2 };
    Parallel<decltype (S2), ResistiveVoltageSource> P2 { S2, V3 };
    Series<decltype (P2), Capacitor> S3 { P2, C3 };
    Series<decltype (P1), decltype (S3)> S4 { P1, S3 };
    PolarityInverter<decltype (S4)> I1 { S4 };
    IdealVoltageSource<decltype (I1)> Vin { I1 };

    mna::Circuit circuit;
    // Indices of the elements in circuit, filled in by the constructor. They are what ties a wave
    // element to its nodal twin.
    int c1, r1, c2, r2, v3, c3, vin;

    Ladder()
    {
        using namespace mna;
        // The netlist repeats the topology and values of the wave tree above, including the
        // inversion under the source. A value edited on one side alone makes the two disagree.
        vin = idealSourceRoot (circuit,
                               inverted (series (parallel (capacitor (100e-9, &c1), resistor (2200.0, &r1)),
                                                 series (parallel (series (capacitor (10e-9, &c2), resistor (4700.0, &r2)),
                                                                   resistiveSource (1000.0, &v3)),
                                                         capacitor (470e-9, &c3)))));
    }

    void prepare (double fs)
    {
        for (auto* c : { &C1, &C2, &C3 })
            c->prepare (fs);
        circuit.prepare (fs);
    }

    void step (double x, double y)
    {
        // Both solvers get the same inputs before either advances, so after the call both stand at
        // the same sample.
        Vin.setVoltage (x);
        V3.setVoltage (y);
        Vin.process();
        circuit.setSource (vin, x);
        circuit.setSource (v3, y);
        circuit.step();
    }

    void changeResistance (double R)
    {
        // Both descriptions of the resistor change between the same two samples, otherwise the
        // capacitor histories would drift apart.
        R2.setResistance (R);
        circuit.setResistance (r2, R);
    }

    std::vector<std::pair<const Node*, int>> probes() const
    {
        // The pointers refer to members of this object, so the list must not outlive it.
        return { { &C1, c1 }, { &R1, r1 }, { &C2, c2 }, { &R2, r2 }, { &V3, v3 }, { &C3, c3 } };
    }
};

// A resistive load as the root over a source driving a nested network.
template <typename Child>
class LoadRoot final : public Root<Child>
{
public:
    LoadRoot (Child& c, double load) : Root<Child> (c), Rl (load) { calcImpedance (this->resistance()); }
    // Reflection at a plain resistor: 0 when the load matches the port, towards 1 for an open end,
    // -1 for a short. With Rl = 3300 and R = 1100 it is 2200 / 4400 = 0.5. The factor holds for
    // one R only, so it has to be worked out again when a resistance below the root changes.
    void calcImpedance (double R) override { reflection = (Rl - R) / (Rl + R); }
    void process()
    {
        // The wave must come up from the child before it can be reflected, and sending it back
        // down last is what completes the sample for the elements below.
        this->a = this->child.reflected();
        this->b = reflection * this->a;
        this->child.incident (this->b);
    }

private:
    double Rl, reflection = 0.0;
};

// Here the inverter sits deep in the tree instead of under the root, so C2 and R2 test that signs
// survive the adaptors above it.
struct Loaded
{
    ResistiveVoltageSource Vs { 600.0 };
    Capacitor C1 { 22e-9 };
    Resistor R1 { 10000.0 };
    Capacitor C2 { 1e-6 };
    Resistor R2 { 47000.0 };
    Parallel<Capacitor, Resistor> P1 { C2, R2 };
    PolarityInverter<decltype (P1)> I1 { P1 };
    Series<Resistor, decltype (I1)> S1 { R1, I1 };
    Parallel<Capacitor, decltype (S1)> P2 { C1, S1 };
    Series<ResistiveVoltageSource, decltype (P2)> S2 { Vs, P2 };
    LoadRoot<decltype (S2)> load { S2, 3300.0 };

    mna::Circuit circuit;
    int vs, c1, r1, c2, r2, rl;

    Loaded()
    {
        using namespace mna;
        const auto top = series (resistiveSource (600.0, &vs),
                                 parallel (capacitor (22e-9, &c1),
                                           series (resistor (10000.0, &r1),
                                                   inverted (parallel (capacitor (1e-6, &c2), resistor (47000.0, &r2))))));
        const int n = circuit.node();
        // The network goes between node n and node 0, and the load resistor joins the same two
        // nodes. Its 3300 ohm must equal the value given to the load root.
        top (circuit, n, 0);
        rl = circuit.resistor (n, 0, 3300.0);
    }

    void prepare (double fs)
    {
        C1.prepare (fs);
        C2.prepare (fs);
        circuit.prepare (fs);
    }

    // There is one source, so the second drive is ignored. The parameter remains because
    // expectAgreement calls every network the same way.
    void step (double x, double)
    {
        Vs.setVoltage (x);
        load.process();
        circuit.setSource (vs, x);
        circuit.step();
    }

    void changeResistance (double R)
    {
        R1.setResistance (R);
        circuit.setResistance (r1, R);
    }

    std::vector<std::pair<const Node*, int>> probes() const
    {
        return { { &Vs, vs }, { &C1, c1 }, { &R1, r1 }, { &C2, c2 }, { &R2, r2 } };
    }
};

// One input signal for each of up to two sources, as functions of time in seconds and so
// independent of the sampling rate.
struct Drive
{
    std::string name;
    std::function<double (double t)> x, y;
};

double sweep (double t, double seconds) // 20 Hz to 20 kHz, exponential
{
    // The frequency is 20 exp (k t), and the phase is its integral, which is why the sine divides
    // by k. For 0.05 s, k is about 138 per second, and the end is at 20 * 1000 = 20 kHz, still
    // below half of 44.1 kHz.
    const double k = std::log (1000.0) / seconds;
    return std::sin (2.0 * M_PI * 20.0 * (std::exp (k * t) - 1.0) / k);
}

template <typename Network>
void expectAgreement (const char* networkName)
{
    // Being constexpr, this can be read by the lambdas below without a capture.
    constexpr double seconds = 0.05;
    const std::vector<Drive> drives {
        { "sines", [] (double t) { return 0.8 * std::sin (2.0 * M_PI * 997.0 * t); },
          [] (double t) { return 0.3 * std::sin (2.0 * M_PI * 5021.0 * t); } },
        { "sweep", [] (double t) { return sweep (t, seconds); }, [] (double t) { return -0.5 * sweep (t, seconds); } },
    };
    for (const double fs : { 44100.0, 48000.0, 96000.0, 192000.0, 768000.0 })
        for (const auto& drive : drives)
        {
            // A fresh network for each rate and drive, so no capacitor charge carries over from
            // the run before.
            Network net;
            net.prepare (fs);
            const int n = int (seconds * fs);
            const auto probes = net.probes();
            std::vector<double> worstV (probes.size()), worstI (probes.size()), sumV (probes.size()), sumI (probes.size());
            for (int k = 0; k < n; ++k)
            {
                // The change falls mid-run, at sample 1102 of 2205 at 44.1 kHz, when the
                // capacitors hold charge. Both solvers must carry that state across it.
                if (k == n / 2)
                    net.changeResistance (1234.5);
                const double t = k / fs;
                net.step (drive.x (t), drive.y (t));
                for (size_t p = 0; p < probes.size(); ++p)
                {
                    // Voltages and currents are compared with their signs, so a flipped polarity
                    // fails even where the magnitudes match.
                    const double v = net.circuit.voltage (probes[p].second), i = net.circuit.current (probes[p].second);
                    worstV[p] = std::max (worstV[p], std::abs (probes[p].first->voltage() - v));
                    worstI[p] = std::max (worstI[p], std::abs (probes[p].first->current() - i));
                    sumV[p] += v * v;
                    sumI[p] += i * i;
                }
            }
            for (size_t p = 0; p < probes.size(); ++p)
            {
                const double rmsV = std::sqrt (sumV[p] / n), rmsI = std::sqrt (sumI[p] / n);
                // The limits below scale with the RMS value, so a silent probe would leave nothing
                // meaningful to compare. A failure here leaves the function and skips the
                // remaining rates and drives.
                ASSERT_GT (rmsV, 1e-6) << "probe " << p << " carries no signal";
                // The largest error over the whole run counts, not the average: a probe at 0.5 V
                // RMS may be off by less than 5e-10 V at its worst sample.
                EXPECT_LT (worstV[p], 1e-9 * rmsV) << networkName << " " << drive.name << " at " << fs << " Hz, probe " << p;
                EXPECT_LT (worstI[p], 1e-9 * rmsI) << networkName << " " << drive.name << " at " << fs << " Hz, probe " << p;
            }
        }
}

TEST (WdfMnaAgreement, NodalSolverSolvesCircuitsKnownByHand)
{
    // 1 V across 500 ohm in parallel with a 0.5 V source behind 1 kOhm (rows that need pivoting).
    mna::Circuit c;
    int src = -1, load = -1;
    const int top = mna::idealSourceRoot (c, mna::parallel (mna::resistiveSource (1000.0, &src), mna::resistor (500.0, &load)));
    c.prepare (48000.0);
    c.setSource (top, 1.0);
    c.setSource (src, 0.5);
    c.step();
    // The source branch takes (1 - 0.5) / 1000 = 0.5 mA and the load 1 / 500 = 2 mA. The ideal
    // source delivers their sum, which reads as -2.5 mA because its current is counted in the
    // opposite direction.
    EXPECT_NEAR (c.voltage (src), 1.0, 1e-12);
    EXPECT_NEAR (c.current (src), 0.5e-3, 1e-15);
    EXPECT_NEAR (c.current (load), 2.0e-3, 1e-15);
    EXPECT_NEAR (c.current (top), -2.5e-3, 1e-15);

    // A diode pair behind 1 kOhm from 1 V: i = 2 Is sinh (v / Vt) and v + 1 kOhm i = 1 V.
    mna::Circuit d;
    int r = -1;
    const int n1 = d.node(), n2 = d.node();
    const int v = d.idealSource (n1, 0, 1.0);
    r = d.resistor (n1, n2, 1000.0);
    const int pair = d.diodePair (n2, 0, 1e-9, 0.025);
    d.prepare (48000.0);
    d.step();
    (void) v;
    // The solution lies near 0.335 V and 0.66 mA, well into the exponential part of the curve. The
    // three checks cover the voltage loop, the diode law and the shared series current.
    EXPECT_NEAR (d.voltage (pair) + d.voltage (r), 1.0, 1e-12);
    EXPECT_NEAR (d.current (pair), 2e-9 * std::sinh (d.voltage (pair) / 0.025), 1e-15);
    EXPECT_NEAR (d.current (r), d.current (pair), 1e-15);
}

TEST (WdfMnaAgreement, LadderUnderAnIdealSource) { expectAgreement<Ladder> ("ladder"); }

TEST (WdfMnaAgreement, NestedNetworkIntoAResistiveRoot) { expectAgreement<Loaded> ("loaded"); }
} // namespace
