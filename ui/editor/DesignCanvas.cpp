/*
 * Fits the fixed design canvas into the editor and converts between the two coordinate systems.
 * update() stores one scale and two offsets, and both conversions read them, so it has to run
 * after each resize, before they are used.
 */
#include "ui/editor/DesignCanvas.h"

#include <cmath>

int DesignCanvas::roundScaled (float v) noexcept
{
    return std::isfinite (v) ? static_cast<int> (std::lround (v)) : 0;
}

void DesignCanvas::update (int w, int h) noexcept
{
    constexpr float inverseWidth = 1.0f / static_cast<float> (width);
    constexpr float inverseHeight = 1.0f / static_cast<float> (height);
    scale = std::min (static_cast<float> (w) * inverseWidth, static_cast<float> (h) * inverseHeight);
    // The leftover space is split between both sides: an 1100 x 750 editor gives scale 0.5, a
    // canvas 675 high and offsets 0 and 37.
    offsetX = (w - roundScaled (scale * static_cast<float> (width))) / 2;
    offsetY = (h - roundScaled (scale * static_cast<float> (height))) / 2;
}

juce::Rectangle<int> DesignCanvas::toEditorBounds (juce::Rectangle<int> d) const noexcept
{
    return { roundScaled (static_cast<float> (d.getX()) * scale) + offsetX, roundScaled (static_cast<float> (d.getY()) * scale) + offsetY,
             roundScaled (static_cast<float> (d.getWidth()) * scale), roundScaled (static_cast<float> (d.getHeight()) * scale) };
}

juce::Point<int> DesignCanvas::toDesignPoint (juce::Point<int> p) const noexcept
{
    if (! (scale > 0.0f))
        return {};
    const float inverse = 1.0f / scale;
    return { roundScaled (static_cast<float> (p.x - offsetX) * inverse), roundScaled (static_cast<float> (p.y - offsetY) * inverse) };
}
