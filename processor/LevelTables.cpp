/*
 * Turns an amplifier profile into decibel levels by linear interpolation in 65-point rows, one row
 * per bank and boost combination, and adds fixed offsets to get the level target of an IR.
 */
#include "processor/LevelTables.h"
#include "dsp/AmpProfile.h"
#include "processor/LevelTableData.h"
#include "processor/ModelLoudnessTable.h"

#include <algorithm>
#include <cmath>

float interpolateProfileTable (const float (&row)[65], float profile)
{
    const float p = korvex::clampAmpProfile (profile);
    // Eight table steps per profile unit: 3.3 gives x = 18.4, so the result lies 0.4 of the way
    // from row[18] to row[19].
    const float x = (p - 1.0f) * 8.0f;
    const int k = std::clamp (static_cast<int> (std::floor (x)), 0, 64);
    return row[k] + (row[std::min (k + 1, 64)] - row[k]) * (x - static_cast<float> (k));
}

float modelLevelDb (bool bank, bool boost, float profile)
{
    return interpolateProfileTable (modelLoudnessTable[(bank ? 1 : 0) + (boost ? 2 : 0)], profile);
}

float irOutputLevelDb (int ir, bool bank, bool boost, float profile)
{
    if (ir < 0 || ir > 3)
        return 0.0f;
    return interpolateProfileTable (irLevelTable[ir][(bank ? 1 : 0) + (boost ? 2 : 0)], profile);
}

float irLevelTargetDb (int ir, bool ampSection, bool bank, bool boost, float profile)
{
    float base = 0.0f;
    if (ir >= 0 && ir <= 3)
        base = ampSection ? irOutputLevelDb (ir, bank, boost, profile) : bypassedCabinetLevelDb[ir];

    // Cabinet 2 with the amplifier bypassed gives -6.385673 - 0.3 - 6.6 = -13.285673 dB; an ir
    // outside 0 to 3 gets 0 dB.
    float offset = 0.0f;
    if (ir == 0)
        offset = -6.5f;
    else if (ir >= 1 && ir <= 3)
        offset = cabinetOffsetDb[ir - 1] - 6.6f;
    return base + offset;
}
