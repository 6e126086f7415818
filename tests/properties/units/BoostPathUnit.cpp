#include "UnitRegistry.h"

#include "dsp/BoostPath.h"

namespace
{
// The boost path around models that pass the signal, each side through its own stage, with storage
// of its own as the processor hands in its members.
struct BoostPathAroundNothing
{
    std::array<BoostStage, 2> stages;
    juce::AudioBuffer<float> buffer;
    float amount = 0.0f, share = 0.0f;
    BoostMixRamp mixRamp;
    BoostPath path { stages, buffer, amount, share, mixRamp };
    double rate = 48000.0;
    bool on = true;

    void prepare (double sampleRate, int maxBlock)
    {
        rate = sampleRate;
        path.prepare (sampleRate, maxBlock);
    }
    void reset()
    {
        for (auto& stage : stages)
            stage.restart();
    }
    KORVEX_AUDIO_THREAD void process (float* const* channels, int numChannels, int n)
    {
        const bool dual = numChannels == 2;
        if (path.processPre (channels, numChannels, n, dual, on, rate))
            path.processPost (channels, numChannels, n, dual, ! dual);
    }
};
} // namespace

KORVEX_PROPERTY_UNIT (BoostPath,
    korvex::test::unit<BoostPathAroundNothing> ("BoostPath")
        .control ("on", [] (BoostPathAroundNothing& b, float v) { b.on = v > 0.5f; }));
