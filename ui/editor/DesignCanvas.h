#pragma once

#include <JuceHeader.h>

// The fixed 2200 x 1350 design canvas, scaled to fit the editor and centred in it.
struct DesignCanvas
{
    static constexpr int width = 2200, height = 1350;

    float scale = 1.0f; // editor pixels per design unit
    int offsetX = 0, offsetY = 0;

    // Fits the canvas into an editor of w x h pixels.
    void update (int w, int h) noexcept;

    // A design rectangle in editor pixels; position and size are rounded separately.
    juce::Rectangle<int> toEditorBounds (juce::Rectangle<int> design) const noexcept;
    // An editor point in design units; (0, 0) when the scale is not positive.
    juce::Point<int> toDesignPoint (juce::Point<int> editor) const noexcept;

    // Half away from zero, in single precision.
    static int roundScaled (float v) noexcept;
};
