/*
 * Registers the two pitch engines, each prepared for two channels with a shift already set. Their
 * semitone controls share one mapping from the 0 to 1 sweep to whole semitones.
 */
#include "UnitRegistry.h"

#include "dsp/pitch/PitchShifter.h"
#include "dsp/pitch/Transposer.h"

#include <cmath>

// Both run switched on with a shift, so the engine is heard; the controls sweep the shift.
namespace
{
// Rounds to the nearest semitone: 0 gives -12, 0.5 gives 0, 0.75 gives 6 and 1 gives 12. The
// middle of a sweep therefore passes through no shift.
int semitonesFor (float v) { return static_cast<int> (std::lround (-12.0f + 24.0f * v)); }
} // namespace

KORVEX_PROPERTY_UNIT (PitchShifter,
    korvex::test::unit<PitchShifter> ("PitchShifter")
        .prepare ([] (PitchShifter& p, double rate, int maxBlock)
                  {
                      p.setSemitones (7);
                      p.prepare (rate, maxBlock, 2);
                  })
        .control ("semitones", [] (PitchShifter& p, float v) { p.setSemitones (semitonesFor (v)); })
        .maxSweepStep (0.5f));

KORVEX_PROPERTY_UNIT (Transposer,
    korvex::test::unit<Transposer> ("Transposer")
        .prepare ([] (Transposer& t, double rate, int maxBlock)
                  {
                      t.setSemitones (-5);
                      t.setEnabled (true);
                      t.prepare (rate, maxBlock, 2);
                  })
        .control ("semitones", [] (Transposer& t, float v) { t.setSemitones (semitonesFor (v)); })
        .control ("on", [] (Transposer& t, float v) { t.setEnabled (v > 0.5f); })
        .maxSweepStep (0.5f));
