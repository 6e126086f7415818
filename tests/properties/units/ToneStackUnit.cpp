#include "UnitRegistry.h"

#include "tests/common/UnitFixtures.h"

namespace
{
// The tone stack with its make-up, as the chain runs it after the voicing EQ; controls over their ranges.
struct ToneStackOnItsOwn : OwnedToneStack
{
    double rate = 48000.0;
    float low = 0, mid = 0, high = 0, tight = 0, tame = 0, presence = 0, depth = 0.5f;
    bool cabinet = true;

    void prepare (double sampleRate, int)
    {
        rate = sampleRate;
        toneStack.prepare();
        toneStack.update (rate, low, mid, high, tight, tame, presence, depth);
        toneStack.startMakeUp (cabinet);
    }
    void reset() { toneStack.reset(); }
    KORVEX_AUDIO_THREAD void process (float* const* channels, int numChannels, int n)
    {
        toneStack.update (rate, low, mid, high, tight, tame, presence, depth);
        toneStack.process (channels[0], numChannels > 1 ? channels[1] : nullptr, n);
        toneStack.applyMakeUp (cabinet, channels, numChannels, n);
    }
};

float decibels (float v) { return -12.0f + 24.0f * v; }
} // namespace

KORVEX_PROPERTY_UNIT (ToneStack,
    korvex::test::unit<ToneStackOnItsOwn> ("ToneStack")
        .control ("eq_low", [] (ToneStackOnItsOwn& u, float v) { u.low = decibels (v); })
        .control ("eq_mid", [] (ToneStackOnItsOwn& u, float v) { u.mid = decibels (v); })
        .control ("eq_high", [] (ToneStackOnItsOwn& u, float v) { u.high = decibels (v); })
        .control ("tight", [] (ToneStackOnItsOwn& u, float v) { u.tight = v; })
        .control ("tame", [] (ToneStackOnItsOwn& u, float v) { u.tame = v; })
        .control ("presence", [] (ToneStackOnItsOwn& u, float v) { u.presence = decibels (v); })
        .control ("depth", [] (ToneStackOnItsOwn& u, float v) { u.depth = v; })
        .control ("irenable", [] (ToneStackOnItsOwn& u, float v) { u.cabinet = v > 0.5f; })
        .unheardOnTheSweep ("irenable") // both make-ups are 1 for a flat stack
        // Filters keep what they are given; the chain cleans its input.
        .knownFault (korvex::test::nonFiniteInputFault));
