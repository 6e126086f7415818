/*
 * Draws a rotary slider as one frame of a vertical film strip, a component as one frame with the
 * next blended over it, and plain pictures stretched over their bounds. For a slider,
 * drawRotarySlider first collects a strip still waiting in stripSource, then frameFor turns the
 * value or position into a frame index, and that slice is scaled into the slider's area. Without a
 * valid strip the stock JUCE knob is drawn instead.
 */
#include "ui/editor/FilmStrip.h"

#include <cmath>
#include <utility>

namespace korvex
{
namespace
{
bool isWhole (double v)
{
    return std::isfinite (v) && std::abs (v - std::round (v)) < 1e-9;
}

// Clamps before rounding, so a huge value cannot overflow the int; 2.5 gives 3 and -2.5 gives -3.
int halfAwayFromZero (double v)
{
    return static_cast<int> (std::lround (juce::jlimit (-1.0e9, 1.0e9, v)));
}
} // namespace

void ScaledPictureLook::drawImageButton (juce::Graphics& g, juce::Image* image, int imageX, int imageY, int imageW, int imageH,
                                         const juce::Colour& overlayColour, float imageOpacity, juce::ImageButton& button)
{
    if (liveResize)
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality); // the button's own state, restored after its paint
    juce::LookAndFeel_V4::drawImageButton (g, image, imageX, imageY, imageW, imageH, overlayColour, imageOpacity, button);
}

void FilmStripLookAndFeel::setFilmStrip (const juce::Image& image)
{
    strip = image;
    // Drops a waiting source, or the next draw would replace this strip with that one.
    stripSource = nullptr;
    frames = 129;
}

void FilmStripLookAndFeel::setFilmStripSource (std::function<juce::Image()> source)
{
    strip = {};
    stripSource = std::move (source);
    frames = 129;
}

int FilmStripLookAndFeel::frameFor (const juce::Slider& slider, float sliderPos) const
{
    if (! strip.isValid() || frames <= 0)
        return -1;
    const double interval = slider.getInterval(), lo = slider.getMinimum(), hi = slider.getMaximum();
    int index = 0;
    // A stepped slider with one frame per whole unit is indexed by its value, whatever the skew of
    // its position: -12 to 12 in steps of 1 with 25 frames shows frame 12 at 0.
    if (interval >= 1.0 && isWhole (interval) && isWhole (lo) && halfAwayFromZero (hi - lo) + 1 == frames)
    {
        index = halfAwayFromZero (slider.getValue()) - halfAwayFromZero (lo);
    }
    else
    {
        const double p = juce::jlimit (0.0, 1.0, std::isfinite (sliderPos) ? static_cast<double> (sliderPos) : 0.0);
        // With 129 frames and the default range of 0 to 1, position 0.3 gives 38.4, so frame 38.
        index = halfAwayFromZero (((rangeEnd - rangeStart) * p + rangeStart) * (frames - 1));
    }
    return juce::jlimit (0, frames - 1, index);
}

void FilmStripLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float startAngle,
                                             float endAngle, juce::Slider& slider)
{
    // The source is taken out of the member and called once; if it returns no valid image, later
    // draws keep the stock knob.
    if (stripSource != nullptr)
        setFilmStrip (std::exchange (stripSource, nullptr)());
    if (! strip.isValid() || frames <= 0)
    {
        juce::LookAndFeel_V4::drawRotarySlider (g, x, y, width, height, sliderPos, startAngle, endAngle, slider);
        return;
    }
    const int frameHeight = strip.getHeight() / frames;
    // A strip with fewer pixel rows than frames has no whole frame to show.
    if (frameHeight <= 0)
        return;
    const int index = frameFor (slider, sliderPos);
    if (liveResize)
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality); // the slider's own state, restored after its paint
    g.drawImage (strip, x, y, width, height, 0, frameHeight * index, strip.getWidth(), frameHeight);
}

void FilmStripImageComponent::paint (juce::Graphics& g)
{
    if (! strip.isValid() || frames <= 0)
    {
        g.fillAll (juce::Colours::transparentBlack);
        return;
    }
    const int frameHeight = strip.getHeight() / frames;
    const int shown = juce::jlimit (0, frames - 1, frame);
    if (frameHeight <= 0)
        return;
    g.drawImage (strip, 0, 0, getWidth(), getHeight(), 0, frameHeight * shown, strip.getWidth(), frameHeight);
    // The last frame has no successor, so it is shown alone whatever the crossfade.
    if (crossfade > 0.0f && shown + 1 < frames)
    {
        g.setOpacity (juce::jmin (1.0f, crossfade));
        g.drawImage (strip, 0, 0, getWidth(), getHeight(), 0, frameHeight * (shown + 1), strip.getWidth(), frameHeight);
        g.setOpacity (1.0f);
    }
}

std::unique_ptr<juce::Component> makePassiveImage (const juce::Image& image)
{
    class ImgComp : public juce::Component
    {
    public:
        explicit ImgComp (const juce::Image& i) : image (i) { setInterceptsMouseClicks (false, false); }
        void paint (juce::Graphics& g) override
        {
            if (image.isValid())
                g.drawImage (image, getLocalBounds().toFloat());
        }

    private:
        juce::Image image;
    };
    return std::make_unique<ImgComp> (image);
}
} // namespace korvex
