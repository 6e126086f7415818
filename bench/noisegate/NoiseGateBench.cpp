// Stereo, 48 kHz, block 128, the processor's settings, on noise whose level keeps crossing the
// threshold. Prints x-real-time. Instructions per sample:
//   valgrind --tool=callgrind --toggle-collect='dsp::noise_gate::*::Process*' noisegate_bench 10
// and divide the collected Ir by the frames printed.
#include "noisegate/NoiseGate.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

// Times a noise gate made of a trigger and a gain on a prepared stereo signal. The signal is
// generated in full before the clock starts; then each block goes through the trigger first and
// the gain second, on the same channel pointers, with the gain registered as the trigger's
// listener. The fastest pass gives the printed figures.
int main (int argc, char** argv)
{
    using namespace dsp::noise_gate;
    const double rate = 48000.0;
    const size_t block = 128;
    const double seconds = argc > 1 ? std::max (1.0, std::atof (argv[1])) : 60.0;
    // Whole blocks only: 1.001 s is 48048 samples, which becomes 375 blocks or 48000 frames.
    const auto frames = static_cast<size_t> (seconds * rate) / block * block;

    std::mt19937 rng (1);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    std::uniform_real_distribution<float> level (-110.0f, -30.0f);
    std::vector<float> left (frames), right (frames);
    float a = 0.0f;
    for (size_t i = 0; i < frames; ++i)
    {
        // Draws a new level every 50 ms, starting at i = 0, so the amplitude is set before its
        // first use. A draw of -40 dB gives 10^(-40 / 20) = 0.01.
        if (i % 2400 == 0)
            a = std::pow (10.0f, level (rng) / 20.0f);
        left[i] = a * noise (rng);
        right[i] = 0.7f * a * noise (rng);
    }

    Trigger trigger;
    Gain gain;
    trigger.prepare (2, static_cast<int> (block));
    gain.prepare (2, static_cast<int> (block));
    trigger.AddListener (&gain);
    trigger.SetParams (TriggerParams (0.01, -66.6, 0.1, 0.005, 0.01, 0.05));
    trigger.SetSampleRate (rate);

    double best = 1e30, sink = 0.0;
    // A request under 30 s makes a single pass, so an instruction count collected over it can be
    // divided by the printed frames directly.
    const int runs = seconds >= 30.0 ? 5 : 1;
    for (int run = 0; run < runs; ++run)
    {
        trigger.reset();
        gain.reset();
        const auto start = std::chrono::steady_clock::now();
        for (size_t pos = 0; pos < frames; pos += block)
        {
            float* ptrs[2] = { left.data() + pos, right.data() + pos };
            trigger.Process (ptrs, 2, block);
            float** out = gain.Process (ptrs, 2, block);
            // Summing output samples and testing the sum in the printf keeps the results in use,
            // so the compiler cannot drop the work.
            sink += out[0][0] + out[1][block - 1];
        }
        best = std::min (best, std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());
    }

    std::printf ("noise gate, stereo, %.0f Hz, block %zu: %zu frames, %.1f x real time (%.2f ns per frame)%s\n",
                 rate, block, frames, seconds / best, 1e9 * best / double (frames), sink == 12345.0 ? " " : "");
    return 0;
}
