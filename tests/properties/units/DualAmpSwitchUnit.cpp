#include "UnitRegistry.h"

#include "dsp/DualAmpSwitch.h"

#include <cmath>

namespace
{
// The switch on words of its own around stand-in models (a soft clip per channel whose drive the
// control sets), bringing the right models level never, so every parting of the inputs fades.
struct SwitchedPair
{
    int state = 0, identicalRun = 0, fadePosition = 0, fadeDelay = 0, fadeLength = 0, monoReturnHold = 0;
    bool rightStale = false;
    DualAmpSwitch unit { state, rightStale, identicalRun, fadePosition, fadeDelay, fadeLength, monoReturnHold };
    float drive = 1.0f;

    void prepare (double rate, int) { unit.prepare (rate); }
    void reset() { unit.reset(); }
    KORVEX_AUDIO_THREAD void process (float* const* ch, int nc, int n)
    {
        const bool rightRuns = nc == 2 && unit.begin (ch[0], ch[1], n, [] { return false; });
        for (int c = 0; c < (rightRuns ? 2 : 1); ++c)
            for (int i = 0; i < n; ++i)
                ch[c][i] = std::tanh (drive * ch[c][i]);
        if (nc == 2)
            unit.finish (ch[0], ch[1], n);
    }
};
} // namespace

KORVEX_PROPERTY_UNIT (DualAmpSwitch,
    korvex::test::unit<SwitchedPair> ("DualAmpSwitch")
        .control ("drive", [] (SwitchedPair& u, float v) { u.drive = 1.0f + 4.0f * v; })
        .knownFault (korvex::test::nonFiniteInputFault)); // it passes what it is given; the chain cleans its input
