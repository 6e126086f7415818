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
} // namespace korvex::art
