#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// Packs the asset trees into deterministic zip archives and writes the C++ sources that embed them.
namespace assetpack
{
constexpr size_t defaultPieceLimit = 4194304;

struct Piece
{
    size_t offset = 0;
    size_t size = 0;
};

// One file of the main archive's "legacy/" folder.
struct LegacyFile
{
    juce::String entryName;    // "legacy/CAB A.png"
    juce::String resourceName; // "CAB_A_png"
    juce::int64 size = 0;      // uncompressed size, read back from the archive
    bool hasRow = true;        // audio files get a handle but no table row
};

struct PackResult
{
    juce::MemoryBlock mainArchive, skinArchive;
    std::vector<Piece> pieces;
    std::vector<LegacyFile> legacy;
};

// Every regular file under root (hidden names skipped), as '/'-separated relative paths in byte order.
juce::StringArray collectFiles (const juce::File& root);

// A zip of the named files: deflate, fixed timestamps, no folder entries, no comment.
juce::Result writeArchive (const juce::File& root, const juce::StringArray& names, juce::MemoryBlock& archive);

std::vector<Piece> splitIntoPieces (size_t totalSize, size_t limit);

// "CAB A.png" -> "CAB_A_png"
juce::String resourceNameFor (const juce::String& fileName);

// The "legacy/" entries of a packed main archive, with their sizes as the archive records them.
juce::Result readLegacyFiles (const juce::MemoryBlock& mainArchive, std::vector<LegacyFile>& legacy);

juce::Result pack (const juce::File& mainRoot, const juce::File& skinRoot, size_t pieceLimit, PackResult& result);

// Writes main.zip, skin.zip, AssetArchiveData.cpp, LegacyAssetHandles.h and LegacyAssetHandles.cpp.
juce::Result writeOutputs (const PackResult& result, const juce::File& outputDir);

juce::String toCppStringLiteral (const juce::String& text);
} // namespace assetpack
