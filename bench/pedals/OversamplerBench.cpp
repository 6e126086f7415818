// oversampler_bench [--seconds S] [--factor 2|4|8]
// The half-band oversampler alone, 48 kHz stereo, blocks of 128: up, a light nonlinearity, down.
// Prints ns per stereo base-rate frame for each factor (best of five runs). Instructions per frame:
//   valgrind --tool=callgrind --toggle-collect='*HalfBandOversampler::process*' oversampler_bench --seconds 1 --factor 8
// and divide the collected Ir by the frames printed.
#include "dsp/HalfBandOversampler.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

using drovak::dsp::HalfBandOversampler;

// Times upsampling, a cubic shaper and downsampling together, for the factors 2, 4 and 8 or the
// one picked. The source sines are computed once; each factor gets its own oversampler, reset
// before each of its five runs, and the fastest run is printed. The copy into the work buffers
// lies inside the timed loop, so it is part of the result.
int main (int argc, char** argv)
{
    // Flushes denormals to zero while main runs, since arithmetic on them can be far slower and
    // would distort the timing.
    juce::ScopedNoDenormals noDenormals;
    double seconds = 2.0;
    int pick = 0;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        if (std::strcmp (argv[i], "--seconds") == 0)
            seconds = std::atof (argv[i + 1]);
        else if (std::strcmp (argv[i], "--factor") == 0)
            pick = std::atoi (argv[i + 1]);
    }
    constexpr int block = 128;
    const auto frames = static_cast<size_t> (std::max (1.0, seconds * 48000.0)) / block * block;
    std::vector<float> source[2];
    for (int c = 0; c < 2; ++c)
    {
        source[c].resize (frames);
        // 0.0108 radians per sample is about 82.5 Hz at 48 kHz; the right channel runs one radian
        // ahead.
        for (size_t i = 0; i < frames; ++i)
            source[c][i] = 0.5f * std::sin (0.0108f * static_cast<float> (i) + static_cast<float> (c));
    }
    for (const int log2 : { 1, 2, 3 })
    {
        // A pick of 0 runs the three factors; a value other than 2, 4 or 8 matches none and prints
        // nothing.
        if (pick != 0 && pick != (1 << log2))
            continue;
        HalfBandOversampler os;
        os.prepare (block, log2);
        std::vector<float> work[2] { std::vector<float> (block), std::vector<float> (block) };
        double best = 1e30, sink = 0.0;
        for (int run = 0; run < 5; ++run)
        {
            os.reset();
            const auto start = std::chrono::steady_clock::now();
            for (size_t pos = 0; pos < frames; pos += block)
            {
                // Fresh input is needed for each block, because processDown writes its result back
                // into the work buffers.
                for (int c = 0; c < 2; ++c)
                    std::copy (source[c].begin() + static_cast<long> (pos), source[c].begin() + static_cast<long> (pos + block), work[c].begin());
                float* ch[2] { work[0].data(), work[1].data() };
                auto up = os.processUp (ch, 2, block);
                for (int c = 0; c < 2; ++c)
                {
                    float* x = up.getChannelPointer (static_cast<size_t> (c));
                    // Shapes the raised-rate samples in place, with the length taken from the
                    // returned block, not the base 128. processDown is not handed this block, so
                    // the samples reach it through the memory the block points to. An input of 0.5
                    // becomes 0.5 * (1.5 - 0.125) = 0.6875.
                    for (size_t i = 0; i < up.getNumSamples(); ++i)
                        x[i] = x[i] * (1.5f - 0.5f * x[i] * x[i]);
                }
                os.processDown (ch, 2, block);
                sink += work[0][0] + work[1][block - 1];
            }
            best = std::min (best, std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());
        }
        std::printf ("%dx: %zu frames, %.2f ns per stereo frame%s\n", 1 << log2, frames, 1e9 * best / static_cast<double> (frames),
                     sink == 12345.0 ? " " : "");
    }
    return 0;
}
