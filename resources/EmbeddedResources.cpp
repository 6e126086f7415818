/*
 * Opens the embedded main and skin archives on first request and answers name lookups from them.
 * Legacy names and legacy handles both end in the main archive: a handle's first data() or size()
 * call runs bind(), which gets there through bindLegacyAsset().
 */
#include "resources/EmbeddedResources.h"

AssetArchive& getAssetArchive()
{
    static AssetArchive archive (EmbeddedAssetData::mainArchivePieces, EmbeddedAssetData::numMainArchivePieces);
    return archive;
}

const juce::MemoryBlock& getAssetArchiveEntry (const juce::String& name)
{
    return getAssetArchive().getEntry (name);
}

const juce::MemoryBlock* getSkinArchiveEntry (const juce::String& name)
{
    static SkinArchive archive (EmbeddedAssetData::skinArchiveData, EmbeddedAssetData::skinArchiveSize);
    return archive.getEntry (name);
}

const char* findEmbeddedResource (const char* resourceName, int& size)
{
    return findLegacyResource (EmbeddedAssetData::legacyResources, EmbeddedAssetData::numLegacyResources,
                               getAssetArchive(), resourceName, size);
}

namespace EmbeddedAssetData
{
const char* bindLegacyAsset (const char* entryName, int& size)
{
    auto& block = getAssetArchiveEntry (juce::String::fromUTF8 (entryName));
    size = (int) block.getSize();
    return block.isEmpty() ? nullptr : static_cast<const char*> (block.getData());
}
} // namespace EmbeddedAssetData

void LegacyAssetHandle::bind() const
{
    // The call fills numBytes by reference while its result sets bytes, so both are in place
    // before any caller reads either.
    std::call_once (once, [this] { bytes = EmbeddedAssetData::bindLegacyAsset (entryName, numBytes); });
}
