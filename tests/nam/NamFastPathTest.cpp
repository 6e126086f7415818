/*
 * Runs the same model through FastWaveNet and through the generic path and requires matching
 * output, so an error in the fast kernels shows up as a difference in the signal. Models come from
 * JSON files, some with fresh weights from randomised; build turns them into reset models and
 * namtest::run feeds them blocks. The model built with allowFastPath off acts as the reference.
 * The StateCopy tests warm models up with noise, then check what CopyStateFrom carries over and
 * when it refuses. Seeds are fixed, so a failure repeats.
 */
#include <gtest/gtest.h>

#include "NamTestUtil.h"
#include "nam/activations.h"
#include "nam/fast_wavenet.h"
#include "nam/wavenet.h"

namespace
{
// The embedded shape's file with new random weights (the head scale stays the last weight).
nlohmann::json randomised (const std::string& base, uint32_t seed, bool singleValueSpelling)
{
    // Only the weights and, on request, two spellings change. The layer shape stays that of the
    // file, which is what lets the result still take the fast path.
    auto j = namtest::readJson (namtest::conformancePath (base));
    namtest::Rng rng { seed };
    // Scaled by the fan-in so both shapes give signals of similar size.
    const double scale = 0.35 * std::sqrt (3.0 / j["config"]["layers"][0]["channels"].get<double>());
    // The scale is 0.35 for 3 channels and 0.35 * sqrt (3 / 8), about 0.214, for 8.
    auto& w = j["weights"];
    for (size_t i = 0; i + 1 < w.size(); ++i)
        w[i] = scale * rng.uniform();
    w[w.size() - 1] = 0.5;
    if (singleValueSpelling)
    {
        // One object and one string stand here for all layers; the tests expect this form to be
        // recognised as the same shape.
        auto& layer = j["config"]["layers"][0];
        layer["activation"] = { { "type", "LeakyReLU" }, { "negative_slope", 0.05 } };
        layer["gating_mode"] = "none";
    }
    return j;
}

// The flags pick the path: allowFastPath off gives the generic model, and allowAvx2 chooses
// between the kernels of the fast one. The returned model has been Reset and is ready to process.
std::unique_ptr<nam::DSP> build (const nlohmann::json& j, bool fast, bool avx2, int maxBlock)
{
    nam::LoadOptions o;
    o.allowFastPath = fast;
    o.allowAvx2 = avx2;
    auto dsp = nam::get_dsp (j, o);
    dsp->Reset (48000.0, maxBlock);
    return dsp;
}

// Eight generic references, from two files, two seeds and two spellings, are each compared with an
// AVX2 and a baseline build.
TEST (FastPath, BothShapesAndKernelsAgreeWithTheGenericPath)
{
    nam::activations::disableFastTanh();
    auto input = namtest::readF32 (namtest::conformancePath ("input.f32"));
    input.resize (16000);
    for (const char* base : { "a2-3ch.nam", "a2-8ch.nam" })
        for (uint32_t seed : { 7u, 12345u })
            for (bool spelling : { false, true })
            {
                const auto j = randomised (base, seed, spelling);
                auto generic = build (j, false, false, 64);
                // Without this check, a loader that ignored the option would make the test compare
                // the fast path with itself.
                ASSERT_EQ (dynamic_cast<nam::wavenet::FastWaveNet*> (generic.get()), nullptr);
                const auto reference = namtest::run (*generic, input, { 64 });
                float peak = 0.0f;
                for (float y : reference)
                    peak = std::max (peak, std::fabs (y));
                // A nearly silent reference would pass the 1e-5 limit whatever the kernels did.
                ASSERT_GT (peak, 0.3f) << "the random model should produce a real signal";
                for (bool avx2 : { true, false })
                {
                    // 300 is the largest block in the pattern below. The sizes add up to 509, so
                    // block ends keep moving against the 64-sample blocks of the reference.
                    auto fast = build (j, true, avx2, 300);
                    auto* f = dynamic_cast<nam::wavenet::FastWaveNet*> (fast.get());
                    ASSERT_NE (f, nullptr) << base << " should take the fast path";
                    EXPECT_EQ (f->channels(), std::string (base) == "a2-3ch.nam" ? 3 : 8);
                    const auto out = namtest::run (*fast, input, { 1, 7, 64, 300, 129, 8 });
                    EXPECT_LE (namtest::maxAbsDiff (out, reference), 1e-5) << "peak " << peak
                        << base << " seed " << seed << (spelling ? " single-value spelling" : "") << (avx2 ? " avx2" : " baseline");
                }
            }
}

// The kernel has one activation form for slopes in [0, 1] and another for the rest.
TEST (FastPath, EveryLeakySlopeAgreesWithTheGenericPath)
{
    nam::activations::disableFastTanh();
    auto input = namtest::readF32 (namtest::conformancePath ("input.f32"));
    input.resize (9000);
    // 0 and 1 are the ends of the first form's range, 1.5 and -0.3 lie outside it, and the last
    // set mixes both forms within one model.
    const std::vector<std::vector<double>> slopeSets {
        { 0.0 }, { 1.0 }, { 1.5 }, { -0.3 }, { 0.2, -0.1, 1.0, 2.0, 0.0, 0.7 },
    };
    for (const char* base : { "a2-3ch.nam", "a2-8ch.nam" })
        for (const auto& slopes : slopeSets)
        {
            auto j = randomised (base, 99, false);
            auto& activations = j["config"]["layers"][0]["activation"];
            // Slopes repeat when there are more layers than entries: in the six-slope set, layer 7
            // takes entry 1, which is -0.1. This needs the per-layer activation list, hence the
            // false passed to randomised.
            for (size_t l = 0; l < activations.size(); ++l)
                activations[l]["negative_slope"] = slopes[l % slopes.size()];
            auto generic = build (j, false, false, 64);
            const auto reference = namtest::run (*generic, input, { 64 });
            for (bool avx2 : { true, false })
            {
                auto fast = build (j, true, avx2, 256);
                ASSERT_NE (dynamic_cast<nam::wavenet::FastWaveNet*> (fast.get()), nullptr);
                const auto out = namtest::run (*fast, input, { 256, 3, 200, 128, 9 });
                EXPECT_LE (namtest::maxAbsDiff (out, reference), 1e-5)
                    << base << " first slope " << slopes[0] << (avx2 ? " avx2" : " baseline");
            }
        }
}

TEST (FastPath, OtherShapesStayGeneric)
{
    auto j = namtest::readJson (namtest::conformancePath ("a2-3ch.nam"));
    // Changing the activation alone must be enough to lose the fast path.
    j["config"]["layers"][0]["activation"] = "Tanh";
    // The temporary model lives to the end of the full expression, and the cast result is only
    // compared with null.
    EXPECT_EQ (dynamic_cast<nam::wavenet::FastWaveNet*> (nam::get_dsp (j).get()), nullptr);
    EXPECT_EQ (dynamic_cast<nam::wavenet::FastWaveNet*> (nam::get_dsp (namtest::readJson (namtest::conformancePath ("wavenet-nano.nam"))).get()),
               nullptr);
    // The opposite error matters too: a file of a supported shape must not drop to the generic
    // path unnoticed.
    EXPECT_NE (dynamic_cast<nam::wavenet::FastWaveNet*> (
                   nam::get_dsp (namtest::readJson (namtest::conformancePath ("a2-3ch-random-generic-spelling.nam"))).get()),
               nullptr);
}

TEST (FastPath, FixedShapeStateFitsTheBudget)
{
    auto dsp = nam::get_dsp (namtest::readJson (namtest::conformancePath ("a2-3ch.nam")));
    auto* f = dynamic_cast<nam::wavenet::FastWaveNet*> (dsp.get());
    ASSERT_NE (f, nullptr);
    EXPECT_LT (f->stateBytes(), 256u * 1024u);
    EXPECT_EQ (f->PrewarmSamples(), 6347);
}

// The same seed and length give the same samples, all within 0.4 of zero. The seed must not be
// zero, because Rng would then stay at zero.
std::vector<float> noise (size_t n, uint32_t seed)
{
    namtest::Rng rng { seed };
    std::vector<float> v (n);
    for (auto& x : v)
        x = 0.4f * rng.uniform();
    return v;
}

TEST (StateCopy, DestinationContinuesExactlyLikeTheSource)
{
    for (const char* base : { "a2-3ch.nam", "a2-8ch.nam" })
    {
        const auto j = namtest::readJson (namtest::conformancePath (base));
        auto source = build (j, true, true, 64);
        auto destination = build (j, true, true, 37);
        namtest::run (*source, noise (12000, 3), { 64 });
        // Another seed, length and block size give the destination a different past, so any part
        // the copy missed would show in the comparison.
        namtest::run (*destination, noise (5000, 99), { 37 });
        ASSERT_TRUE (destination->CopyStateFrom (*source)) << base;
        const auto next = noise (10000, 5);
        const auto a = namtest::run (*source, next, { 64 });
        const auto b = namtest::run (*destination, next, { 37, 5, 128 });
        // Exact equality: neither the copy nor the different block sizes may change a sample, even
        // though 128 is above the 37 given to Reset.
        EXPECT_EQ (a, b) << base;
    }
}

TEST (StateCopy, RefusedForOtherShapesAndNothingIsCopied)
{
    const auto three = namtest::readJson (namtest::conformancePath ("a2-3ch.nam"));
    const auto eight = namtest::readJson (namtest::conformancePath ("a2-8ch.nam"));
    const auto lstm = namtest::readJson (namtest::conformancePath ("lstm-tiny.nam"));
    auto dst = build (three, true, true, 64);
    // The twin gets the same input as dst but no copy attempts, so it shows what dst must still
    // produce after the refusals.
    auto twin = build (three, true, true, 64);
    const auto warm = noise (8000, 11);
    namtest::run (*dst, warm, { 64 });
    namtest::run (*twin, warm, { 64 });

    auto other = build (eight, true, true, 64);
    // Built from the same file as dst, so only the path differs and the refusal cannot come from
    // the weights.
    auto generic = build (three, false, false, 64);
    auto recurrent = build (lstm, true, true, 64);
    namtest::run (*other, noise (8000, 12), { 64 });
    namtest::run (*generic, noise (8000, 13), { 64 });
    EXPECT_FALSE (dst->CopyStateFrom (*other));
    EXPECT_FALSE (dst->CopyStateFrom (*generic));
    EXPECT_FALSE (dst->CopyStateFrom (*recurrent));
    EXPECT_FALSE (generic->CopyStateFrom (*dst));
    EXPECT_FALSE (other->CopyStateFrom (*dst));

    const auto next = noise (4000, 14);
    EXPECT_EQ (namtest::run (*dst, next, { 64 }), namtest::run (*twin, next, { 64 }));
}

// The histories are stored less a per-model offset: a copy between files carries the layers'
// signals, so a fresh model's state leaves a destination of other weights as fresh as its own.
TEST (StateCopy, BetweenFilesCarriesTheSignals)
{
    for (const char* base : { "a2-3ch.nam", "a2-8ch.nam" })
        for (bool avx2 : { true, false })
        {
            auto fresh = [&] (const nlohmann::json& j) {
                auto dsp = build (j, true, avx2, 64);
                dsp->SetPrewarmOnReset (false);
                // Reset runs again because the one inside build came before prewarming was
                // switched off.
                dsp->Reset (48000.0, 64);
                return dsp;
            };
            const auto a = namtest::readJson (namtest::conformancePath (base));
            const auto b = randomised (base, 31, false);
            auto source = fresh (a);
            auto destination = fresh (b);
            auto reference = fresh (b);
            // Gives the destination a history to overwrite; otherwise a copy that did nothing
            // would pass.
            namtest::run (*destination, noise (7000, 21), { 64 });
            ASSERT_TRUE (destination->CopyStateFrom (*source)) << base;
            const auto next = noise (6000, 22);
            EXPECT_LE (namtest::maxAbsDiff (namtest::run (*destination, next, { 64, 13 }), namtest::run (*reference, next, { 64 })), 1e-5)
                << base << (avx2 ? " avx2" : " baseline");
        }
}

} // namespace
