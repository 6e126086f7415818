/*
 * Checks the table of embedded art, the lookup by name and the two ways of drawing from it: PNG
 * files as images and SVG files as drawables with a nominal size. Both kinds are cached, which the
 * tests show by comparing pixel pointers and entry addresses rather than contents. Unknown names
 * have to pass through each layer without drawing. The last test measures the opacity of the page
 * icons in their dim and lit forms.
 */
#include "ui/controls/FigmaArt.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace QarnFigma;

TEST (FigmaArt, TableHoldsTheTwentyFourFilesSortedWithTheirNominalSizes)
{
    const auto& table = figmaArtTable();
    // Strictly less in byte order, which rules out duplicates as well as wrong order. Capitals
    // would sort before small letters here.
    for (size_t i = 1; i < table.size(); ++i)
        EXPECT_LT (std::strcmp (table[i - 1].name.toRawUTF8(), table[i].name.toRawUTF8()), 0) << table[i].name;

    struct Size { const char* name; float w, h; };
    const Size sizes[] = {
        { "dropdown_arrow.png", 100, 100 }, { "icon_amp.svg", 55.44f, 48.9598f }, { "icon_cab.svg", 48.96f, 48.96f },
        { "icon_fx_inner.svg", 20.16f, 20.16f }, { "icon_pedal.svg", 32.4f, 48.9595f }, { "icon_post.svg", 46.08f, 48.9595f },
        { "knob_ring_149.svg", 149, 149 }, { "knob_ring_65.svg", 65.34f, 65.34f }, { "knob_ring_99.svg", 99, 99 },
        { "mic_frame.svg", 356, 705 }, { "mic_off.svg", 44, 44 }, { "mic_on.svg", 44.001f, 44.001f }, { "midi.png", 100, 100 },
        { "phase.svg", 44, 44 }, { "preset_next.svg", 27.3887f, 24.25f }, { "preset_prev.svg", 27.3887f, 24.25f },
        { "save.png", 100, 100 }, { "star_filled.svg", 38.0423f, 36.1803f }, { "star_outline.svg", 38.0423f, 36.1803f },
        { "toggle_off.svg", 43.5596f, 43.5596f }, { "toggle_on.svg", 43.5596f, 43.5596f }, { "trash.png", 100, 100 },
        { "tuning_fork.png", 100, 100 }, { "velmor_logo.png", 220, 169 },
    };
    // Together with the lookup of each name below, the equal count means the table holds these
    // files and no others.
    ASSERT_EQ (std::size (sizes), table.size());
    for (const auto& s : sizes)
    {
        SCOPED_TRACE (s.name);
        const auto row = lookupFigmaArt (s.name);
        ASSERT_NE (row.data, nullptr);
        EXPECT_GT (row.size, 0);
        if (juce::String (s.name).endsWith (".png"))
        {
            const auto image = createFigmaDrawable (s.name);
            ASSERT_TRUE (image.isValid());
            // PNG sizes are whole pixels, so the cast loses nothing; the fractional sizes belong
            // to SVG files and are compared as floats.
            EXPECT_EQ (image.getWidth(), static_cast<int> (s.w));
            EXPECT_EQ (image.getHeight(), static_cast<int> (s.h));
            EXPECT_TRUE (image.hasAlphaChannel());
            // Decoded once: the framework's cache hands back the same pixels.
            EXPECT_EQ (createFigmaDrawable (s.name).getPixelData(), image.getPixelData());
        }
        else
        {
            const auto& svg = getFigmaSvg (s.name, false);
            ASSERT_NE (svg.drawable, nullptr);
            EXPECT_FLOAT_EQ (svg.width, s.w);
            EXPECT_FLOAT_EQ (svg.height, s.h);
        }
    }
}

TEST (FigmaArt, LookupsAreExactAndUnknownArtDrawsNothing)
{
    // A different case, a trailing space and an empty name each miss, so names are neither trimmed
    // nor folded.
    for (const char* unknown : { "Save.png", "save.png ", "" })
    {
        const auto row = lookupFigmaArt (unknown);
        // A miss still returns a row carrying the name asked for; the null data pointer is what
        // marks it as unknown.
        EXPECT_EQ (row.name, unknown);
        EXPECT_EQ (row.data, nullptr);
        EXPECT_EQ (row.size, 0);
    }
    EXPECT_FALSE (createFigmaDrawable ("Save.png").isValid());

    const auto& missing = getFigmaSvg ("not_there.svg", false);
    EXPECT_EQ (missing.drawable, nullptr);
    EXPECT_EQ (missing.width, 1.0f);
    // The miss is cached too: a second request returns the same entry, with no drawable and a
    // width of 1 rather than 0.
    EXPECT_EQ (&getFigmaSvg ("not_there.svg", false), &missing);

    // A software image in ordinary memory, so pixels read back the same way on each platform. It
    // starts transparent, and alpha 0 afterwards means nothing was drawn.
    juce::Image img (juce::Image::ARGB, 20, 20, true, juce::SoftwareImageType());
    juce::Graphics g (img);
    stretchDrawFigmaSvg (g, "not_there.svg", { 0, 0, 20, 20 }, 1.0f);
    EXPECT_EQ (img.getPixelAt (10, 10).getAlpha(), 0);
}

TEST (FigmaArt, LitPageIconsAreSeparateEntriesDrawnFullyOpaque)
{
    // Draws an icon into a 98 x 98 image and returns the highest alpha found, so the result does
    // not depend on where the strokes lie.
    auto coverage = [] (const char* name, bool lit)
    {
        juce::Image img (juce::Image::ARGB, 98, 98, true, juce::SoftwareImageType());
        {
            juce::Graphics g (img);
            stretchDrawFigmaSvg (g, name, { 0, 0, 98, 98 }, 1.0f, lit);
        }
        int most = 0;
        for (int y = 0; y < img.getHeight(); ++y)
            for (int x = 0; x < img.getWidth(); ++x)
                most = std::max (most, static_cast<int> (img.getPixelAt (x, y).getAlpha()));
        return most;
    };
    for (const char* icon : { "icon_cab.svg", "icon_fx_inner.svg", "icon_pedal.svg", "icon_post.svg" })
    {
        SCOPED_TRACE (icon);
        // The lit form is cached separately from the dim one; sharing an entry would let whichever
        // was loaded first decide the look of both.
        EXPECT_NE (&getFigmaSvg (icon, true), &getFigmaSvg (icon, false));
        EXPECT_TRUE (juce::String::fromUTF8 (lookupFigmaArt (icon).data, lookupFigmaArt (icon).size).contains ("opacity=\"0.4\""));
        // The framework applies a group's opacity to each element, so overlapping strokes stack a little.
        EXPECT_LE (coverage (icon, false), 180);
        // The lit form has to come close to 255; the small margin allows for softened edges on
        // thin strokes.
        EXPECT_GE (coverage (icon, true), 240);
    }
}
