/*
 * Draws the page's knobs, bar meter and small pictures. The meter splits its work: setLevel stores
 * the level and the peak and asks for a repaint, and paint turns the stored values into pixels.
 * The section icons and the cabinet picture go through loadCleanImage, which keeps decoded
 * pictures in JUCE's image cache. The toggle comes from QarnFigma, and the pedal is drawn by code.
 */
#include "ui/controls/CleanTopUI.h"

#include "resources/EmbeddedResources.h"
#include "ui/controls/FigmaDrawing.h"
#include "ui/editor/ArtImages.h"

#include <cmath>

namespace CleanTopUI
{
void KnobLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float proportion, float, float, juce::Slider& slider)
{
    const bool inactive = ! slider.isEnabled() || static_cast<bool> (slider.getProperties().getWithDefault ("cleanInactive", false));
    const int format = static_cast<int> (slider.getProperties().getWithDefault ("figmaFormat", 0));
    const int ring = static_cast<int> (slider.getProperties().getWithDefault ("figmaRing", 99));
    // The ring gets a centred square of the shorter side: in a 100 x 80 slider it is 80 wide and
    // starts 10 right of x.
    const int size = juce::jmin (width, height);
    const juce::Rectangle<float> area (static_cast<float> (x) + static_cast<float> (width - size) / 2.0f,
                                       static_cast<float> (y) + static_cast<float> (height - size) / 2.0f,
                                       static_cast<float> (size), static_cast<float> (size));
    QarnFigma::drawKnobRing (g, area, proportion, ring, format, slider.getValue(), inactive ? 0.44f : 1.0f);
}

void LevelMeter::setLevel (float newLevel)
{
    // A non-finite level shows as nothing; the next finite one is shown as usual.
    const float a = std::isfinite (newLevel) ? juce::jlimit (0.0f, 1.0f, newLevel) : 0.0f;
    const double now = juce::Time::getMillisecondCounterHiRes();
    float newPeak = peak;
    // An equal level counts as a new peak too, so a steady signal keeps renewing the hold, even
    // when the repaint below is skipped.
    if (a >= peak)
    {
        newPeak = a;
        peakHoldEndMs = now + 1200.0;
    }
    else if (now > peakHoldEndMs)
    {
        // The step is per call, so the fall speed follows how often setLevel runs. The level is
        // the floor: a peak of 0.8 over a level of 0.795 goes to 0.795, not 0.788.
        newPeak = juce::jmax (peak - 0.012f, a);
    }
    // Returning before the fields are stored keeps the comparison against the last values taken
    // over, so many tiny steps still add up to a repaint.
    if (std::abs (a - level) < 0.002f && std::abs (newPeak - peak) < 0.0005f)
        return;
    level = a;
    peak = newPeak;
    repaint();
}

void LevelMeter::paint (juce::Graphics& g)
{
    const float w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight()), c = 0.1f * w;
    g.setColour (juce::Colour (0xffd9d9d9).withAlpha (0.05f));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, c);
    if (level > 0.001f)
    {
        const float b = level * h;
        g.setGradientFill (juce::ColourGradient (QarnFigma::whiteAt (0.4f), 0.0f, h - b,
                                                 QarnFigma::withAlphaOf (juce::Colour (0xff383838), 0.4f), 0.0f, h, false));
        g.fillRoundedRectangle (0.0f, h - b, w, b, c);
    }
    if (peak > 0.004f)
    {
        // From a peak of about 0.977 upward the marker would leave the top edge, so it stops at 0.
        const float y = juce::jmax (0.0f, h - peak * h - 0.022633744f * h);
        g.setColour (peak >= clipThreshold ? QarnFigma::withAlphaOf (juce::Colour (0xffff7a7a), 0.8f) : QarnFigma::whiteAt (0.8f));
        g.fillRoundedRectangle (0.0f, y, w, h / 150.0f, c);
    }
}

juce::Image loadCleanImage (const juce::String& name)
{
    const auto& bytes = korvex::art::bytes ("extras/clean/" + name + ".png");
    if (bytes.isEmpty())
        return {};
    // The key is the address of the bytes, not their content, so it identifies a picture only
    // while that block stays in place.
    const auto hash = static_cast<juce::int64> (reinterpret_cast<std::uintptr_t> (bytes.getData()));
    auto image = juce::ImageCache::getFromHashCode (hash);
    if (! image.isValid())
    {
        image = juce::ImageFileFormat::loadFrom (bytes.getData(), bytes.getSize());
        if (image.isValid())
            juce::ImageCache::addImageToCache (image, hash);
    }
    return image;
}

juce::Image iconImage (int index, bool on)
{
    // An index outside 0..3 takes the nearest icon: 7 with on set loads "icon3_on".
    return loadCleanImage ("icon" + juce::String (juce::jlimit (0, 3, index)) + (on ? "_on" : "_off"));
}

juce::Image cabImage (bool on)
{
    return loadCleanImage (on ? "cab_on" : "cab_off");
}

juce::Image toggleImage (bool on)
{
    return QarnFigma::getToggleImage (on);
}

juce::Image makePedalIcon (bool on)
{
    juce::Image image (juce::Image::ARGB, 90, 82, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.setColour (QarnFigma::whiteAt (on ? 0.95f : 0.68f));
    g.drawEllipse (13.0f, 9.0f, 64.0f, 64.0f, 4.0f);
    for (const auto centre : { juce::Point<float> (24, 40), { 30, 25 }, { 45, 19 }, { 60, 25 }, { 66, 40 } })
        g.fillEllipse (centre.x - 3.0f, centre.y - 3.0f, 6.0f, 6.0f);
    g.fillRoundedRectangle (39.0f, 63.0f, 12.0f, 7.0f, 2.0f);
    return image;
}
} // namespace CleanTopUI

std::unique_ptr<CleanTopUI::LevelMeter> makeLevelMeter()
{
    return std::make_unique<CleanTopUI::LevelMeter>();
}
