#pragma once

#include <JuceHeader.h>

#include "resources/EmbeddedAssetData.h"

#include <atomic>
#include <map>
#include <memory>
#include <vector>

// The main asset archive: its pieces read in place as one stream (never copied), through a cache that
// keeps every name ever asked for (found or not) until the archive is destroyed. Any thread may call
// getEntry.
class AssetArchive
{
public:
    // The pieces' bytes are not copied and must outlive the archive.
    AssetArchive (const AssetArchivePiece* pieces, int numPieces);

    // The pieces joined, read in place.
    std::unique_ptr<juce::InputStream> createStream() const;

    // The entry's uncompressed bytes; an empty block for a missing or unreadable entry. The
    // reference stays valid, with unchanged contents, for the archive's lifetime.
    const juce::MemoryBlock& getEntry (const juce::String& name);

    // The entry's bytes into `bytes` without keeping them (for readers that keep their own decoded
    // form); from the cache when the entry is there. False and an empty block when missing.
    bool readEntry (const juce::String& name, juce::MemoryBlock& bytes);
    // The names of every entry under `folder` ("revision/") whose name ends with `suffix`, in archive order.
    juce::StringArray entryNames (const juce::String& folder, const juce::String& suffix);

    // How many times the zip's entry list has been searched (once per distinct name).
    int getNumSearches() const noexcept { return numSearches.load(); }

    std::vector<AssetArchivePiece> pieces;
    std::unique_ptr<juce::ZipFile> zip;
    std::map<juce::String, juce::MemoryBlock> cache;
    juce::CriticalSection lock;

private:
    std::atomic<int> numSearches { 0 };

    JUCE_DECLARE_NON_COPYABLE (AssetArchive)
};

// The skin archive, read in place: found entries are cached, missing ones are searched again.
class SkinArchive
{
public:
    // The bytes are not copied and must outlive the archive.
    SkinArchive (const void* archiveData, size_t archiveSize);

    // The entry's uncompressed bytes, or null when the archive has no readable entry of that name.
    const juce::MemoryBlock* getEntry (const juce::String& name);

    int getNumSearches() const noexcept { return numSearches.load(); }

private:
    std::unique_ptr<juce::ZipFile> zip;
    std::map<juce::String, juce::MemoryBlock> entries;
    juce::CriticalSection lock;
    std::atomic<int> numSearches { 0 };

    JUCE_DECLARE_NON_COPYABLE (SkinArchive)
};

// Reads a whole zip entry. False (and an empty block) when the stream cannot be opened or does not
// yield exactly the size the archive records for it.
bool readZipEntry (juce::ZipFile& zip, int index, juce::MemoryBlock& bytes);

// The row of that exact resource name and the archive entry behind it; null and size 0 otherwise.
const char* findLegacyResource (const LegacyResource* rows, int numRows, AssetArchive& archive,
                                const char* resourceName, int& size);
