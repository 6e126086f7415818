// ampforge: renders the training material of the embedded models and measures them.
#include "ParallelFor.h"
#include "ForgeModels.h"
#include "GuitarCorpus.h"
#include "Measure.h"
#include "ModelTableMaker.h"
#include "ReferenceAmp.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <iterator>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <string>
#include <thread>
#include <vector>

using namespace ampforge;

namespace
{
// The names double as file stems: corpus writes DIR/training.f32 and so on, and render reads the
// same stems back, so render needs all five files in DIR. Renaming an entry orphans files already
// written.
const std::pair<GuitarCorpus::Part, const char*> parts[] = {
    { GuitarCorpus::Part::training, "training" },
    { GuitarCorpus::Part::validation, "validation" },
    { GuitarCorpus::Part::check, "check" },
    { GuitarCorpus::Part::reference, "reference" },
    { GuitarCorpus::Part::tones, "tones" },
};
constexpr size_t partCount = std::size (parts);

int usage()
{
    std::cerr << "usage: ampforge list\n"
                 "       ampforge corpus SEED DIR          DI parts as DIR/<part>.f32\n"
                 "       ampforge render DIR [THREADS] [NAMES...]  targets as DIR/<model>.<part>.f32\n"
                 "       ampforge play NAME IN.f32 OUT.f32  one capture of IN as the model's target\n"
                 "       ampforge loudness FILE.f32\n"
                 "       ampforge esr TARGET.f32 PREDICTION.f32\n"
                 "       ampforge measure [NAMES...]       level, THD and spectral centroid per model\n"
                 "       ampforge table DIR OUT.h          model loudness table from DIR/<model>.reference-model.f32\n";
    return 2;
}

using ampforge::parallelFor;

// Resolves the names from argv[first] onwards, keeping their command-line order. With none given
// it returns the full forgeModels() list: "render DIR 8" has argc 4 and first 4, so all models are
// chosen. An unknown name throws here, before the caller has rendered anything.
std::vector<ModelRecipe> selected (int argc, char** argv, int first)
{
    if (argc <= first)
        return forgeModels();
    std::vector<ModelRecipe> out;
    for (int i = first; i < argc; ++i)
    {
        const auto* m = findModel (argv[i]);
        if (m == nullptr)
            throw std::runtime_error (std::string ("unknown model ") + argv[i]);
        out.push_back (*m);
    }
    return out;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
        return usage();
    const std::string cmd = argv[1];
    // Exceptions that reach this block end in one message on stderr and exit code 1, while usage
    // errors give 2.
    try
    {
        if (cmd == "list")
        {
            for (auto& m : forgeModels())
                std::printf ("%s\t%d\t%d\t%d\t%d\t%d\t%.3f\t%d\n", m.name.c_str(), m.pedal ? 1 : 0, m.pedalType, m.bank ? 1 : 0,
                             m.boost ? 1 : 0, m.profile, m.gain, m.leadSamples);
            return 0;
        }
        if (cmd == "corpus" && argc == 4)
        {
            const auto seed = std::strtoull (argv[2], nullptr, 10);
            for (auto& [part, name] : parts)
                writeFloats (std::string (argv[3]) + "/" + name + ".f32", GuitarCorpus::generate (seed, part));
            // Where the steady sines of the tones part sit: start, length, Hz per line.
            std::vector<GuitarCorpus::Tone> tones;
            // The part's enum value goes into this seed, so renumbering GuitarCorpus::Part changes
            // the seed behind tones.txt for the same SEED. The arithmetic is unsigned, so a large
            // SEED wraps around modulo 2^64.
            GuitarCorpus::generateTones (seed * 1000003ull + (uint64_t) GuitarCorpus::Part::tones * 7919ull + 17ull, &tones);
            if (auto* f = std::fopen ((std::string (argv[3]) + "/tones.txt").c_str(), "w"))
            {
                for (auto& t : tones)
                    std::fprintf (f, "%zu %zu %.9g\n", t.start, t.length, t.hz);
                std::fclose (f);
            }
            return 0;
        }
        if (cmd == "render" && argc >= 3)
        {
            const std::string dir = argv[2];
            // The thread count has a fixed position ahead of the names, so choosing models means
            // giving a count first. Without one, a single thread is requested.
            const int threads = argc > 3 ? std::atoi (argv[3]) : 1;
            const auto models = selected (argc, argv, 4);
            // Inputs are loaded once and shared by the jobs. Every key exists before the jobs
            // start, so the operator[] lookup inside them finds an entry and never inserts one.
            std::map<std::string, std::vector<float>> inputs;
            for (auto& [part, name] : parts)
                inputs[name] = readFloats (dir + "/" + name + ".f32");
            // One job is one model and one part, numbered model by model. With two models there
            // are ten jobs, and job 7 is model 7 / 5 = 1 with part 7 % 5 = 2, "check".
            parallelFor (models.size() * partCount, threads, [&] (size_t i) {
                const auto& m = models[i / partCount];
                const std::string part = parts[i % partCount].second;
                writeFloats (dir + "/" + m.name + "." + part + ".f32", renderTarget (m, inputs[part]));
            });
            return 0;
        }
        if (cmd == "play" && argc == 5)
        {
            // The name is resolved first, so an unknown model stops the command before IN is read
            // or OUT is written.
            const auto* m = findModel (argv[2]);
            if (m == nullptr)
                throw std::runtime_error (std::string ("unknown model ") + argv[2]);
            writeFloats (argv[4], renderTarget (*m, readFloats (argv[3])));
            return 0;
        }
        if (cmd == "loudness" && argc == 3)
        {
            std::printf ("%.4f\n", loudnessDb (readFloats (argv[2])));
            return 0;
        }
        if (cmd == "esr" && argc == 4)
        {
            std::printf ("%.6g\n", errorToSignal (readFloats (argv[2]), readFloats (argv[3])));
            return 0;
        }
        if (cmd == "measure")
        {
            const auto models = selected (argc, argv, 2);
            const auto ref = GuitarCorpus::generate (1, GuitarCorpus::Part::reference);
            // The 200.0 and 48000.0 recur in the harmonicDistortion calls below and must change
            // together with them. The sines differ only in the second argument, 0.1 against 0.02,
            // a ratio of five.
            const auto tone = sine (200.0, 0.1, 1.5, 48000.0), soft = sine (200.0, 0.02, 1.5, 48000.0);
            // Sized up front so that each job fills only its own slot. This needs no lock, and the
            // printout keeps the model order whichever job finishes first.
            std::vector<std::string> lines (models.size());
            parallelFor (models.size(), 6, [&] (size_t i) {
                const auto& m = models[i];
                const auto y = renderTarget (m, ref);
                char buf[256];
                // Each model is rendered three times: the reference part gives loudness and
                // centroid, the two sines give the distortion columns. The factor 100 turns a
                // ratio such as 0.053 into 5.3 percent.
                std::snprintf (buf, sizeof buf, "%s\t%.2f\t%.1f\t%.1f\t%.0f", m.name.c_str(), loudnessDb (y),
                               100.0 * harmonicDistortion (renderTarget (m, tone), 200.0, 48000.0),
                               100.0 * harmonicDistortion (renderTarget (m, soft), 200.0, 48000.0), spectralCentroid (y, 48000.0));
                lines[i] = buf;
            });
            std::printf ("model\tloudness_db\tthd_pct\tthd_soft_pct\tcentroid_hz\n");
            for (auto& l : lines)
                std::printf ("%s\n", l.c_str());
            return 0;
        }
        if (cmd == "table" && argc == 4)
            return makeModelLoudnessTable (argv[2], argv[3]) ? 0 : 1;
    }
    catch (const std::exception& e)
    {
        std::cerr << "ampforge: " << e.what() << "\n";
        return 1;
    }
    // Known commands with a wrong argument count also end up here, because the count is part of
    // their conditions: "esr A.f32" has argc 3, not 4.
    return usage();
}
