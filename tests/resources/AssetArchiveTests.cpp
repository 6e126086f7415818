/*
 * Packs two fixture trees into zips and checks what the archive classes give back from them. The
 * main zip is cut into pieces and read through AssetArchive, while the skin zip goes to
 * SkinArchive as one block. The tests cover joining, caching, misses, lookups from several
 * threads, damaged bytes and the search for legacy rows. The pieces point into the zip's memory,
 * so the blocks are declared before the archives built over them.
 */
#include "FixtureTrees.h"

#include "resources/AssetArchive.h"

#include <gtest/gtest.h>

#include <thread>
#include <utility>

namespace
{
struct Fixture
{
    Fixture()
    {
        // The trees go into sibling folders, so that neither zip picks up the other's files.
        writeTree (scratch.folder.getChildFile ("main"), mainFixture());
        writeTree (scratch.folder.getChildFile ("skin"), skinFixture());
        mainZip = packTree (scratch.folder.getChildFile ("main"));
        skinZip = packTree (scratch.folder.getChildFile ("skin"));
    }

    ScratchFolder scratch;
    juce::MemoryBlock mainZip, skinZip;
};

// The piece table is static and refilled by each call, so only one archive made here may be in use
// at a time. The pieces point into the zip, which must outlive the archive as well.
std::unique_ptr<AssetArchive> archiveOver (const juce::MemoryBlock& zip, size_t pieceLimit)
{
    static std::vector<AssetArchivePiece> pieces;
    pieces.clear();

    for (auto& p : assetpack::splitIntoPieces (zip.getSize(), pieceLimit))
        pieces.push_back ({ static_cast<const char*> (zip.getData()) + p.offset, p.size });

    return std::make_unique<AssetArchive> (pieces.data(), (int) pieces.size());
}

// The archive's stream read in reads of `chunk` bytes: from `start` to the end, then the part before it.
juce::MemoryBlock readJoined (const AssetArchive& archive, int chunk, juce::int64 start)
{
    auto stream = archive.createStream();
    const auto total = stream->getTotalLength();
    juce::MemoryBlock joined ((size_t) total);
    auto* out = static_cast<char*> (joined.getData());

    // With 900 bytes and start 300, the first pass reads 300 to 900, then the stream seeks back
    // and reads 0 to 300. Bytes go to their own offset in the result, so the order of the passes
    // does not show in it.
    for (auto [from, to] : { std::pair<juce::int64, juce::int64> (start, total), std::pair<juce::int64, juce::int64> (0, start) })
    {
        stream->setPosition (from);

        for (auto at = from; at < to;)
        {
            // The request is capped at what is left of the range, so the second pass ends exactly
            // at start. A read may return less than asked, and the loop then goes on from there.
            const auto n = stream->read (out + at, (int) juce::jmin ((juce::int64) chunk, to - at));

            // Stopping here keeps a read that makes no progress from looping forever; the empty
            // block then fails the caller's comparison.
            if (n <= 0)
                return {};

            at += n;
        }
    }

    // At the end the stream must report that it is exhausted and give 0 bytes for one more read.
    // Otherwise the joined bytes are dropped for an empty block.
    stream->setPosition (total);
    return stream->isExhausted() && stream->read (out, 1) == 0 ? joined : juce::MemoryBlock();
}

// Returns a reference into the list, so a list passed as a temporary has to be used up within the
// same expression. An unknown name gives an empty block, which is also what the main archive is
// expected to give for one.
const juce::MemoryBlock& bytesOf (const FixtureFiles& files, const juce::String& name)
{
    for (auto& [path, bytes] : files)
        if (path == name)
            return bytes;

    static const juce::MemoryBlock none;
    return none;
}
} // namespace

TEST (AssetArchive, JoinsPiecesAndReadsEveryEntry)
{
    Fixture f;

    // A limit of 7 spreads even the 30 byte fixed part of a local header over at least five
    // pieces.
    for (size_t limit : { (size_t) 7, (size_t) 1000, assetpack::defaultPieceLimit })
    {
        auto archive = archiveOver (f.mainZip, limit);

        // Reads within a piece, across pieces and from the middle of one.
        for (int chunk : { 1, 5, 13, 4096, 1 << 20 })
            EXPECT_TRUE (sameBytes (readJoined (*archive, chunk, (juce::int64) f.mainZip.getSize() / 3), f.mainZip)) << "pieces of " << limit << ", reads of " << chunk;

        for (auto& [path, bytes] : mainFixture())
            EXPECT_TRUE (sameBytes (archive->getEntry (path), bytes)) << path << " with pieces of " << limit;
    }
}

TEST (AssetArchive, MissingNamesAreCachedEmptyAndSearchedOnce)
{
    Fixture f;
    auto archive = archiveOver (f.mainZip, 1000);

    auto& first = archive->getEntry ("legacy/missing.png");
    auto& second = archive->getEntry ("legacy/missing.png");
    // Equal addresses show that the second request got the block kept from the first, even though
    // it is empty.
    EXPECT_EQ (&first, &second);
    EXPECT_EQ (first.getSize(), 0u);
    EXPECT_EQ (archive->getNumSearches(), 1);

    // Exact, case-sensitive names; folders are not entries.
    for (auto* near : { "Revision/SCREAM/device.json", "revision/SCREAM/device.jso", "revision/SCREAM/device.json ",
                        "/revision/SCREAM/device.json", "revision/SCREAM/", "revision/", "" })
        EXPECT_EQ (archive->getEntry (near).getSize(), 0u) << near;

    auto& found = archive->getEntry ("revision/SCREAM/device.json");
    EXPECT_EQ (&found, &archive->getEntry ("revision/SCREAM/device.json"));
    // One search for the missing name, one for each of the seven near names and one for the entry
    // that is found: 1 + 7 + 1 = 9. The repeated requests add none.
    EXPECT_EQ (archive->getNumSearches(), 9);
}

TEST (AssetArchive, SkinFirstThenRevisionInTheMainArchive)
{
    Fixture f;
    auto main = archiveOver (f.mainZip, 1000);
    SkinArchive skin (f.skinZip.getData(), f.skinZip.getSize());

    // The null test decides, not the size, so an entry that is present but empty in the skin still
    // wins over the main archive. The written return type keeps the result a reference instead of
    // a copy.
    auto revisionAsset = [&] (const juce::String& name) -> const juce::MemoryBlock&
    {
        if (auto* block = skin.getEntry (name))
            return *block;

        return main->getEntry ("revision/" + name);
    };

    auto* chorus = skin.getEntry ("Chorus/device.json");
    ASSERT_NE (chorus, nullptr);
    EXPECT_TRUE (sameBytes (*chorus, bytesOf (skinFixture(), "Chorus/device.json")));
    // The same address again: entries that are found stay cached.
    EXPECT_EQ (skin.getEntry ("Chorus/device.json"), chorus);

    EXPECT_EQ (skin.getEntry ("SCREAM/device.json"), nullptr);
    EXPECT_TRUE (sameBytes (revisionAsset ("SCREAM/device.json"), bytesOf (mainFixture(), "revision/SCREAM/device.json")));
    EXPECT_EQ (revisionAsset ("SCREAM/nothing.png").getSize(), 0u);

    // A present but empty entry is found (an empty block), unlike a missing one.
    auto* empty = skin.getEntry ("shared/empty.png");
    ASSERT_NE (empty, nullptr);
    EXPECT_EQ (empty->getSize(), 0u);

    // Misses are not cached in the skin archive: each one searches again.
    const auto before = skin.getNumSearches();
    EXPECT_EQ (skin.getEntry ("chorus/device.json"), nullptr);
    EXPECT_EQ (skin.getEntry ("chorus/device.json"), nullptr);
    EXPECT_EQ (skin.getNumSearches(), before + 2);
}

TEST (AssetArchive, ConcurrentLookupsDecompressEachEntryOnce)
{
    Fixture f;
    auto main = archiveOver (f.mainZip, 1000);
    SkinArchive skin (f.skinZip.getData(), f.skinZip.getSize());

    juce::StringArray mainNames, skinNames;

    for (auto& [path, bytes] : mainFixture())
        mainNames.add (path);

    for (auto& [path, bytes] : skinFixture())
        skinNames.add (path);

    // One name without an entry is added to the end of each list. Being last matters for the skin
    // list, where index size() - 1 is the one place at which null is accepted.
    mainNames.add ("legacy/missing.png");
    skinNames.add ("missing.json");

    const auto mainFiles = mainFixture(), skinFiles = skinFixture();
    constexpr int numThreads = 8, rounds = 50;
    // Sized before the threads start, and each thread writes to its own element alone, so these
    // need no lock.
    std::vector<std::vector<const void*>> seenMain (numThreads), seenSkin (numThreads);
    std::vector<int> wrong (numThreads, 0);
    std::vector<std::thread> threads;

    for (int t = 0; t < numThreads; ++t)
        threads.emplace_back ([&, t]
        {
            seenMain[t].assign ((size_t) mainNames.size(), nullptr);
            seenSkin[t].assign ((size_t) skinNames.size(), nullptr);

            for (int round = 0; round < rounds; ++round)
            {
                // Each thread walks the names from another start, so first requests collide.
                for (int k = 0; k < mainNames.size(); ++k)
                {
                    // With t = 2 and round = 1 the walk starts at index 3 (modulo the size), wraps
                    // around and still visits each name once.
                    const int i = (k + t + round) % mainNames.size();
                    auto& block = main->getEntry (mainNames[i]);
                    // For the missing name bytesOf gives an empty block too, so an empty answer
                    // counts as right.
                    wrong[t] += sameBytes (block, bytesOf (mainFiles, mainNames[i])) ? 0 : 1;
                    seenMain[t][(size_t) i] = &block;
                }

                for (int k = 0; k < skinNames.size(); ++k)
                {
                    const int i = (k + t * 3 + round) % skinNames.size();
                    auto* block = skin.getEntry (skinNames[i]);
                    // Null is wrong unless this is the missing name at the end; a block is wrong
                    // if its bytes differ from the fixture.
                    wrong[t] += (block == nullptr ? i != skinNames.size() - 1
                                                  : ! sameBytes (*block, bytesOf (skinFiles, skinNames[i]))) ? 1 : 0;
                    seenSkin[t][(size_t) i] = block;
                }
            }
        });

    for (auto& thread : threads)
        thread.join();

    for (int t = 0; t < numThreads; ++t)
    {
        EXPECT_EQ (wrong[t], 0) << "thread " << t;
        // The addresses are those of each thread's last round. If they agree, the threads share
        // one cached block per name instead of holding separate copies.
        EXPECT_EQ (seenMain[t], seenMain[0]) << "thread " << t;
        EXPECT_EQ (seenSkin[t], seenSkin[0]) << "thread " << t;
    }

    // The main archive caches misses as well, so each name costs one search over all threads and
    // rounds. In the skin archive the missing name adds 8 * 50 = 400 searches.
    EXPECT_EQ (main->getNumSearches(), mainNames.size());
    // Found skin entries are searched once; the missing one every time it is asked for.
    EXPECT_EQ (skin.getNumSearches(), (skinNames.size() - 1) + numThreads * rounds);
}

TEST (AssetArchive, MalformedBytesGiveEmptyResults)
{
    Fixture f;
    const auto& good = f.mainZip;

    // Zip fields are little-endian. In a local header, offset 26 holds the name length and 28 the
    // length of the extra field: a 22 character name without an extra field puts the data at 30 +
    // 22 + 0 = 52.
    auto le16 = [&] (size_t at) { return (size_t) juce::ByteOrder::littleEndianShort (static_cast<const char*> (good.getData()) + at); };
    // The first entry's local header opens the file; its deflate data follows the name and extra field.
    const auto firstData = 30 + le16 (26) + le16 (28);

    // An end record without a comment is 22 bytes long and closes the file. Its field at offset 16
    // says where the central directory starts, which is also where the first entry's record is.
    const auto endRecord = good.getSize() - 22;
    const auto directory = (size_t) juce::ByteOrder::littleEndianInt (static_cast<const char*> (good.getData()) + endRecord + 16);

    // Changes a copy and keeps its size, so that each case has a single kind of damage. The
    // patched range has to lie inside the zip.
    auto patched = [&] (size_t at, std::initializer_list<juce::uint8> bytes)
    {
        juce::MemoryBlock b (good);
        size_t i = at;

        for (auto v : bytes)
            static_cast<juce::uint8*> (b.getData())[i++] = v;

        return b;
    };

    auto truncated = [&] (size_t size) { return juce::MemoryBlock (good.getData(), size); };

    struct Case
    {
        const char* what;
        juce::MemoryBlock bytes;
        const char* brokenEntry; // the one entry that must come back empty, if any
    };

    // The fixed seed gives the same bytes on every run.
    juce::MemoryBlock random (4096);
    juce::Random (7).fillBitsRandomly (random.getData(), random.getSize());

    // Offsets 24, 28 and 42 of a directory record hold the unpacked size, the name length and the
    // local header's offset; offset 8 of the end record opens the two entry counts. Values are
    // little-endian, so ff ff ff 7f is 0x7fffffff. A first deflate byte of 0xff announces block
    // type 3, which the format reserves, so decoding has to fail. Patches to the first record hit
    // the font, whose capital F sorts ahead of the lower case folders.
    const Case cases[] = {
        { "no bytes", {}, nullptr },
        { "random bytes", random, nullptr },
        { "cut in half", truncated (good.getSize() / 2), nullptr },
        { "end record cut off", truncated (endRecord), nullptr },
        { "invalid deflate block", patched (firstData, { 0xff, 0xff }), "Fonts/TunerDigital.ttf" },
        { "recorded size too large", patched (directory + 24, { 0xff, 0xff, 0xff, 0x7f }), "Fonts/TunerDigital.ttf" },
        { "recorded size too small", patched (directory + 24, { 0x01, 0x00, 0x00, 0x00 }), "Fonts/TunerDigital.ttf" },
        { "data offset past the end", patched (directory + 42, { 0xff, 0xff, 0xff, 0x0f }), "Fonts/TunerDigital.ttf" },
        { "entry count too large", patched (endRecord + 8, { 0xff, 0xff, 0xff, 0xff }), nullptr },
        { "directory offset past the end", patched (endRecord + 16, { 0xff, 0xff, 0xff, 0x0f }), nullptr },
        { "name length past the end", patched (directory + 28, { 0xff, 0xff }), nullptr },
    };

    for (auto& c : cases)
    {
        auto main = archiveOver (c.bytes, 1000);
        SkinArchive skin (c.bytes.getData(), c.bytes.getSize());

        for (auto& [path, bytes] : mainFixture())
        {
            // Never partial or wrong bytes: the entry is whole, or empty.
            auto& block = main->getEntry (path);
            EXPECT_TRUE (block.isEmpty() || sameBytes (block, bytes)) << c.what << ": " << path;

            if (c.brokenEntry != nullptr && path == c.brokenEntry)
            {
                EXPECT_TRUE (block.isEmpty()) << c.what << ": " << path;
            }

            auto* skinBlock = skin.getEntry (path);
            // The skin archive answers null, not an empty block, for an entry it cannot deliver.
            EXPECT_TRUE (skinBlock == nullptr || sameBytes (*skinBlock, bytes)) << c.what << ": " << path;

            if (c.brokenEntry != nullptr && path == c.brokenEntry)
            {
                EXPECT_EQ (skinBlock, nullptr) << c.what << ": " << path;
            }
        }

        // Starts at -1 so that the lookup has to write it: 0 together with null, or the row's full
        // 884.
        int size = -1;
        const LegacyResource row { "IR_png", "legacy/IR.png", 884 };
        auto* handle = findLegacyResource (&row, 1, *main, "IR_png", size);
        EXPECT_TRUE ((handle == nullptr && size == 0) || size == 884) << c.what;
    }
}

TEST (AssetArchive, FindsLegacyRowsByExactName)
{
    Fixture f;
    auto main = archiveOver (f.mainZip, 1000);
    const LegacyResource rows[] = {
        { "CAB_A_png", "legacy/CAB A.png", 834 },
        { "IR_png", "legacy/IR.png", 884 },
        { "amp01_nam", "legacy/amp01.nam", 45 },
        { "gone_png", "legacy/gone.png", 1234 },
    };

    int size = -1;
    auto* ir = findLegacyResource (rows, 4, *main, "IR_png", size);
    EXPECT_EQ (size, 884);
    // The result is the cached entry's own memory, not a copy.
    EXPECT_EQ (ir, main->getEntry ("legacy/IR.png").getData());
    EXPECT_TRUE (sameBytes (juce::MemoryBlock (ir, 884), bytesOf (mainFixture(), "legacy/IR.png")));

    // Tries a shorter and a longer name, other cases, a leading space, an empty name and the
    // entry's path in place of its resource name.
    for (auto* near : { "IR_pn", "IR_pngx", "ir_png", "IR_PNG", " IR_png", "", "legacy/IR.png" })
    {
        // Reset each time, so that the 0 checked below must come from this call.
        size = -1;
        EXPECT_EQ (findLegacyResource (rows, 4, *main, near, size), nullptr) << near;
        EXPECT_EQ (size, 0) << near;
    }

    size = -1;
    EXPECT_EQ (findLegacyResource (rows, 4, *main, nullptr, size), nullptr);
    EXPECT_EQ (size, 0);

    // A row whose entry is missing gives null and 0, not its recorded size.
    size = -1;
    EXPECT_EQ (findLegacyResource (rows, 4, *main, "gone_png", size), nullptr);
    EXPECT_EQ (size, 0);

    EXPECT_NE (findLegacyResource (rows, 4, *main, "CAB_A_png", size), nullptr);
    EXPECT_EQ (size, 834);
}
