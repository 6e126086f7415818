// convolution_bench [--seconds S] [--case NAME] [--engine ours|juce]
// Cases: block-32, block-128, block-512: a 4096-sample stereo IR at 48 kHz, stereo, 48 kHz processing.
// Prints x-real-time per case and engine. Under callgrind, toggle-collect on processAll to count
// instructions per sample (divide by seconds * 48000 * 2 for per channel).
#include <JuceHeader.h>

#include "dsp/convolution/CabinetConvolution.h"

#include <cstdio>
#include <cstring>

namespace
{
// The fixed seed gives both engines and every run the same IR. The envelope falls to exp(-4),
// about 0.018 of its start, by the last sample.
juce::AudioBuffer<float> makeIr()
{
    juce::AudioBuffer<float> ir (2, 4096);
    juce::Random random (1);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 4096; ++i)
            ir.setSample (c, i, (random.nextFloat() - 0.5f) * std::exp (-4.0f * static_cast<float> (i) / 4096.0f));
    return ir;
}

// Kept out of line so that callgrind can collect this loop without the setup around it. Blocks are
// always whole: 480000 frames at block 512 take 938 calls, which process 480256 frames.
template <typename Engine>
__attribute__ ((noinline)) void processAll (Engine& engine, juce::AudioBuffer<float>& buffer, juce::int64 total, int block)
{
    for (juce::int64 done = 0; done < total; done += block)
    {
        juce::dsp::AudioBlock<float> b (buffer);
        engine.process (juce::dsp::ProcessContextReplacing<float> (b));
    }
}

template <typename Engine>
double run (Engine& engine, int block, double seconds)
{
    const double rate = 48000.0;
    // The IR is loaded before prepare() on purpose. JUCE's convolution loads in the background,
    // and prepare() makes sure that the most recently loaded IR is active for the first process()
    // call. In the other order, part of the timed run could go by without it.
    engine.loadImpulseResponse (makeIr(), rate, juce::dsp::Convolution::Stereo::yes, juce::dsp::Convolution::Trim::no,
                                juce::dsp::Convolution::Normalise::no);
    engine.prepare ({ rate, static_cast<juce::uint32> (block), 2 });
    juce::AudioBuffer<float> buffer (2, block);
    juce::Random random (2);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < block; ++i)
            buffer.setSample (c, i, 0.1f * (random.nextFloat() - 0.5f));
    const auto total = static_cast<juce::int64> (seconds * rate);
    // The clock starts after loading, preparing and filling the buffer, so the result is
    // processing time alone.
    const auto start = juce::Time::getHighResolutionTicks();
    processAll (engine, buffer, total, block);
    const double elapsed = juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start);
    return seconds / elapsed;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    double seconds = 10.0;
    const char* only = nullptr;
    const char* engine = nullptr;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        if (std::strcmp (argv[i], "--seconds") == 0)
            seconds = std::atof (argv[i + 1]);
        else if (std::strcmp (argv[i], "--case") == 0)
            only = argv[i + 1];
        else if (std::strcmp (argv[i], "--engine") == 0)
            engine = argv[i + 1];
    }
    for (const int block : { 32, 128, 512 })
    {
        // The case name is built from the block size, so a new size in the list above can be
        // picked with --case straight away.
        char name[32];
        std::snprintf (name, sizeof name, "block-%d", block);
        if (only != nullptr && std::strcmp (only, name) != 0)
            continue;
        if (engine == nullptr || std::strcmp (engine, "ours") == 0)
        {
            // A fresh engine for each block size, so no state carries over from the previous case.
            CabinetConvolution ours;
            std::printf ("%-10s ours  %8.1f x real time\n", name, run (ours, block, seconds));
        }
        if (engine == nullptr || std::strcmp (engine, "juce") == 0)
        {
            juce::dsp::Convolution theirs;
            std::printf ("%-10s juce  %8.1f x real time\n", name, run (theirs, block, seconds));
        }
        // Shows each result as soon as its case is done, even when the output goes to a pipe or
        // file.
        std::fflush (stdout);
    }
    return 0;
}
