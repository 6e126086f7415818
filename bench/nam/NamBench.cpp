// x-real-time of the model engine at 48 kHz, one thread. Not a test: it only reports.
//   nam_bench                 all cases, blocks 64 and 512
//   nam_bench --case CASE [--reps N] [--seconds S]   one case's row, best of N runs of S seconds (3 of 2)
//   nam_bench CASE BLOCK SECONDS   one case (for valgrind --tool=callgrind --toggle-collect=...)
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "nam/activations.h"
#include "nam/fast_wavenet.h"
#include "nam/get_dsp.h"

namespace
{
// Measures how many times faster than real time the listed models run at 48 kHz. load turns a
// table row into an engine reset for one block size, runBlocks is the processing loop both modes
// share, and measure times that loop and keeps the best rate. With three arguments main runs one
// case untimed, for an outside profiler; otherwise it prints one table row per selected case,
// using separate engines for blocks of 64 and 512.
struct Case
{
    const char* name;
    const char* file;
    bool fast;
    bool avx2;
};

// Rows that share a file differ in the two flags alone, so their figures compare code paths on the
// same model.
const Case cases[] = {
    { "3ch-fast-avx2", "a2-3ch.nam", true, true },      { "3ch-fast-baseline", "a2-3ch.nam", true, false },
    { "3ch-generic", "a2-3ch.nam", false, false },      { "8ch-fast-avx2", "a2-8ch.nam", true, true },
    { "8ch-fast-baseline", "a2-8ch.nam", true, false }, { "8ch-generic", "a2-8ch.nam", false, false },
    { "wavenet-nano", "wavenet-nano.nam", true, true }, { "lstm-tiny", "lstm-tiny.nam", true, true },
    { "lstm-1x16", "lstm-1x16.nam", true, true },       { "container", "a2-container.nam", true, true },
};

std::unique_ptr<nam::DSP> load (const Case& c, int block)
{
    std::ifstream f (std::string (KORVEX_CONFORMANCE_DIR) + "/nam/" + c.file);
    const auto j = nlohmann::json::parse (f);
    nam::LoadOptions o;
    o.allowFastPath = c.fast;
    o.allowAvx2 = c.avx2;
    auto dsp = nam::get_dsp (j, o);
    // Keeps Reset from prewarming, because main calls prewarm itself inside the load timing.
    dsp->SetPrewarmOnReset (false);
    dsp->Reset (48000.0, block);
    return dsp;
}

// Kept out of line so that a profiler can find it by name. Input and output are the same buffer
// and nothing refills it, so what one block leaves there is the next block's input.
__attribute__ ((noinline)) void runBlocks (nam::DSP& dsp, std::vector<float>& buffer, int block, long long samples)
{
    float* p = buffer.data();
    for (long long done = 0; done < samples; done += block)
        dsp.process (&p, &p, block);
}

double measure (nam::DSP& dsp, int block, double seconds, int reps)
{
    std::vector<float> buffer ((size_t) block);
    uint32_t s = 1;
    // Xorshift noise from a fixed nonzero seed, scaled to lie within ±0.25.
    for (auto& x : buffer)
    {
        s ^= s << 13, s ^= s >> 17, s ^= s << 5;
        x = 0.5f * (float) ((double) s / 4294967296.0 - 0.5);
    }
    // Rounds down to whole blocks: 2 s at block 512 is 96000 / 512 = 187 blocks, or 95744 samples,
    // and the rate is worked out from that count.
    const long long samples = (long long) (seconds * 48000.0) / block * block;
    double best = 0.0;
    for (int rep = 0; rep < reps; ++rep)
    {
        const auto t0 = std::chrono::steady_clock::now();
        runBlocks (dsp, buffer, block, samples);
        const double dt = std::chrono::duration<double> (std::chrono::steady_clock::now() - t0).count();
        // Keeps the highest rate, since other load on the machine slows a repetition down. The
        // model's state carries over between repetitions.
        best = std::max (best, (double) samples / 48000.0 / dt);
    }
    return best;
}
} // namespace

int main (int argc, char** argv)
{
    nam::activations::enableFastTanh();
    if (argc == 4)
    {
        for (const auto& c : cases)
            if (std::strcmp (c.name, argv[1]) == 0)
            {
                const int block = std::atoi (argv[2]);
                auto dsp = load (c, block);
                std::vector<float> buffer ((size_t) block, 0.1f);
                const long long samples = (long long) (std::atof (argv[3]) * 48000.0) / block * block;
                runBlocks (*dsp, buffer, block, samples);
                std::printf ("%s: %lld samples at block %d\n", c.name, samples, block);
                return 0;
            }
        std::fprintf (stderr, "unknown case %s\n", argv[1]);
        return 1;
    }
    const char* only = nullptr;
    int reps = 3;
    double seconds = 2.0;
    // Complete flag and value pairs make argc odd, so they never land in the three-argument form
    // above.
    for (int i = 1; i + 1 < argc; i += 2)
        if (std::strcmp (argv[i], "--case") == 0)
            only = argv[i + 1];
        else if (std::strcmp (argv[i], "--reps") == 0)
            reps = std::max (1, std::atoi (argv[i + 1]));
        else if (std::strcmp (argv[i], "--seconds") == 0)
            seconds = std::max (0.01, std::atof (argv[i + 1]));
    std::printf ("%-20s %12s %12s %14s %18s\n", "case", "xRT@64", "xRT@512", "state bytes", "load+prewarm ms");
    for (const auto& c : cases)
    {
        if (only != nullptr && std::strcmp (c.name, only) != 0)
            continue;
        const auto t0 = std::chrono::steady_clock::now();
        auto dsp = load (c, 64);
        dsp->prewarm();
        const double loadMs = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - t0).count();
        const double x64 = measure (*dsp, 64, seconds, reps);
        auto dsp512 = load (c, 512);
        const double x512 = measure (*dsp512, 512, seconds, reps);
        std::string bytes = "-";
        // Shows which engine was really built: a class other than FastWaveNet prints "-", and the
        // suffix tells whether AVX2 is in use, not whether the case allowed it.
        if (const auto* f = dynamic_cast<const nam::wavenet::FastWaveNet*> (dsp.get()))
            bytes = std::to_string (f->stateBytes()) + (f->usesAvx2() ? " avx2" : "");
        std::printf ("%-20s %12.1f %12.1f %14s %18.1f\n", c.name, x64, x512, bytes.c_str(), loadMs);
        std::fflush (stdout);
    }
    return 0;
}
