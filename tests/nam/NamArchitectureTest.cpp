/*
 * Builds small models from JSON in memory, or loads stored ones, and checks how they behave under
 * different options, block sizes and inputs. The WaveNet configurations grow in steps: array gives
 * one layer array, oneArray wraps it into a config, variants collects a config per option, and
 * withRandomWeights turns a config into a loadable model. A model carries history from one run to
 * the next, so runs meant to start alike are separated by Reset or a size change. The tanh switch
 * is shared by all models.
 */
#include <gtest/gtest.h>

#include "NamTestUtil.h"
#include "nam/activations.h"
#include "nam/slimmable_wavenet.h"
#include "nam/wavenet.h"

namespace
{
using nlohmann::json;

// The library's own parser says how many weights the config needs, so a new option needs no
// counting here. The seed fixes the weights, which keeps a failure repeatable.
json withRandomWeights (json config, uint32_t seed, double scale = 0.3)
{
    json j = { { "version", "0.7.0" }, { "architecture", "WaveNet" }, { "sample_rate", 48000 }, { "config", config } };
    const auto count = nam::wavenet::countWeights (nam::wavenet::parseConfig (j["config"]));
    namtest::Rng rng { seed };
    std::vector<double> w (count);
    for (auto& x : w)
        x = scale * rng.uniform();
    // The last weight is the head scale; a random one near zero would shrink the output until the
    // comparisons prove little.
    w.back() = 1.0;
    j["weights"] = w;
    return j;
}

// Keys in extra replace the base keys whole and are not merged: a head passed in drops all three
// fields of the base head, so it has to bring its own kernel size and bias. The three dilations
// make three layers, which is why the per-layer lists below have three entries.
json array (int input, int channels, json extra)
{
    json a = { { "input_size", input }, { "condition_size", 1 }, { "channels", channels }, { "kernel_size", 3 },
               { "dilations", { 1, 2, 4 } }, { "activation", "Tanh" },
               { "head", { { "out_channels", 1 }, { "kernel_size", 1 }, { "bias", true } } } };
    for (auto& [k, v] : extra.items())
        a[k] = v;
    return a;
}

json oneArray (json extra) { return { { "layers", { array (1, 4, extra) } }, { "head", nullptr }, { "head_scale", 1.0 } }; }

json film (bool shift) { return { { "active", true }, { "shift", shift }, { "groups", 1 } }; }

struct Variant
{
    const char* name;
    json config;
};

// The order counts: the pre-warm test picks entries 10 (head kernel and dilation) and 12
// (condition model) by index, so new variants belong after those.
std::vector<Variant> variants()
{
    json lstmCondition = { { "version", "0.5.4" }, { "architecture", "LSTM" }, { "sample_rate", 48000 },
                           { "config", { { "num_layers", 1 }, { "input_size", 1 }, { "hidden_size", 2 } } } };
    // This makes 39 weights. The first 24 are 4 gates times 2 hidden units times 3 inputs (1
    // sample and 2 fed back), and the 8 are the gates' biases.
    lstmCondition["weights"] = std::vector<double> (4 * 2 * 3 + 8 + 4 + 3, 0.2);
    json allActivations = json::array();
    for (const char* a : { "Tanh", "Hardtanh", "Fasttanh", "ReLU", "Sigmoid", "SiLU", "Hardswish", "Softsign", "LeakyHardTanh" })
        allActivations.push_back (a);
    // One activation per layer, given as a bare name or as an object with parameters. PReLU gets
    // four slopes, one for each of the array's 4 channels.
    json mixed = { "Tanh", { { "type", "PReLU" }, { "negative_slopes", { 0.1, 0.2, 0.3, 0.4 } } },
                   { { "type", "LeakyHardtanh" }, { "min_val", -0.5 }, { "max_val", 0.7 }, { "min_slope", 0.1 }, { "max_slope", 0.05 } } };

    std::vector<Variant> v = {
        { "plain", oneArray (json::object()) },
        { "gated", oneArray ({ { "gating_mode", "gated" } }) },
        { "old gated flag", oneArray ({ { "gated", true } }) },
        { "blended with a secondary", oneArray ({ { "gating_mode", "blended" }, { "secondary_activation", "Hardtanh" } }) },
        { "per-layer gating", oneArray ({ { "gating_mode", { "none", "gated", "blended" } } }) },
        { "per-layer activations", oneArray ({ { "activation", mixed } }) },
        { "bottleneck and head1x1",
          oneArray ({ { "bottleneck", 2 }, { "head1x1", { { "active", true }, { "out_channels", 3 }, { "groups", 1 } } } }) },
        { "groups", oneArray ({ { "groups_input", 2 }, { "layer1x1", { { "active", true }, { "groups", 2 } } },
                               { "head1x1", { { "active", true }, { "out_channels", 2 }, { "groups", 2 } } } }) },
        { "layer1x1 off", oneArray ({ { "layer1x1", { { "active", false } } } }) },
        { "every FiLM",
          oneArray ({ { "gating_mode", "gated" }, { "head1x1", { { "active", true }, { "out_channels", 2 }, { "groups", 1 } } },
                      { "conv_pre_film", film (true) }, { "conv_post_film", film (false) }, { "input_mixin_pre_film", film (true) },
                      { "input_mixin_post_film", film (true) }, { "activation_pre_film", film (false) },
                      { "activation_post_film", film (true) }, { "layer1x1_post_film", film (true) },
                      { "head1x1_post_film", film (true) } }) },
        { "head kernel and dilation", oneArray ({ { "head", { { "out_channels", 1 }, { "kernel_size", 3 }, { "bias", false }, { "head_dilation", 2 } } } }) },
        { "two arrays",
          [] {
              json head = { { "out_channels", 2 }, { "kernel_size", 1 }, { "bias", false } };
              json first = array (1, 4, json { { "head", head } });
              // The arrays have to fit each other: the second takes 4 inputs, the first one's
              // channels, and has 2 channels itself, the first head's out_channels.
              json layers = json::array ({ first, array (4, 2, json::object()) });
              return json { { "layers", layers }, { "head", nullptr }, { "head_scale", 0.3 } };
          }() },
        { "condition model", [&] { auto c = oneArray (json::object()); c["condition_dsp"] = lstmCondition; return c; }() },
        { "post-stack head",
          [] {
              auto c = oneArray ({ { "head", { { "out_channels", 2 }, { "kernel_size", 1 }, { "bias", true } } } });
              c["head"] = { { "channels", 3 }, { "out_channels", 1 }, { "kernel_sizes", { 3, 1 } }, { "activation", "Tanh" } };
              return c;
          }() },
    };
    json many = oneArray (json::object());
    // One layer per activation: nine names, so nine dilations of 1.
    many["layers"][0]["dilations"] = std::vector<int> (allActivations.size(), 1);
    many["layers"][0]["activation"] = allActivations;
    v.push_back ({ "every activation", many });
    return v;
}

TEST (WaveNetOptions, EveryOptionRunsCausallyAndIndependentlyOfTheBlocking)
{
    nam::activations::disableFastTanh();
    auto input = namtest::readF32 (namtest::conformancePath ("input.f32"));
    input.resize (3000);
    std::vector<float> impulse (3000, 0.0f);
    impulse[1000] = 1.0f;
    for (const auto& v : variants())
    {
        const auto j = withRandomWeights (v.config, 17);
        auto dsp = nam::get_dsp (j);
        dsp->Reset (48000.0, 4096);
        // The 3000 samples fit into one block here, so this run has no block edges to get wrong
        // and can serve as the reference.
        const auto reference = namtest::run (*dsp, input, { 4096 });
        float lo = reference[0], hi = reference[0];
        for (float y : reference)
        {
            ASSERT_TRUE (std::isfinite (y)) << v.name;
            lo = std::min (lo, y);
            hi = std::max (hi, y);
        }
        EXPECT_GT (hi - lo, 1e-5f) << v.name << " gives a constant";
        for (const auto& blocks : std::vector<std::vector<int>> { { 1 }, { 7, 64, 3, 300 } })
        {
            // The maximum is 64, so the 300 in the second pattern also makes the model cope with a
            // block larger than it was prepared for.
            dsp->Reset (48000.0, 64);
            EXPECT_LE (namtest::maxAbsDiff (namtest::run (*dsp, input, blocks), reference), 2e-6) << v.name;
        }

        // Out of place gives the same as in place.
        dsp->Reset (48000.0, 512);
        std::vector<float> out (input.size());
        for (size_t p = 0; p < input.size(); p += 512)
        {
            const float* in = input.data() + p;
            float* o = out.data() + p;
            dsp->process (&in, &o, (int) std::min<size_t> (512, input.size() - p));
        }
        EXPECT_LE (namtest::maxAbsDiff (out, reference), 0.0) << v.name;

        // Nothing reaches the output before the impulse does.
        dsp->Reset (48000.0, 64);
        // Biases can make the output nonzero even for silence, so the impulse response is held
        // against a silent run, not against zero.
        const auto silence = namtest::run (*dsp, std::vector<float> (3000, 0.0f), { 64 });
        dsp->Reset (48000.0, 64);
        const auto response = namtest::run (*dsp, impulse, { 64 });
        // The impulse sits at position 40 of its block (1000 = 15 * 64 + 40), so a model that
        // looked ahead within a block would differ in the 40 samples before it.
        for (int n = 0; n < 1000; ++n)
            ASSERT_EQ (response[(size_t) n], silence[(size_t) n]) << v.name << " at " << n;
        EXPECT_NE (response[1000], silence[1000]) << v.name;
    }
}

TEST (WaveNetOptions, PrewarmCoversTheReceptiveField)
{
    // 1 + layers 2*(1+2+4) + head 2*(3-1)
    auto v = variants();
    auto dsp = nam::get_dsp (withRandomWeights (v[10].config, 3));
    EXPECT_EQ (dsp->PrewarmSamples(), 1 + 14 + 4);
    // The condition model's own length replaces the 1.
    auto conditioned = nam::get_dsp (withRandomWeights (v[12].config, 3));
    // The sum is 24014, where a plain model with the same layers would give 1 + 14 = 15.
    EXPECT_EQ (conditioned->PrewarmSamples(), 24000 + 14);
}

TEST (WaveNetOptions, LastWeightIsTheHeadScale)
{
    auto j = withRandomWeights (oneArray (json::object()), 5);
    // The config's own head_scale is a decoy: if it were used instead of the last weight, both
    // models would sound the same and the factor 2 would not appear.
    j["config"]["head_scale"] = 123.0;
    auto a = nam::get_dsp (j);
    j["weights"].back() = 2.0;
    auto b = nam::get_dsp (j);
    const std::vector<float> input (500, 0.3f);
    const auto ya = namtest::run (*a, input, { 64 }), yb = namtest::run (*b, input, { 64 });
    for (size_t i = 0; i < ya.size(); ++i)
        ASSERT_FLOAT_EQ (yb[i], 2.0f * ya[i]);
}

TEST (Linear, ImpulseResponseIsTheWeights)
{
    const json j = { { "version", "0.5.0" }, { "architecture", "Linear" }, { "config", { { "receptive_field", 3 }, { "bias", true } } },
                     { "weights", { 0.5, 0.25, 0.125, 0.01 } } };
    auto dsp = nam::get_dsp (j);
    std::vector<float> x (6, 0.0f);
    x[1] = 1.0f;
    const auto y = namtest::run (*dsp, x, { 4 });
    // The first weight goes with the newest sample and the last one is the bias: 0.5 + 0.01 = 0.51
    // at the impulse, then 0.25 + 0.01 and 0.125 + 0.01, and the bare bias elsewhere.
    const std::vector<float> want = { 0.01f, 0.51f, 0.26f, 0.135f, 0.01f, 0.01f };
    for (size_t i = 0; i < y.size(); ++i)
        EXPECT_FLOAT_EQ (y[i], want[i]) << i;
}

TEST (ConvNet, BatchnormAndHeadFollowTheFormula)
{
    // One channel, one block: conv taps (0.5 on x[n-1], 2 on x[n]), batchnorm, ReLU, head 3x + 0.25.
    const json j = { { "version", "0.5.0" }, { "architecture", "ConvNet" },
                     { "config", { { "channels", 1 }, { "dilations", { 1 } }, { "batchnorm", true }, { "activation", "ReLU" } } },
                     { "weights", { 0.5, 2.0, /*mean*/ 0.1, /*var*/ 3.0, /*weight*/ 1.5, /*bias*/ -0.2, /*eps*/ 1.0, 3.0, 0.25 } } };
    auto dsp = nam::get_dsp (j);
    EXPECT_EQ (dsp->PrewarmSamples(), 2);
    // Without pre-warm the sample before the first one is zero, which is what prev starts from.
    dsp->SetPrewarmOnReset (false);
    dsp->Reset (48000.0, 8);
    const std::vector<float> x = { 1.0f, -1.0f, 0.5f };
    const auto y = namtest::run (*dsp, x, { 8 });
    float prev = 0.0f;
    for (size_t n = 0; n < x.size(); ++n)
    {
        const float conv = 0.5f * prev + 2.0f * x[n];
        // For the three inputs conv is 2, -1.5 and 0.5, which this turns into 1.225, -1.4 and 0.1.
        // The outputs are then 3.925, 0.25 (the ReLU cuts the negative value and leaves the bias)
        // and 0.55.
        const float bn = (conv - 0.1f) / std::sqrt (3.0f + 1.0f) * 1.5f - 0.2f;
        EXPECT_NEAR (y[n], 3.0f * std::max (0.0f, bn) + 0.25f, 1e-6) << n;
        prev = x[n];
    }
}

TEST (Slimmable, SizePicksTheChannelsAndFullSizeMatchesThePlainModel)
{
    nam::activations::disableFastTanh();
    auto j = namtest::readJson (namtest::conformancePath ("wavenet-nano.nam"));
    auto slimmable = [] (json list) { return json { { "method", "slice_channels_uniform" }, { "kwargs", { { "allowed_channels", list } } } }; };
    j["config"]["layers"][0]["slimmable"] = slimmable ({ 1, 2, 4 });
    j["config"]["layers"][1]["slimmable"] = slimmable ({ 1, 2 });
    auto dsp = nam::get_dsp (j);
    auto* slim = dynamic_cast<nam::slimmable_wavenet::SlimmableWavenet*> (dsp.get());
    ASSERT_NE (slim, nullptr);
    EXPECT_EQ (slim->activeChannels(), (std::vector<int> { 4, 2 }));

    const auto input = namtest::readF32 (namtest::conformancePath ("input.f32"));
    const auto expected = namtest::readF32 (namtest::conformancePath ("wavenet-nano.expected.f32"));
    dsp->Reset (48000.0, 64);
    const auto full = namtest::run (*dsp, input, { 64 });
    EXPECT_LE (namtest::maxAbsDiff (full, expected), 1e-5);

    // index min(floor(v * n), n - 1) into each array's list
    const std::pair<double, std::vector<int>> sizes[] = {
        { 0.0, { 1, 1 } }, { 0.34, { 2, 1 } }, { 0.5, { 2, 2 } }, { 0.67, { 4, 2 } }, { 1.0, { 4, 2 } }, { 7.0, { 4, 2 } }, { -1.0, { 1, 1 } }
    };
    // With lists of 3 and 2 entries, 0.34 gives floor(1.02) = 1 and floor(0.68) = 0, so 2 and 1
    // channels. Sizes below 0 or above 1 end at the first or last entry.
    for (const auto& [size, channels] : sizes)
    {
        slim->SetSlimmableSize (size);
        EXPECT_EQ (slim->activeChannels(), channels) << size;
    }
    slim->SetSlimmableSize (0.0);
    dsp->Reset (48000.0, 64);
    const auto small = namtest::run (*dsp, input, { 64 });
    EXPECT_GT (namtest::maxAbsDiff (small, full), 1e-4);
    for (float y : small)
        ASSERT_TRUE (std::isfinite (y));
    slim->SetSlimmableSize (1.0);
    // No Reset follows the switch back, so the size change alone has to bring the model to the
    // same start as a fresh one.
    EXPECT_LE (namtest::maxAbsDiff (namtest::run (*dsp, input, { 64 }), expected), 1e-5);
}

TEST (FastTanh, SwitchChangesTanhModelsOnlySlightly)
{
    float worst = 0.0f;
    for (float x = -12.0f; x <= 12.0f; x += 0.001f)
        worst = std::max (worst, std::fabs (nam::activations::fastTanh (x) - std::tanh (x)));
    EXPECT_LT (worst, 1e-6f);

    const auto input = namtest::readF32 (namtest::conformancePath ("input.f32"));
    const auto expected = namtest::readF32 (namtest::conformancePath ("wavenet-nano.expected.f32"));
    auto dsp = nam::get_dsp (namtest::readJson (namtest::conformancePath ("wavenet-nano.nam")));
    nam::activations::enableFastTanh();
    EXPECT_TRUE (nam::activations::isFastTanhEnabled());
    dsp->Reset (48000.0, 64);
    // Ten times the tolerance allowed with the exact tanh, since small errors add up through the
    // layers.
    EXPECT_LE (namtest::maxAbsDiff (namtest::run (*dsp, input, { 64 }), expected), 1e-4);
    // The checks above are EXPECT, which carry on after a failure, so the switch is put back
    // either way.
    nam::activations::disableFastTanh();
}

} // namespace

namespace
{
TEST (NonFiniteInput, EveryModelRecoversAfterItsReceptiveField)
{
    for (const char* name : { "lstm-tiny.nam", "lstm-1x16.nam", "wavenet-nano.nam", "a2-3ch.nam", "a2-8ch.nam" })
        for (bool fast : { true, false })
        {
            nam::LoadOptions o;
            o.allowFastPath = fast;
            auto dsp = nam::get_dsp (namtest::readJson (namtest::conformancePath (name)), o);
            dsp->SetPrewarmOnReset (false);
            dsp->Reset (48000.0, 64);
            std::vector<float> x (20000, 0.0f);
            // An LSTM feeds its state back, so a NaN that got into it would stay there; in a
            // WaveNet bad samples leave once the receptive field has passed them.
            x[10] = std::numeric_limits<float>::quiet_NaN();
            x[100] = std::numeric_limits<float>::infinity();
            const auto y = namtest::run (*dsp, x, { 64 });
            // Only the last sample is checked, 19899 samples after the infinity.
            EXPECT_TRUE (std::isfinite (y.back())) << name << (fast ? " fast" : " generic");
        }
}
} // namespace
