/*
 * Checks the mapping between a fixed 2200 by 1350 design and a window of any size. update picks
 * the scale at which the whole design fits and centres it, after which toEditorBounds maps
 * rectangles into the window and toDesignPoint maps window points back.
 */
#include "ui/editor/DesignCanvas.h"

#include <gtest/gtest.h>

TEST (DesignCanvas, ScaleAndMarginsAtWindowSizes)
{
    struct Case { int w, h; float scale; int offsetX, offsetY; juce::Rectangle<int> full; };
    const Case cases[] = {
        { 1100, 675, 0.5f, 0, 0, { 0, 0, 1100, 675 } },
        { 2200, 1350, 1.0f, 0, 0, { 0, 0, 2200, 1350 } },
        { 1300, 675, 0.5f, 100, 0, { 100, 0, 1100, 675 } },
        { 1920, 1080, 1080.0f * (1.0f / 1350.0f), 80, 0, { 80, 0, 1760, 1080 } },
        { 1111, 681, 681.0f * (1.0f / 1350.0f), 0, 0, { 0, 0, 1110, 681 } },
        { 1100, 1000, 0.5f, 0, 162, { 0, 162, 1100, 675 } }, // tall: vertical margins
    };
    // At 1920x1080 the height decides: the scale is 0.8, the design is 1760 wide and the spare 160
    // pixels split into 80 a side. An odd remainder is halved downwards, so 325 spare rows give an
    // offset of 162.
    for (const auto& c : cases)
    {
        DesignCanvas canvas;
        canvas.update (c.w, c.h);
        SCOPED_TRACE (juce::String (c.w) + "x" + juce::String (c.h));
        EXPECT_FLOAT_EQ (canvas.scale, c.scale);
        EXPECT_EQ (canvas.offsetX, c.offsetX);
        EXPECT_EQ (canvas.offsetY, c.offsetY);
        EXPECT_EQ (canvas.toEditorBounds ({ 0, 0, DesignCanvas::width, DesignCanvas::height }), c.full);
    }
    EXPECT_FLOAT_EQ (DesignCanvas().scale, 1.0f);
}

TEST (DesignCanvas, RectanglesAndPointsRoundHalfAwayFromZero)
{
    DesignCanvas canvas;
    canvas.update (1300, 675); // scale 0.5, offset 100
    struct Case { juce::Rectangle<int> design, editor; };
    // Position and size are rounded separately: x = 3 becomes 1.5, then 2, plus the offset 102,
    // and a width of 3 becomes 2. Rounding the edges instead would give a width of 1.
    const Case rects[] = {
        { { 1, 1, 1, 1 }, { 101, 1, 1, 1 } },       // 0.5 rounds up
        { { 3, 5, 3, 5 }, { 102, 3, 2, 3 } },       // 1.5, 2.5 away from zero
        { { 317, 831, 160, 186 }, { 259, 416, 80, 93 } },
        { { -3, -1, 0, 0 }, { 98, -1, 0, 0 } },     // negative halves round away from zero
    };
    for (const auto& c : rects)
        EXPECT_EQ (canvas.toEditorBounds (c.design), c.editor) << c.design.toString();

    struct PointCase { juce::Point<int> editor, design; };
    // The offset comes off before dividing by the scale, so 99 gives (99 - 100) / 0.5 = -2; points
    // in the margin are not clamped.
    const PointCase points[] = {
        { { 100, 0 }, { 0, 0 } },
        { { 101, 1 }, { 2, 2 } },
        { { 99, 0 }, { -2, 0 } },
        { { 1200, 675 }, { 2200, 1350 } },
    };
    for (const auto& c : points)
        EXPECT_EQ (canvas.toDesignPoint (c.editor), c.design) << c.editor.toString();

    DesignCanvas empty;
    // With no window area there is no scale to divide by, so a point maps to the origin and a
    // rectangle to an empty one.
    empty.update (0, 0);
    EXPECT_EQ (empty.toDesignPoint ({ 50, 50 }), juce::Point<int> ());
    EXPECT_EQ (empty.toEditorBounds ({ 10, 10, 10, 10 }), juce::Rectangle<int> ());
}
