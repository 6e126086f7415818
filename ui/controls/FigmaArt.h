#pragma once

#include <JuceHeader.h>

// The design kit's built-in art: 24 SVG and PNG files and their table, with the process-wide caches
// the kit's drawing recipes use. Message thread.
namespace QarnFigma
{
struct FigmaArt
{
    juce::String name;
    const char* data; // null when the name is not in the table
    int size;
};

// The built-in table, sorted by name in byte order.
const std::array<FigmaArt, 24>& figmaArtTable();

// The row of exactly that name (case-sensitive); {name, null, 0} when there is none.
FigmaArt lookupFigmaArt (const juce::String& name);

// A PNG row decoded once through the framework's image cache; a null image for an unknown name.
juce::Image createFigmaDrawable (const juce::String& name);

struct FigmaSvg
{
    std::unique_ptr<juce::Drawable> drawable; // null when the row is missing or does not parse
    float width = 1.0f, height = 1.0f;        // the SVG's width and height attributes, at least 1
};

// The cached drawable of an SVG row; `lit` draws the page icons' 0.4-opacity groups fully opaque.
// The reference stays valid for the life of the program.
const FigmaSvg& getFigmaSvg (const juce::String& name, bool lit);

// Stretch-draws SVG `name` into `area` at `opacity` (the aspect ratio is not kept).
void stretchDrawFigmaSvg (juce::Graphics&, const juce::String& name, juce::Rectangle<float> area, float opacity, bool lit = false);
// The same, clipped to `clipPath`, with the graphics state restored afterwards.
void drawFigmaSvg (juce::Graphics&, const juce::String& name, juce::Rectangle<float> area, const juce::Path& clipPath, float opacity);
} // namespace QarnFigma
