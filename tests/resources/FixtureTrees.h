/*
 * Builds small file trees in memory, writes them to disk and packs them into one archive block.
 * The fixture functions return pairs of path and content, writeTree turns such a list into files
 * under a root such as a ScratchFolder's folder, and packTree reads that root back through
 * assetpack. The contents are the same on each call, so bytes that come out of an archive can be
 * compared with the list again by sameBytes.
 */
#pragma once

#include "AssetPacker.h"

#include <JuceHeader.h>

#include <cstring>
#include <utility>
#include <vector>

// A folder under the system temp folder, removed again with the object.
struct ScratchFolder
{
    ScratchFolder()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("korvex-resources", ""))
    {
        folder.createDirectory();
    }

    ~ScratchFolder() { folder.deleteRecursively(); }

    juce::File folder;
};

// Repeatable bytes that deflate only a little, like image data.
inline juce::MemoryBlock noiseBytes (int size, juce::int64 seed)
{
    juce::MemoryBlock block ((size_t) size);
    juce::Random random (seed);

    // Values are 0 to 15, with 100 added at every seventh index: byte 0 falls in 100 to 115, byte
    // 1 in 0 to 15. The same seed gives the same bytes.
    for (int i = 0; i < size; ++i)
        static_cast<char*> (block.getData())[i] = (char) (random.nextInt (16) + (i % 7 == 0 ? 100 : 0));

    return block;
}

// MemoryBlock's operator== hands null pointers to memcmp for two empty blocks.
inline bool sameBytes (const juce::MemoryBlock& a, const juce::MemoryBlock& b)
{
    return a.getSize() == b.getSize() && (a.isEmpty() || std::memcmp (a.getData(), b.getData(), a.getSize()) == 0);
}

using FixtureFiles = std::vector<std::pair<juce::String, juce::MemoryBlock>>;

inline juce::MemoryBlock textBytes (const char* text)
{
    // The terminating zero is not part of the block.
    return juce::MemoryBlock (text, std::strlen (text));
}

inline FixtureFiles mainFixture()
{
    // A separate seed for each noise entry keeps their contents different, so two files swapped by
    // mistake would show. The list also has names with spaces and one file of no bytes.
    return {
        { "Fonts/TunerDigital.ttf", noiseBytes (3000, 1) },
        { "extras/clean/dot_on.png", noiseBytes (700, 2) },
        { "legacy/CAB A.png", noiseBytes (834, 3) },
        { "legacy/IR.png", noiseBytes (884, 4) },
        { "legacy/amp01.nam", textBytes ("{\"version\": \"0.5.0\", \"weights\": [0.25, -0.5]}") },
        { "legacy/CAB1.wav", noiseBytes (1200, 5) },
        { "legacy/Korvex_GUI.json", textBytes ("[{\"name\": \"in\", \"x\": 317}]") },
        { "legacy/empty.txt", {} },
        { "revision/SCREAM/device.json", textBytes ("{\"name\": \"SCREAM\"}") },
        { "revision/SCREAM/controls/LED.png", noiseBytes (2500, 6) },
        { "revision/pages/BG ALL.png", noiseBytes (5000, 7) },
    };
}

inline FixtureFiles skinFixture()
{
    return {
        { "Chorus/device.json", textBytes ("{\"name\": \"Chorus\"}") },
        { "MOG/shadows/TONE.png", noiseBytes (900, 8) },
        { "shared/empty.png", {} },
    };
}

inline void writeTree (const juce::File& root, const FixtureFiles& files)
{
    for (auto& [path, bytes] : files)
    {
        auto file = root.getChildFile (path);
        file.getParentDirectory().createDirectory();
        // replaceWithData deletes the file for no bytes
        if (bytes.isEmpty())
            file.replaceWithText ({});
        else
            file.replaceWithData (bytes.getData(), bytes.getSize());
    }
}

inline juce::MemoryBlock packTree (const juce::File& root)
{
    juce::MemoryBlock archive;
    auto r = assetpack::writeArchive (root, assetpack::collectFiles (root), archive);
    jassert (r.wasOk());
    juce::ignoreUnused (r);
    return archive;
}
