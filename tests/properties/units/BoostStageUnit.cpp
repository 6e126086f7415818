#include "UnitRegistry.h"

#include "dsp/BoostStage.h"

namespace
{
// Both halves of the boost around a model that passes the signal, with the owner's amount protocol.
struct BoostAroundNothing
{
    BoostStage stage;
    float amount = 0.5f;

    void prepare (double rate, int maxBlock) { stage.prepare (rate, maxBlock); }
    void reset() { stage.restart(); }
    KORVEX_AUDIO_THREAD void process (float* const* channels, int, int numSamples)
    {
        stage.previousAmount = stage.amount;
        if (std::abs (amount - stage.amount) >= 1.0e-4f)
        {
            stage.amount = amount;
            stage.updateFilters();
        }
        stage.processPre (channels[0], numSamples);
        stage.processPost (channels[0], numSamples);
    }
};
} // namespace

KORVEX_PROPERTY_UNIT (BoostStage,
    korvex::test::unit<BoostAroundNothing> ("BoostStage")
        .channels (1)
        .control ("amount", [] (BoostAroundNothing& b, float v) { b.amount = v; }));
