/*
 * Compares the assets embedded in the program with the files of the source tree and checks the
 * different ways to reach them. Entries are fetched by name from the main and skin archives,
 * legacy names go through findEmbeddedResource, and handles bind to their entry on use. The legacy
 * routes must lead to the very memory of the archive's cached entry, not just to equal bytes. The
 * tree is read at run time, so it has to exist under KORVEX_SOURCE_DIR.
 */
#include "FixtureTrees.h"

#include "resources/EmbeddedResources.h"

#include <gtest/gtest.h>

#include <array>
#include <thread>
#include <vector>

namespace
{
const juce::File assetsRoot = juce::File (KORVEX_SOURCE_DIR).getChildFile ("resources/assets");
} // namespace

TEST (EmbeddedResources, EveryFileOfTheTreeIsEmbeddedAndNothingElse)
{
    auto mainFiles = assetpack::collectFiles (assetsRoot.getChildFile ("main"));
    // Fatal, so a wrong source path stops the test here instead of showing up later as a puzzling
    // difference in counts.
    ASSERT_TRUE (mainFiles.contains ("Fonts/TunerDigital.ttf"));
    // Equal counts, together with the comparison name by name below, rule out extra entries in the
    // main archive.
    EXPECT_EQ (getAssetArchive().zip->getNumEntries(), mainFiles.size());

    for (auto& name : mainFiles)
    {
        juce::MemoryBlock expected;
        assetsRoot.getChildFile ("main").getChildFile (name).loadFileAsData (expected);
        EXPECT_TRUE (sameBytes (getAssetArchiveEntry (name), expected)) << name;
    }

    for (auto& name : assetpack::collectFiles (assetsRoot.getChildFile ("skin")))
    {
        juce::MemoryBlock expected;
        assetsRoot.getChildFile ("skin").getChildFile (name).loadFileAsData (expected);
        auto* block = getSkinArchiveEntry (name);
        ASSERT_NE (block, nullptr) << name;
        EXPECT_TRUE (sameBytes (*block, expected)) << name;
    }

    // A folder is not an entry, and a name from the main archive must not be found through the
    // skin lookup.
    EXPECT_EQ (getAssetArchiveEntry ("Fonts/").getSize(), 0u);
    EXPECT_EQ (getSkinArchiveEntry ("Fonts/TunerDigital.ttf"), nullptr);
}

TEST (EmbeddedResources, TunerFontLoads)
{
    auto& font = getAssetArchiveEntry ("Fonts/TunerDigital.ttf");
    auto typeface = juce::Typeface::createSystemTypefaceFor (font.getData(), font.getSize());
    ASSERT_NE (typeface, nullptr);
    EXPECT_TRUE (typeface->getName().startsWith ("DSEG7")) << typeface->getName();
}

TEST (EmbeddedResources, PiecesJoinIntoTheArchive)
{
    size_t total = 0;
    // Never repositioned, so the reads below run on from one piece to the next and each must
    // return its piece in full.
    auto joined = getAssetArchive().createStream();

    for (int i = 0; i < EmbeddedAssetData::numMainArchivePieces; ++i)
    {
        auto size = EmbeddedAssetData::mainArchivePieces[i].size;
        EXPECT_LE (size, assetpack::defaultPieceLimit);

        // Only the last piece may be shorter than the limit.
        if (i + 1 < EmbeddedAssetData::numMainArchivePieces)
        {
            EXPECT_EQ (size, assetpack::defaultPieceLimit) << "piece " << i;
        }

        juce::MemoryBlock piece (size);
        EXPECT_EQ (joined->read (piece.getData(), (int) size), (int) size) << "piece " << i;
        EXPECT_EQ (std::memcmp (EmbeddedAssetData::mainArchivePieces[i].data, piece.getData(), size), 0);
        total += size;
    }

    EXPECT_EQ (total, EmbeddedAssetData::mainArchiveSize);
    EXPECT_EQ (joined->getTotalLength(), (juce::int64) total);
    EXPECT_TRUE (joined->isExhausted());
}

TEST (EmbeddedResources, LegacyTableMatchesTheArchive)
{
    for (int i = 0; i < EmbeddedAssetData::numLegacyResources; ++i)
    {
        auto& row = EmbeddedAssetData::legacyResources[i];
        auto& block = getAssetArchiveEntry (juce::String::fromUTF8 (row.entryName));
        int size = -1;
        // Compares addresses: the lookup by resource name must give the same cached block as the
        // lookup by entry name.
        EXPECT_EQ (findEmbeddedResource (row.resourceName, size), block.getData()) << row.resourceName;
        EXPECT_EQ (size, row.packedSize) << row.resourceName;
        EXPECT_EQ ((int) block.getSize(), row.packedSize) << row.resourceName;
        // Derives the resource name again from the path: "legacy/IR.png" loses its folder to
        // become "IR.png", then IR_png.
        EXPECT_EQ (assetpack::resourceNameFor (juce::String::fromUTF8 (row.entryName).fromFirstOccurrenceOf ("legacy/", false, false)),
                   juce::String::fromUTF8 (row.resourceName));
    }

    int size = -1;
    EXPECT_EQ (findEmbeddedResource (nullptr, size), nullptr);
    EXPECT_EQ (size, 0);
    size = -1;
    EXPECT_EQ (findEmbeddedResource ("no_such_resource_png", size), nullptr);
    EXPECT_EQ (size, 0);
}

TEST (EmbeddedResources, HandlesBindOnceToTheirEntriesFromAnyThread)
{
    struct Case
    {
        // A reference, so the threads below race on the one shared handle and not on copies that
        // would each bind separately.
        const LegacyAssetHandle& handle;
        const char* entry;
    };
    const Case cases[] { { legacyAssetHandles::IR_png, "legacy/IR.png" },
                         { legacyAssetHandles::Korvex_GUI_json, "legacy/Korvex_GUI.json" },
                         { legacyAssetHandles::CAB1_wav, "legacy/CAB1.wav" } }; // a handle without a table row

    // The first uses race: every thread sees the one binding.
    std::vector<std::thread> threads;
    // One array for each of the 8 threads, all created before the first thread starts. The threads
    // hold references to their arrays, so the vector must not grow while they run.
    std::vector<std::array<const char*, std::size (cases)>> seen (8);
    for (auto& s : seen)
        threads.emplace_back ([&cases, &s] {
            for (size_t i = 0; i < std::size (cases); ++i)
                s[i] = cases[i].handle.data();
        });
    for (auto& t : threads)
        t.join();

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        auto& block = getAssetArchiveEntry (cases[i].entry);
        // Content is required first, since the address checks below would prove little if both
        // sides were null.
        ASSERT_GT (block.getSize(), 0u) << cases[i].entry;
        EXPECT_EQ (cases[i].handle.data(), block.getData()) << cases[i].entry;
        // The conversion to const char* must give the same address as data().
        EXPECT_EQ (static_cast<const char*> (cases[i].handle), block.getData()) << cases[i].entry;
        EXPECT_EQ (cases[i].handle.size(), static_cast<int> (block.getSize())) << cases[i].entry;
        for (auto& s : seen)
            EXPECT_EQ (s[i], block.getData()) << cases[i].entry;
    }
}
