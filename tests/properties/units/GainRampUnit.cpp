#include "UnitRegistry.h"

#include "dsp/GainRamp.h"

#include <cmath>

namespace
{
// One ramp over both channels, its target swept from -60 to +12 dB.
struct GainRampUnit
{
    GainRamp ramp;
    float gain = 1.0f, target = 1.0f;

    void reset()
    {
        ramp.reset();
        gain = target;
    }

    KORVEX_AUDIO_THREAD void process (float* const* channels, int numChannels, int numSamples)
    {
        ramp.process (gain, target, channels, numChannels, numSamples);
    }
};
} // namespace

KORVEX_PROPERTY_UNIT (GainRamp,
    korvex::test::unit<GainRampUnit> ("GainRamp")
        .control ("target", [] (GainRampUnit& u, float v) { u.target = std::pow (10.0f, (-60.0f + 72.0f * v) / 20.0f); })
        .knownFault (korvex::test::nonFiniteInputFault)); // a gain stage passes what it is given; the chain cleans its input
