/*
 * Checks the stored tone stack weights and cabinet levels in two ways: chosen entries must equal
 * written-out numbers exactly, and whole curves must keep their shape or range. The make-up test
 * goes through the running tone stack instead, whose update call recomputes the two gains that the
 * test reads back. A change to either table therefore has to be matched by the numbers here.
 */
#include <gtest/gtest.h>

#include "processor/LevelTableData.h"
#include "tests/common/UnitFixtures.h"
#include "processor/ToneStackWeights.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace
{
// Returning a reference to the array keeps the length 96 in the type, so a table of another size
// fails to compile.
const double (&curve (bool cab))[96] { return cab ? toneStackWeightCab : toneStackWeightOpen; }

// Both ends are searched, hence the + 1: with to = 95 the end pointer is w + 96, one past the last
// weight. On a tie the first of the equal entries wins. The result is an index into the whole
// curve, not an offset from the start of the stretch.
int extremumIn (bool cab, int from, int to, bool maximum)
{
    const auto* w = curve (cab);
    const auto* e = maximum ? std::max_element (w + from, w + to + 1) : std::min_element (w + from, w + to + 1);
    return static_cast<int> (e - w);
}
} // namespace

TEST (ToneStackWeights, KeepTheirValuesAndShape)
{
    // The weights are doubles compared exactly, so the literals carry no f: 0.42f would be a
    // different number.
    struct Value { bool cab; int index; double value; };
    for (const auto& v : { Value { true, 0, 0.0001 }, { true, 23, 3.3574 }, { true, 46, 0.42 }, { true, 71, 1.92 }, { true, 81, 0.0187 },
                           { true, 95, 0.044 }, { false, 0, 0.012 }, { false, 20, 2.2902 }, { false, 43, 0.5186 },
                           { false, 65, 2.1114 }, { false, 93, 0.0296 }, { false, 95, 0.0338 } })
        EXPECT_EQ (curve (v.cab)[v.index], v.value) << (v.cab ? "cab " : "open ") << v.index;

    // Where each curve peaks and dips, searched over the stretch between its neighbouring turns.
    struct Turn { bool cab; int from, to; bool maximum; int at; };
    for (const auto& t : { Turn { true, 0, 95, true, 23 }, { true, 23, 71, false, 46 }, { true, 46, 81, true, 71 }, { true, 71, 95, false, 81 },
                           { false, 0, 95, true, 20 }, { false, 20, 65, false, 43 }, { false, 43, 93, true, 65 }, { false, 65, 95, false, 93 } })
        EXPECT_EQ (extremumIn (t.cab, t.from, t.to, t.maximum), t.at) << (t.cab ? "cab " : "open ") << t.from << ".." << t.to;

    for (bool cab : { true, false })
        for (int i = 0; i < 96; ++i)
            EXPECT_TRUE (std::isfinite (curve (cab)[i]) && curve (cab)[i] > 0) << i;
}

TEST (ToneStackWeights, MakeUpAnswersEveryShapingKnob)
{
    OwnedToneStack t;
    auto updateToneStack = [&] (float low, float mid, float high, float tight, float tame, float presence, float depth) {
        t.toneStack.update (48000, low, mid, high, tight, tame, presence, depth);
    };

    // Flat knobs, with depth at the 0.5 held throughout, must give exactly 1, not just nearly.
    updateToneStack (0, 0, 0, 0, 0, 0, 0.5f);
    EXPECT_EQ (t.gainWithCabinet, 1.0f);
    EXPECT_EQ (t.gainWithoutCabinet, 1.0f);

    // A boost is made up with less gain, a cut with more; tight and tame never enter it.
    for (int knob = 0; knob < 4; ++knob)
        for (float value : { -12.0f, 12.0f })
        {
            // The braces zero the array, so one knob moves at a time. Slot 3 is presence, which
            // goes in as the sixth argument, after tight and tame.
            std::array<float, 4> v {};
            v[static_cast<size_t> (knob)] = value;
            updateToneStack (v[0], v[1], v[2], 0, 0, v[3], 0.5f);
            for (float gain : { t.gainWithCabinet, t.gainWithoutCabinet })
            {
                if (value > 0)
                {
                    EXPECT_LT (gain, 1.0f) << knob << " " << value;
                }
                else
                {
                    EXPECT_GT (gain, 1.0f) << knob << " " << value;
                }
            }
        }

    updateToneStack (12, 0, 0, 0, 0, 0, 0.5f);
    // Copied out because the next update overwrites the gain.
    const float low = t.gainWithCabinet;
    updateToneStack (12, 0, 0, 1, 1, 0, 0.5f);
    EXPECT_EQ (t.gainWithCabinet, low);
}

TEST (IrLevelTable, RowsKeepTheirValuesStayInRangeAndMoveSmoothly)
{
    // The 65 points lie an eighth of a profile apart, so 0, 32 and 64 are the ends and the middle
    // of a row, four profiles from one to the next.
    struct Fixed { int ir, variant, point; float db; };
    for (const auto& f : { Fixed { 1, 0, 0, -10.146f }, { 1, 0, 32, -6.464f }, { 1, 0, 64, -5.822f }, { 1, 1, 0, -2.611f },
                           { 1, 1, 32, -11.521f }, { 1, 1, 64, -13.327f }, { 2, 0, 0, -10.858f }, { 2, 0, 32, -7.078f },
                           { 2, 0, 64, -5.129f }, { 3, 3, 0, -14.083f }, { 3, 3, 32, -13.036f }, { 3, 3, 64, -14.098f } })
        EXPECT_EQ (irLevelTable[f.ir][f.variant][f.point], f.db) << f.ir << "/" << f.variant << " @ " << f.point;

    for (const auto& row : irLevelTable[0])
        for (float v : row)
            EXPECT_EQ (v, 0.0f);

    for (int ir = 1; ir <= 3; ++ir)
        for (int variant = 0; variant < 4; ++variant)
        {
            const auto& row = irLevelTable[ir][variant];
            for (int i = 0; i < 65; ++i)
            {
                EXPECT_GE (row[i], -14.37f) << ir << "/" << variant << " @ " << i;
                EXPECT_LE (row[i], -0.86f) << ir << "/" << variant << " @ " << i;
                // An eighth of a profile never moves the level by a step anyone would hear as a jump.
                if (i > 0)
                {
                    EXPECT_LT (std::abs (row[i] - row[i - 1]), 1.0f) << ir << "/" << variant << " @ " << i;
                }
            }
        }
}
