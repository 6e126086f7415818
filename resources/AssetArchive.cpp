/*
 * Reads entries out of zip archives that are already in memory, either cut into pieces or in one
 * block. AssetArchive presents its pieces to the zip as one stream, while SkinArchive wraps a
 * single block; both decode through readZipEntry, which rejects an entry whose length differs from
 * the recorded one. Each archive takes its lock for a lookup, as the zip and the map of decoded
 * blocks are shared between callers. findLegacyResource translates old resource names into entries
 * of an AssetArchive.
 */
#include "resources/AssetArchive.h"

#include <cstring>

namespace
{
std::unique_ptr<juce::ZipFile> openZip (std::unique_ptr<juce::InputStream> stream)
{
    // The zip reads its central directory here; garbage gives a zip without entries.
    return std::make_unique<juce::ZipFile> (stream.release(), true);
}

// Pieces read as one stream, in place.
class PiecesInputStream : public juce::InputStream
{
public:
    // Keeps a reference to the vector and sums the sizes once, so the vector must outlive the
    // stream and stay unchanged.
    explicit PiecesInputStream (const std::vector<AssetArchivePiece>& p) : pieces (p)
    {
        for (auto& piece : pieces)
            total += (juce::int64) piece.size;
    }

    juce::int64 getTotalLength() override { return total; }
    bool isExhausted() override { return position >= total; }
    juce::int64 getPosition() override { return position; }

    bool setPosition (juce::int64 newPosition) override
    {
        // A seek outside the data lands on the nearest end and still reports success.
        position = juce::jlimit ((juce::int64) 0, total, newPosition);
        return true;
    }

    // Copies across piece borders: with pieces of 10 and 5 bytes, a read of 6 at position 8 takes
    // 2 from the first and 4 from the second. It returns less than asked for only at the end of
    // the last piece.
    int read (void* destBuffer, int maxBytesToRead) override
    {
        auto* dest = static_cast<char*> (destBuffer);
        int done = 0;

        while (done < maxBytesToRead && position < total)
        {
            // The piece holding `position`: usually the one the last read ended in.
            if (position < pieceStart || position >= pieceStart + (juce::int64) pieces[index].size)
            {
                index = 0;
                pieceStart = 0;

                // The search restarts at the front so that it also serves backward seeks. It stays
                // inside the vector because position is below total, the sum of all sizes.
                while (position >= pieceStart + (juce::int64) pieces[index].size)
                    pieceStart += (juce::int64) pieces[index++].size;
            }

            const auto offset = (size_t) (position - pieceStart);
            // The minimum is taken in 64 bits, so a large piece cannot overflow; the result is at
            // most maxBytesToRead and fits an int.
            const auto n = (int) juce::jmin ((juce::int64) (maxBytesToRead - done), (juce::int64) (pieces[index].size - offset));
            std::memcpy (dest + done, pieces[index].data + offset, (size_t) n);
            done += n;
            position += n;
        }

        return done;
    }

private:
    const std::vector<AssetArchivePiece>& pieces;
    // pieceStart is the stream offset at which pieces[index] begins, so the two have to change
    // together.
    juce::int64 total = 0, position = 0, pieceStart = 0;
    size_t index = 0;
};
} // namespace

bool readZipEntry (juce::ZipFile& zip, int index, juce::MemoryBlock& bytes)
{
    // Cleared first and filled by the swap at the end, so a failure leaves the caller an empty
    // block and not a partial one.
    bytes.reset();
    auto* entry = zip.getEntry (index);

    if (entry == nullptr)
        return false;

    std::unique_ptr<juce::InputStream> stream (zip.createStreamForEntry (index));

    if (stream == nullptr)
        return false;

    // The recorded size is not trusted for the allocation: the block grows with what really decodes.
    const auto expected = entry->uncompressedSize;
    juce::MemoryBlock result;
    juce::int64 got = 0;

    {
        // The inner scope matters: the output stream trims the block to the bytes written when it
        // is destroyed, which must happen before the swap.
        juce::MemoryOutputStream out (result, false);
        char buffer[32768];

        // One byte past the recorded size shows an entry that decodes longer than it claims.
        while (got <= expected)
        {
            // For a recorded size of 100 the first request is 101 bytes. If 100 arrive, one more
            // byte is asked for, and getting it makes got 101 and fails the comparison below.
            const auto wanted = (int) juce::jmin ((juce::int64) sizeof (buffer), expected + 1 - got);
            const auto n = stream->read (buffer, wanted);

            if (n <= 0)
                break;

            out.write (buffer, (size_t) n);
            got += n;
        }
    }

    if (got != expected)
        return false;

    bytes.swapWith (result);
    return true;
}

AssetArchive::AssetArchive (const AssetArchivePiece* p, int numPieces)
{
    for (int i = 0; i < numPieces; ++i)
        if (p[i].size > 0)
            pieces.push_back (p[i]);

    // The vector has to be complete by now, since the stream measures it on construction.
    zip = openZip (createStream());
}

// Each stream has its own position, but all read this archive's pieces and must not outlive it.
std::unique_ptr<juce::InputStream> AssetArchive::createStream() const
{
    return std::make_unique<PiecesInputStream> (pieces);
}

const juce::MemoryBlock& AssetArchive::getEntry (const juce::String& name)
{
    const juce::ScopedLock sl (lock);
    // A new name gets an empty block at once, which the read below then fills in place.
    auto [it, inserted] = cache.try_emplace (name);

    if (inserted)
    {
        ++numSearches;
        const auto index = zip->getIndexOfFileName (name);

        // A failed read leaves the block empty, and it stays that way: the name is not searched again.
        if (index >= 0)
            readZipEntry (*zip, index, it->second);
    }

    // The reference is used after the lock is released; a block is not written again once its
    // first lookup is over.
    return it->second;
}

bool AssetArchive::readEntry (const juce::String& name, juce::MemoryBlock& bytes)
{
    const juce::ScopedLock sl (lock);

    // Uses what getEntry has cached but adds nothing, so an entry read this way takes no lasting
    // memory in the archive.
    if (auto it = cache.find (name); it != cache.end())
    {
        bytes = it->second;
        return ! bytes.isEmpty();
    }

    const auto index = zip->getIndexOfFileName (name);

    if (index < 0)
    {
        bytes.reset();
        return false;
    }

    return readZipEntry (*zip, index, bytes);
}

juce::StringArray AssetArchive::entryNames (const juce::String& folder, const juce::String& suffix)
{
    const juce::ScopedLock sl (lock);
    juce::StringArray names;

    for (int i = 0; i < zip->getNumEntries(); ++i)
        if (const auto* entry = zip->getEntry (i); entry != nullptr && entry->filename.startsWith (folder) && entry->filename.endsWith (suffix))
            names.add (entry->filename);

    return names;
}

// The archive bytes are not copied, so they must outlive this object.
SkinArchive::SkinArchive (const void* archiveData, size_t archiveSize)
    : zip (openZip (std::make_unique<juce::MemoryInputStream> (archiveData, archiveSize, false)))
{
}

// Failures are not remembered, unlike in AssetArchive::getEntry: a missing name gives nullptr and
// is searched again next time.
const juce::MemoryBlock* SkinArchive::getEntry (const juce::String& name)
{
    const juce::ScopedLock sl (lock);

    if (auto it = entries.find (name); it != entries.end())
        return &it->second;

    ++numSearches;
    const auto index = zip->getIndexOfFileName (name);
    juce::MemoryBlock bytes;

    if (index < 0 || ! readZipEntry (*zip, index, bytes))
        return nullptr;

    return &entries.emplace (name, std::move (bytes)).first->second;
}

// The first row with the name decides, even when its entry turns out empty. The returned bytes
// belong to the archive's cache, and size is 0 whenever the result is nullptr.
const char* findLegacyResource (const LegacyResource* rows, int numRows, AssetArchive& archive,
                                const char* resourceName, int& size)
{
    size = 0;

    if (resourceName == nullptr || rows == nullptr)
        return nullptr;

    for (int i = 0; i < numRows; ++i)
    {
        if (std::strcmp (rows[i].resourceName, resourceName) != 0)
            continue;

        // The size is that of the bytes actually held, never the recorded one: a reader trusting
        // a recorded size over a short or missing entry would run past its end.
        auto& block = archive.getEntry (juce::String::fromUTF8 (rows[i].entryName));

        if (block.isEmpty())
            return nullptr;

        size = (int) block.getSize();
        return static_cast<const char*> (block.getData());
    }

    return nullptr;
}
