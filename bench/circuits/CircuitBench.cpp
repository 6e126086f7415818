// The circuit overdrive's diode-pair solve and the whole circuit, 48 kHz host rate (4x inside),
// full gain, on a tone that sweeps through the guitar's range at a strong level.
//   circuit_bench [seconds]   prints ns per diode solve (fast and reference) and x-real-time of the
//                             two circuits of a stereo pedal, anti-aliased and plain, one channel at a
//                             time and side by side (as the pedal runs them).
// Instructions per sample:
//   valgrind --tool=callgrind --toggle-collect='drovak::dsp::BigOrseCircuit::processSample*' circuit_bench 2
// and divide the collected Ir by 2 x the oversampled samples printed.
#include "dsp/circuits/BigOrseCircuit.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;
double secondsSince (Clock::time_point t) { return std::chrono::duration<double> (Clock::now() - t).count(); }

std::vector<float> guitarTone (size_t n, double fs)
{
    std::vector<float> x (n);
    double phase = 0.0;
    for (size_t i = 0; i < n; ++i)
    {
        const double t = double (i) / fs, f = 82.0 * std::pow (2.0, 4.0 * (0.5 - 0.5 * std::cos (0.5 * t))); // 82 Hz .. 1.3 kHz
        phase += 2.0 * M_PI * f / fs;
        x[i] = float (0.3 * std::exp (-2.0 * std::fmod (t, 1.0)) * (std::sin (phase) + 0.3 * std::sin (3.0 * phase)));
    }
    return x;
}
} // namespace

int main (int argc, char** argv)
{
    using drovak::dsp::BigOrseCircuit;
    const double fs = 4.0 * 48000.0;
    const double seconds = argc > 1 ? std::max (0.5, std::atof (argv[1])) : 10.0;
    const auto x = guitarTone (size_t (seconds * fs), fs);
    const auto design = BigOrseCircuit::design (fs, 1.0, 0.5, 0.5);

    // The waves the diode pair actually meets.
    std::vector<double> waves;
    {
        BigOrseCircuit c (fs);
        c.apply (design);
        for (size_t i = 0; i < x.size() && waves.size() < (size_t (1) << 20); ++i)
        {
            c.processSample (x[i]);
            waves.push_back (std::abs (c.diodeIncidentWave()));
        }
    }
    const BigOrseCircuit probe (fs);
    const VelmorCentaur::DiodePairSolver s = probe.diodeSolver();
    for (const bool exact : { false, true })
    {
        double sink = 0.0, best = 1e30;
        for (int run = 0; run < 5; ++run)
        {
            const auto start = Clock::now();
            for (const double A : waves)
                sink += exact ? s.solveExact (A) : s.solve (A);
            best = std::min (best, secondsSince (start));
        }
        std::printf ("diode solve, %s: %.1f ns per solve (%zu waves, max %.2f V; %g)\n", exact ? "reference" : "fast",
                     1e9 * best / double (waves.size()), waves.size(), *std::max_element (waves.begin(), waves.end()), sink);
    }

    for (const bool antiAliased : { true, false })
    {
        BigOrseCircuit left (fs), right (fs);
        double best = 1e30, sink = 0.0;
        for (int run = 0; run < 3; ++run)
        {
            for (auto* c : { &left, &right })
            {
                c->reset();
                c->apply (design);
                c->setAntiAliasing (antiAliased);
            }
            const auto start = Clock::now();
            for (size_t i = 0; i < x.size(); ++i)
                sink += left.processSample (x[i]) + right.processSample (0.7f * x[i]);
            best = std::min (best, secondsSince (start));
        }
        std::printf ("stereo circuit, %s: %.1f x real time, %.1f ns per oversampled sample and channel (%zu samples; %g)\n",
                     antiAliased ? "anti-aliased" : "plain", seconds / best, 1e9 * best / (2.0 * double (x.size())), x.size(), sink);
    }

    // As the pedal runs them: both channels side by side, 32 samples at a time.
    {
        BigOrseCircuit left (fs), right (fs);
        std::vector<float> l (x.size()), r (x.size());
        double best = 1e30, sink = 0.0;
        for (int run = 0; run < 3; ++run)
        {
            for (auto* c : { &left, &right })
            {
                c->reset();
                c->apply (design);
            }
            for (size_t i = 0; i < x.size(); ++i)
                l[i] = x[i], r[i] = 0.7f * x[i];
            const auto start = Clock::now();
            for (size_t i = 0; i < x.size(); i += 32)
                BigOrseCircuit::processStereo (left, right, l.data() + i, r.data() + i, int (std::min<size_t> (32, x.size() - i)));
            best = std::min (best, secondsSince (start));
            sink += l.back() + r.back();
        }
        std::printf ("stereo circuit side by side, anti-aliased: %.1f x real time, %.1f ns per oversampled stereo sample (%g)\n",
                     seconds / best, 1e9 * best / double (x.size()), sink);
    }
}
