// Signs and values of the probes on circuits small enough to solve by hand, impedance propagation
// to the root, and reset.
#include <wdf/wdf.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr double tol = 1e-12;

// A root that terminates the network in a resistance and records what it was told.
template <typename Child>
class LoadRoot final : public wdf::Root<Child>
{
public:
    LoadRoot (Child& c, double load) : wdf::Root<Child> (c), Rl (load) { calcImpedance (this->resistance()); }

    void calcImpedance (double R) override
    {
        told.push_back (R);
        reflection = (Rl - R) / (Rl + R);
    }

    void process()
    {
        this->a = this->child.reflected();
        this->b = reflection * this->a;
        this->child.incident (this->b);
    }

    std::vector<double> told;

private:
    double Rl;
    double reflection = 0.0;
};

TEST (WdfConventions, ProbesOfResistiveCircuitsAcrossOneVolt)
{
    // 1 V across R1 + R2 in series: the series parts appear reversed, so their voltages are negative
    // and the current flowing into each is -1 V / (R1 + R2).
    {
        wdf::Resistor r1 { 1000.0 }, r2 { 3000.0 };
        wdf::Series<wdf::Resistor, wdf::Resistor> s { r1, r2 };
        wdf::IdealVoltageSource<decltype (s)> vs { s };
        vs.setVoltage (1.0);
        vs.process();
        EXPECT_NEAR (s.resistance(), 4000.0, tol);
        EXPECT_NEAR (s.voltage(), 1.0, tol);
        EXPECT_NEAR (s.current(), 0.25e-3, tol);
        EXPECT_NEAR (r1.voltage(), -0.25, tol);
        EXPECT_NEAR (r2.voltage(), -0.75, tol);
        EXPECT_NEAR (r1.current(), -0.25e-3, tol);
        EXPECT_NEAR (r2.current(), -0.25e-3, tol);
        EXPECT_NEAR (vs.voltage(), 1.0, tol);
        EXPECT_NEAR (vs.current(), -0.25e-3, tol); // the source delivers what flows into the network
    }
    // In parallel both parts see the port voltage with its own sign.
    {
        wdf::Resistor r1 { 1000.0 }, r2 { 4000.0 };
        wdf::Parallel<wdf::Resistor, wdf::Resistor> p { r1, r2 };
        wdf::IdealVoltageSource<decltype (p)> vs { p };
        vs.setVoltage (2.0);
        vs.process();
        EXPECT_NEAR (p.resistance(), 800.0, tol);
        EXPECT_NEAR (r1.voltage(), 2.0, tol);
        EXPECT_NEAR (r2.voltage(), 2.0, tol);
        EXPECT_NEAR (r1.current(), 2.0e-3, tol);
        EXPECT_NEAR (r2.current(), 0.5e-3, tol);
        EXPECT_NEAR (p.current(), 2.5e-3, tol);
    }
    // An inverter swaps voltage and current; a resistive source adds its voltage: v = Vs + R i.
    {
        wdf::ResistiveVoltageSource src { 100.0, 0.5 };
        wdf::PolarityInverter<wdf::ResistiveVoltageSource> inv { src };
        wdf::IdealVoltageSource<decltype (inv)> vs { inv };
        vs.setVoltage (1.5);
        vs.process();
        EXPECT_NEAR (inv.voltage(), 1.5, tol);
        EXPECT_NEAR (src.voltage(), -1.5, tol);
        EXPECT_NEAR (src.current(), (-1.5 - 0.5) / 100.0, tol);
        EXPECT_NEAR (inv.current(), -src.current(), tol);
    }
}

TEST (WdfConventions, CapacitorFollowsTheTrapezoidalRule)
{
    // RC charged from a 1 V step: the trapezoidal rule gives v[n] = 1 - p^(n-1) / (1 + k) with
    // k = T / 2RC and p = (1 - k) / (1 + k).
    const double R = 1000.0, C = 1e-6, fs = 48000.0;
    wdf::Resistor r { R };
    wdf::Capacitor c { C, fs };
    wdf::Series<wdf::Resistor, wdf::Capacitor> s { r, c };
    wdf::IdealVoltageSource<decltype (s)> vs { s };
    vs.setVoltage (1.0);
    const double k = 1.0 / (2.0 * R * C * fs), p = (1.0 - k) / (1.0 + k);
    for (int n = 1; n <= 200; ++n)
    {
        vs.process();
        // Seen from the source the capacitor's voltage is -c.voltage(): series parts appear reversed.
        ASSERT_NEAR (-c.voltage(), 1.0 - std::pow (p, n - 1) / (1.0 + k), 1e-12) << n;
        ASSERT_NEAR (-c.current(), (1.0 + c.voltage()) / R, 1e-12) << n;
    }
    // The capacitor's current integrates to its charge: q = C v.
    wdf::Resistor r2 { R };
    wdf::Capacitor c2 { C, fs };
    wdf::Parallel<wdf::Resistor, wdf::Capacitor> par { r2, c2 };
    wdf::IdealVoltageSource<decltype (par)> v2 { par };
    double charge = 0.0, previous = 0.0;
    for (int n = 0; n < 400; ++n)
    {
        v2.setVoltage (std::sin (0.01 * n) + 0.3);
        v2.process();
        charge += 0.5 * (c2.current() + previous) / fs; // the trapezoidal rule is exact here
        previous = c2.current();
        ASSERT_NEAR (charge, C * c2.voltage(), 1e-15) << n;
    }
}

TEST (WdfConventions, ImpedanceChangesReachTheRoot)
{
    wdf::Resistor r1 { 1000.0 }, r2 { 2000.0 }, r3 { 3000.0 };
    wdf::Capacitor c { 1e-6, 1000.0 }; // 500 ohm
    wdf::Parallel<wdf::Resistor, wdf::Capacitor> p { r2, c };
    wdf::Series<wdf::Resistor, decltype (p)> s1 { r1, p };
    wdf::PolarityInverter<decltype (s1)> inv { s1 };
    wdf::Series<decltype (inv), wdf::Resistor> top { inv, r3 };
    LoadRoot<decltype (top)> root { top, 600.0 };

    const auto expected = [&] { return r1.resistance() + 1.0 / (1.0 / r2.resistance() + 1.0 / c.resistance()) + r3.resistance(); };
    ASSERT_EQ (root.told.size(), 1u);
    EXPECT_NEAR (root.told.back(), expected(), 1e-9);

    r2.setResistance (500.0);
    ASSERT_EQ (root.told.size(), 2u);
    EXPECT_NEAR (root.told.back(), 1000.0 + 250.0 + 3000.0, 1e-9);
    EXPECT_NEAR (root.resistance(), root.told.back(), 1e-9);

    c.prepare (2000.0); // 250 ohm
    EXPECT_NEAR (root.told.back(), 1000.0 + 500.0 / 3.0 + 3000.0, 1e-9);

    const auto calls = root.told.size();
    r2.setResistance (500.0); // unchanged: nothing to tell
    EXPECT_EQ (root.told.size(), calls);

    // Reflected into the load, the circuit is a divider: the load's voltage is its share.
    wdf::ResistiveVoltageSource src { 400.0 };
    LoadRoot<wdf::ResistiveVoltageSource> load { src, 600.0 };
    src.setVoltage (1.0);
    load.process();
    EXPECT_NEAR (load.voltage(), 0.6, tol);
    EXPECT_NEAR (load.current(), 1.0e-3, tol);
    EXPECT_NEAR (src.current(), -1.0e-3, tol);
}

TEST (WdfConventions, ResetClearsEveryWaveAndState)
{
    wdf::Capacitor c1 { 1e-7, 96000.0 }, c2 { 4.7e-8, 96000.0 };
    wdf::Resistor r1 { 2200.0 };
    wdf::ResistiveVoltageSource src { 1000.0 };
    wdf::Parallel<wdf::Capacitor, wdf::Resistor> p { c1, r1 };
    wdf::Series<decltype (p), wdf::Capacitor> s { p, c2 };
    wdf::Series<wdf::ResistiveVoltageSource, decltype (s)> top { src, s };
    LoadRoot<decltype (top)> root { top, 10000.0 };

    auto run = [&]
    {
        std::vector<double> out;
        for (int n = 0; n < 300; ++n)
        {
            src.setVoltage (n < 100 ? 1.0 : -0.5);
            root.process();
            out.push_back (c2.current());
            out.push_back (root.voltage());
        }
        return out;
    };
    const auto first = run();
    root.reset();
    EXPECT_EQ (c1.voltage(), 0.0);
    EXPECT_EQ (top.reflectedWave(), 0.0);
    EXPECT_EQ (root.voltage(), 0.0);
    EXPECT_EQ (run(), first);
}
} // namespace
