/*
 * Runs stored models over one reference input and compares the result with recorded outputs,
 * sample by sample within a tolerance. The suite's parameter allows or forbids the fast path;
 * inside it the test goes through the models, with and without pre-warm, and through several block
 * patterns. One instance per model serves all of these, with Reset starting it afresh before each
 * run. A separate test covers the container model at its smallest size.
 */
#include <gtest/gtest.h>

#include "NamTestUtil.h"
#include "nam/activations.h"
#include "nam/container.h"

namespace
{
struct Case
{
    const char* model;
    const char* expected; // without extension
    // Says that a reference recorded without pre-warm is there to compare with; where it is false,
    // that pass is skipped.
    bool hasNoPrewarm;
    double tolerance;
};

// The container is held against a2-8ch, the output it has to give before any size is set.
const Case cases[] = {
    { "a2-3ch", "a2-3ch", false, 1e-5 },
    { "a2-8ch", "a2-8ch", false, 1e-5 },
    { "a2-3ch-random", "a2-3ch-random", true, 1e-5 },
    { "a2-3ch-random-generic-spelling", "a2-3ch-random-generic-spelling", true, 1e-5 },
    { "wavenet-nano", "wavenet-nano", true, 1e-5 },
    { "lstm-tiny", "lstm-tiny", true, 5e-5 },
    { "lstm-1x16", "lstm-1x16", true, 5e-5 },
    { "a2-container", "a2-8ch", false, 1e-5 },
};

const std::vector<std::vector<int>> blockPatterns = { { 64 }, { 1 }, { 37 }, { 4096 }, { 5, 64, 1, 300, 17, 64, 2, 999 } };

std::string patternName (const std::vector<int>& p)
{
    std::string s;
    for (int b : p)
        s += std::to_string (b) + " ";
    return s;
}

class Conformance : public ::testing::TestWithParam<bool> // fast path allowed
{
};

TEST_P (Conformance, EveryModelMatchesTheReferenceOutput)
{
    nam::activations::disableFastTanh();
    const auto input = namtest::readF32 (namtest::conformancePath ("input.f32"));
    // The slices below take up to 48000 samples by iterator, with no check of their own, so a
    // short input has to stop the test here.
    ASSERT_EQ (input.size(), 48000u);
    nam::LoadOptions options;
    options.allowFastPath = GetParam();
    // With the fast path off, only names starting with a2- run: rfind from position 0 can match
    // nowhere but at the start.
    for (const auto& c : cases)
    {
        // Only the fixed shapes have two paths; the other models run once.
        if (! GetParam() && std::string (c.model).rfind ("a2-", 0) != 0)
            continue;
        const auto file = namtest::readJson (namtest::conformancePath (std::string (c.model) + ".nam"));
        auto dsp = nam::get_dsp (file, options);
        for (bool prewarm : { true, false })
        {
            if (! prewarm && ! c.hasNoPrewarm)
                continue;
            const auto expected = namtest::readF32 (
                namtest::conformancePath (std::string (c.expected) + (prewarm ? ".expected.f32" : ".noprewarm.expected.f32")));
            // The maximum block comes out as 64, 1, 37, 64 and 64 for the five patterns, so the
            // 4096 and the mixed pattern's 300 and 999 go beyond it.
            for (const auto& pattern : blockPatterns)
            {
                // The reference blocks are 64; a maximum of 64 with larger blocks checks the splitting too.
                const int maxBlock = pattern.size() == 1 && pattern[0] != 64 && pattern[0] != 4096 ? pattern[0] : 64;
                // Set before Reset, because Reset is what runs the pre-warm.
                dsp->SetPrewarmOnReset (prewarm);
                dsp->Reset (48000.0, maxBlock);
                // Odd block patterns cross hundreds of block edges in the first third already.
                const size_t length = pattern == std::vector<int> { 64 } ? input.size() : 16000;
                const std::vector<float> in (input.begin(), input.begin() + (long) length);
                const std::vector<float> want (expected.begin(), expected.begin() + (long) length);
                const auto out = namtest::run (*dsp, in, pattern);
                EXPECT_LE (namtest::maxAbsDiff (out, want), c.tolerance)
                    << c.model << (prewarm ? " prewarm" : " no prewarm") << " blocks " << patternName (pattern)
                    << " max block " << maxBlock;
            }
        }
    }
}

// The lambda makes the test names end in Fast and Generic instead of 0 and 1.
INSTANTIATE_TEST_SUITE_P (Paths, Conformance, ::testing::Values (true, false),
                          [] (const auto& info) { return info.param ? std::string ("Fast") : std::string ("Generic"); });

TEST (Conformance, ContainerPlaysItsSmallestSubmodelAfterSizeZero)
{
    nam::activations::disableFastTanh();
    const auto input = namtest::readF32 (namtest::conformancePath ("input.f32"));
    const auto expected = namtest::readF32 (namtest::conformancePath ("a2-3ch.expected.f32"));
    auto dsp = nam::get_dsp (namtest::readJson (namtest::conformancePath ("a2-container.nam")));
    auto* slim = dynamic_cast<nam::SlimmableModel*> (dsp.get());
    ASSERT_NE (slim, nullptr);
    // The size is set before Reset, so that the model is prepared and pre-warmed with the choice
    // already made.
    slim->SetSlimmableSize (0.0);
    dsp->Reset (48000.0, 64);
    EXPECT_LE (namtest::maxAbsDiff (namtest::run (*dsp, input, { 64 }), expected), 1e-5);

    // The processor's order: size, pre-warm off, reset, then one explicit pre-warm.
    auto second = nam::get_dsp (namtest::readJson (namtest::conformancePath ("a2-container.nam")));
    // A cast to a reference throws on a wrong type, so there is no pointer to check as above.
    dynamic_cast<nam::SlimmableModel&> (*second).SetSlimmableSize (0.0);
    second->SetPrewarmOnReset (false);
    second->Reset (48000.0, 64);
    second->prewarm();
    EXPECT_LE (namtest::maxAbsDiff (namtest::run (*second, input, { 64 }), expected), 1e-5);
    EXPECT_EQ (second->GetMaxBufferSize(), 64);
}

} // namespace
