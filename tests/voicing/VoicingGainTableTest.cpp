/*
 * Checks the voicing gain table in three ways: selected rows against literal values, the entries
 * against the permitted range, and the EQ curve at other sample rates against the 48 kHz one. The
 * table is indexed by rate class, variant, profile minus one and band. The first two tests read it
 * directly, while the third goes through the EQ design and so depends on that code too.
 */
#include <gtest/gtest.h>

#include "tests/common/UnitFixtures.h"
#include "dsp/VoicingEqDesign.h"
#include "processor/VoicingGainTable.h"

#include <cmath>

namespace
{
// Rate class that the literal rows below belong to.
constexpr int class48k = 1;

// The profile counts from 1, so profile 9 reads index 8 of the table.
struct FixedRow { int variant, profile; float gains[13]; };
const FixedRow fixedRows[] {
    { 0, 1, { 1.132f, 0.244f, -7.601f, -5.227f, -6.405f, -4.314f, -3.957f, -4.634f, -1.435f, 3.803f, 2.065f, 9.621f, 19.2f } },
    { 0, 9, { 0.409f, 1.179f, -7.306f, -4.33f, -6.137f, -3.442f, -3.215f, -2.751f, -0.538f, 2.946f, 3.325f, 7.323f, 13.512f } },
    { 1, 1, { -3.981f, -1.38f, -9.316f, -6.371f, -8.015f, -5.211f, -4.596f, -4.237f, -1.033f, 3.394f, 4.688f, 11.295f, 24.83f } },
    { 2, 1, { -1.419f, -0.449f, -8.348f, -5.744f, -7.08f, -5.384f, -5.874f, -6.388f, -2.834f, 3.307f, 1.536f, 10.416f, 27.681f } },
    { 3, 1, { 9.253f, 4.769f, -5.435f, -3.045f, -5.391f, -3.471f, -3.602f, -4.828f, -4.228f, -1.709f, -1.232f, 2.006f, 6.758f } },
    { 3, 9, { 5.069f, 1.644f, -5.121f, -4.404f, -5.014f, -2.197f, -2.034f, -2.24f, -1.766f, -0.415f, -0.407f, 1.595f, 7.277f } },
};

// The voicing EQ's magnitude in dB at `hz`, as the chain designs it at `rate`.
double voicingDb (OwnedVoicingEq& v, double rate, int variant, float profile, double hz)
{
    // One object is switched between rates, so the update must come before the magnitude is read.
    v.eq.update (rate, variant, profile, true);
    return v.magnitudeDb (hz, rate);
}
} // namespace

TEST (VoicingGainTable, KeepsTheFixedRows)
{
    for (const auto& row : fixedRows)
        for (size_t band = 0; band < 13; ++band)
            EXPECT_EQ (voicingGainTable[class48k][row.variant][row.profile - 1][band], row.gains[band])
                << "variant " << row.variant << " profile " << row.profile << " band " << band;
}

TEST (VoicingGainTable, StaysInRangeWithTheLargestBoostInTheBoostedTopBand)
{
    for (int c = 0; c < 6; ++c)
    {
        float largest = -1e9f;
        int largestVariant = -1, largestProfile = -1;
        size_t largestBand = 0;
        for (int v = 0; v < 4; ++v)
            for (int p = 0; p < 9; ++p)
                for (size_t b = 0; b < 13; ++b)
                {
                    const float g = voicingGainTable[c][v][p][b];
                    EXPECT_GE (g, voicing::lowestGainDb);
                    EXPECT_LE (g, voicing::highestGainDb);
                    // Strictly greater, so the first of several equal maxima is kept. If profiles
                    // 1 and 4 of a variant both held 30 dB, profile 1 would be recorded.
                    if (g > largest)
                    {
                        largest = g;
                        largestVariant = v;
                        largestProfile = p + 1;
                        largestBand = b;
                    }
                }
        EXPECT_EQ (largestVariant, 2) << "class " << c;
        EXPECT_EQ (largestBand, 12u) << "class " << c;
        EXPECT_LE (largestProfile, 3) << "class " << c;
    }
    // From class 2 up, variant 2, profile 1 holds exactly 30 dB in band 12, where the 48 kHz row
    // above has 27.681.
    for (int c = 2; c < 6; ++c) // 88.2 kHz and up
        EXPECT_EQ (voicingGainTable[c][2][0][12], 30.0f) << "class " << c;
}

TEST (VoicingGainTable, EachRateClassSoundsLikeThe48kClass)
{
    OwnedVoicingEq p (voicingGainTable);
    p.eq.prepare();
    struct Row { int variant; float profile; };
    // Profile 8.5 lies between two table rows, so this case also covers a profile that no row
    // holds.
    for (auto row : { Row { 0, 5.0f }, Row { 2, 1.0f }, Row { 3, 8.5f } })
        for (double rate : { 44100.0, 96000.0, 192000.0 })
        {
            double worst = 0.0, worstHz = 0.0;
            // Steps of 5 percent are evenly spaced on a logarithmic axis, 105 points in all. The
            // sweep ends well below 22.05 kHz, half the lowest rate.
            for (double hz = 60.0; hz <= 10000.0; hz *= 1.05)
            {
                const double d = std::abs (voicingDb (p, rate, row.variant, row.profile, hz) - voicingDb (p, 48000.0, row.variant, row.profile, hz));
                // Keeping the worst point gives one failure per case, with its frequency, instead
                // of one per grid point.
                if (d > worst)
                {
                    worst = d;
                    worstHz = hz;
                }
            }
            EXPECT_LT (worst, 0.5) << "variant " << row.variant << " profile " << row.profile << " at " << rate << " Hz: " << worstHz << " Hz";
        }
}
