#pragma once

#include <JuceHeader.h>

// Embedded art decoded once per process into software images (film strips can be taller than any
// GPU texture). Message thread or any thread; the images live until process exit.
namespace korvex::art
{
// The main archive's image at that path; an invalid image (logged once) when missing or undecodable.
juce::Image image (const juce::String& archivePath);
// Bytes held by every decoded image so far.
std::size_t decodedBytes();
// The main archive's entry the editor reads, or an empty block for a withheld one.
const juce::MemoryBlock& bytes (const juce::String& archivePath);
// Makes the editor treat an entry as missing (the test rig's missing-asset runs); call before any use.
void withhold (const juce::String& archivePath);
// From now on every image is a flat, gridded stand-in of the art's size (the rig's goldens don't change
// with the artwork); call before any use.
void usePlaceholders();
} // namespace korvex::art
