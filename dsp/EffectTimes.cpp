/*
 * Turns control values from 0 to 1 into seconds, limiting the numbers first so that out-of-range
 * or NaN input still gives a usable time.
 */
#include "dsp/EffectTimes.h"

#include <algorithm>
#include <cmath>

namespace
{
float clampUnit (float x) { return std::isnan (x) ? 0.0f : std::clamp (x, 0.0f, 1.0f); }

constexpr double syncBeats[21] { 1.0 / 24, 1.0 / 16, 1.0 / 12, 3.0 / 32, 1.0 / 8, 1.0 / 6, 3.0 / 16,
                                 1.0 / 4, 1.0 / 3, 3.0 / 8, 1.0 / 2, 2.0 / 3, 3.0 / 4, 1.0,
                                 4.0 / 3, 3.0 / 2, 2.0, 8.0 / 3, 3.0, 4.0, 6.0 };
} // namespace

int echoSyncIndex (float time)
{
    return std::clamp (static_cast<int> (std::lround (clampUnit (time) * 20.0f)), 0, 20);
}

double echoDelaySeconds (float time, bool sync, double bpm)
{
    const float c = clampUnit (time);
    if (! sync)
        return static_cast<double> (0.04f + 1.16f * c);

    const double tempo = std::isfinite (bpm) ? std::clamp (bpm, 20.0, 400.0) : 120.0;
    // A time of 0.65 picks row 13, one beat, which at 120 bpm lasts 0.5 s.
    return syncBeats[echoSyncIndex (c)] * 60.0 / tempo;
}

double chamberDecaySeconds (float decay, int type)
{
    static constexpr double scale[4] { 0.45, 0.85, 1.0, 0.6 };
    // For type 2, decay 0 to 1 gives a = 0.25 to 10, and the next line stretches 10 to 11 s.
    const double a = std::pow (40.0, static_cast<double> (clampUnit (decay))) * scale[std::clamp (type, 0, 3)] * 0.25;
    return (0.01 * a + 1.0) * a;
}
