// The committed models run in the engine and still match what was recorded for them.
#include "ForgeModels.h"
#include "ForgeTestSupport.h"
#include "GuitarCorpus.h"
#include "Measure.h"
#include "ModelTableMaker.h"
#include "processor/ModelLoudnessTable.h"

#include "nam/get_dsp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <future>
#include <map>

using namespace ampforge;

namespace
{
std::vector<float> play (const std::string& name, const std::vector<float>& in)
{
    auto model = nam::get_dsp (forgetest::readModelFile (name), nam::LoadOptions { false, true });
    // The block size of 64 announced here is the largest one the loop below passes on.
    model->Reset (48000.0, 64);
    model->prewarm();
    std::vector<float> out (in.size());
    // The last block is shorter when the input is no multiple of 64: 100 samples run as 64 and
    // then 36.
    for (size_t i = 0; i < in.size(); i += 64)
    {
        const float* src[] = { in.data() + i };
        float* dst[] = { out.data() + i };
        model->process (src, dst, (int) std::min<size_t> (64, in.size() - i));
    }
    return out;
}

// Model outputs for one input, computed once per input for all models in parallel.
const std::map<std::string, std::vector<float>>& outputsFor (GuitarCorpus::Part part)
{
    // The cache lasts for the whole test run, so tests asking for the same part share one
    // rendering. There is no lock here, so call this from one thread at a time.
    static std::map<int, std::map<std::string, std::vector<float>>> cache;
    auto& entry = cache[(int) part];
    if (entry.empty())
    {
        const auto in = GuitarCorpus::generate (1, part);
        // The jobs read the input by reference. Since jobs is declared after in, it is destroyed
        // first, and the futures of std::async wait for their tasks even if a get() below throws.
        std::map<std::string, std::future<std::vector<float>>> jobs;
        // Pedal models get no entry for the reference part, so looking one up there with at()
        // would throw.
        for (auto& m : forgeModels())
            if (part != GuitarCorpus::Part::reference || ! m.pedal)
                jobs[m.name] = std::async (std::launch::async, [&in, name = m.name] { return play (name, in); });
        for (auto& [name, job] : jobs)
            entry[name] = job.get();
    }
    return entry;
}

// Plain sum of products of a with b read lag samples later, not normalised. Leaving out 16 samples
// at each end keeps the index inside b for lags from -16 to 16, provided both vectors have the
// same length.
double correlationAt (const std::vector<float>& a, const std::vector<float>& b, int lag)
{
    double s = 0;
    for (size_t n = 16; n + 16 < a.size(); ++n)
        s += (double) a[n] * b[(size_t) ((long) n + lag)];
    return s;
}
} // namespace

TEST (NamModelChecks, EveryModelLoadsAndStaysFiniteOnALoudSignal)
{
    auto loud = sine (110.0, 1.0, 0.5, 48000.0);
    // The fixed seed repeats the same noise in each run. Noise on top of a full-scale sine can
    // pass 1, hence the clamp.
    Random rng (5);
    for (auto& v : loud)
        v = (float) std::clamp (v + 0.3 * rng.bipolar(), -1.0, 1.0);
    for (auto& m : forgeModels())
    {
        const auto y = play (m.name, loud);
        double energy = 0;
        for (float v : y)
        {
            ASSERT_TRUE (std::isfinite (v)) << m.name;
            energy += (double) v * v;
        }
        // A mean square above 1e-6 (-60 dB) rules out a model that stays finite merely because it
        // is silent.
        EXPECT_GT (energy / (double) y.size(), 1e-6) << m.name;
    }
}

TEST (NamModelChecks, CheckClipErrorMatchesTheRecordedFigure)
{
    const auto figures = forgetest::recordedFigures();
    const auto in = GuitarCorpus::generate (1, GuitarCorpus::Part::check);
    const auto& outputs = outputsFor (GuitarCorpus::Part::check);
    for (auto& m : forgeModels())
    {
        // Stops before at() would throw on a model without a recorded figure.
        ASSERT_EQ (figures.count (m.name), 1u) << m.name;
        const double recorded = figures.at (m.name).checkEsr;
        const double esr = errorToSignal (renderTarget (m, in), outputs.at (m.name));
        // A recorded 0.02 accepts about 0.018 to 0.022; the added 1e-6 keeps the tolerance above
        // zero for tiny figures.
        EXPECT_NEAR (esr, recorded, 0.1 * recorded + 1e-6) << m.name;
    }
}

// After the player's one-sample delays, neighbouring profiles are in step: the
// cross-correlation of their outputs peaks at lag zero.
TEST (NamModelChecks, AdjacentProfilesLineUpAfterTheAlignment)
{
    const auto& outputs = outputsFor (GuitarCorpus::Part::check);
    const char* prefixes[4] = { "amp", "bamp", "ampb", "bampb" };
    // Bit 0 of v goes with the leading b of the prefix and bit 1 with the trailing one, so v = 2
    // is ampb and v = 3 is bampb.
    for (int v = 0; v < 4; ++v)
        for (int p = 1; p < 9; ++p)
        {
            auto aligned = [&] (int profile) {
                auto y = outputs.at (std::string (prefixes[v]) + "0" + std::to_string (profile));
                // Zeros go in at the front and as many samples come off the end, which keeps the
                // lengths equal as correlationAt needs.
                y.insert (y.begin(), (size_t) alignmentDelay (v & 1, v & 2, profile), 0.0f);
                y.resize (y.size() - (size_t) alignmentDelay (v & 1, v & 2, profile));
                return y;
            };
            const auto a = aligned (p), b = aligned (p + 1);
            const double atZero = correlationAt (a, b, 0);
            for (int lag : { -2, -1, 1, 2 })
                EXPECT_GT (atZero, correlationAt (a, b, lag)) << prefixes[v] << p << " lag " << lag;
        }
}

// Silence in, silence out: the head bias absorbs each model's offset, so no model puts a static
// offset on the chain (below -120 dBFS, every sample after the engine's pre-warm).
TEST (NamModelChecks, EveryModelIsSilentAtZeroInput)
{
    const std::vector<float> zeros (4800, 0.0f);
    for (auto& m : forgeModels())
    {
        const auto y = play (m.name, zeros);
        double worst = 0;
        for (float v : y)
            worst = std::max (worst, (double) std::abs (v));
        // The inner max keeps log10 away from zero when the output is exactly silent.
        EXPECT_LT (worst, 1e-6) << m.name << ": " << 20.0 * std::log10 (std::max (worst, 1e-30)) << " dBFS";
    }
}

