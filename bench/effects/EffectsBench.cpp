// effects_bench [--seconds S] [--case NAME]
// Each post-rack unit on its own, stereo 48 kHz, block 128, on a guitar-like signal that differs
// left and right: echo (mod and lo-fi on), echo-plain (the default modes), chamber (Hall),
// chamber-shimmer, contour (every band set,
// both variable filters in), dechugger, deharsher. Prints x-real-time and the frames processed, so
// instructions per sample are the Ir of
//   valgrind --tool=callgrind --toggle-collect='*::process*' effects_bench --seconds 2 --case NAME
// divided by the frames.
#include "dsp/effects/ChamberReverb.h"
#include "dsp/effects/ContourEq.h"
#include "dsp/effects/DechuggerDeharsher.h"
#include "dsp/effects/Echo.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 128;

struct Bench
{
    const char* name;
    // Two stages keep setup out of the timing: make() builds and prepares the unit, and the call
    // it returns does nothing but update and process. Units are built when their case runs, so
    // --case doesn't construct the others.
    std::function<std::function<void (float* const*, int)>()> make; // prepares a unit, returns its block call
};

// Plucked notes with harmonics, a little noise, the right channel a different voicing.
void fillSignal (std::vector<float>& left, std::vector<float>& right)
{
    unsigned x = 1;
    for (size_t i = 0; i < left.size(); ++i)
    {
        // Time restarts every 24000 samples, so each half second is a new note whose sines begin
        // at phase zero and whose envelope begins at 1.
        const double t = static_cast<double> (i % 24000) / rate;
        // The integer division counts notes and the remainder cycles them: 82.4, 164.8, 247.2 and
        // 329.6 Hz, then again from the first, a pattern of two seconds.
        const double f = 82.4 * (1 + (i / 24000) % 4);
        const double env = std::exp (-3.0 * t);
        double v = 0.0;
        for (int h = 1; h <= 6; ++h)
            v += std::sin (2.0 * 3.141592653589793 * f * h * t) / h;
        // A linear congruential generator that relies on unsigned wrap-around. It starts from the
        // same value on each call, so every unit gets the same noise.
        x = x * 1664525u + 1013904223u;
        // The upper 24 bits fit a float exactly; divided by 2^24 and shifted they give -0.5 up to
        // just below 0.5.
        const float n = static_cast<float> (x >> 8) / 16777216.0f - 0.5f;
        left[i] = static_cast<float> (0.4 * env * v) + 0.01f * n;
        right[i] = 0.8f * left[i] + 0.02f * n;
    }
}

// The returned call shares ownership of the unit, because std::function has to be copyable and the
// unit must outlive this function. The targets are snapped after the first update, since before it
// they would not yet be those of the case. Each block updates the controls again, so that cost is
// part of the measured time.
template <typename Unit, typename Controls>
std::function<void (float* const*, int)> prepared (Controls c)
{
    auto unit = std::make_shared<Unit>();
    unit->prepare (rate, block);
    unit->update (c);
    unit->snapToTargets();
    return [unit, c] (float* const* ch, int n) { unit->update (c); unit->process (ch, 2, n); };
}
} // namespace

int main (int argc, char** argv)
{
    double seconds = 20.0;
    const char* only = nullptr;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        if (std::strcmp (argv[i], "--seconds") == 0)
            seconds = std::atof (argv[i + 1]);
        else if (std::strcmp (argv[i], "--case") == 0)
            only = argv[i + 1];
    }

    const Bench benches[] {
        { "echo", []
          {
              Echo::Controls c;
              c.on = c.mod = c.lofi = true;
              c.feedback = 0.6f;
              return prepared<Echo> (c);
          } },
        { "echo-plain", []
          {
              Echo::Controls c;
              c.on = true;
              c.feedback = 0.6f;
              return prepared<Echo> (c);
          } },
        { "chamber", []
          {
              ChamberReverb::Controls c;
              c.on = true;
              c.type = 2.0f;
              return prepared<ChamberReverb> (c);
          } },
        { "chamber-shimmer", []
          {
              ChamberReverb::Controls c;
              c.on = true;
              c.type = 2.0f;
              c.shimmer = 0.7f;
              return prepared<ChamberReverb> (c);
          } },
        { "contour", []
          {
              ContourEq::Controls c;
              c.on = true;
              c.gains = { 3, -2, 4, -3, 2, -1, 3, 5, -4, 2 };
              c.highPass = 90.0f;
              c.lowPass = 8000.0f;
              return prepared<ContourEq> (c);
          } },
        { "dechugger", []
          {
              DechuggerDeharsher::Controls c;
              c.dechugOn = true;
              c.dechugAmount = 0.8f;
              // Set up by hand instead of through prepared(): nothing is snapped, and the controls
              // first arrive with the first timed block.
              auto unit = std::make_shared<DechuggerDeharsher>();
              unit->prepare (rate, block);
              return std::function<void (float* const*, int)> ([unit, c] (float* const* ch, int n) { unit->update (c); unit->process (ch, 2, n); });
          } },
        { "deharsher", []
          {
              DechuggerDeharsher::Controls c;
              c.deharshOn = true;
              c.deharshAmount = 1.0f;
              auto unit = std::make_shared<DechuggerDeharsher>();
              unit->prepare (rate, block);
              return std::function<void (float* const*, int)> ([unit, c] (float* const* ch, int n) { unit->update (c); unit->process (ch, 2, n); });
          } },
    };

    // Rounded down to whole blocks, so the loop below never runs past the buffers: half a second
    // is 24000 frames, which becomes 187 blocks or 23936 frames.
    const auto frames = static_cast<size_t> (seconds * rate) / block * block;
    std::vector<float> left (frames), right (frames);
    for (const auto& b : benches)
    {
        if (only != nullptr && std::strcmp (only, b.name) != 0)
            continue;
        // Units work in place, so the previous case has overwritten the signal; without a refill
        // each unit would process the output of the one before.
        fillSignal (left, right);
        auto process = b.make();
        const auto start = std::chrono::steady_clock::now();
        for (size_t pos = 0; pos < frames; pos += block)
        {
            float* ch[2] { left.data() + pos, right.data() + pos };
            process (ch, block);
        }
        const double elapsed = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        // At 100 x real time a frame takes about 208 ns (1e9 / 4800000). Reading a sample of the
        // output keeps the processing from being optimised away.
        std::printf ("%-16s %8.1f x real time  (%zu frames, %.1f ns per frame)%s\n", b.name, seconds / elapsed, frames,
                     1e9 * elapsed / static_cast<double> (frames), left[frames / 2] == 12345.0f ? " " : "");
    }
    return 0;
}
