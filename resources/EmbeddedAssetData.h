#pragma once

#include <cstddef>
#include <mutex>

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

// A legacy file's handle: its bytes in the main archive and their size, null and 0 when the entry
// is missing or empty. Bound on first use (thread-safe, once): nothing opens the archive while the
// program loads, whatever the order of static initialisation.
class LegacyAssetHandle
{
public:
    constexpr explicit LegacyAssetHandle (const char* entry) noexcept : entryName (entry) {}

    const char* data() const { bind(); return bytes; }
    int size() const { bind(); return numBytes; }
    operator const char*() const { return data(); }

    LegacyAssetHandle (const LegacyAssetHandle&) = delete;
    LegacyAssetHandle& operator= (const LegacyAssetHandle&) = delete;

private:
    void bind() const;

    const char* entryName;
    mutable std::once_flag once;
    mutable const char* bytes = nullptr;
    mutable int numBytes = 0;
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

// Binds a handle: the entry's data (null when missing or empty) and its size.
const char* bindLegacyAsset (const char* entryName, int& size);
} // namespace EmbeddedAssetData
