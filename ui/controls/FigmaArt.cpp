/*
 * Finds built-in art by file name and draws it. Bitmaps go from the table through
 * createFigmaDrawable into JUCE's image cache, while SVGs are parsed once by getFigmaSvg and kept
 * in its own map. The two drawing functions share that map, the clipped one calling the stretching
 * one. An unknown name leads to an empty result and nothing drawn.
 */
#include "ui/controls/FigmaArt.h"

#include <DesignKitData.h>

#include <map>

namespace QarnFigma
{
const std::array<FigmaArt, 24>& figmaArtTable()
{
    using namespace DesignKitData;
    // A new picture needs its row here and the count raised in both array types, since surplus
    // rows do not compile. The lookup compares every name in turn and does not rely on the order.
    static const std::array<FigmaArt, 24> table { {
        { "dropdown_arrow.png", dropdown_arrow_png, dropdown_arrow_pngSize },
        { "icon_amp.svg", icon_amp_svg, icon_amp_svgSize },
        { "icon_cab.svg", icon_cab_svg, icon_cab_svgSize },
        { "icon_fx_inner.svg", icon_fx_inner_svg, icon_fx_inner_svgSize },
        { "icon_pedal.svg", icon_pedal_svg, icon_pedal_svgSize },
        { "icon_post.svg", icon_post_svg, icon_post_svgSize },
        { "knob_ring_149.svg", knob_ring_149_svg, knob_ring_149_svgSize },
        { "knob_ring_65.svg", knob_ring_65_svg, knob_ring_65_svgSize },
        { "knob_ring_99.svg", knob_ring_99_svg, knob_ring_99_svgSize },
        { "mic_frame.svg", mic_frame_svg, mic_frame_svgSize },
        { "mic_off.svg", mic_off_svg, mic_off_svgSize },
        { "mic_on.svg", mic_on_svg, mic_on_svgSize },
        { "midi.png", midi_png, midi_pngSize },
        { "phase.svg", phase_svg, phase_svgSize },
        { "preset_next.svg", preset_next_svg, preset_next_svgSize },
        { "preset_prev.svg", preset_prev_svg, preset_prev_svgSize },
        { "save.png", save_png, save_pngSize },
        { "star_filled.svg", star_filled_svg, star_filled_svgSize },
        { "star_outline.svg", star_outline_svg, star_outline_svgSize },
        { "toggle_off.svg", toggle_off_svg, toggle_off_svgSize },
        { "toggle_on.svg", toggle_on_svg, toggle_on_svgSize },
        { "trash.png", trash_png, trash_pngSize },
        { "tuning_fork.png", tuning_fork_png, tuning_fork_pngSize },
        { "velmor_logo.png", velmor_logo_png, velmor_logo_pngSize },
    } };
    return table;
}

FigmaArt lookupFigmaArt (const juce::String& name)
{
    for (const auto& row : figmaArtTable())
        if (name == row.name)
            return row;
    // A miss keeps the requested name but has null data, which is what callers test.
    return { name, nullptr, 0 };
}

juce::Image createFigmaDrawable (const juce::String& name)
{
    const auto row = lookupFigmaArt (name);
    if (row.data == nullptr || row.size <= 0)
        return {};
    // Yields a bitmap despite the function's name, so it suits the PNG rows; JUCE's image formats
    // do not decode SVG. The cache decodes the same data once while it holds the picture.
    return juce::ImageCache::getFromMemory (row.data, row.size);
}

const FigmaSvg& getFigmaSvg (const juce::String& name, bool lit)
{
    // Keyed by name ("#lit" for the lit variant). An entry that failed is not parsed again: the
    // built-in bytes never change, and the page buttons ask on every paint.
    struct Entry
    {
        FigmaSvg svg;
        bool tried = false;
    };
    // Map entries do not move when others are added, so returned references stay valid. There is
    // no lock, so calls must not overlap on different threads.
    static std::map<juce::String, Entry> cache;
    auto& entry = cache[lit ? name + "#lit" : name];
    if (entry.tried)
        return entry.svg;
    entry.tried = true;

    const auto row = lookupFigmaArt (name);
    auto text = row.data != nullptr ? juce::String::fromUTF8 (row.data, row.size < 0 ? -1 : row.size) : juce::String();
    // A plain text match: it also turns fill-opacity="0.4" into 1, but leaves other spellings such
    // as ".4" dim.
    if (lit)
        text = text.replace ("opacity=\"0.4\"", "opacity=\"1\"");
    if (auto xml = juce::parseXML (text))
    {
        // At least 1, because stretchDrawFigmaSvg divides by both sizes.
        entry.svg.width = juce::jmax (1.0f, static_cast<float> (xml->getDoubleAttribute ("width", 1.0)));
        entry.svg.height = juce::jmax (1.0f, static_cast<float> (xml->getDoubleAttribute ("height", 1.0)));
        entry.svg.drawable = juce::Drawable::createFromSVG (*xml);
    }
    return entry.svg;
}

void stretchDrawFigmaSvg (juce::Graphics& g, const juce::String& name, juce::Rectangle<float> area, float opacity, bool lit)
{
    const auto& svg = getFigmaSvg (name, lit);
    if (svg.drawable == nullptr)
        return;
    // Scaling comes first, so the offset is not scaled. Art of 100 x 50 in an area of 200 x 50 at
    // (10, 20) doubles in width only, then moves there; proportions are not kept.
    svg.drawable->draw (g, opacity, juce::AffineTransform::scale (area.getWidth() / svg.width, area.getHeight() / svg.height)
                                        .translated (area.getX(), area.getY()));
}

void drawFigmaSvg (juce::Graphics& g, const juce::String& name, juce::Rectangle<float> area, const juce::Path& clipPath, float opacity)
{
    // Restores the caller's clip region on return; without it the path would go on cutting later
    // drawing.
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (clipPath);
    stretchDrawFigmaSvg (g, name, area, opacity);
}
} // namespace QarnFigma
