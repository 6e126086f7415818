// The circuit overdrive's networks against a nodal solution of the same netlists, its filters
// against their analog prototypes, the fast diode solve against the reference one, the clamps, and
// the aliasing of the anti-aliased diode pair and clamp.
#include "dsp/circuits/BigOrseCircuit.h"
#include "dsp/pedals/StereoKernels.h"

#include <JuceHeader.h>
#include <NetlistBuilder.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <functional>
#include <limits>
#include <vector>

namespace
{
using drovak::dsp::BigOrseCircuit;
using drovak::dsp::CircuitBiquad;

// The three networks as netlists, with the probes the circuit reads.
struct NodalReference
{
    mna::Circuit input, gain, clipper;
    int inputSource, gainSource, clipperSource;
    int inputC1, inputR1, inputRg, inputR2, gainRg, gainRh, gainR3, clipperC2;
    CircuitBiquad F1, F2, F3, F4, F5;

    NodalReference (double fs, const BigOrseCircuit::Design& d) : F1 (d.f1), F2 (d.f2), F3 (d.f3), F4 (d.f4), F5 (d.f5)
    {
        using namespace mna;
        inputSource = idealSourceRoot (
            input, inverted (series (parallel (series (parallel (capacitor (68e-9, &inputC1), resistor (10e3, &inputR1)),
                                                       resistiveSource (d.Rg, &inputRg)),
                                               series (parallel (resistiveSource (15e3, &inputR2), capacitor (1e-6)),
                                                       resistor (1.5e3))),
                                     capacitor (100e-9))));
        const auto branches = parallel (
            parallel (series (parallel (parallel (series (series (capacitor (2.2e-9), resistor (22e3)), resistor (47e3, &gainR3)),
                                                  parallel (series (capacitor (27e-9), resistor (12e3)), resistor (27e3))),
                                        resistor (d.Rh, &gainRh)),
                              resistor (d.Rg, &gainRg)),
                      series (capacitor (390e-9), resistor (1e3))),
            resistor (1.5e3));
        gainSource = idealSourceRoot (
            gain, inverted (series (parallel (resistor (5.1e3), capacitor (68e-9)), series (branches, resistiveSource (1e-9)))));
        diodePairRoot (clipper,
                       parallel (series (series (inverted (resistiveSource (1e-9, &clipperSource)), capacitor (1e-6)), resistor (1e3)),
                                 series (capacitor (1e-6, &clipperC2), resistiveSource (47e3))),
                       1.5e-5, 0.02585);
        for (auto* c : { &input, &gain, &clipper })
            c->prepare (fs);
    }

    // The circuit's signal flow, with its roundings to float, on the nodal solutions.
    float process (float x, BigOrseCircuit::Taps& taps)
    {
        const float u = float (F1.process (x));
        input.setSource (inputSource, u);
        input.step();
        // Across the branch: its two parts appear reversed in the series connection.
        const float vA = float (-(input.voltage (inputC1) + input.voltage (inputRg)));
        const float clipperIn = float (std::clamp (F2.process (vA), -4.5, 4.5));
        clipper.setSource (clipperSource, clipperIn);
        clipper.step();
        gain.setSource (gainSource, u);
        gain.step();
        taps = { u, vA, clipperIn, float (input.current (inputR2)), float (clipper.current (clipperC2)),
                 float (gain.current (gainR3)) };
        double y = std::clamp (F3.process (double (taps.iA + taps.iB + taps.iC)), -13.1, 11.7);
        y = std::clamp (F4.process (y), -13.1, 11.7);
        return float (F5.process (y));
    }
};

double sweep (double t, double seconds)
{
    const double k = std::log (1000.0) / seconds;
    return std::sin (2.0 * M_PI * 20.0 * (std::exp (k * t) - 1.0) / k);
}

TEST (BigOrseCircuit, AgreesWithTheNodalSolution)
{
    constexpr double seconds = 0.08;
    struct Drive { const char* name; double amplitude; bool swept; };
    const Drive drives[] { { "quiet sine", 0.01, false }, { "loud sine", 0.3, false }, { "sweep", 0.1, true } };
    for (const double hostRate : { 44100.0, 48000.0, 96000.0, 192000.0 })
        for (const double g : { 0.0, 0.5, 1.0 })
            for (const auto& drive : drives)
            {
                const double fs = 4.0 * hostRate;
                const auto design = BigOrseCircuit::design (fs, g, 0.3, 0.7);
                BigOrseCircuit circuit (fs);
                circuit.apply (design);
                circuit.setAntiAliasing (false);
                circuit.setExactDiodeSolve (true);
                NodalReference reference (fs, design);
                BigOrseCircuit::Taps expected;
                double worst = 0.0, power = 0.0, worstTap = 0.0, tapPower = 0.0;
                const int n = int (seconds * fs);
                for (int k = 0; k < n; ++k)
                {
                    const double t = k / fs;
                    const float x = float (drive.amplitude * (drive.swept ? sweep (t, seconds) : std::sin (2.0 * M_PI * 1234.0 * t)));
                    const float y = circuit.processSample (x);
                    const float r = reference.process (x, expected);
                    worst = std::max (worst, double (std::abs (y - r)));
                    power += double (r) * r;
                    const auto& got = circuit.taps();
                    const double i = double (expected.iA) + expected.iB + expected.iC;
                    worstTap = std::max (worstTap, std::abs (double (got.iA) + got.iB + got.iC - i));
                    tapPower += i * i;
                    ASSERT_NEAR (got.vA, expected.vA, 1e-6 * (1.0 + std::abs (expected.vA))) << k;
                }
                const double rms = std::sqrt (power / n), tapRms = std::sqrt (tapPower / n);
                EXPECT_LT (20.0 * std::log10 (worst / rms), -80.0)
                    << drive.name << " gain " << g << " at " << fs << " Hz";
                EXPECT_LT (20.0 * std::log10 (worstTap / tapRms), -80.0)
                    << drive.name << " gain " << g << " at " << fs << " Hz (summed current)";
            }
}

std::complex<double> response (const CircuitBiquad& q, double f, double fs)
{
    const auto z1 = std::polar (1.0, -2.0 * M_PI * f / fs), z2 = z1 * z1;
    return (q.b0 + q.b1 * z1 + q.b2 * z2) / (1.0 + q.a1 * z1 + q.a2 * z2);
}

TEST (BigOrseCircuit, FiltersFollowTheirAnalogPrototypes)
{
    using C = std::complex<double>;
    for (const double fs : { 176400.0, 768000.0 })
        for (const double g : { 0.0, 0.37, 1.0 })
            for (const double t : { 0.0, 0.5, 1.0 })
            {
                const double o = 0.8;
                const auto d = BigOrseCircuit::design (fs, g, t, o);
                const double r = 1.0 - g, q0 = 100000.0 * r + 17000.0, q1 = 139.458 * r + 5.25786;
                const double p2 = 0.02024334 * r + 0.0004048668;
                const double G1 = 1.0 / (1800.0 + 10000.0 * (1.0 - t)), G2 = 1.0 / (4700.0 + 10000.0 * t);
                const std::function<C (C)> analog[] {
                    [] (C s) { return 0.1 * s / (1.0 + 0.101 * s); },
                    [&] (C s) { return (q0 + 422000.0 + (q1 + 519.06) * s + p2 * s * s) / (q0 + q1 * s + p2 * s * s); },
                    [] (C s) { return 392000.0 / (1.0 + 3.2144e-4 * s); },
                    [&] (C s) { return -(1e-5 * (G1 + G2) + (3.9e-9 * G1 + 3.9e-14) * s) / (1e-5 * (G1 + G2) + 3.9e-9 * (G2 - 1e-5) * s); },
                    [&] (C s) { return o * 0.047 * s / (1.0 + 0.049632 * s); },
                };
                const CircuitBiquad* digital[] { &d.f1, &d.f2, &d.f3, &d.f4, &d.f5 };
                for (int k = 0; k < 5; ++k)
                    for (const double f : { 20.0, 408.1, 1000.0, 5000.0 })
                    {
                        const auto want = analog[k] (C (0.0, 2.0 * M_PI * f)), got = response (*digital[k], f, fs);
                        // The bilinear map warps frequency by (f / fs)^2; the treble filter is exact at 408 Hz.
                        const double warp = 4.0 * std::pow (M_PI * (k == 3 ? std::max (f, 408.1) : f) / fs, 2);
                        EXPECT_LT (std::abs (got / want - 1.0), k == 3 && f == 408.1 ? 1e-6 : warp)
                            << "F" << k + 1 << " at " << f << " Hz, fs " << fs << ", g " << g << ", t " << t;
                    }
            }
    // The pot legs never reach zero.
    for (const double g : { 0.0, 1.0 })
    {
        const auto d = BigOrseCircuit::design (192000.0, g, 0.5, 0.5);
        EXPECT_GE (d.Rg, 1.0);
        EXPECT_GE (d.Rh, 1.0);
        EXPECT_NEAR (d.Rg + d.Rh, 100001.0, 1e-9);
    }
}

TEST (BigOrseCircuit, FastDiodeSolveMatchesTheReference)
{
    for (const double R : { 979.8, 981.9, 1500.0 })
    {
        VelmorCentaur::DiodePairSolver solver;
        solver.prepare (3e-5 * R);
        const double h = solver.slope(), Vt = VelmorCentaur::DiodePairSolver::Vt;
        EXPECT_EQ (solver.solve (0.0), 0.0);
        EXPECT_EQ (solver.solveExact (0.0), 0.0);
        for (double A = 1e-12; A < 40.0; A *= 1.0 + 1.0 / 64.0)
        {
            const double fast = solver.solve (A), exact = solver.solveExact (A);
            // Within 1e-8 of x (-160 dB) where the first guess is poorest, near the knee.
            ASSERT_NEAR (fast, exact, 1e-12 + 1e-8 * exact) << "A " << A << " R " << R;
            // The residual over the slope: how far x is from the root.
            const double residual = h * std::sinh (fast / Vt) + fast - A, slope = h / Vt * std::cosh (fast / Vt) + 1.0;
            ASSERT_LT (std::abs (residual) / slope, 1e-14 + 1e-8 * fast) << "A " << A;
            ASSERT_GE (fast, 0.0);
            ASSERT_LE (fast, A);
            // The integrals the anti-aliased form takes differences of.
            const auto table = solver.solveWithIntegrals (A), reference = solver.solveExactWithIntegrals (A);
            ASSERT_NEAR (table.first, reference.first, 1e-17 + 1e-12 * (std::min (A, 1.0) + reference.first)) << "A " << A;
            ASSERT_NEAR (table.second, reference.second, 1e-19 + 1e-14 * (std::min (A, 1.0) + reference.second)) << "A " << A;
        }
    }
}

// The table is built alike where denormals are flushed (a host's audio thread may prepare it so).
TEST (BigOrseCircuit, DiodeTableBuildsAlikeWithDenormalsFlushed)
{
    VelmorCentaur::DiodePairSolver plain, flushed;
    plain.prepare (3e-5 * 981.9);
    {
        juce::ScopedNoDenormals noDenormals;
        flushed.prepare (3e-5 * 981.9);
    }
    int mismatches = 0;
    for (double A = 0.0; A < 20.0; A = A * 1.003 + 1.0e-5)
    {
        const auto a = plain.solveWithIntegrals (A), b = flushed.solveWithIntegrals (A);
        mismatches += a.x != b.x || a.first != b.first || a.second != b.second;
    }
    EXPECT_EQ (mismatches, 0);
}

#if KORVEX_STEREO_SSE
// A segment fetched ahead for a guessed wave gives the plain two-lane solve's bits whether the guess
// is right, a neighbour, far off, past the table, negative or NaN, and whether one lane or both miss.
TEST (BigOrseCircuit, GuessedSegmentSolveEqualsThePlainOne)
{
    using namespace drovak::dsp::lanewise;
    using Solver = VelmorCentaur::DiodePairSolver;
    Solver solver;
    solver.prepare (3e-5 * 981.9);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    int mismatches = 0, cases = 0;
    for (double A = 0.0; A < 30.0; A = A * 1.01 + 1.0e-4)
        for (const double off : { 0.0, 1.0e-4, -3.0e-3, 0.02, -0.5, 7.0, 100.0, -1.0e3, nan })
        {
            const Lane2 a = twoLanes (A, 0.37 * A), guessed = twoLanes (A + off, 0.37 * A + (off == 7.0 ? 0.0 : off));
            const auto plain = solver.solveLanes (a, all2);
            const auto fromGuess = solver.solveLanes (a, solver.guess (Solver::tablePosition (guessed, all2)));
            for (const auto lane : { lane0, lane1 })
                mismatches += lane (plain.x) != lane (fromGuess.x) || lane (plain.first) != lane (fromGuess.first) || lane (plain.second) != lane (fromGuess.second);
            ++cases;
        }
    EXPECT_EQ (mismatches, 0) << "of " << 2 * cases;
}
#endif

// The solve's exponential: within a few units in the last place of the library's, the same bits on
// one lane and on two.
TEST (BigOrseCircuit, LaneExponentialIsAccurateAndTheSameOnEveryLane)
{
    using namespace drovak::dsp::lanewise;
    double worst = 0.0;
    int mismatches = 0;
    for (double x = -40.0; x <= 40.0; x += 1.0e-3 * M_PI)
    {
        const double e = exponential (x, all1), want = std::exp (x);
        worst = std::max (worst, std::abs (e - want) / want);
#if KORVEX_STEREO_SSE
        const auto two = exponential (twoLanes (x, -x), all2);
        mismatches += lane0 (two) != e;
        mismatches += lane1 (two) != exponential (-x, all1);
#endif
    }
    EXPECT_LT (worst, 4.0 * std::numeric_limits<double>::epsilon());
    EXPECT_EQ (mismatches, 0);
    EXPECT_EQ (exponential (0.0, all1), 1.0);
}

// The linear networks run as state-space forms measured from their wave digital realisations; a
// pot that moves mid-run keeps the capacitor states either way.
TEST (BigOrseCircuit, StateSpaceFormsEqualTheWaveNetworks)
{
    const double fs = 176400.0;
    BigOrseCircuit forms (fs), waves (fs);
    waves.setDirectNetworks (true);
    double worst = 0.0, power = 0.0;
    const int n = int (0.1 * fs);
    for (int k = 0; k < n; ++k)
    {
        if (k % 2000 == 0)
        {
            const auto d = BigOrseCircuit::design (fs, 0.5 + 0.5 * std::sin (k * 1e-3), 0.4, 0.6);
            forms.apply (d);
            waves.apply (d);
        }
        const float x = float (0.2 * sweep (k / fs, 0.1));
        const float a = forms.processSample (x), b = waves.processSample (x);
        worst = std::max (worst, double (std::abs (a - b)));
        power += double (b) * b;
    }
    EXPECT_LT (20.0 * std::log10 (worst / std::sqrt (power / n) + 1e-30), -120.0);
}

TEST (BigOrseCircuit, FastSolveLeavesTheOutputUnchanged)
{
    for (const bool antiAliased : { false, true })
        for (const double g : { 0.5, 1.0 })
        {
            const double fs = 192000.0;
            BigOrseCircuit fast (fs), exact (fs);
            for (auto* c : { &fast, &exact })
            {
                c->apply (BigOrseCircuit::design (fs, g, 0.5, 0.5));
                c->setAntiAliasing (antiAliased);
            }
            exact.setExactDiodeSolve (true);
            double worst = 0.0, power = 0.0;
            const int n = int (0.1 * fs);
            for (int k = 0; k < n; ++k)
            {
                const float x = float (0.5 * sweep (k / fs, 0.1));
                const float a = fast.processSample (x), b = exact.processSample (x);
                worst = std::max (worst, double (std::abs (a - b)));
                power += double (b) * b;
            }
            EXPECT_LT (20.0 * std::log10 (worst / std::sqrt (power / n) + 1e-30), -100.0) << "gain " << g;
        }
}

TEST (BigOrseCircuit, ClampsHoldUnderAnyInput)
{
    for (const bool antiAliased : { false, true })
    {
        BigOrseCircuit c (192000.0);
        c.apply (BigOrseCircuit::design (192000.0, 1.0, 1.0, 1.0));
        c.setAntiAliasing (antiAliased);
        float lowest = 0.0f, highest = 0.0f;
        for (int k = 0; k < 40000; ++k)
        {
            const float x = float (20.0 * std::sin (2.0 * M_PI * 311.0 * k / 192000.0) * (k % 997 == 0 ? 50.0 : 1.0));
            const float y = c.processSample (x);
            ASSERT_TRUE (std::isfinite (y));
            lowest = std::min (lowest, c.taps().clipperIn);
            highest = std::max (highest, c.taps().clipperIn);
        }
        EXPECT_GE (lowest, -4.5f);
        EXPECT_LE (highest, 4.5f);
        EXPECT_LT (lowest, -4.0f);
    }
    // Silence in, silence out; a diode pair at rest reflects nothing.
    BigOrseCircuit c (192000.0);
    c.apply (BigOrseCircuit::design (192000.0, 0.5, 0.5, 0.5));
    for (int k = 0; k < 1000; ++k)
        ASSERT_EQ (c.processSample (0.0f), 0.0f);
    EXPECT_EQ (c.processClipper (0.0f), 0.0f);
}
// Worst spectral line below 20 kHz that is no harmonic of f0, and the fundamental, both in dB
// re the fundamental (Blackman-Harris window, power-of-two length).
struct Lines
{
    double fundamental = 0.0, worstAlias = 0.0;
};

Lines measureLines (const std::vector<double>& y, double fs, double f0)
{
    const size_t n = y.size();
    const int order = juce::roundToInt (std::log2 (double (n)));
    std::vector<float> a (2 * n, 0.0f);
    for (size_t i = 0; i < n; ++i)
    {
        const double t = 2.0 * M_PI * double (i) / double (n);
        a[i] = float (y[i] * (0.35875 - 0.48829 * std::cos (t) + 0.14128 * std::cos (2 * t) - 0.01168 * std::cos (3 * t)));
    }
    juce::dsp::FFT (order).performFrequencyOnlyForwardTransform (a.data());
    const double bin = fs / double (n);
    double fundamental = 0.0, worst = 0.0;
    for (size_t k = 1; k < n / 2; ++k)
    {
        const double f = double (k) * bin, m = a[k];
        const double h = std::round (f / f0);
        if (h >= 1.0 && std::abs (f - h * f0) < 8.0 * bin)
        {
            if (h == 1.0)
                fundamental = std::max (fundamental, m);
            continue;
        }
        if (f > 20.0 && f < 20000.0)
            worst = std::max (worst, m);
    }
    return { 20.0 * std::log10 (fundamental), 20.0 * std::log10 (worst / fundamental) };
}

Lines runTone (bool antiAliased, double f0, double amplitude)
{
    const double fs = 192000.0;
    BigOrseCircuit c (fs);
    c.apply (BigOrseCircuit::design (fs, 1.0, 0.5, 0.5));
    c.setAntiAliasing (antiAliased);
    const size_t settle = size_t (0.3 * fs), n = size_t (1) << 17;
    std::vector<double> y (n);
    for (size_t k = 0; k < settle + n; ++k)
    {
        const float v = c.processSample (float (amplitude * std::sin (2.0 * M_PI * f0 * double (k) / fs)));
        if (k >= settle)
            y[k - settle] = v;
    }
    return measureLines (y, fs, f0);
}

// The circuit at 4 x 48 kHz, full gain: without anti-aliasing the aliases sit 30-45 dB down; the
// second-order antiderivative forms of the diode pair and the clamp take them below -60 dB from a
// faint to a full-scale input (where the steps between samples are tiny and where they are volts)
// and keep the tone within 0.15 dB.
TEST (BigOrseCircuit, AntiAliasingKeepsAliasesBelowSixtyDecibels)
{
    for (const double amplitude : { 0.02, 0.3, 1.0 })
        for (const double f0 : { 2999.0, 4999.0, 6999.0 })
        {
            const auto plain = runTone (false, f0, amplitude), smooth = runTone (true, f0, amplitude);
            if (amplitude == 0.3)
            {
                EXPECT_GT (plain.worstAlias, -50.0) << f0 << " Hz: the plain circuit should alias (the measurement sees it)";
            }
            EXPECT_LT (smooth.worstAlias, -60.0) << f0 << " Hz, amplitude " << amplitude;
            EXPECT_NEAR (smooth.fundamental, plain.fundamental, 0.15) << f0 << " Hz, amplitude " << amplitude;
            std::printf ("[ ALIAS    ] %5.0f Hz, amplitude %.2f: worst line %6.1f dB plain, %6.1f dB anti-aliased\n", f0, amplitude,
                         plain.worstAlias, smooth.worstAlias);
        }
}
} // namespace

// The two-lane path of a stereo pedal gives each channel what its own circuit gives (states
// flushed after each run), to the bit, plain and anti-aliased, through design changes and odd run
// lengths, in the baseline and the AVX2 encoding.
TEST (BigOrseCircuit, StereoPathEqualsTwoSingleChannels)
{
    for (const bool wide : { false, true })
        for (const bool antiAliased : { true, false })
        {
            drovak::dsp::stereo_kernels::allowAvx2 (wide);
            const double fs = 192000.0;
            BigOrseCircuit soloL (fs), soloR (fs), pairL (fs), pairR (fs);
            for (auto* c : { &soloL, &soloR, &pairL, &pairR })
                c->setAntiAliasing (antiAliased);
            int mismatches = 0, k = 0;
            for (int run = 0; run < 400; ++run)
            {
                if (run % 50 == 0)
                {
                    const auto d = BigOrseCircuit::design (fs, 0.5 + 0.5 * std::sin (run * 0.1), 0.3, 0.7);
                    for (auto* c : { &soloL, &soloR, &pairL, &pairR })
                        c->apply (d);
                }
                const int n = 1 + run % 37;
                std::vector<float> l (static_cast<size_t> (n)), r (static_cast<size_t> (n));
                for (int i = 0; i < n; ++i, ++k)
                {
                    l[size_t (i)] = float (0.6 * sweep (k / fs, 0.1));
                    r[size_t (i)] = float (0.4 * std::sin (2.0 * M_PI * 311.0 * k / fs));
                }
                std::vector<float> l2 = l, r2 = r;
                BigOrseCircuit::processStereo (pairL, pairR, l2.data(), r2.data(), n);
                for (int i = 0; i < n; ++i)
                {
                    mismatches += soloL.processSample (l[size_t (i)]) != l2[size_t (i)];
                    mismatches += soloR.processSample (r[size_t (i)]) != r2[size_t (i)];
                }
                soloL.flushTinyStates();
                soloR.flushTinyStates();
            }
            EXPECT_EQ (mismatches, 0) << "of " << 2 * k << (antiAliased ? " (anti-aliased)" : " (plain)") << (wide ? ", AVX2" : "");
        }
    drovak::dsp::stereo_kernels::allowAvx2 (true);
}

// After a loud note, silence: no sample is ever subnormal and within a few seconds the output and
// the circuit's states are exactly 0, side by side in runs and one channel alone with its states
// flushed after each run.
TEST (BigOrseCircuit, SilenceAfterANoteEndsAtExactZero)
{
    const double fs = 192000.0;
    const int note = int (0.2 * fs), total = int (6.0 * fs), run = 32;
    BigOrseCircuit left (fs), right (fs), alone (fs);
    for (auto* c : { &left, &right, &alone })
        c->apply (BigOrseCircuit::design (fs, 1.0, 0.5, 1.0));
    int subnormal = 0, nonzeroAtEnd = 0;
    std::vector<float> l (run), r (run), m (run);
    for (int start = 0; start < total; start += run)
    {
        for (int i = 0; i < run; ++i)
        {
            const int k = start + i;
            l[size_t (i)] = k < note ? float (0.8 * std::sin (2.0 * M_PI * 196.0 * k / fs)) : 0.0f;
            r[size_t (i)] = k < note ? float (0.3 * std::sin (2.0 * M_PI * 440.0 * k / fs)) : 0.0f;
            m[size_t (i)] = alone.processSample (l[size_t (i)]);
        }
        alone.flushTinyStates();
        BigOrseCircuit::processStereo (left, right, l.data(), r.data(), run);
        for (int i = 0; i < run; ++i)
            for (const float y : { l[size_t (i)], r[size_t (i)], m[size_t (i)] })
            {
                subnormal += std::fpclassify (y) == FP_SUBNORMAL;
                nonzeroAtEnd += start + i >= total - int (0.5 * fs) && y != 0.0f;
            }
    }
    EXPECT_EQ (subnormal, 0);
    EXPECT_EQ (nonzeroAtEnd, 0);
    // The states themselves are at 0, not just the output: every branch signal is.
    const auto& t = alone.taps();
    for (const float v : { t.u, t.vA, t.clipperIn, t.iA, t.iB, t.iC })
        EXPECT_EQ (v, 0.0f);
}
