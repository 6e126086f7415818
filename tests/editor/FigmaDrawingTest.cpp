/*
 * Draws with the QarnFigma helpers into small in-memory images and reads single pixels back, next
 * to direct checks of the values they compute, such as alpha bytes, font heights and ring texts.
 * Most pictures are drawn in an inner block, so the juce::Graphics is gone before the pixels are
 * read. Most pixel checks compare summed channel brightness with loose limits, which leaves room
 * for antialiasing; exact colours are asked only at chosen pixels. The canvases are local to each
 * test, so the tests can run in any order.
 */
#include "ui/controls/FigmaDrawing.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace QarnFigma;

namespace
{
// The software image type keeps the pixels in ordinary memory, so getPixelAt reads back what was
// drawn without a native image in between. With the default opaque black fill, any brightness
// above 0 is ink from the code under test.
juce::Image canvas (int w, int h, juce::Colour fill = juce::Colours::black)
{
    juce::Image image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.fillAll (fill);
    return image;
}

// Ranges from 0 to 765 and ignores alpha, so a limit of 300 means an average of 100 per channel.
int brightness (juce::Colour c)
{
    return c.getRed() + c.getGreen() + c.getBlue();
}

// The brightest pixel of a rectangle.
int brightestIn (const juce::Image& image, juce::Rectangle<int> r)
{
    // Starting from 0 means an empty rectangle counts as black, and so does a pixel outside the
    // image, for which JUCE returns transparent black.
    int best = 0;
    for (int y = r.getY(); y < r.getBottom(); ++y)
        for (int x = r.getX(); x < r.getRight(); ++x)
            best = std::max (best, brightness (image.getPixelAt (x, y)));
    return best;
}
} // namespace

TEST (FigmaDrawing, AlphasAndFontsFollowTheDesignUnits)
{
    struct AlphaCase { float a; int byte; };
    // Alpha is the rounded share of 255: 0.3 gives 76.5 and so 77, 0.68 gives 173.4 and so 173.
    // Values outside 0 to 1 are clamped, and NaN must end as 0 instead of reaching an integer
    // conversion.
    for (const auto& c : { AlphaCase { -0.5f, 0 }, { 0.0f, 0 }, { 0.3f, 77 }, { 0.68f, 173 }, { 1.0f, 255 }, { 3.0f, 255 }, { std::nanf (""), 0 } })
        EXPECT_EQ (whiteAt (c.a).getAlpha(), c.byte) << c.a;

    struct FontCase { float size, spacing, scale; };
    for (const auto& c : { FontCase { 17.0f, 0.85f, 0.5f }, { 20.0f, 2.0f, 1.0f }, { 14.4f, 0.0f, 0.8f } })
    {
        const auto font = makeFigmaFont (c.size, juce::Font::bold, c.spacing, c.scale);
        // For 17 at scale 0.5 the height is 17 * 1.117 * 0.5, about 9.49.
        EXPECT_NEAR (font.getHeight(), c.size * 1.117f * c.scale, 1.0e-4f) << c.size;
        // JUCE takes kerning as a share of the font height, so the scale cancels out: 0.85 / (17 *
        // 1.117) is about 0.045 at every scale.
        EXPECT_NEAR (font.getExtraKerningFactor(), c.spacing / (c.size * 1.117f), 1.0e-6f) << c.size;
        EXPECT_TRUE (font.isBold());
    }
    // No size divides nothing by zero; the face is one that draws on this system.
    EXPECT_EQ (makeFigmaFont (0.0f, 0, 1.0f, 1.0f).getExtraKerningFactor(), 0.0f);
    // Six letters wider than 20 px show that the face has real glyphs; a failure prints the
    // typeface name that was picked.
    EXPECT_GT (makeFigmaFont (17.0f, 0, 0.0f, 1.0f).getStringWidthFloat ("OUTPUT"), 20.0f) << figmaTypefaceName();

    // Left text starts at x; centred text is centred on x.
    auto left = canvas (400, 60), centred = canvas (400, 60);
    {
        // Each context draws into its own image, and both end with this block, before the columns
        // are scanned.
        juce::Graphics g (left);
        drawFigmaText (g, "GATE", 100.0f, 10.0f, 17.0f, juce::Font::bold, 0.85f, juce::Colours::white, false, 1.0f);
        juce::Graphics h (centred);
        drawFigmaText (h, "GATE", 200.0f, 10.0f, 17.0f, juce::Font::bold, 0.85f, juce::Colours::white, true, 1.0f);
    }
    auto inkColumns = [] (const juce::Image& image)
    {
        // A default range is 0 to 0. The first bright column has to replace it, because a union
        // with it could stretch the start back to column 0.
        juce::Range<int> ink;
        for (int x = 0; x < image.getWidth(); ++x)
            if (brightestIn (image, { x, 0, 1, image.getHeight() }) > 200)
                ink = ink.isEmpty() ? juce::Range<int> (x, x + 1) : ink.getUnionWith (juce::Range<int> (x, x + 1));
        return ink;
    };
    const auto l = inkColumns (left), c = inkColumns (centred);
    EXPECT_NEAR (l.getStart(), 100, 3);
    // The range end is exclusive, so half the sum of start and end is the true middle of the ink.
    // The 3 px tolerance covers side bearings and the kerning after the last letter.
    EXPECT_NEAR ((c.getStart() + c.getEnd()) / 2.0, 200.0, 3.0);
}

TEST (FigmaDrawing, KnobTextsAndPointer)
{
    struct TextCase { int format; double value; float proportion; const char* text; };
    // Formats 1 to 3 use the value and 4 and 9 the proportion, as a percentage that is not
    // clamped: 1.2 reads 120 and -0.1 reads -10. Format 2 rounds halves away from zero, so -2.5
    // reads -3. In format 3, -59.95 still rounds to the text -60.0, while -60 itself already reads
    // -inf.
    const TextCase texts[] = {
        { 0, 3.0, 0.5f, "" },        { 1, 2.46, 0.0f, "2.5 dB" }, { 1, -12.0, 0.0f, "-12.0 dB" },
        { 2, 2.5, 0.0f, "3" },       { 2, -2.5, 0.0f, "-3" },     { 3, -59.95, 0.0f, "-60.0" },
        { 3, -60.0, 0.0f, "-inf" },  { 3, -80.0, 0.0f, "-inf" },  { 4, 0.0, 0.37f, "37" },
        { 9, 0.0, 1.2f, "120" },     { 4, 0.0, -0.1f, "-10" },
    };
    for (const auto& t : texts)
        EXPECT_EQ (knobRingText (t.format, t.value, t.proportion), juce::String (t.text)) << t.format << " " << t.value;

    // The pointer: straight up at the middle of the travel, 120 degrees to either side at the ends.
    auto pointerAt = [] (float proportion)
    {
        auto image = canvas (200, 200);
        juce::Graphics g (image);
        drawKnobRing (g, { 0.0f, 0.0f, 200.0f, 200.0f }, proportion, 99, 0, 0.0, 1.0f);
        return image;
    };
    // The centre is at (100, 100), so this narrow window straight above it is lit only when the
    // pointer stands upright.
    const auto top = juce::Rectangle<int> (96, 20, 8, 20);
    EXPECT_GT (brightestIn (pointerAt (0.5f), top), 300);
    EXPECT_LT (brightestIn (pointerAt (0.0f), top), 100);
    // At 0 the pointer is up-left of the centre's lower half: mirrored by 1, which points lower right.
    const auto lowLeft = juce::Rectangle<int> (30, 115, 30, 30), lowRight = juce::Rectangle<int> (140, 115, 30, 30);
    // A pointer 120 degrees from upright runs about 0.87 across and 0.5 down. At 60 px from the
    // centre that is near (48, 130) for proportion 0, inside lowLeft, and near (152, 130) for 1,
    // inside lowRight.
    EXPECT_GT (brightestIn (pointerAt (0.0f), lowLeft), 300);
    EXPECT_LT (brightestIn (pointerAt (0.0f), lowRight), 100);
    EXPECT_GT (brightestIn (pointerAt (1.0f), lowRight), 300);
    EXPECT_EQ (brightestIn (pointerAt (7.0f), lowRight), brightestIn (pointerAt (1.0f), lowRight)) << "clamped";
}

TEST (FigmaDrawing, TogglePicturesAreMadeOnceAndTheOffRingStaysInsideItsCircle)
{
    const auto off = getToggleImage (false), on = getToggleImage (true);
    // Asserted, because the fixed pixel positions below mean nothing at another size.
    ASSERT_EQ (off.getBounds(), juce::Rectangle<int> (0, 0, 176, 176));
    ASSERT_EQ (on.getBounds(), off.getBounds());
    // Copies of a juce::Image share their pixel data, so equal pointers prove that the second call
    // returned the stored picture and did not draw it again.
    EXPECT_EQ (getToggleImage (false).getPixelData(), off.getPixelData());
    EXPECT_EQ (getToggleImage (true).getPixelData(), on.getPixelData());
    EXPECT_NE (on.getPixelData(), off.getPixelData());
    // Corners lie outside the inscribed circle: untouched.
    for (const auto p : { juce::Point<int> (2, 2), juce::Point<int> (173, 2), juce::Point<int> (2, 173), juce::Point<int> (173, 173) })
        EXPECT_EQ (off.getPixelAt (p.x, p.y).getAlpha(), 0) << p.toString();
    // The "OFF" text sits around the middle.
    int ink = 0;
    // Ink is counted by alpha here, since the picture has a transparent ground and brightness
    // would miss dark text.
    for (int y = 70; y < 105; ++y)
        for (int x = 60; x < 120; ++x)
            ink += off.getPixelAt (x, y).getAlpha() > 100 ? 1 : 0;
    EXPECT_GT (ink, 50);
}

TEST (FigmaDrawing, FrostedBackdropSizes)
{
    // An invalid source must give an invalid result, with no attempt to scale a picture of size
    // zero.
    EXPECT_FALSE (makeFrostedBackdrop ({}).isValid());
    struct Case { int w, h, outW, outH; };
    // The expected sizes fit whole-number halving while both sides are at least 8, at most four
    // times, followed by an enlargement by 4. So 100x60 goes 50x30, 25x15, 12x7 and ends at 48x28,
    // while 2200x1350 stops after four halvings at 137x84 and ends at 548x336.
    for (const auto& c : { Case { 7, 7, 28, 28 }, Case { 100, 60, 48, 28 }, Case { 2200, 1350, 548, 336 }, Case { 8, 8, 16, 16 } })
    {
        const auto frosted = makeFrostedBackdrop (canvas (c.w, c.h, juce::Colours::red));
        EXPECT_EQ (frosted.getWidth(), c.outW) << c.w << "x" << c.h;
        EXPECT_EQ (frosted.getHeight(), c.outH) << c.w << "x" << c.h;
    }
}

TEST (FigmaDrawing, PanelsGlowsAndStars)
{
    // Glass panel: the fill over the backdrop inside, the outline at its edge, the shadow below it.
    auto image = canvas (300, 200, juce::Colours::white), unshadowed = canvas (300, 200, juce::Colours::white);
    {
        // The two panels differ only in the last argument, so a difference below the panel comes
        // from the shadow.
        juce::Graphics g (image);
        drawGlassPanel (g, { 50.0f, 40.0f, 200.0f, 100.0f }, 1.0f, {}, {}, true);
        juce::Graphics h (unshadowed);
        drawGlassPanel (h, { 50.0f, 40.0f, 200.0f, 100.0f }, 1.0f, {}, {}, false);
    }
    // The panel ends at y 140, so this pixel lies 10 px beneath it and stays white without a
    // shadow.
    EXPECT_EQ (unshadowed.getPixelAt (150, 150), juce::Colours::white);
    const auto inside = unshadowed.getPixelAt (150, 90);
    // The fill has alpha 0x9e, about 62 percent: 43 * 0.62 + 255 * 0.38 is roughly 124. The fill
    // is grey, so comparing one channel is enough, and 2 steps are left for rounding in the blend.
    const auto expected = juce::Colours::white.overlaidWith (juce::Colour (0x9e2b2b2bu));
    EXPECT_NEAR (inside.getRed(), expected.getRed(), 2);
    EXPECT_EQ (image.getPixelAt (150, 40), juce::Colour (0xff4c4c4cu));
    EXPECT_LT (brightness (image.getPixelAt (150, 150)), brightness (juce::Colours::white)) << "the shadow falls below";
    EXPECT_EQ (image.getPixelAt (5, 5), juce::Colours::white);

    // Outline glow: the rim at the given alpha, a faint fill.
    auto glow = canvas (100, 100);
    {
        juce::Graphics g (glow);
        drawOutlineGlow (g, { 0.0f, 0.0f, 100.0f, 100.0f }, 1.0f, 1.0f);
    }
    EXPECT_GT (brightness (glow.getPixelAt (50, 1)), 500);
    EXPECT_LT (brightness (glow.getPixelAt (50, 50)), 30);

    // The outline star draws only inside the star: nothing beyond its points.
    auto star = canvas (152, 144);
    {
        juce::Graphics g (star);
        drawFavouriteStar (g, { 0.0f, 0.0f, 152.0f, 144.0f }, false, 1.0f);
    }
    // Built from the same bounds as the drawing, so the path and the picture share coordinates.
    const auto path = favouriteStarPath ({ 0.0f, 0.0f, 152.0f, 144.0f });
    int outside = 0, onTheStar = 0;
    for (int y = 0; y < 144; ++y)
        for (int x = 0; x < 152; ++x)
        {
            const bool lit = brightness (star.getPixelAt (x, y)) > 60;
            // Pixel (x, y) covers a whole square, and its middle at +0.5 is the point to test
            // against the path.
            const juce::Point<float> centre (static_cast<float> (x) + 0.5f, static_cast<float> (y) + 0.5f);
            const bool in = path.contains (centre);
            juce::Point<float> nearest;
            path.getNearestPoint (centre, nearest);
            // A lit pixel counts as outside only when it is more than 1 px from the outline, so
            // the antialiased rim is accepted.
            outside += lit && ! in && nearest.getDistanceFrom (centre) > 1.0f ? 1 : 0;
            onTheStar += lit ? 1 : 0;
        }
    // Without this lower bound an empty picture would pass the check for stray pixels.
    EXPECT_GT (onTheStar, 100);
    EXPECT_EQ (outside, 0);
}

TEST (FigmaDrawing, PageIconsFollowTheirState)
{
    // A fresh black canvas for each call keeps one state from showing through in the next; only
    // the icon and these two flags vary.
    auto face = [] (int icon, bool selected, bool dimmed)
    {
        auto image = canvas (99, 99);
        juce::Graphics g (image);
        drawPageIcon (g, { 0.0f, 0.0f, 99.0f, 99.0f }, icon, "AMP", false, selected, dimmed, false, false);
        return image;
    };
    const juce::Rectangle<int> glyph (22, 11, 55, 49);
    // Icons 5 and 6 have checks of their own below. For the others the order must hold strictly,
    // and a dimmed icon has to remain visible.
    for (int icon : { 0, 1, 2, 3, 4, 9 })
    {
        const int selected = brightestIn (face (icon, true, false), glyph);
        const int plain = brightestIn (face (icon, false, false), glyph);
        const int dimmed = brightestIn (face (icon, false, true), glyph);
        EXPECT_GT (selected, plain) << icon;
        EXPECT_GT (plain, dimmed) << icon;
        EXPECT_GT (dimmed, 0) << icon;
    }
    // The tuning fork is clipped to its window: nothing left of x 10k.
    auto fork = canvas (66, 90);
    {
        juce::Graphics g (fork);
        drawPageIcon (g, { 0.0f, 0.0f, 66.0f, 90.0f }, 5, {}, false, true, false, false, false);
    }
    EXPECT_EQ (brightestIn (fork, { 0, 0, 10, 58 }), 0);
    // Shows that the fork was drawn at all, since the empty strip on the left would also pass on a
    // blank canvas.
    EXPECT_GT (brightestIn (fork, { 10, 8, 46, 42 }), 0);
    // The MIDI icon leaves the caller's opacity as it was.
    auto midi = canvas (79, 100);
    {
        juce::Graphics g (midi);
        drawPageIcon (g, { 0.0f, 0.0f, 79.0f, 100.0f }, 6, "MIDI", false, false, false, false, false);
        // Leftover transparency would mix this white with the black canvas and turn the pixel
        // grey.
        g.setColour (juce::Colours::white);
        g.fillRect (0, 0, 4, 4);
    }
    EXPECT_EQ (midi.getPixelAt (1, 1), juce::Colours::white);
}
