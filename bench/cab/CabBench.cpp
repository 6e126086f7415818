// Cabinet IR designs: milliseconds per design (goal: 15 ms per cabinet). Not a test: it only reports.
//   cab_bench                  every case
//   cab_bench CASE COUNT       one case COUNT times (for valgrind --tool=callgrind --toggle-collect=runDesigns)
#include "dsp/CabMicResponse.h"

#include <chrono>
#include <cstdio>
#include <cstring>

namespace
{
using qarnamp::CabMicResponse;
using qarnamp::CabMicSettings;

struct Case
{
    const char* name;
    int cabinet; // -1: all three, the way the worker redesigns them
    CabMicSettings settings;
    bool stereoOutput;
};

CabMicSettings twoMics (bool stereo)
{
    CabMicSettings s;
    s.micType = { 0, 4 };
    s.distance = { 10.0f, 80.0f };
    s.position = { 0.8f, 0.3f };
    s.offAxis = { false, true };
    s.phaseInvert = { false, true };
    s.mic2Enabled = true;
    s.stereo = stereo;
    return s;
}

const Case cases[] {
    { "default-cab1", 0, {}, true },
    { "default-cab2", 1, {}, true },
    { "default-cab3", 2, {}, true },
    { "default-all", -1, {}, true },
    { "two-mics-mono-all", -1, twoMics (false), true },
    { "two-mics-stereo-all", -1, twoMics (true), true },
};

// Kept out of line so that callgrind finds it under its own name. A case with cabinet -1 makes
// three designs per count, so 50 counts make 150 designs; cabinet 1 gets past the filter at cab ==
// 1 alone and makes 50. One sample of each IR goes into the returned sum, which ties the result to
// the work.
__attribute__ ((noinline)) float runDesigns (const CabMicResponse& designer, const Case& c, int count)
{
    float sink = 0.0f;
    for (int i = 0; i < count; ++i)
        for (int cab = 0; cab < 3; ++cab)
            if (c.cabinet < 0 || cab == c.cabinet)
                sink += designer.designIr (cab, c.settings, c.stereoOutput).getSample (0, 0);
    return sink;
}

void report (const CabMicResponse& designer, const Case& c, int count)
{
    // Two untimed rounds take first-use costs out of the figure. Callgrind collects them as well,
    // so COUNT 10 shows up there as 12 rounds.
    runDesigns (designer, c, 2);
    const auto start = std::chrono::steady_clock::now();
    const float sink = runDesigns (designer, c, count);
    // Divided by rounds, not by designs: for a case with cabinet -1 the figure covers three
    // cabinets, so the 15 ms goal becomes 45 ms.
    const double ms = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count() / count;
    // Comparing the sum makes the output depend on it, so the optimiser can't drop the designs; at
    // most it adds a space.
    std::printf ("%-22s %8.3f ms per %s%s\n", c.name, ms, c.cabinet < 0 ? "redesign" : "design", sink == 12345.0f ? " " : "");
}
} // namespace

int main (int argc, char** argv)
{
    const auto start = std::chrono::steady_clock::now();
    const CabMicResponse designer;
    std::printf ("%-22s %8.3f ms\n", "constructor",
                 std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count());

    if (argc == 3)
    {
        for (const auto& c : cases)
            if (std::strcmp (c.name, argv[1]) == 0)
            {
                report (designer, c, std::atoi (argv[2]));
                return 0;
            }
        std::fprintf (stderr, "no case %s\n", argv[1]);
        return 1;
    }
    for (const auto& c : cases)
        report (designer, c, 50);
    return 0;
}
