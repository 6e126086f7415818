/*
 * Paints the kit's controls from SVG and PNG art combined with shapes and text drawn in code. A
 * recipe gets its scale from the caller or by dividing the width it is given by the width the art
 * was designed at, then multiplies its design coordinates by that scale. Text gets its font from
 * makeFigmaFont, often by way of drawFigmaText, so height and letter spacing scale together. The
 * typeface name and the toggle pictures are built on first use and kept for the process; nothing
 * else here is held between calls.
 */
#include "ui/controls/FigmaDrawing.h"

#include "ui/controls/FigmaArt.h"

#include <array>
#include <cmath>

namespace QarnFigma
{
namespace
{
constexpr std::array<juce::Point<float>, 10> starPoints { {
    { 19.0211f, 0.0f }, { 23.5114f, 13.8197f }, { 38.0423f, 13.8197f }, { 26.2866f, 22.3607f }, { 30.7768f, 36.1803f },
    { 19.0211f, 27.6393f }, { 7.26542f, 36.1803f }, { 11.7557f, 22.3607f }, { 0.0f, 13.8197f }, { 14.5308f, 13.8197f },
} };

int roundHalfAway (float v)
{
    // lround has no defined result for NaN or infinity, so those become 0. Halves go outwards: 2.5
    // gives 3 and -2.5 gives -3.
    return std::isfinite (v) ? static_cast<int> (std::lround (v)) : 0;
}

const juce::Colour knobGrey (0xffa3a3a3);
} // namespace

juce::Colour withAlphaOf (juce::Colour colour, float alpha)
{
    // The negated test sends NaN to 0 as well. The byte replaces the colour's own alpha and does
    // not multiply it: 0.6 gives 153 whatever the colour held before.
    const auto byte = ! (alpha > 0.0f) ? 0 : alpha >= 1.0f ? 255 : roundHalfAway (255.0f * alpha);
    return colour.withAlpha (static_cast<juce::uint8> (byte));
}

juce::Colour whiteAt (float alpha)
{
    return withAlphaOf (juce::Colours::white, alpha);
}

const juce::String& figmaTypefaceName()
{
    // JUCE on Linux draws nothing for a family it can't find: fall back to Arial's metric twin.
    static const juce::String name = []
    {
        // The installed fonts are searched once, on the first call, so a font added later is not
        // noticed while the process runs.
        const auto installed = juce::Font::findAllTypefaceNames();
        for (const char* family : { "Arial", "Liberation Sans" })
            if (installed.contains (family))
                return juce::String (family);
        return juce::Font::getDefaultSansSerifFontName();
    }();
    return name;
}

juce::Font makeFigmaFont (float size, int styleFlags, float letterSpacing, float scale)
{
    const float height = size * 1.117f;
    juce::Font font (figmaTypefaceName(), height * scale, styleFlags);
    // A kerning factor is a fraction of the font height, so the spacing is divided by the unscaled
    // height and then follows the scale by itself. Size 20 with spacing 2 gives height 22.34 and a
    // factor of about 0.09; at scale 0.5 the font is 11.17 high and the gap 1 pixel.
    font.setExtraKerningFactor (height > 0.0f ? letterSpacing / height : 0.0f);
    return font;
}

void drawFigmaText (juce::Graphics& g, const juce::String& text, float x, float y, float size, int styleFlags,
                    float letterSpacing, juce::Colour colour, bool centred, float scale)
{
    g.setColour (colour);
    g.setFont (makeFigmaFont (size, styleFlags, letterSpacing, scale));
    // x and y are already in pixels, while size and letterSpacing are design units. The 3000-pixel
    // width only leaves room for the line; the box starts at x, or has its middle there when
    // centred.
    const juce::Rectangle<float> box (centred ? x - 1500.0f : x, y + 0.0165f * size * scale, 3000.0f, 1.117f * size * scale);
    g.drawText (text, box, centred ? juce::Justification::centred : juce::Justification::centredLeft, false);
}

juce::Image getToggleImage (bool on)
{
    // Index 0 is off and 1 is on. An Image is a shared handle, so callers get the cached pixels
    // themselves and must not draw into them.
    static const std::array<juce::Image, 2> pictures = []
    {
        std::array<juce::Image, 2> made;
        const juce::Rectangle<float> full (0.0f, 0.0f, 176.0f, 176.0f);
        for (int index = 0; index < 2; ++index)
        {
            juce::Image image (juce::Image::ARGB, 176, 176, true, juce::SoftwareImageType());
            juce::Graphics g (image);
            if (index == 1)
            {
                stretchDrawFigmaSvg (g, "toggle_on.svg", full, 1.0f);
            }
            else
            {
                {
                    // The circle clips only the art; the state is restored before "OFF" is drawn,
                    // so the caption is not clipped.
                    juce::Graphics::ScopedSaveState state (g);
                    juce::Path circle;
                    circle.addEllipse (full);
                    g.reduceClipRegion (circle);
                    stretchDrawFigmaSvg (g, "toggle_off.svg", full, 1.0f);
                }
                g.setColour (whiteAt (0.6f));
                g.setFont (makeFigmaFont (10.88f, juce::Font::plain, 0.544f, 176.0f / 43.5596f));
                g.drawText ("OFF", juce::Rectangle<float> (89.21f - 1500.0f, 62.87f, 3000.0f, 49.10f), juce::Justification::centred, false);
            }
            made[static_cast<size_t> (index)] = image;
        }
        return made;
    }();
    return pictures[on ? 1 : 0];
}

juce::String knobRingText (int valueFormat, double value, float proportion)
{
    switch (valueFormat)
    {
        case 0: return {};
        case 1: return juce::String (value, 1) + " dB";
        case 2: return juce::String (static_cast<long long> (std::llround (value)));
        // The comparison is also false for NaN, which therefore reads "-inf".
        case 3: return value > -60.0 ? juce::String (value, 1) : juce::String ("-inf");
        // The percentage comes from the proportion, not the value, and has no sign after it: 0.25
        // gives "25". It is not clamped here, unlike the pointer's angle.
        default: return juce::String (static_cast<long long> (std::llround (100.0 * static_cast<double> (proportion))));
    }
}

void drawKnobRing (juce::Graphics& g, juce::Rectangle<float> area, float proportion, int ringSize, int valueFormat,
                   double value, float opacity)
{
    const float w = area.getWidth();
    const auto c = area.getCentre();
    stretchDrawFigmaSvg (g, ringSize == 65 ? "knob_ring_65.svg" : ringSize == 149 ? "knob_ring_149.svg" : "knob_ring_99.svg", area, opacity);

    {
        juce::Graphics::ScopedSaveState state (g);
        // The range is 240 degrees in radians, starting at -120. A proportion of 0.5 gives 0,
        // which leaves the pointer straight up, and 0.75 gives +60 degrees. The pointer is laid
        // out at the top of the ring and turned about the centre; the saved state keeps that
        // rotation off the text below.
        const float angle = juce::jlimit (0.0f, 1.0f, proportion) * 4.1887903f - 2.0943952f;
        g.addTransform (juce::AffineTransform::rotation (angle, c.x, c.y));
        g.setColour (withAlphaOf (knobGrey, opacity));
        g.fillRoundedRectangle (c.x - 0.02525f * w, area.getY() + 0.0808f * w, 0.0505f * w, 0.1313f * w, 0.0202f * w);
    }

    if (valueFormat == 0)
        return;
    const float t = ringSize == 149 ? 25.5f : 16.0f;
    // An unlisted ring size counts as 99 here and in the choice of art above, and the two must
    // agree for the text to fit its ring.
    const float k = w / static_cast<float> (ringSize == 65 || ringSize == 149 ? ringSize : 99);
    g.setColour (withAlphaOf (knobGrey, opacity));
    g.setFont (makeFigmaFont (t, juce::Font::plain, 0.1f * t, k));
    const juce::Rectangle<float> box (c.x + 0.05f * t * k - 1500.0f, c.y - 0.575f * t * k + 0.0165f * t * k, 3000.0f, 1.117f * t * k);
    g.drawText (knobRingText (valueFormat, value, proportion), box, juce::Justification::centred, false);
}

void drawOutlineGlow (juce::Graphics& g, juce::Rectangle<float> area, float alpha, float scale)
{
    // Insetting by 0.9, half the 1.8 stroke, puts the stroke's outer edge on the edge of the area.
    const auto r = area.reduced (0.9f * scale);
    g.setColour (whiteAt (0.03f * alpha));
    g.fillRoundedRectangle (r, 4.5f * scale);
    g.setColour (whiteAt (alpha));
    g.drawRoundedRectangle (r, 4.5f * scale, 1.8f * scale);
}

void drawPageIcon (juce::Graphics& g, juce::Rectangle<float> area, int icon, const juce::String& caption, bool framed,
                   bool selected, bool dimmed, bool highlighted, bool down)
{
    const float x = area.getX(), y = area.getY(), w = area.getWidth();
    // Used by icons 5 and 6 only, which ignore `framed` and `dimmed`.
    const float pressOpacity = selected ? 1.0f : (highlighted || down) ? 0.85f : 0.6f;

    if (icon == 5)
    {
        const float k = w / 66.0f;
        {
            juce::Graphics::ScopedSaveState state (g);
            // The picture is 58 units square but shows only through this 46 by 42 window, so its
            // margins are cut off. The clip takes whole pixels, hence the rounding.
            g.reduceClipRegion (roundHalfAway (x + 10.0f * k), roundHalfAway (y + 8.0f * k), roundHalfAway (46.0f * k), roundHalfAway (42.0f * k));
            g.setOpacity (pressOpacity);
            g.drawImage (createFigmaDrawable ("tuning_fork.png"), { x + 4.0f * k, y, 58.0f * k, 58.0f * k }, juce::RectanglePlacement::stretchToFit);
        }
        drawFigmaText (g, caption, x + 8.0f * k, y + 62.0f * k, 14.4f, juce::Font::plain, 0.0f, whiteAt (pressOpacity), false, k);
        return;
    }
    if (icon == 6)
    {
        // The caption is drawn at the icon's opacity too, as the design has it; nothing leaks to the caller.
        const float k = w / 79.0f;
        juce::Graphics::ScopedSaveState state (g);
        g.setOpacity (pressOpacity);
        g.drawImage (createFigmaDrawable ("midi.png"), { x + 10.0f * k, y + 10.0f * k, 59.0f * k, 59.0f * k }, juce::RectanglePlacement::stretchToFit);
        drawFigmaText (g, caption, x + 18.5f * k, y + 80.22f * k, 17.0f, juce::Font::plain, 1.7f, whiteAt (pressOpacity), false, k);
        return;
    }

    struct Face { const char* svg; float x, y, width, height, spacing; };
    // The row index is the icon number, so the order matters. Positions and sizes are units on a
    // face 99 wide.
    static constexpr Face faces[] = {
        { "icon_pedal.svg", 32.63f, 10.8f, 32.4f, 48.96f, 0.72f },
        { "icon_amp.svg", 21.78f, 10.8f, 55.44f, 48.96f, 1.44f },
        { "icon_cab.svg", 24.71f, 10.8f, 48.96f, 48.96f, 1.44f },
        { "icon_fx_inner.svg", 39.58f, 25.2f, 20.16f, 20.16f, 2.88f },
        { "icon_post.svg", 26.5f, 10.8f, 46.08f, 48.96f, 2.16f },
    };
    const auto& face = faces[icon >= 0 && icon <= 4 ? icon : 4];
    const float spacing = faces[juce::jlimit (0, 4, icon)].spacing;
    // The order sets the priority: a dimmed icon stays at 0.22 even when it is selected or under
    // the mouse.
    const float o = dimmed ? 0.22f : selected ? 1.0f : (highlighted || down) ? 0.7f : 0.4f;
    const float k = w / 99.0f;

    if (framed)
        drawOutlineGlow (g, area, 0.6f, k);
    if (icon == 3)
    {
        // Icon 3's art is only the inner symbol; its border is drawn here, inset by half the
        // stroke width.
        g.setColour (whiteAt (o));
        g.drawRoundedRectangle (juce::Rectangle<float> (x + 33.28f * k, y + 10.8f * k, 32.69f * k, 48.96f * k).reduced (0.691f * k), 4.32f * k, 1.382f * k);
    }
    // `lit` is true because `o` already carries the whole fade; with the art's own 0.4 groups left
    // in, an idle icon would come out at 0.16.
    stretchDrawFigmaSvg (g, face.svg, { x + face.x * k, y + face.y * k, face.width * k, face.height * k }, o, true);
    drawFigmaText (g, caption, x + w / 2.0f, y + 71.64f * k, 14.4f, selected ? juce::Font::bold : juce::Font::plain, spacing, whiteAt (o), true, k);
}

juce::Image makeFrostedBackdrop (const juce::Image& image)
{
    if (! image.isValid())
        return {};
    auto result = image;
    // The blur comes from the detail lost in halving. 800 x 600 shrinks to 50 x 37, and the
    // doubling below ends at 200 x 148, so the result is usually smaller than the source and has
    // to be stretched when drawn. An image under 8 pixels on either side is not halved and ends
    // four times its size.
    for (int i = 0; i < 4 && result.getWidth() >= 8 && result.getHeight() >= 8; ++i)
        result = result.rescaled (result.getWidth() / 2, result.getHeight() / 2, juce::Graphics::mediumResamplingQuality);
    for (int i = 0; i < 2; ++i)
        result = result.rescaled (result.getWidth() * 2, result.getHeight() * 2, juce::Graphics::highResamplingQuality);
    return result;
}

void drawGlassPanel (juce::Graphics& g, juce::Rectangle<float> area, float scale, const juce::Image& backdrop,
                     juce::Rectangle<float> backdropArea, bool withShadow)
{
    juce::Path panel;
    panel.addRoundedRectangle (area, 15.0f * scale);
    // The shadow goes first so that the panel covers its middle. The radius is kept at 1 or more
    // because DropShadow requires a positive one.
    if (withShadow)
        juce::DropShadow (juce::Colours::black.withAlpha (static_cast<juce::uint8> (102)), juce::jmax (1, roundHalfAway (36.0f * scale)),
                          { 0, roundHalfAway (14.0f * scale) })
            .drawForPath (g, panel);
    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (panel);
        g.setOpacity (1.0f);
        if (backdrop.isValid())
        {
            g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
            g.drawImage (backdrop, backdropArea, juce::RectanglePlacement::stretchToFit);
        }
        // This tint is about 62% opaque, so the backdrop shows through it; without a valid
        // backdrop, whatever was painted before shows through.
        g.setColour (juce::Colour (0x9e2b2b2bu));
        g.fillRect (area);
    }
    g.setColour (juce::Colour (0xff4c4c4cu));
    // Drawn after the clip is gone, which would otherwise cut the stroke at the panel's edge. The
    // half-pixel inset lines a one-pixel stroke up with whole pixels.
    g.drawRoundedRectangle (area.getX() + 0.5f, area.getY() + 0.5f, juce::jmax (0.0f, area.getWidth() - 1.0f),
                            juce::jmax (0.0f, area.getHeight() - 1.0f), 15.0f * scale, juce::jmax (1.0f, scale));
}

juce::Path favouriteStarPath (juce::Rectangle<float> area)
{
    juce::Path star;
    for (size_t i = 0; i < starPoints.size(); ++i)
    {
        // Each axis is scaled separately, so the star fills the area whatever its shape.
        const juce::Point<float> p (area.getX() + area.getWidth() * starPoints[i].x / 38.0423f,
                                    area.getY() + area.getHeight() * starPoints[i].y / 36.1803f);
        if (i == 0)
            star.startNewSubPath (p);
        else
            star.lineTo (p);
    }
    star.closeSubPath();
    return star;
}

void drawFavouriteStar (juce::Graphics& g, juce::Rectangle<float> area, bool filled, float opacity)
{
    if (filled)
        stretchDrawFigmaSvg (g, "star_filled.svg", area, opacity);
    else
        drawFigmaSvg (g, "star_outline.svg", area, favouriteStarPath (area), opacity);
}
} // namespace QarnFigma
