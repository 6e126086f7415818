/*
 * Resolves asset names to bytes, art paths and images, asking the skin archive first and the main
 * archive second, and makes the screens' typeface.
 */
#include "ui/controls/RevisionAssets.h"

#include "resources/EmbeddedResources.h"
#include "ui/editor/ArtImages.h"

#include "ScreenFontData.h"

namespace QarnRevision
{
const juce::MemoryBlock& loadRevisionAsset (const juce::String& name)
{
    if (const auto* skin = getSkinArchiveEntry (name))
        return *skin;
    return korvex::art::bytes ("revision/" + name);
}

juce::String revisionArtPath (const juce::String& name)
{
    return getSkinArchiveEntry (name) != nullptr ? "skin:" + name : "revision/" + name;
}

juce::Image loadRevisionImage (const juce::String& name)
{
    // An empty name means "no art" and gives a null image without a lookup.
    return name.isEmpty() ? juce::Image() : korvex::art::image (revisionArtPath (name));
}

juce::Typeface::Ptr createScreenTypeface()
{
    // The static holds a failure too: a font that can't be read is logged once and stays null for
    // later callers.
    static juce::Typeface::Ptr face = []
    {
        auto made = juce::Typeface::createSystemTypefaceFor (ScreenFontData::TunerDigital_ttf, ScreenFontData::TunerDigital_ttfSize);
        if (made == nullptr || made->getName().isEmpty())
        {
            juce::Logger::writeToLog ("Korvex: the screen font could not be read; screens use the default face");
            return juce::Typeface::Ptr();
        }
        return made;
    }();
    return face;
}
} // namespace QarnRevision
