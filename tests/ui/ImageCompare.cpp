/*
 * Measures how far a snapshot is from its golden image, and reads and writes the image files. The
 * comparison makes one pass over the pixels, counting those beyond the tolerance while it paints
 * the diff picture; the verdict is left to Result::matches(). A size mismatch or an invalid image
 * ends it before any pixel is read.
 */
#include "ImageCompare.h"

#include <cstdlib>

ImageCompare::Result ImageCompare::compare (const juce::Image& golden, const juce::Image& actual)
{
    Result r;
    r.sameSize = golden.isValid() && actual.isValid() && golden.getBounds() == actual.getBounds();
    if (! r.sameSize)
        return r;

    const int w = golden.getWidth(), h = golden.getHeight();
    // Widened before the multiplication, so the product is computed as a long. At 1000 x 800 the
    // total is 800000 and matches() allows 4000 differing pixels.
    r.total = static_cast<long> (w) * h;
    r.diff = juce::Image (juce::Image::RGB, w, h, false, juce::SoftwareImageType());
    const juce::Image::BitmapData g (golden, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData a (actual, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData d (r.diff, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const auto cg = g.getPixelColour (x, y), ca = a.getPixelColour (x, y);
            const int worst = std::max ({ std::abs (cg.getRed() - ca.getRed()), std::abs (cg.getGreen() - ca.getGreen()),
                                          std::abs (cg.getBlue() - ca.getBlue()), std::abs (cg.getAlpha() - ca.getAlpha()) });
            r.worstChannel = std::max (r.worstChannel, worst);
            if (worst > channelFuzz)
            {
                ++r.differing;
                d.setPixelColour (x, y, juce::Colours::red);
            }
            else
                d.setPixelColour (x, y, cg.withMultipliedBrightness (0.35f).withAlpha (1.0f));
        }
    return r;
}

juce::Image ImageCompare::load (const juce::File& file)
{
    return juce::ImageFileFormat::loadFrom (file);
}

bool ImageCompare::save (const juce::Image& image, const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    // FileOutputStream appends to an existing file, so an old PNG would stay in front of the new
    // data.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    return out.openedOk() && png.writeImageToStream (image, out);
}
