// The picture behind each page: composed in design units, scaled once per size and kept.
#include "processor/PluginProcessor.h"
#include "ui/editor/ArtImages.h"
#include "ui/editor/CheckedJson.h"
#include "ui/editor/PageButton.h"
#include "ui/editor/PluginEditor.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
constexpr float boardScale = 1.0414333f;
const char* const cabPageImageNames[] = { "CAB A.png", "CAB B.png", "CAB C.png", "NO CAB.png" };

juce::String ampHeadImagePath (bool bankOn)
{
    return bankOn ? "revision/pages/KORVEX MARS ORIGINAL.png" : "revision/pages/KORVEX FEND ORIGINAL.png";
}

// The amplifier page's backdrop behind the head, in revision/pages.
juce::String ampPageBackdropName (int cab)
{
    // cab is a cabVariant result from 0 to 3: 1 gives "AMP CAB B.png", and 3 gives "DROVAK
    // FEET.png".
    return cab < 3 ? juce::String ("AMP ") + cabPageImageNames[cab] : juce::String ("DROVAK FEET.png");
}

template <typename Pixel>
void copyPixels (juce::uint8* dest, const juce::uint8* line, const std::vector<int>& columns, int w)
{
    auto* d = reinterpret_cast<Pixel*> (dest);
    // columns holds byte offsets, already multiplied by the pixel stride, so Pixel must be exactly
    // that stride in size.
    for (int x = 0; x < w; ++x)
        d[x] = *reinterpret_cast<const Pixel*> (line + columns[static_cast<size_t> (x)]);
}

// The nearest source pixel for every pixel of the top-left w x h of `into` (made when it is missing or
// too small, at least the canvas's size): a live resize's stand-in, made at a fraction of the cost of a
// transformed draw, into memory kept from step to step.
void nearestResample (const juce::Image& source, juce::Image& into, int w, int h)
{
    // Rows are copied as raw bytes, so the formats must match. Whatever lies beyond w x h is
    // undefined or left from an earlier step, so a caller may use the top-left part alone.
    if (! into.isValid() || into.getFormat() != source.getFormat() || into.getWidth() < w || into.getHeight() < h)
        into = juce::Image (source.getFormat(), juce::jmax (w, DesignCanvas::width), juce::jmax (h, DesignCanvas::height), false,
                            juce::SoftwareImageType());
    const juce::Image::BitmapData src (source, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData dst (into, 0, 0, w, h, juce::Image::BitmapData::writeOnly);
    const int stride = src.pixelStride;
    std::vector<int> columns (static_cast<size_t> (w));
    // Each target pixel takes the source pixel under its centre: from 2200 to 1100 wide, x = 0
    // reads column 1 and x = 1 reads column 3. w and h must be at least 1, since both are divided
    // by.
    for (int x = 0; x < w; ++x)
        columns[static_cast<size_t> (x)] = juce::jmin (src.width - 1, static_cast<int> ((2 * static_cast<juce::int64> (x) + 1) * src.width / (2 * w))) * stride;
    int lastRow = -1;
    for (int y = 0; y < h; ++y)
    {
        const int row = juce::jmin (src.height - 1, static_cast<int> ((2 * static_cast<juce::int64> (y) + 1) * src.height / (2 * h)));
        auto* d = dst.getLinePointer (y);
        // When enlarging, neighbouring target rows share a source row, and the one just written is
        // copied. From height 100 to 200, rows 0 and 1 both read source row 0. lastRow starts at
        // -1, so row 0 can't look for a row above it.
        if (row == lastRow)
        {
            std::memcpy (d, dst.getLinePointer (y - 1), static_cast<size_t> (w * stride));
            continue;
        }
        lastRow = row;
        const auto* line = src.getLinePointer (row);
        if (stride == 3)
            copyPixels<juce::PixelRGB> (d, line, columns, w);
        else if (stride == 4)
            copyPixels<juce::PixelARGB> (d, line, columns, w);
        else
            for (int x = 0; x < w; ++x, d += stride)
                std::memcpy (d, line + columns[static_cast<size_t> (x)], static_cast<size_t> (stride));
    }
}

juce::Rectangle<float> boardToDesign (juce::Rectangle<int> r, float verticalOrigin)
{
    // Scales about the point (1103, 775), then moves that point to height verticalOrigin. With
    // 762, a corner at (1103, 775) lands on (1103, 762), and one at x = 1203 lands near 1207.1.
    return { (static_cast<float> (r.getX()) - 1103.0f) * boardScale + 1103.0f, (static_cast<float> (r.getY()) - 775.0f) * boardScale + verticalOrigin,
             static_cast<float> (r.getWidth()) * boardScale, static_cast<float> (r.getHeight()) * boardScale };
}
} // namespace

int KorvexAudioProcessorEditor::cabVariant() const
{
    const auto* enable = processor.apvts.getRawParameterValue ("irenable");
    const auto* choice = processor.apvts.getRawParameterValue ("irChoice");
    // A missing parameter or a disabled irenable gives 3, the no-cabinet variant. The comparison
    // is negated so that a NaN counts as off too.
    if (enable == nullptr || choice == nullptr || ! (enable->load() > 0.5f))
        return 3;
    // irChoice counts from 1: 2 becomes variant 1, while 0 or 4 falls outside the range and
    // becomes 3.
    const int v = static_cast<int> (std::lround (choice->load())) - 1;
    return v >= 0 && v <= 2 ? v : 3;
}

int KorvexAudioProcessorEditor::pageArtVariantFor (int page) const
{
    switch (page)
    {
        // The bank doubles the four cab variants: cab 2 gives 2 with the bank off and 6 with it
        // on. The constants below belong to pages whose picture depends on neither.
        case ampPage: return cabVariant() + (isAmpBankOn() ? 4 : 0);
        case cabPage: return cabVariant();
        case postPage: return -1;
        default: return 0;
    }
}

juce::Image KorvexAudioProcessorEditor::pageArtImage (const juce::String& archivePath, bool shown)
{
    return shown ? korvex::art::image (archivePath) : artWhenReady (archivePath);
}

void KorvexAudioProcessorEditor::loadPageImage (juce::Graphics& g, const juce::String& fileName)
{
    const auto image = korvex::art::image ("revision/pages/" + fileName);
    if (! image.isValid())
        return;
    // The entry for the file name holds the x and y of the top-left corner in design units, so the
    // image has to be drawn before the page is scaled.
    const auto origin = korvex::json::member (pageOrigins, juce::Identifier (fileName), "pages/origins.json");
    if (! origin.isArray() || origin.size() < 2)
        return; // no place to draw it: left out rather than guessed
    const auto what = "pages/origins.json \"" + fileName + "\"";
    g.drawImageAt (image, korvex::json::intAt (origin, 0, 0, what), korvex::json::intAt (origin, 1, 0, what));
}

juce::Path KorvexAudioProcessorEditor::makeAmpPageClipPath()
{
    // The outline is in the head picture's own pixels, clockwise from the upper left, and its user
    // shifts it together with the picture.
    juce::Path p;
    p.startNewSubPath (74, 391);
    p.cubicTo (72, 353, 92, 340, 146, 340);
    for (const auto pt : { juce::Point<float> (416, 340), { 571, 328 }, { 577, 318 }, { 625, 313 } })
        p.lineTo (pt);
    p.cubicTo (817, 289, 1187, 289, 1376, 313);
    for (const auto pt : { juce::Point<float> (1417, 319), { 1424, 329 }, { 1591, 340 }, { 1845, 340 } })
        p.lineTo (pt);
    p.cubicTo (1906, 338, 1926, 353, 1926, 391);
    p.lineTo (1926, 1000);
    p.cubicTo (1925, 1030, 1910, 1045, 1870, 1044);
    for (const auto pt : { juce::Point<float> (1820, 1041), { 175, 1041 }, { 137, 1045 } })
        p.lineTo (pt);
    p.cubicTo (94, 1045, 74, 1031, 74, 999);
    p.closeSubPath();
    p.setUsingNonZeroWinding (true);
    return p;
}

juce::Image KorvexAudioProcessorEditor::composeAmpPageArt (bool bankOn)
{
    const auto source = korvex::art::image (ampHeadImagePath (bankOn));
    if (! source.isValid() || bankOn)
        return source; // nothing drawn over it: the shared art itself
    // Image objects share their pixels when assigned, so tinting without a copy would change the
    // shared art.
    auto result = source.createCopy();

    const auto pink = korvex::art::image ("revision/pages/KORVEX FEND PINK.png");
    juce::Image mask (juce::Image::ARGB, 2000, 1348, true, juce::SoftwareImageType());
    {
        const juce::Image::BitmapData src (source, juce::Image::BitmapData::readOnly);
        juce::Image::BitmapData dst (mask, juce::Image::BitmapData::writeOnly);
        // The limits are inclusive, and taking the last pixel of both images into account keeps
        // smaller art within range.
        const int maxX = juce::jmin (1926, src.width - 1, dst.width - 1), maxY = juce::jmin (1044, src.height - 1, dst.height - 1);
        for (int y = 340; y <= maxY; ++y)
            for (int x = 74; x <= maxX; ++x)
            {
                // The inner area gets no tint: x jumps to its right edge and the loop goes on at
                // 1858.
                if (x >= 143 && x <= 1857 && y >= 411 && y <= 980)
                {
                    x = 1857;
                    continue;
                }
                const auto c = src.getPixelColour (x, y); // unpremultiplied; a single-channel image reads as grey
                // d is how far both blue and green exceed red, so neutral and reddish pixels stay
                // out of the mask. Red 40, green 52, blue 49 gives d = 9, f = 0.5 and alpha 128. A
                // d of 3 or less adds nothing, and from 15 on the mask is opaque. The uint8 casts
                // pick the 0 to 255 form of withAlpha instead of the 0.0 to 1.0 one.
                const int d = juce::jmin (c.getBlue() - c.getRed(), c.getGreen() - c.getRed());
                const float f = static_cast<float> (d - 3) / 12.0f;
                if (f > 0.0f)
                    dst.setPixelColour (x, y, juce::Colours::white.withAlpha (f >= 1.0f ? static_cast<juce::uint8> (255)
                                                                                       : static_cast<juce::uint8> (std::lround (f * 255.0f))));
            }
    }
    if (pink.isValid())
    {
        juce::Graphics g (result);
        // The mask's alpha becomes the clip, so the pink picture, stretched over the whole head,
        // shows in proportion to it.
        g.reduceClipRegion (mask, {});
        g.drawImage (pink, result.getBounds().toFloat());
    }
    return result;
}

void KorvexAudioProcessorEditor::drawAmpPageBackground (juce::Graphics& g, bool bankOn)
{
    // Made once per process, each at its first use (message thread).
    static std::array<juce::Image, 2> heads;
    // Every editor in the process shares these two. An invalid result is not final: the next call
    // tries again.
    auto& head = heads[bankOn ? 1 : 0];
    if (! head.isValid())
        head = composeAmpPageArt (bankOn);
    juce::Graphics::ScopedSaveState state (g);
    // Clip and picture take the same offset; changing one alone would cut the head in the wrong
    // place.
    g.reduceClipRegion (makeAmpPageClipPath(), juce::AffineTransform::translation (103.0f, -33.0f));
    if (head.isValid())
        g.drawImageAt (head, 103, -33);
}

bool KorvexAudioProcessorEditor::fetchPageBackground()
{
    // composePageArt copies this picture without checking it, so its callers first need true from
    // here.
    if (! pageBackground.isValid())
        pageBackground = korvex::art::image ("revision/pages/BG ALL.png");
    return pageBackground.isValid();
}

juce::StringArray KorvexAudioProcessorEditor::firstFrameArt() const
{
    const int cab = cabVariant();
    const bool bankOn = isAmpBankOn();
    // The LEDs are wanted while the editor is built, the pages' art as the paint composes it and the
    // knob strip (the longest decode) last.
    juce::StringArray paths { "revision/common/original_gain_leds.png", "revision/pages/BG ALL.png" };
    paths.add (ampHeadImagePath (bankOn));
    paths.add ("legacy/Knob02_129.png");
    paths.add ("revision/pages/" + ampPageBackdropName (cab));
    // Mirrors composeAmpPageArt, which reads the pink picture with the bank off. This list has to
    // follow what the amp page composes.
    if (! bankOn)
        paths.add ("revision/pages/KORVEX FEND PINK.png");
    paths.add ("revision/pages/DROVAK CORD.png");
    return paths;
}

juce::Image KorvexAudioProcessorEditor::composePageArt (int page)
{
    // Layers go back to front onto a copy, so the kept background stays bare. The Graphics has its
    // own block and is finished before the picture is rescaled. A page without a branch here, such
    // as postPage, gets the background alone.
    auto art = pageBackground.createCopy();
    {
        juce::Graphics g (art);
        const int cab = cabVariant();
        if (page == pedalPage || page == fxPage)
        {
            g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
            const auto boardShadowImage = boardShadowPath.isEmpty() ? juce::Image() : korvex::art::image (boardShadowPath);
            const auto boardImage = boardImagePath.isEmpty() ? juce::Image() : korvex::art::image (boardImagePath);
            if (boardShadowImage.isValid())
                g.drawImage (boardShadowImage, boardToDesign (boardShadowBounds, 762.0f));
            if (boardImage.isValid())
                g.drawImage (boardImage, boardToDesign (boardBounds, 762.0f));
        }
        else if (page == cabPage)
            loadPageImage (g, cabPageImageNames[cab]);
        else if (page == ampPage)
        {
            loadPageImage (g, ampPageBackdropName (cab));
            drawAmpPageBackground (g, isAmpBankOn());
            loadPageImage (g, "DROVAK CORD.png");
        }
    }
    ++pageArtBuildCount;
    // Scale 0.5 gives 1100 x 675. preparePageArt compares against the same rounding; if the two
    // differed, the picture would be composed again on each settled call.
    const int w = DesignCanvas::roundScaled (2200.0f * designCanvas.scale), h = DesignCanvas::roundScaled (1350.0f * designCanvas.scale);
    if (w == art.getWidth() && h == art.getHeight())
        return art;
    return art.rescaled (juce::jmax (1, w), juce::jmax (1, h), juce::Graphics::highResamplingQuality);
}

bool KorvexAudioProcessorEditor::pageArtFits (const PageArt& art, int page, int variant) const
{
    // The board pages are drawn alike, so any valid picture in their slot will do. That relies on
    // pageArtFor not giving them a slot with another page's picture. Size is left to the callers.
    const bool board = page == pedalPage || page == fxPage;
    return art.image.isValid() && (board || (art.page == page && art.variant == variant));
}

bool KorvexAudioProcessorEditor::preparePageArt()
{
    if (! fetchPageBackground())
        return false;
    const int page = currentPage, variant = pageArtVariantFor (page);
    auto& cache = pageArtFor (page);
    const int w = DesignCanvas::roundScaled (2200.0f * designCanvas.scale), h = DesignCanvas::roundScaled (1350.0f * designCanvas.scale);
    // exchange stores the new size and returns the one from the previous call, so a size is
    // settled at the second call that sees it. Going from 1100 to 1200 wide, the first call keeps
    // the old picture and the next one composes. A picture of the wrong page or variant is
    // replaced even in mid-resize.
    const bool sizeSettled = std::exchange (pageArtSizeSeen, juce::Point<int> (w, h)) == juce::Point<int> (w, h);
    pageArtSizeSettled = sizeSettled;
    if (pageArtFits (cache, page, variant) && (cache.image.getWidth() == w && cache.image.getHeight() == h))
        return false;
    // A live resize: the kept picture is drawn stretched until the size stays for a tick.
    if (pageArtFits (cache, page, variant) && ! sizeSettled)
        return false;
    cache.image = composePageArt (page);
    cache.page = page;
    cache.variant = variant;
    stretchedPageArt = {};
    return true;
}

// Composes at most one page per call and returns true when it did, so the work can be spread out.
// False means nothing is left to build or the art isn't ready. The current page's slot is left to
// preparePageArt, and fxPage is not listed because it has the same board picture as pedalPage.
bool KorvexAudioProcessorEditor::prebuildPageArt()
{
    if (! fetchPageBackground() || ! korvex::art::waitForPrefetch (0))
        return false;
    const int w = DesignCanvas::roundScaled (2200.0f * designCanvas.scale), h = DesignCanvas::roundScaled (1350.0f * designCanvas.scale);
    for (int page : { ampPage, cabPage, postPage, pedalPage })
    {
        auto& cache = pageArtFor (page);
        if (&cache == &pageArtFor (currentPage))
            continue;
        const int variant = pageArtVariantFor (page);
        if (pageArtFits (cache, page, variant) && cache.image.getWidth() == w && cache.image.getHeight() == h)
            continue;
        cache.image = composePageArt (page);
        cache.page = page;
        cache.variant = variant;
        return true;
    }
    return false;
}

bool KorvexAudioProcessorEditor::prepareHiddenPages()
{
    if (! pageArtSizeSettled || ! korvex::art::waitForPrefetch (0))
        return false;
    // One piece of work per call: mic sprites first, then effects, then pedals. hasLibrary must
    // turn true after library(), otherwise each call would stop at the same sprite and the devices
    // would never get their turn.
    for (auto& sprite : cabMicSprites)
        if (sprite != nullptr && ! sprite->hasLibrary())
        {
            sprite->library();
            return true;
        }
    for (auto& device : effectDevices)
        if (device != nullptr && device->prepareScaledBase())
            return true;
    for (auto& device : pedalDevices)
        if (device != nullptr && device->prepareScaledBase())
            return true;
    return false;
}

void KorvexAudioProcessorEditor::paintShadows (juce::Graphics& g, int page)
{
    // The shadow picture extends cabShadowPad beyond the button, so it starts that far up and
    // left.
    if ((page == ampPage || page == cabPage) && cabShadow.isValid())
        for (auto& b : cabButtons)
            g.drawImageAt (cabShadow, b.getX() - cabShadowPad, b.getY() - cabShadowPad);
    if (page == pedalPage)
        for (auto& pedal : pedalDevices)
            if (pedal != nullptr && pedal->isVisible())
                pedal->drawPedalShadow (g, pedal->getBounds());
    if (page == fxPage)
    {
        g.setOpacity (1.0f);
        for (size_t i = 0; i < 2; ++i)
            if (auto* d = effectDevices[i].get())
                d->drawPedalShadow (g, d->getBounds());
    }
}

void KorvexAudioProcessorEditor::paintPageArt (juce::Graphics& g)
{
    // Without a background the window turns black, and neither shadows nor devices are painted.
    if (! fetchPageBackground())
    {
        g.fillAll (juce::Colours::black);
        return;
    }
    const int page = currentPage, variant = pageArtVariantFor (page);
    auto& cache = pageArtFor (page);
    const int w = DesignCanvas::roundScaled (2200.0f * designCanvas.scale), h = DesignCanvas::roundScaled (1350.0f * designCanvas.scale);
    if (! cache.image.isValid())
    {
        // Nothing to show yet: composed now, once. A new size, page or variant is composed by the
        // timer or the page switch; until then the kept picture is drawn scaled.
        cache.image = composePageArt (page);
        cache.page = page;
        cache.variant = variant;
        // Recorded so that the next preparePageArt takes this size as settled, if it hasn't
        // changed by then.
        pageArtSizeSeen = { w, h };
    }
    const juce::Rectangle<int> canvasArea (designCanvas.offsetX, designCanvas.offsetY, w, h);
    {
        // The saved state confines this clip to the margins; what follows has to draw on the
        // canvas.
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (getLocalBounds());
        g.excludeClipRegion (canvasArea);
        g.fillAll (juce::Colour (0xff15161a)); // the margins of a window of another shape
    }
    if (cache.image.getWidth() == w && cache.image.getHeight() == h)
        g.drawImageAt (cache.image, designCanvas.offsetX, designCanvas.offsetY);
    else
    {
        // A live resize: the kept picture at this size, made once per size until the timer composes it.
        const juce::Point<int> size (juce::jmax (1, w), juce::jmax (1, h));
        // Image equality compares the shared pixel data's identity, not its contents, so the test
        // is cheap and notices a recomposed picture. Keeping source also keeps that data alive, so
        // a new picture can't turn up at the same address.
        if (stretchedPageArt.source != cache.image || stretchedPageArt.size != size)
        {
            nearestResample (cache.image, stretchedPageArt.image, size.x, size.y);
            stretchedPageArt.source = cache.image;
            stretchedPageArt.size = size;
        }
        // The kept buffer can be larger than this step, so the source rectangle picks the part
        // just written.
        g.drawImage (stretchedPageArt.image, designCanvas.offsetX, designCanvas.offsetY, size.x, size.y, 0, 0, size.x, size.y);
    }
    // Shadows go over the page art and before paintDevicePages, so what that draws lies on top of
    // them.
    paintShadows (g, page);
    paintDevicePages (g);
}
