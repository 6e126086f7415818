/*
 * Runs the gate stage in a property test around state that this adapter owns. The threshold is
 * submitted before each block, together with the rate remembered from prepare.
 */
#include "UnitRegistry.h"

#include "dsp/NoiseGateStage.h"

namespace
{
// The chain's gate with trigger, gain and caches of its own, as the processor hands in its members.
struct GateStageOnItsOwn
{
    dsp::noise_gate::Trigger trigger;
    dsp::noise_gate::Gain gain;
    // Neither 1000 nor the zero rate below can equal what the first update passes in, so no
    // earlier setting appears to match.
    float lastThreshold = 1000.0f;
    double lastRate = 0.0;
    std::vector<float*> channelPointers;
    // Members initialise in declaration order, so the gate must stay below everything it is
    // handed.
    NoiseGateStage gate { trigger, gain, lastThreshold, lastRate, channelPointers };
    double rate = 48000.0;
    float thresholdDb = -60.0f;

    void prepare (double sampleRate, int maxBlock)
    {
        rate = sampleRate;
        gate.prepare (maxBlock);
        gate.update (thresholdDb, rate);
    }
    void reset()
    {
        trigger.reset();
        gain.reset();
    }
    KORVEX_AUDIO_THREAD void process (float* const* channels, int numChannels, int n)
    {
        gate.update (thresholdDb, rate);
        gate.process (channels, numChannels, n);
    }
};
} // namespace

// v = 0.4 gives -60, the starting threshold.
KORVEX_PROPERTY_UNIT (NoiseGateStage,
    korvex::test::unit<GateStageOnItsOwn> ("NoiseGateStage")
        .control ("gate", [] (GateStageOnItsOwn& g, float v) { g.thresholdDb = -100.0f + 100.0f * v; }));
