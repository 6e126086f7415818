#include "ui/editor/ArtImages.h"

#include "resources/EmbeddedResources.h"

#include <map>
#include <mutex>
#include <cstring>
#include <set>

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

struct Withheld
{
    std::mutex lock;
    std::set<juce::String> paths;
    bool placeholders = false;
};

Withheld& withheld()
{
    static Withheld w;
    return w;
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
juce::Image placeholder (const juce::String& archivePath, const juce::MemoryBlock& bytes)
{
    // The size from the PNG header, without decoding.
    const auto* b = static_cast<const juce::uint8*> (bytes.getData());
    if (bytes.getSize() < 24 || std::memcmp (b + 12, "IHDR", 4) != 0)
        return {};
    auto be32 = [] (const juce::uint8* p) { return static_cast<int> ((p[0] << 24) | (p[1] << 16) | (p[2] << 8) | p[3]); };
    const int w = be32 (b + 16), h = be32 (b + 20);
    if (w <= 0 || h <= 0 || w > 8192 || h > 32768)
        return {};

    const auto tone = juce::Colour (static_cast<juce::uint32> (archivePath.hashCode()) | 0xff000000u).withSaturation (0.35f).withBrightness (0.45f);
    juce::Image img (juce::Image::ARGB, w, h, false, juce::SoftwareImageType());
    juce::Graphics g (img);
    g.fillAll (tone);
    g.setColour (tone.darker (0.5f));
    for (int x = 0; x < w; x += 50)
        g.fillRect (x, 0, 1, h);
    for (int y = 0; y < h; y += 50)
        g.fillRect (0, y, w, 1);
    g.setColour (tone.brighter (0.8f));
    g.drawRect (0, 0, w, h, 2);
    return img;
}
} // namespace

juce::Image image (const juce::String& archivePath)
{
    auto& c = cache();
    const std::lock_guard<std::mutex> guard (c.lock);
    if (auto found = c.images.find (archivePath); found != c.images.end())
        return found->second;

    bool standIn = false;
    {
        auto& w = withheld();
        const std::lock_guard<std::mutex> guard (w.lock);
        standIn = w.placeholders;
    }
    auto decoded = standIn ? placeholder (archivePath, bytes (archivePath)) : decode (bytes (archivePath));
    if (decoded.isValid())
        c.bytes += static_cast<std::size_t> (decoded.getWidth()) * static_cast<std::size_t> (decoded.getHeight()) * 4u;
    else
        juce::Logger::writeToLog ("Korvex: missing art " + archivePath);
    c.images.emplace (archivePath, decoded); // a missing image is looked up once, too
    return decoded;
}

const juce::MemoryBlock& bytes (const juce::String& archivePath)
{
    static const juce::MemoryBlock none;
    auto& w = withheld();
    {
        const std::lock_guard<std::mutex> guard (w.lock);
        if (w.paths.count (archivePath) != 0)
            return none;
    }
    return getAssetArchiveEntry (archivePath);
}

void withhold (const juce::String& archivePath)
{
    auto& w = withheld();
    const std::lock_guard<std::mutex> guard (w.lock);
    w.paths.insert (archivePath);
}

void usePlaceholders()
{
    auto& w = withheld();
    const std::lock_guard<std::mutex> guard (w.lock);
    w.placeholders = true;
}

std::size_t decodedBytes()
{
    auto& c = cache();
    const std::lock_guard<std::mutex> guard (c.lock);
    return c.bytes;
}
} // namespace korvex::art
