// namrun MODEL.nam IN.f32 OUT.f32 [--block N] [--no-prewarm] [--fast-tanh] [--slimmable-size X] [--generic]
// Runs a model file over raw little-endian float32 mono samples at 48 kHz.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "nam/activations.h"
#include "nam/get_dsp.h"

namespace
{
int usage()
{
    std::cerr << "usage: namrun MODEL.nam IN.f32 OUT.f32 [--block N] [--no-prewarm] [--fast-tanh] [--slimmable-size X] [--generic]\n";
    return 2;
}
} // namespace

// Returns 2 for a bad command line and 1 when a file or the model fails. The whole recording is
// held in memory and overwritten with the model's output before it is written.
int main (int argc, char** argv)
{
    if (argc < 4)
        return usage();
    int block = 64;
    bool prewarm = true, generic = false, hasSize = false;
    double size = 0.0;
    for (int i = 4; i < argc; ++i)
    {
        const std::string a = argv[i];
        // An option with a value matches only if another argument follows, so a trailing --block
        // ends in the usage text. atoi turns a word into 0, which the range check after the loop
        // rejects.
        if (a == "--block" && i + 1 < argc)
            block = std::atoi (argv[++i]);
        else if (a == "--no-prewarm")
            prewarm = false;
        else if (a == "--fast-tanh")
            nam::activations::enableFastTanh();
        else if (a == "--slimmable-size" && i + 1 < argc)
        {
            hasSize = true;
            size = std::atof (argv[++i]);
        }
        else if (a == "--generic")
            generic = true;
        else
            return usage();
    }
    // The block size is also the stride of the processing loop, which would never advance at 0.
    if (block < 1)
    {
        std::cerr << "namrun: --block must be at least 1\n";
        return 2;
    }

    std::unique_ptr<nam::DSP> dsp;
    try
    {
        std::ifstream f (argv[1]);
        if (! f)
        {
            std::cerr << "namrun: cannot open " << argv[1] << "\n";
            return 1;
        }
        const auto j = nlohmann::json::parse (f);
        nam::LoadOptions options;
        options.allowFastPath = ! generic;
        dsp = nam::get_dsp (j, options);
        if (hasSize)
        {
            // The cast gives null for a model of another type; the run then goes on after a
            // message.
            if (auto* slim = dynamic_cast<nam::SlimmableModel*> (dsp.get()))
                slim->SetSlimmableSize (size);
            else
                std::cerr << "namrun: the model is not slimmable; --slimmable-size ignored\n";
        }
        if (! dsp->GetLoadWarning().empty())
            std::cerr << "namrun: " << dsp->GetLoadWarning() << "\n";
        dsp->SetPrewarmOnReset (prewarm);
        // No later call passes more than this many frames, as the loop below cuts the audio into
        // pieces of at most block samples.
        dsp->Reset (48000.0, block);
    }
    catch (const std::exception& e)
    {
        std::cerr << "namrun: " << argv[1] << ": " << e.what() << "\n";
        return 1;
    }

    std::ifstream in (argv[2], std::ios::binary);
    if (! in)
    {
        std::cerr << "namrun: cannot open " << argv[2] << "\n";
        return 1;
    }
    std::vector<char> bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
    // The division drops an incomplete sample at the end: 10 bytes give 2 samples.
    std::vector<float> samples (bytes.size() / sizeof (float));
    std::memcpy (samples.data(), bytes.data(), samples.size() * sizeof (float));
    for (size_t pos = 0; pos < samples.size(); pos += (size_t) block)
    {
        float* p = samples.data() + pos;
        // Input and output are the same pointer, so each block is replaced in place. The last one
        // may be shorter: 150 samples at block 64 run as 64, 64 and 22.
        dsp->process (&p, &p, (int) std::min<size_t> ((size_t) block, samples.size() - pos));
    }
    std::ofstream out (argv[3], std::ios::binary);
    out.write (reinterpret_cast<const char*> (samples.data()), (std::streamsize) (samples.size() * sizeof (float)));
    if (! out)
    {
        std::cerr << "namrun: cannot write " << argv[3] << "\n";
        return 1;
    }
    return 0;
}
