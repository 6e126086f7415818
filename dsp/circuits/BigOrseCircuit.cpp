#include "dsp/circuits/BigOrseCircuit.h"

#include <algorithm>
#include <cmath>

namespace drovak::dsp
{
namespace
{
// (B0 + B1 s + B2 s^2) / (A0 + A1 s + A2 s^2) through s = K (1 - 1/z) / (1 + 1/z).
CircuitBiquad bilinear (double K, double B0, double B1, double B2, double A0, double A1, double A2) noexcept
{
    const double K2 = K * K;
    const double a0 = A0 + A1 * K + A2 * K2;
    CircuitBiquad f;
    f.b0 = (B0 + B1 * K + B2 * K2) / a0;
    f.b1 = 2.0 * (B0 - B2 * K2) / a0;
    f.b2 = (B0 - B1 * K + B2 * K2) / a0;
    f.a1 = 2.0 * (A0 - A2 * K2) / a0;
    f.a2 = (A0 - A1 * K + A2 * K2) / a0;
    return f;
}

// (B0 + B1 s) / (A0 + A1 s) the same way, as a first-order section (b2 = a2 = 0): the biquad form
// of a first-order prototype puts a pole and a zero on z = -1 that only rounding keeps apart.
CircuitBiquad bilinear (double K, double B0, double B1, double A0, double A1) noexcept
{
    const double a0 = A0 + A1 * K;
    CircuitBiquad f;
    f.b0 = (B0 + B1 * K) / a0;
    f.b1 = (B0 - B1 * K) / a0;
    f.b2 = 0.0;
    f.a1 = (A0 - A1 * K) / a0;
    f.a2 = 0.0;
    return f;
}
} // namespace

BigOrseCircuit::Design BigOrseCircuit::design (double fs, double g, double t, double o) noexcept
{
    const double c = 2.0 * fs;
    Design d;
    const double gf = double (float (g));
    d.Rg = std::max (1.0, 100000.0 * gf);
    d.Rh = std::max (1.0, 100000.0 * (1.0 - gf));

    d.f1 = bilinear (c, 0.0, 0.1, 1.0, 0.101);

    // Gain stage: the pot's lower leg r = 1 - gain sets the zeros and poles.
    const double r = 1.0 - g;
    const double q0 = 100000.0 * r + 17000.0, p0 = q0 + 422000.0;
    const double q1 = 139.458 * r + 5.25786, p1 = q1 + 519.06;
    const double p2 = 0.02024334 * r + 0.0004048668;
    d.f2 = bilinear (c, p0, p1, p2, q0, q1, p2);

    d.f3 = bilinear (c, 392000.0, 0.0, 1.0, 3.2144e-4);

    // Treble: prewarped at 2564.1 rad/s.
    const double G1 = 1.0 / (1800.0 + 10000.0 * (1.0 - t)), G2 = 1.0 / (4700.0 + 10000.0 * t);
    const double w = 2564.102564, K = w / std::tan (w / c);
    const double dc = 1.0e-5 * (G1 + G2);
    d.f4 = bilinear (K, -dc, -(3.9e-9 * G1 + 3.9e-14), dc, 3.9e-9 * (G2 - 1.0e-5));

    d.f5 = bilinear (c, 0.0, o * 0.047, 1.0, 0.049632);
    return d;
}

BigOrseCircuit::InputNetwork::InputNetwork (double fs) : C1 (68.0e-9, fs), C2 (1.0e-6, fs), C3 (100.0e-9, fs) {}

BigOrseCircuit::GainNetwork::GainNetwork (double fs)
    : C1 (68.0e-9, fs), C2 (2.2e-9, fs), C3 (27.0e-9, fs), C4 (390.0e-9, fs)
{
}

BigOrseCircuit::ClipperNetwork::ClipperNetwork (double fs) : C1 (1.0e-6, fs), C2 (1.0e-6, fs) {}

BigOrseCircuit::BigOrseCircuit (double oversampledRate) : input (oversampledRate), gain (oversampledRate), clipper (oversampledRate)
{
    measureLinearNetworks();
    measureClipper();
}

void BigOrseCircuit::measureClipper() noexcept
{
    // One step of the network below the pair per unit state, unit input and unit answer.
    auto probe = [this] (double z0, double z1, double v, double b, double& a, double (&z)[2], double& i)
    {
        clipper.P1.reset();
        clipper.C1.setState (z0);
        clipper.C2.setState (z1);
        clipper.Vin.setVoltage (v);
        a = clipper.P1.reflected();
        clipper.P1.incident (b);
        z[0] = clipper.C1.state();
        z[1] = clipper.C2.state();
        i = clipper.C2.current();
    };
    auto& f = clipperForm;
    double a = 0.0, z[2] {};
    for (int k = 0; k < 2; ++k)
    {
        probe (k == 0 ? 1.0 : 0.0, k == 1 ? 1.0 : 0.0, 0.0, 0.0, f.Ca[k], z, f.Ci[k]);
        f.A[0][k] = z[0];
        f.A[1][k] = z[1];
    }
    probe (0.0, 0.0, 1.0, 0.0, f.Da, z, f.Di);
    f.B[0] = z[0];
    f.B[1] = z[1];
    probe (0.0, 0.0, 0.0, 1.0, a, z, f.Ei);
    f.E[0] = z[0];
    f.E[1] = z[1];
    f.CaE = f.Ca[0] * f.E[0] + f.Ca[1] * f.E[1];
    clipper.P1.reset();
    clipper.Vin.setVoltage (0.0);
}

void BigOrseCircuit::setPots (double Rg, double Rh) noexcept
{
    if (Rg == input.Rg.resistance() && Rg == gain.Rg.resistance() && Rh == gain.Rh.resistance())
        return;
    input.Rg.setResistance (Rg);
    gain.Rg.setResistance (Rg);
    gain.Rh.setResistance (Rh);
    measureLinearNetworks();
}

void BigOrseCircuit::measureLinearNetworks() noexcept
{
    // The direct networks keep running on their own states; measuring needs them cleared.
    if (directNetworks)
        return;
    LinearNetworkForm<3, 2> inputForm;  // y = vA, iA
    LinearNetworkForm<4, 1> gainForm;   // y = iC
    wdf::Capacitor* const inputCaps[3] { &input.C1, &input.C2, &input.C3 };
    inputForm.measure (input, inputCaps, [this] { return std::array<double, 2> { input.S1.voltage(), input.R2.current() }; });
    wdf::Capacitor* const gainCaps[4] { &gain.C1, &gain.C2, &gain.C3, &gain.C4 };
    gainForm.measure (gain, gainCaps, [this] { return std::array<double, 1> { gain.R3.current() }; });
    networks.set (inputForm, gainForm);
}

void BigOrseCircuit::setFilters (const CircuitBiquad& f1, const CircuitBiquad& f2, const CircuitBiquad& f3,
                                 const CircuitBiquad& f4, const CircuitBiquad& f5) noexcept
{
    F1.setCoefficients (f1);
    F2.setCoefficients (f2);
    F3.setCoefficients (f3);
    F4.setCoefficients (f4);
    F5.setCoefficients (f5);
}

void BigOrseCircuit::reset() noexcept
{
    input.Vin.reset();
    gain.Vin.reset();
    networks.reset();
    clipper.D1.reset();
    clipperForm.reset();
    for (auto* f : { &F1, &F2, &F3, &F4, &F5 })
        f->reset();
    clipperClamp = {};
    delayedA[0] = delayedA[1] = delayedC[0] = delayedC[1] = 0.0;
    last = {};
}

void BigOrseCircuit::flushTinyStates() noexcept
{
    for (auto* f : { &F1, &F2, &F3, &F4, &F5 })
        f->flushTiny();
    networks.flushTiny();
    clipperForm.flushTiny();
}

double BigOrseCircuit::processClipper (double v) noexcept
{
    if (directNetworks)
    {
        clipper.Vin.setVoltage (v);
        clipper.D1.process();
        return clipper.C2.current();
    }
    const double b = clipper.D1.reflect (clipperForm.wave (v));
    return clipperForm.step (v, b);
}

float BigOrseCircuit::processSample (float x) noexcept
{
    const double u = F1.process (x);

    double vA, iA, iC;
    if (directNetworks)
    {
        input.Vin.setVoltage (u);
        input.Vin.process();
        gain.Vin.setVoltage (u);
        gain.Vin.process();
        vA = input.S1.voltage();
        iA = input.R2.current();
        iC = gain.R3.current();
    }
    else
        networks.process (u, vA, iA, iC);

    const double gainStage = F2.process (vA);
    const double clipperIn = antiAliased ? AntiAliasedClamp::process (gainStage, clipperLimit, clipperClamp, lanewise::all1)
                                         : std::clamp (gainStage, -clipperLimit, clipperLimit);
    const double iB = processClipper (clipperIn);

    if (antiAliased)
    {
        // The clamp and the diode pair each answer a sample late: the clean currents wait two
        // samples so the three still add in phase.
        const double nowA = iA, nowC = iC;
        iA = delayedA[0], delayedA[0] = delayedA[1], delayedA[1] = nowA;
        iC = delayedC[0], delayedC[0] = delayedC[1], delayedC[1] = nowC;
    }
    last = { float (u), float (vA), float (clipperIn), float (iA), float (iB), float (iC) };

    double y = std::clamp (F3.process (iA + iB + iC), railLow, railHigh);
    y = std::clamp (F4.process (y), railLow, railHigh);
    // The states are flushed only after a run: the output is, on every sample.
    const double out = F5.process (y);
    return float (std::abs (out) < 1.0e-20 ? 0.0 : out);
}
} // namespace drovak::dsp
