/*
 * Feeds mouse, wheel and key events straight into a Dropdown, with no window or message loop, and
 * records which callbacks fire. Layout is checked through visibleRowCount and firstRow, which also
 * decide what item a later click reaches. The steps of the second test build on each other: the
 * counters add up, and the clicks after the wheel moves see a scrolled list.
 */
#include "ui/controls/FigmaDropdown.h"

#include <gtest/gtest.h>

using QarnFigma::Dropdown;
using QarnFigma::DropdownItem;
using QarnFigma::DropdownStyle;

namespace
{
// Ids are one more than the index, so mixing up the two shows in the tests. A current of -1 marks
// no item.
std::vector<DropdownItem> itemsWithCurrent (int count, int current)
{
    std::vector<DropdownItem> items;
    for (int i = 0; i < count; ++i)
        items.push_back ({ i + 1, "item " + juce::String (i), i == current, false, true, false });
    return items;
}

// The callbacks capture this object's address, so it must stay in place for as long as the
// dropdown can call them.
struct Events
{
    juce::Array<int> selected, starred;
    int dismissed = 0, headers = 0;

    void wire (Dropdown& d)
    {
        d.onSelect = [this] (int id) { selected.add (id); };
        d.onFavouriteToggle = [this] (int id, bool) { starred.add (id); };
        d.onDismiss = [this] { ++dismissed; };
        d.onHeaderClick = [this] { ++headers; };
    }
};

// A single click without modifiers or dragging; p is in the dropdown's own coordinates and serves
// as both the current and the mouse-down position.
juce::MouseEvent pressAt (Dropdown& d, juce::Point<float> p)
{
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, juce::ModifierKeys(), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &d, &d, juce::Time::getCurrentTime(), p, juce::Time::getCurrentTime(), 1, false);
}
} // namespace

TEST (FigmaDropdown, VisibleRowsAndInitialScroll)
{
    struct Case { int count, current; float rows; int visible, first; };
    const Case cases[] = {
        { 8, 6, 4.6f, 5, 2 }, // rounded up; the current item is the bottom row
        { 8, 1, 4.6f, 5, 0 },
        { 8, -1, 4.6f, 5, 0 },
        { 3, 2, 6.0f, 6, 0 },
        { 0, -1, 0.2f, 1, 0 },
    };
    for (const auto& c : cases)
    {
        // The height is given in rows of 33.5 px. With item 6 of 8 current and 5 rows visible, the
        // first row is 6 - 5 + 1 = 2. Three items in six rows leave nothing to scroll, and a
        // height of 0.2 rows still counts as one.
        Dropdown d (itemsWithCurrent (c.count, c.current), { 10.0f, 20.0f, 250.0f, c.rows * 33.5f }, 0.5f, {}, {});
        EXPECT_EQ (d.visibleRowCount(), c.visible) << c.count << " " << c.current;
        EXPECT_EQ (d.firstRow(), c.first) << c.count << " " << c.current;
    }
}

TEST (FigmaDropdown, ClicksStarsWheelAndEscape)
{
    DropdownStyle style;
    style.showStars = true;
    style.showFavouritesHeader = true;
    auto items = itemsWithCurrent (8, -1);
    items[2].enabled = false;
    items[3].isHeader = true;
    items[3].enabled = false;
    // Rows of 33.5 px at s = 0.5, a 28 px header, five rows and a bit of a sixth.
    Dropdown d (std::move (items), { 0.0f, 0.0f, 250.0f, 28.0f + 5.4f * 33.5f }, 0.5f, style, {});
    d.setBounds (0, 0, 400, 400);
    Events events;
    events.wire (d);
    // Aims 10 px below the top of row r, under the header: row 1 is hit at y 71.5.
    auto rowY = [] (int r) { return 28.0f + 33.5f * static_cast<float> (r) + 10.0f; };

    d.mouseDown (pressAt (d, { 50.0f, 10.0f }));   // header strip
    d.mouseDown (pressAt (d, { 50.0f, rowY (1) })); // row 1: id 2
    d.mouseDown (pressAt (d, { 50.0f, rowY (2) })); // disabled: nothing
    d.mouseDown (pressAt (d, { 220.0f, rowY (2) })); // its star: nothing
    d.mouseDown (pressAt (d, { 220.0f, rowY (0) })); // star of id 1, no selection
    // Five rows end at y 195.5 and the list at 208.9. This press at 202.2 is inside the list but
    // on no row.
    d.mouseDown (pressAt (d, { 50.0f, 28.0f + 5.2f * 33.5f })); // the part row below the last drawn row: dismiss
    d.mouseDown (pressAt (d, { 300.0f, 100.0f })); // outside the list: dismiss
    EXPECT_EQ (events.headers, 1);
    EXPECT_EQ (events.selected, juce::Array<int> ({ 2 }));
    EXPECT_EQ (events.starred, juce::Array<int> ({ 1 }));
    // The dropdown updates its own copy of the item as well as reporting the toggle.
    EXPECT_TRUE (d.getItems()[0].favourite);
    EXPECT_EQ (events.dismissed, 2);

    juce::MouseWheelDetails wheel {};
    wheel.deltaY = 1.0f;
    d.mouseWheelMove (pressAt (d, {}), wheel); // already at the top
    EXPECT_EQ (d.firstRow(), 0);
    wheel.deltaY = -1.0f;
    // Five notches down, but the scroll stops at 8 - 5 = 3, which keeps the last page full.
    for (int i = 0; i < 5; ++i)
        d.mouseWheelMove (pressAt (d, {}), wheel);
    EXPECT_EQ (d.firstRow(), 3); // 8 items, 5 rows
    d.mouseDown (pressAt (d, { 50.0f, rowY (0) })); // row 0 is now item 3, a header: nothing
    EXPECT_EQ (events.selected.size(), 1);

    // Only a plain Escape is consumed. Returning false for the others lets them travel on to other
    // key handlers.
    EXPECT_FALSE (d.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_FALSE (d.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_EQ (events.dismissed, 2);
    EXPECT_TRUE (d.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (events.dismissed, 3);
    EXPECT_TRUE (d.getWantsKeyboardFocus());
}
