#pragma once

#include <JuceHeader.h>

#include <cstdint>

// Embedded art decoded once per process into software images (film strips can be taller than any
// GPU texture). Identical files share one image. Art can be decoded ahead on background threads:
// the editor asks for the first page's art at once and lets the rest arrive while it is shown.
// Any thread; the images live until process exit.
namespace korvex::art
{
// Paths are main-archive entries; "skin:" followed by an entry name names the skin archive's entry.
// The main archive's image at that path, decoded now if no background decode has it (it then waits
// for that decode); an invalid image (logged once) when missing or undecodable.
juce::Image image (const juce::String& archivePath);
// The image when it is decoded already; otherwise an invalid image, and the path moves to the front
// of the background queue. Never waits for a decode.
juce::Image imageIfReady (const juce::String& archivePath);
bool isReady (const juce::String& archivePath);

// Queues paths not seen yet for the background decoders, in order, behind those already queued.
void prefetch (const juce::StringArray& archivePaths);
// Queues the paths not decoded yet ahead of all the others (those asked for by imageIfReady too), in order.
void prefetchFirst (const juce::StringArray& archivePaths);
// Every PNG of the archive's page, panel and legacy art, the amplifier page's first.
juce::StringArray everyPageArt();
// Counts finished decodes: a painter that drew without some art repaints when it changes.
std::uint32_t generation();
// Blocks until the background queue is empty and no decoder is busy, or the time is up; true when idle.
bool waitForPrefetch (int timeoutMs);

// Bytes of pixels held by every decoded image so far (shared images counted once).
std::size_t decodedBytes();
// The main archive's entry the editor reads, or an empty block for a withheld one.
const juce::MemoryBlock& bytes (const juce::String& archivePath);
// Makes the editor treat an entry as missing (the test rig's missing-asset runs); call before any use.
void withhold (const juce::String& archivePath);
// From now on every image is a flat, gridded stand-in of the art's size (the rig's goldens don't change
// with the artwork); call before any use.
void usePlaceholders();
} // namespace korvex::art
