/*
 * Checks the table of named rectangles that LegacyLayout builds from JSON text, first with the
 * embedded description, whose rows and bounds are fixed numbers, then with small broken or odd
 * inputs. Lookups hand back a pointer into the table, or null, and rowOf turns that pointer into a
 * row number so that elements sharing one name can be told apart.
 */
#include "ui/editor/LegacyLayout.h"

#include <gtest/gtest.h>

namespace
{
// Rows count from 1 in table order, and null gives -1. The subtraction is valid only for a pointer
// into this same layout's all() storage.
int rowOf (const LegacyLayout& layout, const LayoutElement* e)
{
    return e == nullptr ? -1 : static_cast<int> (e - layout.all().data()) + 1;
}
} // namespace

TEST (LegacyLayout, ShippedDescriptionLookups)
{
    LegacyLayout layout;
    layout.loadEmbedded();
    ASSERT_EQ (layout.size(), 62);

    // A null group means a plain find(): "in" alone is row 26, but within "amp knobs" it is row
    // 37. Empty bounds are not compared.
    struct Case { const char* name; const char* group; int row; juce::Rectangle<int> bounds; };
    const Case exact[] = {
        { "meter in left", nullptr, 20, {} },
        { "METER IN LEFT ", nullptr, 20, {} },
        { "in", nullptr, 26, { 186, 19, 146, 163 } },
        { "in", "amp knobs", 37, { 317, 831, 160, 186 } },
        { "in", "pedal knobs", 26, { 186, 19, 146, 163 } },
        { "info_background", nullptr, 2, { 147, 415, 1704, 387 } },
        { "depth", "AMP KNOBS/knob04", 45, { 1518, 830, 160, 187 } },
        { "cab_c", nullptr, 58, { 0, 1184, 2000, 164 } },
        { "CABOFF", nullptr, 47, { 1228, 1196, 148, 148 } },
        { "in", "fx knobs", -1, {} },
        { "no such element", nullptr, -1, {} },
    };
    for (const auto& c : exact)
    {
        const auto* e = c.group == nullptr ? layout.find (c.name) : layout.findInGroup (c.name, c.group);
        EXPECT_EQ (rowOf (layout, e), c.row) << c.name;
        if (e != nullptr && ! c.bounds.isEmpty())
        {
            EXPECT_EQ (e->bounds(), c.bounds) << c.name;
        }
    }

    EXPECT_EQ (layout.findContaining ("meter")->name, "meter out right");
    EXPECT_EQ (rowOf (layout, layout.findContaining ("")), 1);
    EXPECT_EQ (layout.findContaining ("zzz"), nullptr);
    EXPECT_EQ (layout.find ("boost switch")->style, "led");
}

TEST (LegacyLayout, MalformedDescriptionsGiveAnEmptyOrPartialTable)
{
    struct Case { const char* text; int count; };
    const Case cases[] = {
        { "", 0 },
        { "{\"name\": \"a\"}", 0 },                  // not an array
        { "[{\"name\": \"a\", \"x\": 1", 0 },          // truncated
        { "[1, \"b\", [], {\"name\": \"a\"}]", 1 },  // non-objects skipped
        { "\xef\xbb\xbf[{\"name\": \"bom\"}]", 1 },  // byte-order mark
    };
    for (const auto& c : cases)
    {
        LegacyLayout layout;
        // A row loaded beforehand shows that load() replaces the old table even when the new text
        // can't be parsed.
        layout.loadText ("[{\"name\":\"stale\"}]");
        layout.load (juce::MemoryBlock (c.text, std::strlen (c.text)));
        EXPECT_EQ (layout.size(), c.count) << c.text;
        EXPECT_EQ (layout.find ("stale"), nullptr);
    }

    LegacyLayout layout;
    // Fractions are cut toward zero, so -3.7 gives -3, where rounding down would give -4.
    layout.loadText ("[{\"name\": \" knob \", \"x\": 12.9, \"y\": -3.7, \"width\": \"7\", \"height\": 1e30}]");
    const auto* e = layout.find ("KNOB");
    ASSERT_NE (e, nullptr);
    EXPECT_EQ (e->x, 12);
    EXPECT_EQ (e->y, -3);
    EXPECT_EQ (e->width, 0);   // not a number
    EXPECT_EQ (e->height, 0);  // out of range
    EXPECT_EQ (e->group, "");  // missing key
}
