/*
 * Holds the committed model files to the recipes in ampforge::forgeModels(): each recipe needs a
 * readable file, one fixed network shape, and a README row with the same loudness. Fields are read
 * with at(), which throws on a missing key, so an absent field fails the test just as a wrong
 * value does.
 */
#include "ForgeModels.h"
#include "ForgeTestSupport.h"
#include "processor/ModelLoudnessTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using nlohmann::json;

namespace
{
const std::vector<int> dilations = { 1, 3, 7, 17, 41, 101, 239, 1, 3, 7, 17, 41, 101, 239, 1, 13, 1, 3, 7, 17, 41, 101, 239 };

// One kernel size for each of the 23 dilations. The two wide kernels at indices 14 and 15 line up
// with the dilations 1 and 13 between the repeated runs.
std::vector<int> kernels()
{
    std::vector<int> k (23, 6);
    k[14] = k[15] = 15;
    return k;
}

std::vector<std::string> allNames()
{
    std::vector<std::string> names;
    for (auto& m : ampforge::forgeModels())
        names.push_back (m.name);
    return names;
}
} // namespace

TEST (ModelFiles, ThereAreFortyWithTheExactNames)
{
    const auto names = allNames();
    // The count is asserted first because fixed indices up to 35 are read below. Those indices
    // also pin the order of the list, not just its contents.
    ASSERT_EQ (names.size(), 40u);
    EXPECT_EQ (names.front(), "amp01");
    EXPECT_EQ (names[9], "bamp01");
    EXPECT_EQ (names[18], "ampb01");
    EXPECT_EQ (names[35], "bampb09");
    EXPECT_EQ (names.back(), "pedal4");
    for (auto& n : names)
        EXPECT_NO_THROW (forgetest::readModelFile (n)) << n;
}

TEST (ModelFiles, EachHasTheEmbeddedShapeAndMetadata)
{
    for (const auto& recipe : ampforge::forgeModels())
    {
        SCOPED_TRACE (recipe.name);
        const json j = forgetest::readModelFile (recipe.name);
        EXPECT_EQ (j.at ("version"), "0.7.0");
        EXPECT_EQ (j.at ("architecture"), "WaveNet");
        EXPECT_EQ (j.at ("sample_rate"), 48000);

        const auto& cfg = j.at ("config");
        EXPECT_TRUE (cfg.at ("head").is_null());
        // Must hold before element 0 is taken on the next line.
        ASSERT_EQ (cfg.at ("layers").size(), 1u);
        const auto& a = cfg.at ("layers")[0];
        EXPECT_EQ (a.at ("input_size"), 1);
        EXPECT_EQ (a.at ("condition_size"), 1);
        EXPECT_EQ (a.at ("channels"), 3);
        EXPECT_EQ (a.at ("bottleneck"), 3);
        EXPECT_EQ (a.at ("dilations").get<std::vector<int>>(), dilations);
        EXPECT_EQ (a.at ("kernel_sizes").get<std::vector<int>>(), kernels());
        ASSERT_EQ (a.at ("activation").size(), 23u);
        for (auto& act : a.at ("activation"))
        {
            EXPECT_EQ (act.at ("type"), "LeakyReLU");
            EXPECT_DOUBLE_EQ (act.at ("negative_slope").get<double>(), 0.01);
        }
        ASSERT_EQ (a.at ("gating_mode").size(), 23u);
        for (auto& g : a.at ("gating_mode"))
            EXPECT_EQ (g, "none");
        EXPECT_EQ (a.at ("layer1x1").at ("active"), true);
        EXPECT_EQ (a.at ("layer1x1").at ("groups"), 1);
        EXPECT_EQ (a.at ("head1x1").at ("active"), false);
        for (const char* film : { "conv_pre_film", "conv_post_film", "input_mixin_pre_film", "input_mixin_post_film",
                                  "activation_pre_film", "activation_post_film", "layer1x1_post_film", "head1x1_post_film" })
            EXPECT_EQ (a.at (film).at ("active"), false) << film;
        EXPECT_EQ (a.at ("head").at ("kernel_size"), 16);
        EXPECT_EQ (a.at ("head").at ("out_channels"), 1);
        EXPECT_EQ (a.at ("head").at ("bias"), true);
        EXPECT_TRUE (a.at ("slimmable").is_null());

        const auto& w = j.at ("weights");
        // The count follows from the shape. The kernel sizes add up to 156, giving 1404
        // convolution weights at 3 by 3 channels. Each of the 23 layers adds 3 biases, 3
        // input-mixin weights and 12 for its 1x1, or 414 in all. With 3 for the input, 49 for the
        // head and 1 for the head scale that makes 1871.
        ASSERT_EQ (w.size(), 1871u);
        for (auto& v : w)
            ASSERT_TRUE (v.is_number() && std::isfinite (v.get<double>()));
        // The head scale is stored twice, in the config and as the last weight. Both are compared
        // in single precision, so extra digits in the config do not matter.
        EXPECT_EQ ((float) cfg.at ("head_scale").get<double>(), w.back().get<float>());

        const auto& meta = j.at ("metadata");
        for (const char* k : { "year", "month", "day", "hour", "minute", "second" })
            EXPECT_TRUE (meta.at ("date").at (k).is_number_integer()) << k;
        EXPECT_NEAR (meta.at ("gain").get<double>(), recipe.gain, 1e-9);
        EXPECT_TRUE (std::isfinite (meta.at ("loudness").get<double>()));
    }
}

// The README's figures are the committed files' figures.
TEST (ModelFiles, EveryModelHasARecordedRowWithItsLoudness)
{
    const auto figures = forgetest::recordedFigures();
    for (const auto& recipe : ampforge::forgeModels())
    {
        const auto it = figures.find (recipe.name);
        ASSERT_NE (it, figures.end()) << recipe.name;
        const json j = forgetest::readModelFile (recipe.name);
        // The tolerance leaves room for a README figure rounded to two decimals, which can be off
        // by 0.005.
        EXPECT_NEAR (it->second.loudness, j.at ("metadata").at ("loudness").get<double>(), 0.006) << recipe.name;
        EXPECT_GT (it->second.checkEsr, 0.0);
    }
}

