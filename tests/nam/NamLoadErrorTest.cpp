/*
 * Checks that the loader turns each kind of malformed model into a ModelError with a readable
 * message, and that valid models still load. Small builders make valid JSON in memory; each entry
 * of the table takes one, usually breaks a single thing, and names a piece of the expected
 * message. One loop runs the whole table. Two further tests cover version warnings and the reading
 * of metadata, sample rate and prewarm length.
 */
#include <gtest/gtest.h>

#include "NamTestUtil.h"

namespace
{
using nlohmann::json;

// Valid as it stands, so an error after an edit comes from that edit. The weight count is 2 + 2 *
// 18 + 3 + 1 = 42 and must be kept in step with the shape, or cases would fail with a count
// mismatch instead of their own message.
json small() // a minimal WaveNet: 1 array, 2 channels, 2 layers, kernel 2
{
    json layer = { { "input_size", 1 }, { "condition_size", 1 }, { "channels", 2 }, { "kernel_size", 2 },
                   { "dilations", { 1, 2 } }, { "activation", "Tanh" }, { "head_size", 1 }, { "head_bias", true } };
    json j = { { "version", "0.5.4" }, { "architecture", "WaveNet" }, { "sample_rate", 48000 },
               { "config", { { "layers", { layer } }, { "head", nullptr }, { "head_scale", 0.5 } } } };
    // rechannel 2, per layer: conv 2*2*2+2, mixin 2, layer1x1 4+2; head 2+1; head scale 1
    j["weights"] = std::vector<double> (2 + 2 * (10 + 2 + 6) + 3 + 1, 0.1);
    return j;
}

// 39 weights: 4 * 2 * 3 for the gates, each of the 2 hidden units seeing 1 input and 2 hidden
// values, then 8 biases, 4 initial state values, and 2 + 1 for the head. There is no sample_rate
// key, unlike in small.
json lstm()
{
    json j = { { "version", "0.5.4" }, { "architecture", "LSTM" }, { "config", { { "num_layers", 1 }, { "input_size", 1 }, { "hidden_size", 2 } } } };
    j["weights"] = std::vector<double> (4 * 2 * 3 + 8 + 4 + 3, 0.1);
    return j;
}

// Three coefficients for the receptive field of 3, and one bias.
json linear()
{
    return { { "version", "0.5.0" }, { "architecture", "Linear" }, { "config", { { "receptive_field", 3 }, { "bias", true } } },
             { "weights", { 0.5, 0.25, 0.125, 0.01 } } };
}

// Wraps a model as the sole submodel. Its max_value of 1.0 satisfies the rule for the last entry,
// and the empty weights array must be present even though the container has no weights of its own.
json container (json inner)
{
    return { { "version", "0.7.0" }, { "architecture", "SlimmableContainer" }, { "weights", json::array() },
             { "config", { { "submodels", { { { "max_value", 1.0 }, { "model", inner } } } } } } };
}

// Returns a reference into j, so callers edit the model in place; it is valid only while j lives
// and its layers array is not rebuilt.
json& layer0 (json& j) { return j["config"]["layers"][0]; }

// One row of the table: a label for failure output, a builder and the expected result.
struct Case
{
    const char* name;
    // A function rather than a finished document, so each case starts from a fresh model and
    // nothing is built before the test runs.
    std::function<json()> make;
    // Only a part of the error text, so the rest of the wording can change without touching the
    // table.
    const char* message; // nullptr: loads
};

// Some rows also fix the order of the loader's checks. The receptive field case has 64 dilations
// of 1 << 20, each acceptable alone but 67108864 samples together with kernel size 2; its weights
// still number 42, yet the error must be about size and not count. The weight 1e39 is a valid
// double but lies above the largest float, about 3.4e38, so it becomes infinite only on
// conversion.
const std::vector<Case> cases = {
    { "valid WaveNet", [] { return small(); }, nullptr },
    { "valid LSTM", [] { return lstm(); }, nullptr },
    { "valid Linear", [] { return linear(); }, nullptr },
    { "not an object", [] { return json::array ({ 1, 2 }); }, "must be a JSON object" },
    { "missing version", [] { auto j = small(); j.erase ("version"); return j; }, "missing key \"version\"" },
    { "missing architecture", [] { auto j = small(); j.erase ("architecture"); return j; }, "missing key \"architecture\"" },
    { "missing config", [] { auto j = small(); j.erase ("config"); return j; }, "missing key \"config\"" },
    { "missing weights", [] { auto j = small(); j.erase ("weights"); return j; }, "missing key \"weights\"" },
    { "missing layers", [] { auto j = small(); j["config"].erase ("layers"); return j; }, "missing key \"layers\"" },
    { "missing channels", [] { auto j = small(); layer0 (j).erase ("channels"); return j; }, "missing key \"channels\"" },
    { "version as number", [] { auto j = small(); j["version"] = 0.5; return j; }, "must be a string" },
    { "version too old", [] { auto j = small(); j["version"] = "0.4.9"; return j; }, "unsupported model version" },
    { "version major 1", [] { auto j = small(); j["version"] = "1.0.0"; return j; }, "unsupported model version" },
    { "version minor 8", [] { auto j = small(); j["version"] = "0.8.0"; return j; }, "unsupported model version" },
    { "version two parts", [] { auto j = small(); j["version"] = "0.7"; return j; }, "unsupported model version" },
    { "version with v", [] { auto j = small(); j["version"] = "v0.7.0"; return j; }, "unsupported model version" },
    { "version with suffix", [] { auto j = small(); j["version"] = "0.7.0-beta"; return j; }, "unsupported model version" },
    { "version empty part", [] { auto j = small(); j["version"] = "0..7"; return j; }, "unsupported model version" },
    { "version 0.7.4 loads", [] { auto j = small(); j["version"] = "0.7.4"; return j; }, nullptr },
    { "unknown architecture", [] { auto j = small(); j["architecture"] = "Transformer"; return j; }, "unknown architecture" },
    { "one weight short", [] { auto j = small(); j["weights"].erase (j["weights"].size() - 1); return j; }, "weight count mismatch" },
    { "one weight too many", [] { auto j = small(); j["weights"].push_back (0.0); return j; }, "weight count mismatch" },
    { "no weights at all", [] { auto j = small(); j["weights"] = json::array(); return j; }, "weight count mismatch" },
    { "weights not an array", [] { auto j = small(); j["weights"] = 3; return j; }, "must be an array" },
    { "weight not a number", [] { auto j = small(); j["weights"][3] = "x"; return j; }, "is not a number" },
    { "weight overflows float", [] { auto j = small(); j["weights"][3] = 1e39; return j; }, "is not finite" },
    { "channels as string", [] { auto j = small(); layer0 (j)["channels"] = "two"; return j; }, "must be an integer" },
    { "channels fractional", [] { auto j = small(); layer0 (j)["channels"] = 2.5; return j; }, "must be an integer" },
    { "zero channels", [] { auto j = small(); layer0 (j)["channels"] = 0; return j; }, "out of range" },
    { "gigabyte channels", [] { auto j = small(); layer0 (j)["channels"] = 1 << 20; return j; }, "out of range" },
    { "gigabyte dilation", [] { auto j = small(); layer0 (j)["dilations"] = { 1, 1 << 30 }; return j; }, "out of range" },
    { "receptive field too long", [] { auto j = small(); layer0 (j)["dilations"] = std::vector<int> (64, 1 << 20); return j; }, "too large" },
    { "negative dilation", [] { auto j = small(); layer0 (j)["dilations"] = { 1, -2 }; return j; }, "out of range" },
    { "no layers", [] { auto j = small(); layer0 (j)["dilations"] = json::array(); return j; }, "has no layers" },
    { "kernel sizes count", [] { auto j = small(); layer0 (j).erase ("kernel_size"); layer0 (j)["kernel_sizes"] = { 2 }; return j; }, "entries for 2 layers" },
    { "both kernel keys", [] { auto j = small(); layer0 (j)["kernel_sizes"] = { 2, 2 }; return j; }, "exactly one" },
    { "unknown activation", [] { auto j = small(); layer0 (j)["activation"] = "Swish"; return j; }, "unknown activation" },
    { "activation list length", [] { auto j = small(); layer0 (j)["activation"] = { "Tanh" }; return j; }, "1 entries for 2 layers" },
    { "unknown gating mode", [] { auto j = small(); layer0 (j)["gating_mode"] = "sometimes"; return j; }, "unknown gating mode" },
    { "groups that do not divide", [] { auto j = small(); layer0 (j)["groups_input"] = 3; return j; }, "cannot be split" },
    { "bottleneck without layer1x1", [] { auto j = small(); layer0 (j)["bottleneck"] = 1; layer0 (j)["layer1x1"] = { { "active", false } }; return j; }, "bottleneck must equal" },
    { "input size mismatch", [] { auto j = small(); layer0 (j)["input_size"] = 2; return j; }, "input_size" },
    { "sample rate as string", [] { auto j = small(); j["sample_rate"] = "fast"; return j; }, "must be a number" },
    { "absurd sample rate", [] { auto j = lstm(); j["sample_rate"] = 1e300; return j; }, "out of range" },
    { "negative sample rate", [] { auto j = small(); j["sample_rate"] = -48000; return j; }, "must be positive" },
    { "condition model with bad version", [] { auto j = small(); auto c = small(); c["version"] = "0.3.0"; j["config"]["condition_dsp"] = c; return j; }, "unsupported model version" },
    { "LSTM hidden size negative", [] { auto j = lstm(); j["config"]["hidden_size"] = -1; return j; }, "out of range" },
    { "LSTM missing layers", [] { auto j = lstm(); j["config"].erase ("num_layers"); return j; }, "missing key \"num_layers\"" },
    { "LSTM huge claimed size", [] { auto j = lstm(); j["config"]["hidden_size"] = 4096; j["config"]["num_layers"] = 256; return j; }, "weight count mismatch" },
    { "Linear short weights", [] { auto j = linear(); j["weights"].erase (0); return j; }, "weight count mismatch" },
    { "ConvNet negative variance",
      [] {
          // Nine weights: two for the convolution, five for the batchnorm and two for the head.
          // The fourth, -1.0, is the variance, and the count is right so that nothing else can
          // fail first.
          return json { { "version", "0.5.0" }, { "architecture", "ConvNet" },
                        { "config", { { "channels", 1 }, { "dilations", { 1 } }, { "batchnorm", true }, { "activation", "Tanh" } } },
                        { "weights", { 0.5, 0.5, 0.0, -1.0, 1.0, 0.0, 0.0, 1.0, 0.0 } } };
      },
      "batchnorm" },
    { "container valid", [] { return container (small()); }, nullptr },
    { "container bad nested version", [] { auto s = small(); s["version"] = "0.9.0"; return container (s); }, "unsupported model version" },
    { "container last max below 1", [] { auto j = container (small()); j["config"]["submodels"][0]["max_value"] = 0.5; return j; }, "at least 1.0" },
    { "container descending",
      [] {
          auto j = container (small());
          // Inserting 2.0 before the existing 1.0 breaks only the order; the last value is still
          // 1.0, so the "at least 1.0" check stays satisfied.
          j["config"]["submodels"].insert (j["config"]["submodels"].begin(), json { { "max_value", 2.0 }, { "model", small() } });
          return j;
      },
      "strictly ascending" },
    { "container without weights", [] { auto j = container (small()); j.erase ("weights"); return j; }, "missing key \"weights\"" },
    { "containers nested too deep",
      [] {
          // Twelve containers around one valid model. Every level is well formed, so depth is the
          // only thing left to reject.
          json j = small();
          for (int i = 0; i < 12; ++i)
              j = container (j);
          return j;
      },
      "nested too deeply" },
};

TEST (LoadErrors, EachMalformedFileGivesItsReadableError)
{
    for (const auto& c : cases)
    {
        // Built outside the try block, so an exception from the table's own JSON code is not
        // mistaken for a loader error.
        const json j = c.make();
        if (c.message == nullptr)
        {
            EXPECT_NO_THROW (nam::get_dsp (j)) << c.name;
            continue;
        }
        try
        {
            nam::get_dsp (j);
            // Reached only if loading succeeded although the row expects an error.
            ADD_FAILURE() << c.name << ": loaded";
        }
        catch (const nam::ModelError& e)
        {
            // The message is searched for the fragment, and the full text is printed when it is
            // absent.
            EXPECT_NE (std::string (e.what()).find (c.message), std::string::npos) << c.name << ": " << e.what();
        }
        catch (const std::exception& e)
        {
            // Other exception types, for example one thrown by the JSON library, count as failures
            // even if their text would have matched.
            ADD_FAILURE() << c.name << ": not a ModelError: " << e.what();
        }
    }
}

TEST (LoadErrors, NewerPatchVersionLoadsWithAWarning)
{
    auto j = small();
    // 0.5.4 is a supported version and must load without a warning.
    EXPECT_TRUE (nam::get_dsp (j)->GetLoadWarning().empty());
    // A patch number above the known one is accepted, but the warning must name the version so the
    // user can tell which file it concerns.
    j["version"] = "0.7.3";
    EXPECT_NE (nam::get_dsp (j)->GetLoadWarning().find ("0.7.3"), std::string::npos);
    // Calls the version check directly. 0.6.12 has a two-digit patch number, so reading a single
    // digit per part would not be enough.
    for (const char* ok : { "0.5.0", "0.6.12", "0.7.0" })
        EXPECT_NO_THROW (nam::verifyConfigVersion (ok)) << ok;
}

TEST (LoadErrors, MetadataAndRateAreReadAsTheFormatGivesThem)
{
    const auto j = namtest::readJson (namtest::conformancePath ("lstm-tiny.nam"));
    auto dsp = nam::get_dsp (j);
    EXPECT_EQ (dsp->GetExpectedSampleRate(), 48000.0);
    ASSERT_TRUE (dsp->HasLoudness());
    EXPECT_NEAR (dsp->GetLoudness(), -37.8406867980957, 1e-9);
    // Asserted before the values are read, so the getters are called only when the file supplied
    // both levels.
    ASSERT_TRUE (dsp->HasInputLevel() && dsp->HasOutputLevel());
    EXPECT_DOUBLE_EQ (dsp->GetInputLevel(), 18.3);
    EXPECT_DOUBLE_EQ (dsp->GetOutputLevel(), 12.3);
    // 24000 samples is half a second at this file's 48000 Hz.
    EXPECT_EQ (dsp->PrewarmSamples(), 24000);

    auto unknownRate = nam::get_dsp (namtest::readJson (namtest::conformancePath ("lstm-1x16.nam")));
    // -1.0 stands for an unknown rate. The prewarm length then comes out as 1 rather than as a
    // share of a negative rate.
    EXPECT_EQ (unknownRate->GetExpectedSampleRate(), -1.0);
    EXPECT_FALSE (unknownRate->HasInputLevel());
    EXPECT_EQ (unknownRate->PrewarmSamples(), 1);

    auto k = small();
    // A null loudness must count as absent instead of raising an error, while an integer is
    // accepted as a level.
    k["metadata"] = { { "loudness", nullptr }, { "input_level_dbu", 3 } };
    auto m = nam::get_dsp (k);
    EXPECT_FALSE (m->HasLoudness());
    EXPECT_TRUE (m->HasInputLevel());
}

} // namespace
