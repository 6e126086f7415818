#pragma once

#include <JuceHeader.h>

#include <functional>
#include <memory>

// The main controls' film strips: a knob drawn as one frame of a vertical strip, an image showing one
// frame with a crossfade into the next, and a plain stretched picture. Message thread.
namespace korvex
{
// Draws image buttons' pictures scaled to their bounds: smoothly, or by nearest pixel while
// `liveResize` is set (a window being dragged to a new size; the full-quality frame follows).
class ScaledPictureLook : public juce::LookAndFeel_V4
{
public:
    void drawImageButton (juce::Graphics&, juce::Image*, int imageX, int imageY, int imageW, int imageH, const juce::Colour& overlayColour,
                          float imageOpacity, juce::ImageButton&) override;

    bool liveResize = false;
};

class FilmStripLookAndFeel : public ScaledPictureLook
{
public:
    // Takes the strip; it is read as 129 frames whatever its height.
    void setFilmStrip (const juce::Image& image);
    // Takes the strip from `source` at the first draw (its decode may still be running until then).
    void setFilmStripSource (std::function<juce::Image()> source);

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float startAngle,
                           float endAngle, juce::Slider&) override;

    // The frame a slider shows (tests); -1 when no strip is set.
    int frameFor (const juce::Slider&, float sliderPos) const;

    juce::Image strip;
    std::function<juce::Image()> stripSource;
    int frames = 0;
    double rangeStart = 0.0, rangeEnd = 1.0;
};

class FilmStripImageComponent : public juce::Component
{
public:
    void paint (juce::Graphics&) override;

    juce::Image strip;
    int frames = 0;
    int frame = 0;
    float crossfade = 0.0f; // opacity of the next frame over this one
};

// A component that draws `image` stretched over its bounds and takes no mouse clicks.
std::unique_ptr<juce::Component> makePassiveImage (const juce::Image& image);
} // namespace korvex
