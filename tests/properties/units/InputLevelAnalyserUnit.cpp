#include "UnitRegistry.h"

#include "dsp/InputLevelAnalyser.h"

#include <algorithm>
#include <cmath>
#include <limits>

// Armed at prepare so the measurement runs; it only reads the block, so the adapter hands back
// silence, or a NaN when a published level is not finite.
KORVEX_PROPERTY_UNIT (InputLevelAnalyser,
    korvex::test::unit<InputLevelAnalyser> ("InputLevelAnalyser")
        .prepare ([] (InputLevelAnalyser& u, double rate, int)
                  {
                      u.prepare (rate);
                      u.windowSamples = static_cast<std::uint64_t> (rate * 0.01);
                      InputLevelAnalyser::arm (u.requestWord);
                  })
        .process ([] (InputLevelAnalyser& u, float* const* ch, int nc, int n)
                  {
                      u.process (ch, nc, n);
                      for (int c = 0; c < nc; ++c)
                          std::fill (ch[c], ch[c] + n, 0.0f);
                      if (! std::isfinite (u.rmsDb.load()) || ! std::isfinite (u.peakDb.load()) || ! std::isfinite (u.suggestedGainDb.load()))
                          ch[0][0] = std::numeric_limits<float>::quiet_NaN();
                      if (u.completedGeneration.load() == u.requestWord.load())
                          InputLevelAnalyser::arm (u.requestWord);
                  })
        .readsOnly());
