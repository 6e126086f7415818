// 48 kHz stereo, block 128, on a synthetic guitar line (plucked notes every 250 ms): x-real-time of
// the transposer (on, +7, fully shifted), a PitchShifter (one channel, +12), the octave pedal
// (both voices and dry) and the chorus (default settings), the pedals through their block path;
// "base" times the pedal base alone at the chorus's 2x (a pedal whose own sound does nothing).
// Timed in the thread's CPU time (best of the runs), so that a loaded machine's waits are left out.
// Instructions per sample:
//   valgrind --tool=callgrind --toggle-collect='Transposer::process*' pitch_bench 5 transposer
// and divide the collected Ir by the frames printed (the same for 'PitchShifter::process*' with
// shifter, '*PedalBase::processBlock*' with octave or chorus).
#include "dsp/pedals/PedalPog.h"
#include "dsp/pedals/PedalQarnChorus.h"
#include "dsp/pitch/PitchShifter.h"
#include "dsp/pitch/Transposer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <time.h>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 128;

std::vector<float> guitarLine (size_t frames, double detune)
{
    std::vector<float> x (frames);
    const double notes[] { 82.41, 110.0, 146.83, 98.0, 196.0, 123.47, 164.81, 73.42 };
    for (size_t i = 0; i < frames; ++i)
    {
        const size_t note = i / 12000;
        const double t = static_cast<double> (i % 12000) / rate;
        const double f = notes[note % 8] * detune;
        double v = 0.0;
        for (int k = 1; k <= 12; ++k)
            v += std::sin (2.0 * 3.141592653589793 * f * k * t) / k * std::exp (-t * (3.0 + k));
        x[i] = static_cast<float> (0.3 * v);
    }
    return x;
}

double cpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double> (t.tv_sec) + 1.0e-9 * static_cast<double> (t.tv_nsec);
}

template <typename Run>
double timeIt (size_t frames, int runs, Run&& run)
{
    double best = 1e30;
    for (int r = 0; r < runs; ++r)
    {
        const double start = cpuSeconds();
        run();
        best = std::min (best, cpuSeconds() - start);
    }
    return static_cast<double> (frames) / rate / best;
}
} // namespace

int main (int argc, char** argv)
{
    const double seconds = argc > 1 ? std::max (1.0, std::atof (argv[1])) : 30.0;
    const std::string only = argc > 2 ? argv[2] : "";
    const auto frames = static_cast<size_t> (seconds * rate) / block * block;
    const int runs = seconds >= 10.0 ? 3 : 1;
    const auto left = guitarLine (frames, 1.0), right = guitarLine (frames, 1.003);
    std::vector<float> l (frames), r (frames);
    double sink = 0.0;

    if (only.empty() || only == "transposer")
    {
        Transposer t;
        t.setEnabled (true);
        t.setSemitones (7);
        t.prepare (rate, block, 2);
        const double x = timeIt (frames, runs, [&]
        {
            std::copy (left.begin(), left.end(), l.begin());
            std::copy (right.begin(), right.end(), r.begin());
            for (size_t pos = 0; pos < frames; pos += block)
            {
                float* ch[2] { l.data() + pos, r.data() + pos };
                t.process (ch, 2, block);
            }
            sink += l[frames / 2];
        });
        std::printf ("transposer (stereo, +7): %.0fx real time, %zu frames\n", x, frames);
    }
    if (only.empty() || only == "shifter")
    {
        PitchShifter p;
        p.setSemitones (12);
        p.prepare (rate, block, 1);
        const double x = timeIt (frames, runs, [&]
        {
            std::copy (left.begin(), left.end(), l.begin());
            for (size_t pos = 0; pos < frames; pos += block)
                p.processMono (l.data() + pos, block);
            sink += l[frames / 2];
        });
        std::printf ("pitch shifter (mono, +12): %.0fx real time, %zu frames\n", x, frames);
    }
    auto pedal = [&] (auto& p, const char* name)
    {
        p.enabled = true;
        const double x = timeIt (frames, runs, [&]
        {
            std::copy (left.begin(), left.end(), l.begin());
            std::copy (right.begin(), right.end(), r.begin());
            for (size_t pos = 0; pos < frames; pos += block)
            {
                float* ch[2] { l.data() + pos, r.data() + pos };
                juce::AudioBuffer<float> view (ch, 2, block);
                p.processBlock (view);
            }
            sink += l[frames / 2];
        });
        std::printf ("%s (stereo): %.0fx real time, %zu frames\n", name, x, frames);
    };
    if (only.empty() || only == "octave")
    {
        drovak::dsp::PedalPog p;
        p.prepare (rate, block);
        p.update (0.5f, 0.5f, 0.70710677f, 0.5f);
        pedal (p, "octave pedal");
    }
    if (only == "base")
    {
        struct Empty : drovak::dsp::PedalBase
        {
            void process (const juce::dsp::AudioBlock<float>&, int, int) override {}
        } p;
        p.prepare (rate, block, 1);
        p.reset();
        pedal (p, "base only, 2x");
    }
    if (only.empty() || only == "chorus")
    {
        drovak::dsp::PedalQarnChorus p;
        p.prepare (rate, block);
        p.update (1.0f, 0.4f, 0.5f, 0.3f, false, false);
        pedal (p, "chorus pedal");
    }
    return sink == 12345.0 ? 1 : 0;
}
