// Fixed-seed mutations of valid model files through the loader and a short run; built with
// AddressSanitizer and UndefinedBehaviorSanitizer. Any failure other than a load error fails.
#include <gtest/gtest.h>

#include <chrono>

#include "NamTestUtil.h"
#include "nam/activations.h"

namespace
{
using nlohmann::json;

// Returns six starting models in a fixed order. The container at the end embeds entries 4
// (ConvNet) and 1 (the nano WaveNet), so inserting a seed earlier in the list changes what it
// holds.
std::vector<json> seeds()
{
    std::vector<json> s;
    json layer = { { "input_size", 1 }, { "condition_size", 1 }, { "channels", 2 }, { "kernel_size", 2 }, { "dilations", { 1, 2 } },
                   { "activation", "Tanh" }, { "gating_mode", "gated" }, { "head", { { "out_channels", 1 }, { "kernel_size", 2 }, { "bias", true } } },
                   { "head1x1", { { "active", true }, { "out_channels", 2 }, { "groups", 1 } } },
                   { "conv_post_film", { { "active", true }, { "shift", true }, { "groups", 1 } } } };
    json wavenet = { { "version", "0.7.0" }, { "architecture", "WaveNet" }, { "config", { { "layers", { layer } }, { "head_scale", 1.0 } } } };
    // 200 is only a first guess. If the loader objects, the number after "needs " replaces it: the
    // offset 6 skips that word and its space, and stoul stops at the first character that is not a
    // digit. If the text is not found, the guess stays.
    wavenet["weights"] = std::vector<double> (200, 0.1);
    // Let the count match: the loader names the needed count in its message.
    try
    {
        nam::get_dsp (wavenet);
    }
    catch (const nam::ModelError& e)
    {
        const std::string m = e.what();
        const auto at = m.find ("needs ");
        if (at != std::string::npos)
            wavenet["weights"] = std::vector<double> ((size_t) std::stoul (m.substr (at + 6)), 0.1);
    }
    s.push_back (wavenet);
    for (const char* f : { "wavenet-nano.nam", "lstm-tiny.nam" })
        s.push_back (namtest::readJson (namtest::conformancePath (f)));
    s.push_back ({ { "version", "0.5.0" }, { "architecture", "Linear" }, { "config", { { "receptive_field", 3 }, { "bias", true } } },
                   { "weights", { 0.5, 0.25, 0.125, 0.01 } } });
    // The 19 weights are 4 + 2 for the first layer, 8 + 2 for the second, whose input is 2
    // channels wide instead of 1, and 2 + 1 for the head.
    s.push_back ({ { "version", "0.5.0" }, { "architecture", "ConvNet" },
                   { "config", { { "channels", 2 }, { "dilations", { 1, 2 } }, { "batchnorm", false }, { "activation", "ReLU" } } },
                   { "weights", std::vector<double> (4 + 2 + 8 + 2 + 3, 0.2) } });
    s.push_back ({ { "version", "0.7.0" }, { "architecture", "SlimmableContainer" }, { "weights", json::array() },
                   { "config", { { "submodels", { { { "max_value", 0.5 }, { "model", s[4] } }, { { "max_value", 1.0 }, { "model", s[1] } } } } } } });
    return s;
}

// Picks among wrong types, boundary integers and numbers too large for an int or a float. The
// choice is read from the generator's state, and uniform() is then called only to advance it.
json randomValue (namtest::Rng& rng)
{
    const uint32_t pick = rng.s % 16;
    rng.uniform();
    switch (pick)
    {
        case 0: return -1;
        case 1: return 0;
        case 2: return 1;
        case 3: return 3;
        case 4: return 1 << 20;
        case 5: return 2147483647;
        case 6: return -2147483647;
        case 7: return 1e300;
        case 8: return 0.5;
        case 9: return "x";
        case 10: return nullptr;
        case 11: return json::array();
        case 12: return json::object();
        case 13: return true;
        case 14: return "0.7.0";
        default: return 9.99e15;
    }
}

json mutate (const json& seed, namtest::Rng& rng)
{
    // Flattening turns the document into one map from path to leaf value, so an edit can hit a
    // nested setting as easily as a top-level one.
    json flat = seed.flatten();
    // One to three edits; the loop stops early if erasing has emptied the map, which also keeps
    // the modulo below from dividing by zero.
    const int edits = 1 + (int) (rng.s % 3);
    for (int e = 0; e < edits && ! flat.empty(); ++e)
    {
        auto it = flat.begin();
        std::advance (it, (long) (rng.s % flat.size()));
        rng.uniform();
        // 0 erases the entry, 1 multiplies a number by a factor between -8 and 8, and the rest,
        // including 1 on a non-number, puts in a random value. Erasing an element from the middle
        // of an array leaves null there after unflatten, because later indices still exist.
        const uint32_t how = rng.s % 4;
        rng.uniform();
        if (how == 0)
            flat.erase (it);
        else if (how == 1 && it->is_number())
            *it = it->get<double>() * (rng.uniform() * 8.0);
        else
            *it = randomValue (rng);
    }
    // unflatten throws on values that are not primitive, such as the empty array or object from
    // randomValue. The case then runs with the unchanged seed.
    try
    {
        return flat.unflatten();
    }
    catch (const json::exception&)
    {
        return seed;
    }
}

TEST (Fuzz, MutatedFilesLoadOrFailCleanly)
{
    const auto all = seeds();
    // One generator serves all cases, so case i depends on those before it and can only be
    // repeated by running the loop from the start.
    namtest::Rng rng { 2024 };
    std::vector<float> buffer (300, 0.25f);
    const auto start = std::chrono::steady_clock::now();
    int loaded = 0, rejected = 0, done = 0;
    for (int i = 0; i < 3000; ++i, ++done)
    {
        // A guard for very slow machines; the counts below are checked against what ran.
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds (60))
            break;
        const json j = mutate (all[(size_t) i % all.size()], rng);
        try
        {
            auto dsp = nam::get_dsp (j);
            // 1 << 23 is 8388608 samples, about 175 seconds at 48 kHz. Prewarming is switched off
            // before Reset so that no case spends that time here.
            EXPECT_LE (dsp->PrewarmSamples(), 1 << 23);
            dsp->SetPrewarmOnReset (false);
            dsp->Reset (48000.0, 64);
            if (auto* slim = dynamic_cast<nam::SlimmableModel*> (dsp.get()))
                slim->SetSlimmableSize (0.0);
            float* p = buffer.data();
            // 300 frames is more than the 64 given to Reset, so oversized blocks are exercised
            // too. Processing is in place, and the output becomes the next case's input.
            dsp->process (&p, &p, 300);
            ++loaded;
        }
        catch (const nam::ModelError&)
        {
            ++rejected;
        }
        catch (const json::exception&)
        {
            ++rejected;
        }
        catch (const std::exception& e)
        {
            ADD_FAILURE() << "case " << i << ": unexpected exception " << e.what();
        }
    }
    std::printf ("%d loaded, %d rejected\n", loaded, rejected);
    // Both outcomes must exceed a twentieth of the cases run, 150 of 3000; otherwise the mutations
    // would be too destructive or too mild to test much.
    EXPECT_GT (loaded, done / 20);
    EXPECT_GT (rejected, done / 20);
}
} // namespace

namespace
{
// The fixed-shape kernels read and write a little past each block's end (padding); under the
// sanitizers this shows that it stays inside their buffers for every block size.
TEST (Fuzz, FixedShapeKernelsStayInsideTheirBuffers)
{
    for (const char* name : { "a2-3ch.nam", "a2-8ch.nam" })
        for (bool avx2 : { true, false })
        {
            nam::LoadOptions o;
            o.allowAvx2 = avx2;
            const auto j = namtest::readJson (namtest::conformancePath (name));
            // Two instances with different Reset sizes, so the state copy also crosses between
            // differently sized models. The run on a includes a block of 1000, above its 300.
            auto a = nam::get_dsp (j, o), b = nam::get_dsp (j, o);
            a->Reset (48000.0, 300);
            b->Reset (48000.0, 64);
            std::vector<float> x (6000, 0.2f);
            const auto y = namtest::run (*a, x, { 1, 7, 128, 129, 300, 1000, 3 });
            EXPECT_TRUE (b->CopyStateFrom (*a));
            namtest::run (*b, x, { 64, 5 });
            for (float v : y)
                ASSERT_TRUE (std::isfinite (v));
        }
}
} // namespace
