#include "UnitRegistry.h"

#include "tests/common/AmpStageFixture.h"
#include "tests/common/TestModels.h"

namespace
{
// The amplifier stage on one window (profiles 4 to 6, each the conformance model at its own level), mono, in place.
struct AmpStageOnOneWindow
{
    DistinctModels models; // a model of its own per profile, so the sweep is heard
    OwnedAmpStage a;
    float profile = 5.5f;

    void prepare (double rate, int maxBlock)
    {
        a.stage.prepare (rate, maxBlock);
        a.current.reset();
        a.stage.install (loadTestWindow (5, false, false, false, rate, maxBlock, 1), profile);
    }
    void reset()
    {
        a.stage.reset();
        for (auto& side : a.adapters)
            for (auto& adapter : side)
                adapter.reset();
    }
    KORVEX_AUDIO_THREAD void process (float* const* channels, int, int n)
    {
        const auto weights = computeSlotWeights (*a.current, profile);
        a.stage.process (channels[0], channels[0], 0, a.slotWeights, weights, n, false, false);
        a.slotWeights = weights;
    }
};
} // namespace

KORVEX_PROPERTY_UNIT (AmpStage,
    korvex::test::unit<AmpStageOnOneWindow> ("AmpStage")
        .channels (1)
        .settlesToConstant()
        .control ("profile", [] (AmpStageOnOneWindow& u, float v) { u.profile = 4.0f + 2.0f * v; })
        // The models keep what they are given; the processor cleans its input before this stage.
        .knownFault (korvex::test::nonFiniteInputFault));
