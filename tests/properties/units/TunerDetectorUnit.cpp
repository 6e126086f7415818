#include "UnitRegistry.h"

#include "tests/common/UnitFixtures.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// The detector only reads the block: the adapter hands back silence, or a NaN when a published
// result is not finite.
struct TunerOnItsOwn : OwnedTuner
{
    void prepare (double sampleRate, int) { tuner.prepare (sampleRate); }
    void reset() { tuner.reset(); }
    KORVEX_AUDIO_THREAD void process (float* const* channels, int numChannels, int n)
    {
        tuner.process (channels, numChannels, n);
        for (int c = 0; c < numChannels; ++c)
            std::fill (channels[c], channels[c] + n, 0.0f);
        if (! std::isfinite (frequency.load()) || ! std::isfinite (cents.load()))
            channels[0][0] = std::numeric_limits<float>::quiet_NaN();
    }
};
} // namespace

KORVEX_PROPERTY_UNIT (TunerDetector, korvex::test::unit<TunerOnItsOwn> ("TunerDetector").readsOnly());
