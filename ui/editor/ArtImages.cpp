#include "ui/editor/ArtImages.h"

#include "resources/EmbeddedResources.h"

#include <map>
#include <mutex>

namespace korvex::art
{
namespace
{
struct Cache
{
    std::mutex lock;
    std::map<juce::String, juce::Image> images;
    std::size_t bytes = 0;
};

Cache& cache()
{
    static Cache c;
    return c;
}

juce::Image decode (const juce::MemoryBlock& bytes)
{
    if (bytes.isEmpty())
        return {};
    juce::MemoryInputStream in (bytes, false);
    auto* format = juce::ImageFileFormat::findImageFormatForStream (in);
    if (format == nullptr)
        return {};
    in.setPosition (0);
    auto decoded = format->decodeImage (in);
    if (! decoded.isValid())
        return {};
    // The decoder's own image type may be a native one; keep a software copy.
    juce::Image soft (juce::Image::ARGB, decoded.getWidth(), decoded.getHeight(), true, juce::SoftwareImageType());
    {
        juce::Graphics g (soft);
        g.drawImageAt (decoded, 0, 0);
    }
    return soft;
}
} // namespace

juce::Image image (const juce::String& archivePath)
{
    auto& c = cache();
    const std::lock_guard<std::mutex> guard (c.lock);
    if (auto found = c.images.find (archivePath); found != c.images.end())
        return found->second;

    auto decoded = decode (getAssetArchiveEntry (archivePath));
    if (decoded.isValid())
        c.bytes += static_cast<std::size_t> (decoded.getWidth()) * static_cast<std::size_t> (decoded.getHeight()) * 4u;
    else
        juce::Logger::writeToLog ("Korvex: missing art " + archivePath);
    c.images.emplace (archivePath, decoded); // a missing image is looked up once, too
    return decoded;
}

std::size_t decodedBytes()
{
    auto& c = cache();
    const std::lock_guard<std::mutex> guard (c.lock);
    return c.bytes;
}
} // namespace korvex::art
