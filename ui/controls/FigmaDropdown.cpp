/*
 * Draws a scrolling list of numbered rows and turns mouse and key input into callbacks. The
 * constructor works out how many rows fit and scrolls to the current item; after that the wheel
 * moves firstVisibleRow, and rowAt and paint both count from it, so hits and drawing stay in step.
 * The component keeps its own copy of the items and changes only their favourite flags. Selecting,
 * dismissing and header clicks change nothing here and are left to the host.
 */
#include "ui/controls/FigmaDropdown.h"
#include "ui/controls/FigmaDrawing.h"

#include <cmath>

namespace QarnFigma
{
Dropdown::Dropdown (std::vector<DropdownItem> itemsIn, juce::Rectangle<float> listIn, float scaleIn, DropdownStyle styleIn, juce::Image backdropIn)
    : items (std::move (itemsIn)), list (listIn), scale (scaleIn), style (styleIn), backdrop (std::move (backdropIn))
{
    const float rowHeight = 67.0f * scale;
    // Rounding rather than truncating keeps a row that float error would lose: 938 pixels at scale
    // 1 give 14 rows. A height of 9.6 rows gives 10, the last one cut off by the panel's clip. At
    // least one row is kept even for an empty area.
    visibleRows = juce::jmax (1, rowHeight > 0.0f ? juce::roundToInt ((list.getHeight() - headerHeight()) / rowHeight) : 1);
    const int lastFirst = juce::jmax (0, itemCount() - visibleRows);
    for (int k = 0; k < itemCount(); ++k)
        if (items[static_cast<size_t> (k)].current)
            firstVisibleRow = juce::jlimit (0, lastFirst, k - visibleRows + 1);
    // Escape arrives only while the component has keyboard focus, and nothing here grabs it.
    setWantsKeyboardFocus (true);
}

int Dropdown::rowAt (juce::Point<float> point) const
{
    if (! list.contains (point) || point.y < list.getY() + headerHeight())
        return -1;
    // The result is an index into items, not a screen row or an item id. At scale 1 with the list
    // at y 100, a 56-unit header and first row 3, a point at y 300 falls in screen row 2, which is
    // item 5.
    const int r = static_cast<int> (std::floor ((point.y - list.getY() - headerHeight()) / (67.0f * scale)));
    // A partly shown row below the last drawn one is not a row.
    if (r < 0 || r >= visibleRows)
        return -1;
    const int n = firstVisibleRow + r;
    return n < itemCount() ? n : -1;
}

void Dropdown::mouseMove (const juce::MouseEvent& e)
{
    const int row = rowAt (e.position);
    // Repaints only when the row changes, not on each mouse move.
    if (row != hoverRow)
    {
        hoverRow = row;
        repaint();
    }
}

void Dropdown::mouseExit (const juce::MouseEvent&)
{
    if (hoverRow != -1)
    {
        hoverRow = -1;
        repaint();
    }
}

void Dropdown::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.position;
    const float hh = headerHeight();
    // Without the favourites header hh is 0, so this test cannot succeed. It has to come before
    // rowAt, which returns -1 for the strip and would turn the click into a dismissal.
    if (p.x >= list.getX() && p.x < list.getRight() && p.y >= list.getY() && p.y < list.getY() + hh)
    {
        // The host may delete this component inside a callback, so in this method a callback is
        // the last step before returning and no member is used after it.
        if (onHeaderClick)
            onHeaderClick();
        return;
    }
    const int i = rowAt (p);
    if (i < 0)
    {
        if (onDismiss)
            onDismiss();
        return;
    }
    auto& item = items[static_cast<size_t> (i)];
    // A disabled row swallows the click and the list stays open. isHeader is not tested here, so a
    // caption row needs enabled = false to be unclickable.
    if (! item.enabled)
        return;
    // The star's hit zone starts at 415 units, about 13 before the star is drawn, and runs to the
    // list's right edge.
    if (style.showStars && p.x >= list.getX() + 415.0f * scale)
    {
        item.favourite = ! item.favourite;
        repaint();
        if (onFavouriteToggle)
            onFavouriteToggle (item.id, item.favourite);
        return;
    }
    if (onSelect)
        onSelect (item.id);
}

void Dropdown::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    if (wheel.deltaY == 0.0f)
        return;
    // One row per wheel event, however large the delta; a positive delta moves towards the first
    // item.
    const int next = juce::jlimit (0, juce::jmax (0, itemCount() - visibleRows), firstVisibleRow + (wheel.deltaY > 0.0f ? -1 : 1));
    if (next != firstVisibleRow)
    {
        firstVisibleRow = next;
        repaint();
    }
}

bool Dropdown::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    if (key.getKeyCode() == juce::KeyPress::escapeKey && ! mods.isShiftDown() && ! mods.isCtrlDown() && ! mods.isAltDown())
    {
        if (onDismiss)
            onDismiss();
        // The key counts as handled even when no onDismiss is set.
        return true;
    }
    return false;
}

void Dropdown::paint (juce::Graphics& g)
{
    const float s = scale, hh = headerHeight();
    const auto white = [] (float alpha) { return juce::Colours::white.withAlpha (alpha); };

    juce::Path panel;
    panel.addRoundedRectangle (list, 15.0f * s);
    juce::DropShadow (juce::Colours::black.withAlpha (0.4f), juce::jmax (1, juce::roundToInt (36.0f * s)), { 0, juce::roundToInt (14.0f * s) })
        .drawForPath (g, panel);

    {
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (panel);
        g.setOpacity (1.0f);
        if (backdrop.isValid())
            g.drawImage (backdrop, list, juce::RectanglePlacement::stretchToFit);
        g.setColour (style.fillColour);
        g.fillRect (list);

        if (style.showFavouritesHeader)
        {
            if (style.favouritesOnly)
            {
                g.setColour (white (0.07f));
                g.fillRect (list.withHeight (hh));
            }
            drawFigmaText (g, "FAVOURITES ONLY", list.getX() + 24.0f * s, list.getY() + 19.0f * s, 18.0f, juce::Font::plain, 1.4f,
                           white (0.85f), false, s);
            drawFavouriteStar (g, { list.getX() + 431.0f * s, list.getY() + 12.0f * s, 32.0f * s, 30.0f * s }, style.favouritesOnly, 1.0f);
            g.setColour (style.separatorColour.withAlpha (0.65f));
            g.fillRect (juce::Rectangle<float> (list.getX() + 23.0f * s, list.getY() + hh - s, list.getWidth() - 46.0f * s, s));
        }

        // Numbering skips caption rows and carries on from the rows scrolled out above. With items
        // caption, A, B, caption, C and first row 2, this loop counts A only, so B is drawn as
        // "2." and C as "3.".
        int number = 1;
        for (int k = 0; k < firstVisibleRow && k < itemCount(); ++k)
            number += items[static_cast<size_t> (k)].isHeader ? 0 : 1;

        const juce::Colour grey (0xff9e9e9e);
        for (int r = 0; r < visibleRows && firstVisibleRow + r < itemCount(); ++r)
        {
            const int i = firstVisibleRow + r;
            const auto& item = items[static_cast<size_t> (i)];
            const float top = rowTop (r), ty = top + style.textOffsetY * s;
            const bool hovered = i == hoverRow && item.enabled;
            if (hovered)
            {
                g.setColour (white (0.05f));
                g.fillRect (juce::Rectangle<float> (list.getX(), top, list.getWidth(), 67.0f * s));
            }
            if (item.isHeader)
                drawFigmaText (g, item.text, list.getX() + 24.0f * s, ty, 18.0f, juce::Font::bold, 1.6f, white (0.8f), false, s);
            else
            {
                drawFigmaText (g, juce::String (number++) + ".", list.getX() + 15.0f * s, ty, 20.0f, juce::Font::plain, 2.0f,
                               grey.withAlpha (0.27f), false, s);
                if (style.centreText)
                    drawFigmaText (g, item.text, list.getCentreX(), ty, 20.0f, juce::Font::plain, 2.0f,
                                   white (item.current ? 0.81f : hovered ? 0.62f : 0.36f), true, s);
                else
                    drawFigmaText (g, item.text, list.getX() + 54.0f * s, ty, 20.0f, juce::Font::plain, 2.0f,
                                   item.current ? white (0.9f) : hovered ? white (0.78f) : grey.withAlpha (0.81f), false, s);
            }
            if (style.showStars && item.enabled)
            {
                const juce::Rectangle<float> star (list.getX() + 427.98f * s, top + 14.0f * s, 38.0423f * s, 36.1803f * s);
                drawFavouriteStar (g, star, item.favourite, 1.0f);
                // The outline is drawn a second time at half opacity to brighten an unset star
                // under the mouse.
                if (hovered && ! item.favourite)
                    drawFavouriteStar (g, star, false, 0.5f);
            }
            // A separator goes only between two drawn rows, never after the last one.
            if (r + 1 < visibleRows && i + 1 < itemCount())
            {
                g.setColour (style.separatorColour.withAlpha (0.5f));
                g.fillRoundedRectangle ({ list.getX() + 23.0f * s, top + 67.0f * s, list.getWidth() - 46.0f * s, 4.0f * s }, 2.0f * s);
            }
        }

        // The thumb is as long as the visible share of the items: 14 of 28 rows gives half the
        // track, and first row 7 puts it midway. The condition also keeps the divisor itemCount()
        // - visibleRows above zero.
        if (visibleRows < itemCount())
        {
            const float track = list.getHeight() - hh - 16.0f * s;
            const float thumb = static_cast<float> (visibleRows) * track / static_cast<float> (itemCount());
            const float thumbTop = list.getY() + hh + 8.0f * s
                                   + (track - thumb) * static_cast<float> (firstVisibleRow) / static_cast<float> (itemCount() - visibleRows);
            g.setColour (white (0.28f));
            g.fillRoundedRectangle ({ list.getRight() - 9.0f * s, thumbTop, 4.0f * s, thumb }, 2.0f * s);
        }
    }

    g.setColour (style.outlineColour);
    const auto outline = juce::Rectangle<float> (list.getX() + 0.5f, list.getY() + 0.5f, juce::jmax (0.0f, list.getWidth() - 1.0f),
                                                 juce::jmax (0.0f, list.getHeight() - 1.0f));
    g.drawRoundedRectangle (outline, 15.0f * s, juce::jmax (1.0f, s));
}
} // namespace QarnFigma
