#include "UnitRegistry.h"

#include "dsp/GainStage.h"

namespace
{
// A gain stage with its own gain, cache and ramp, as the processor hands in its members.
struct OwnedGainStage
{
    float gain = 1.0f, db = 0.0f;
    CachedDecibelGain cache;
    GainRamp ramp;
    GainStage stage { gain, cache, ramp };

    void prepare (double, int) { stage.prepare (db); }
    void reset() { stage.prepare (db); }
    KORVEX_AUDIO_THREAD void process (float* const* channels, int numChannels, int n) { stage.process (db, channels, numChannels, n); }
};
} // namespace

KORVEX_PROPERTY_UNIT (GainStage,
    korvex::test::unit<OwnedGainStage> ("GainStage")
        .control ("level", [] (OwnedGainStage& u, float v) { u.db = -24.0f + 36.0f * v; })
        .knownFault (korvex::test::nonFiniteInputFault)); // it passes what it is given; the chain cleans its input
