#include "UnitRegistry.h"

#include "processor/VoicingGainTable.h"
#include "tests/common/UnitFixtures.h"

namespace
{
// The voicing EQ of the unboosted first bank, stereo, the profile gliding as the chain glides it.
struct VoicingEqOnItsOwn : OwnedVoicingEq
{
    VoicingEqOnItsOwn() : OwnedVoicingEq (voicingGainTable) {}
    double rate = 48000.0;
    float profile = 5.0f;

    void prepare (double sampleRate, int)
    {
        rate = sampleRate;
        eq.prepare();
        eq.update (rate, 0, profile, true);
    }
    void reset() { eq.reset(); }
    KORVEX_AUDIO_THREAD void process (float* const* channels, int numChannels, int n)
    {
        eq.process (rate, 0, profile, channels[0], numChannels > 1 ? channels[1] : nullptr, n);
    }
};
} // namespace

KORVEX_PROPERTY_UNIT (VoicingEq,
    korvex::test::unit<VoicingEqOnItsOwn> ("VoicingEq")
        .control ("profile", [] (VoicingEqOnItsOwn& u, float v) { u.profile = 1.0f + 8.0f * v; })
        // Filters keep what they are given; the chain cleans its input.
        .knownFault (korvex::test::nonFiniteInputFault));
