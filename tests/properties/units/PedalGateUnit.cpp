#include "UnitRegistry.h"

#include "dsp/PedalGate.h"

namespace
{
// The gate around an empty board: measure, then apply to the same block.
struct GateAroundNothing
{
    PedalGate gate;
    float thresholdDb = -60.0f;

    void prepare (double rate, int maxBlock)
    {
        gate.prepare (rate, maxBlock);
        gate.enabled = true;
    }
    void reset() { gate.reset(); }
    KORVEX_AUDIO_THREAD void process (float* const* channels, int numChannels, int numSamples)
    {
        gate.setThresholdDb (thresholdDb);
        juce::AudioBuffer<float> view (channels, numChannels, numSamples);
        gate.detect (view, numSamples);
        gate.apply (view, numSamples);
    }
};
} // namespace

KORVEX_PROPERTY_UNIT (PedalGate,
    korvex::test::unit<GateAroundNothing> ("PedalGate")
        .control ("threshold", [] (GateAroundNothing& g, float v) { g.thresholdDb = -100.0f + 80.0f * v; })
        // It only multiplies the board's output; the pedals in front clean what they are given.
        .knownFault (korvex::test::nonFiniteInputFault));
