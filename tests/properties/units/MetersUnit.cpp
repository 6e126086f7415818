#include "UnitRegistry.h"

#include "dsp/Meters.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// The meters with words of their own, as the processor hands it its members.
struct MeterWords
{
    std::atomic<float> peakLeft { -120.0f }, peakRight { -120.0f }, inLeft { 0.0f }, inRight { 0.0f }, outLeft { 0.0f }, outRight { 0.0f };
    Meters meters { peakLeft, peakRight, inLeft, inRight, outLeft, outRight };
    double rate = 48000.0;

    bool published() const
    {
        for (auto* w : { &peakLeft, &peakRight, &inLeft, &inRight, &outLeft, &outRight })
            if (! std::isfinite (w->load()))
                return false;
        return inLeft.load() >= 0.0f && inLeft.load() <= 1.0f && outLeft.load() >= 0.0f && outLeft.load() <= 1.0f;
    }
};
} // namespace

// It only reads the block: the adapter hands back silence, or a NaN when a published word is not
// finite or a position leaves 0..1.
KORVEX_PROPERTY_UNIT (Meters,
    korvex::test::unit<MeterWords> ("Meters")
        .prepare ([] (MeterWords& u, double rate, int) { u.rate = rate; })
        .reset ([] (MeterWords&) {})
        .process ([] (MeterWords& u, float* const* ch, int nc, int n)
                  {
                      u.meters.measureInput (ch, nc, n, u.rate);
                      u.meters.measureOutput (ch, nc, n);
                      for (int c = 0; c < nc; ++c)
                          std::fill (ch[c], ch[c] + n, 0.0f);
                      if (! u.published())
                          ch[0][0] = std::numeric_limits<float>::quiet_NaN();
                  })
        .readsOnly());
