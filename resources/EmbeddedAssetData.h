#pragma once

#include <cstddef>

// What the build step generates from resources/assets (tools/assetpack).
struct AssetArchivePiece
{
    const char* data;
    size_t size;
};

struct LegacyResource
{
    const char* resourceName; // "CAB_A_png"
    const char* entryName;    // "legacy/CAB A.png"
    int packedSize;           // uncompressed size recorded in the archive at build time
};

namespace EmbeddedAssetData
{
extern const AssetArchivePiece mainArchivePieces[];
extern const int numMainArchivePieces;
extern const size_t mainArchiveSize;

extern const char* const skinArchiveData;
extern const size_t skinArchiveSize;

// Rows of the legacy resource table, in archive order.
extern const LegacyResource* const legacyResources;
extern const int numLegacyResources;

// Used by the generated handle initialisers: the entry's data (null when missing or empty) and its size.
const char* bindLegacyAsset (const char* entryName, int& size);
} // namespace EmbeddedAssetData
