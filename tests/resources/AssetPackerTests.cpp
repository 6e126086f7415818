/*
 * Checks the asset packer, from its helpers for names, pieces and literals up to the command line
 * tool. Trees are written to a scratch folder and packed either in process through assetpack or by
 * a child process. The zip layout is checked by a small reader defined here, which works on raw
 * offsets instead of the archive classes.
 */
#include "FixtureTrees.h"

#include <gtest/gtest.h>

namespace
{
juce::uint16 le16 (const juce::MemoryBlock& b, size_t at)
{
    return juce::ByteOrder::littleEndianShort (static_cast<const char*> (b.getData()) + at);
}

juce::uint32 le32 (const juce::MemoryBlock& b, size_t at)
{
    return juce::ByteOrder::littleEndianInt (static_cast<const char*> (b.getData()) + at);
}

// The parts of a central directory record that the tests compare. Time and date stay in packed DOS
// form, and localHeader is an offset from the start of the zip.
struct CentralEntry
{
    juce::String name;
    juce::uint16 method, time, date;
    juce::uint32 localHeader;
};

// Walks the central directory the way any zip reader would, from the end record.
std::vector<CentralEntry> readCentralDirectory (const juce::MemoryBlock& zip, juce::uint16& commentLength)
{
    // Relies on the 22 byte end record being last, which the signature check confirms. The zip
    // must hold at least 22 bytes, because the subtraction is unsigned.
    const auto end = zip.getSize() - 22;
    EXPECT_EQ (le32 (zip, end), 0x06054b50u) << "the end record must close the file (no comment)";
    commentLength = le16 (zip, end + 20);

    std::vector<CentralEntry> entries;
    // The end record has the directory's offset at 16 and the total number of entries at 10.
    size_t pos = le32 (zip, end + 16);

    for (int i = 0; i < le16 (zip, end + 10); ++i)
    {
        EXPECT_EQ (le32 (zip, pos), 0x02014b50u);
        const auto nameLength = le16 (zip, pos + 28);
        CentralEntry e;
        e.method = le16 (zip, pos + 10);
        e.time = le16 (zip, pos + 12);
        e.date = le16 (zip, pos + 14);
        e.localHeader = le32 (zip, pos + 42);
        e.name = juce::String::fromUTF8 (static_cast<const char*> (zip.getData()) + pos + 46, nameLength);
        entries.push_back (e);
        // Steps over the 46 byte fixed part, the name, the extra field and the comment. A 13
        // character name with neither of the last two moves on by 46 + 13 = 59 bytes.
        pos += 46u + nameLength + le16 (zip, pos + 30) + le16 (zip, pos + 32);
    }

    return entries;
}

juce::MemoryBlock readFile (const juce::File& f)
{
    juce::MemoryBlock b;
    f.loadFileAsData (b);
    return b;
}

// Gives the exit code, or -1 if the process cannot be started. A nonzero code also records the
// packer's output as a test failure, so the reason shows in the log.
int runPacker (const juce::StringArray& args)
{
    juce::ChildProcess packer;

    if (! packer.start (args))
        return -1;

    // The output is drained before waiting, since a child facing a full pipe would block on
    // writing and never exit.
    auto output = packer.readAllProcessOutput();
    packer.waitForProcessToFinish (30000);
    const auto code = (int) packer.getExitCode();

    if (code != 0)
        ADD_FAILURE() << output;

    return code;
}
} // namespace

TEST (AssetPacker, ResourceNamesReplaceDotsAndSpaces)
{
    // Dots and spaces each become an underscore, while other characters stay: the hyphen of
    // amp-01.nam is kept.
    const std::pair<const char*, const char*> cases[] = {
        { "CAB A.png", "CAB_A_png" },
        { "amp01.nam", "amp01_nam" },
        { "Korvex_GUI.json", "Korvex_GUI_json" },
        { "Switch_off_led.png", "Switch_off_led_png" },
        { "a.b c.d", "a_b_c_d" },
        { "amp-01.nam", "amp-01_nam" },
    };

    for (auto& [file, resource] : cases)
        EXPECT_EQ (assetpack::resourceNameFor (file), juce::String (resource)) << file;
}

TEST (AssetPacker, CollectsEveryVisibleFileInByteOrder)
{
    ScratchFolder scratch;
    writeTree (scratch.folder, { { "b.txt", textBytes ("b") }, { "a/z.txt", textBytes ("z") }, { "A.txt", textBytes ("A") },
                                 { "a b/c.txt", textBytes ("c") }, { ".gitkeep", {} }, { "a/.hidden/x.txt", textBytes ("x") } });

    // Capitals sort before lower case, and a space (0x20) before a slash (0x2f), which puts "a
    // b/c.txt" ahead of "a/z.txt". Names starting with a dot are left out, and so are files below
    // a folder with such a name.
    EXPECT_EQ (assetpack::collectFiles (scratch.folder), juce::StringArray ({ "A.txt", "a b/c.txt", "a/z.txt", "b.txt" }));
}

TEST (AssetPacker, WritesAPlainSortedDeflateZipWithFixedStamps)
{
    ScratchFolder scratch;
    writeTree (scratch.folder, mainFixture());
    auto zip = packTree (scratch.folder);

    // Starts at 1, so that the 0 expected below has to come from the zip.
    juce::uint16 commentLength = 1;
    auto entries = readCentralDirectory (zip, commentLength);
    EXPECT_EQ (commentLength, 0);
    ASSERT_EQ (entries.size(), mainFixture().size());

    std::vector<juce::String> expectedNames;

    for (auto& [path, bytes] : mainFixture())
        expectedNames.push_back (path);

    // Compares the UTF-8 bytes, the order in which the packer is expected to write its entries.
    std::sort (expectedNames.begin(), expectedNames.end(),
               [] (auto& a, auto& b) { return a.toStdString() < b.toStdString(); });

    for (size_t i = 0; i < entries.size(); ++i)
    {
        const auto& e = entries[i];
        EXPECT_EQ (e.name, expectedNames[i]);
        EXPECT_FALSE (e.name.endsWithChar ('/')) << "folder entry " << e.name;
        EXPECT_EQ (e.method, 8) << e.name;
        EXPECT_EQ (e.time, 0) << e.name;
        // DOS dates count years from 1980: 20 << 9 is 10240, month 1 << 5 is 32, and day 1 brings
        // it to 10273.
        EXPECT_EQ (e.date, (20 << 9) | (1 << 5) | 1) << e.name << ": 2000-01-01";
        EXPECT_EQ (le32 (zip, e.localHeader), 0x04034b50u) << e.name;
        // The local header has its own copy of the stamps, two bytes earlier than in the directory
        // record, and both copies must agree.
        EXPECT_EQ (le16 (zip, e.localHeader + 10), e.time);
        EXPECT_EQ (le16 (zip, e.localHeader + 12), e.date);
    }
}

TEST (AssetPacker, TwoRunsGiveIdenticalBytes)
{
    ScratchFolder scratch;
    auto main = scratch.folder.getChildFile ("main"), skin = scratch.folder.getChildFile ("skin");
    writeTree (main, mainFixture());
    writeTree (skin, skinFixture());

    const juce::String packer (KORVEX_ASSETPACK);
    auto out1 = scratch.folder.getChildFile ("out1"), out2 = scratch.folder.getChildFile ("out2");
    ASSERT_EQ (runPacker ({ packer, "--main", main.getFullPathName(), "--skin", skin.getFullPathName(),
                            "--out", out1.getFullPathName(), "--piece-size", "4096" }), 0);

    // Other file times and another time zone must not show in the output.
    for (auto& [path, bytes] : mainFixture())
        main.getChildFile (path).setLastModificationTime (juce::Time (2019, 6, 15, 13, 37, 11));

    // Going through env sets TZ for this child alone. The sign in a POSIX zone is reversed, so
    // XYZ-14 is 14 hours ahead of UTC.
    ASSERT_EQ (runPacker ({ "/usr/bin/env", "TZ=XYZ-14", packer, "--main", main.getFullPathName(), "--skin",
                            skin.getFullPathName(), "--out", out2.getFullPathName(), "--piece-size", "4096" }), 0);

    for (auto* name : { "main.zip", "skin.zip", "AssetArchiveData.cpp", "LegacyAssetHandles.h", "LegacyAssetHandles.cpp" })
    {
        auto a = readFile (out1.getChildFile (name)), b = readFile (out2.getChildFile (name));
        // Two files that could not be read would both be empty and compare equal, so the size is
        // checked first.
        EXPECT_GT (a.getSize(), 0u) << name;
        EXPECT_TRUE (sameBytes (a, b)) << name << " differs between runs";
    }

    // The tool must write the same zip as packing in process, which here also runs after the file
    // times were changed.
    EXPECT_TRUE (sameBytes (readFile (out1.getChildFile ("main.zip")), packTree (main)));
    EXPECT_TRUE (readFile (out1.getChildFile ("LegacyAssetHandles.h")).toString().contains ("extern const LegacyAssetHandle CAB_A_png;"));
}

TEST (AssetPacker, PiecesSplitAtTheLimit)
{
    struct Case { size_t total, limit; std::vector<size_t> sizes; };
    // An exact multiple such as 12 by 4 must not leave an empty piece at the end. The large case
    // is ten full pieces, 41943040 bytes, plus a rest of 2794524.
    const Case cases[] = {
        { 10, 4, { 4, 4, 2 } },
        { 12, 4, { 4, 4, 4 } },
        { 3, 4, { 3 } },
        { 44737564, 4194304, { 4194304, 4194304, 4194304, 4194304, 4194304, 4194304, 4194304, 4194304, 4194304, 4194304, 2794524 } },
    };

    for (auto& c : cases)
    {
        auto pieces = assetpack::splitIntoPieces (c.total, c.limit);
        ASSERT_EQ (pieces.size(), c.sizes.size()) << c.total;
        // Running sum of the sizes: each piece has to start where the one before it ended, without
        // a gap or an overlap.
        size_t offset = 0;

        for (size_t i = 0; i < pieces.size(); ++i)
        {
            EXPECT_EQ (pieces[i].offset, offset);
            EXPECT_EQ (pieces[i].size, c.sizes[i]);
            offset += pieces[i].size;
        }
    }
}

TEST (AssetPacker, LegacyTableTakesNamesAndSizesFromTheArchive)
{
    ScratchFolder scratch;
    auto main = scratch.folder.getChildFile ("main"), skin = scratch.folder.getChildFile ("skin");
    writeTree (main, mainFixture());
    // Added to the tree already written. A file in a subfolder of legacy must not appear in the
    // table, which the size check below would reveal.
    writeTree (main, { { "legacy/deeper/not_a_handle.png", noiseBytes (10, 9) } });
    skin.createDirectory();

    assetpack::PackResult result;
    ASSERT_TRUE (assetpack::pack (main, skin, 1000, result).wasOk());

    // The .wav is listed with its name and size but has hasRow false, while the empty file does
    // have a row, with size 0.
    struct Row { const char* entry; const char* resource; juce::int64 size; bool hasRow; };
    const Row expected[] = {
        { "legacy/CAB A.png", "CAB_A_png", 834, true },
        { "legacy/CAB1.wav", "CAB1_wav", 1200, false },
        { "legacy/IR.png", "IR_png", 884, true },
        { "legacy/Korvex_GUI.json", "Korvex_GUI_json", 26, true },
        { "legacy/amp01.nam", "amp01_nam", 45, true },
        { "legacy/empty.txt", "empty_txt", 0, true },
    };

    ASSERT_EQ (result.legacy.size(), std::size (expected));

    for (size_t i = 0; i < result.legacy.size(); ++i)
    {
        EXPECT_EQ (result.legacy[i].entryName, juce::String (expected[i].entry));
        EXPECT_EQ (result.legacy[i].resourceName, juce::String (expected[i].resource));
        EXPECT_EQ (result.legacy[i].size, expected[i].size) << expected[i].entry;
        EXPECT_EQ (result.legacy[i].hasRow, expected[i].hasRow) << expected[i].entry;
    }

    for (auto& piece : result.pieces)
        EXPECT_LE (piece.size, 1000u);
}

TEST (AssetPacker, RefusesLegacyNamesThatClash)
{
    ScratchFolder scratch;
    auto main = scratch.folder.getChildFile ("main"), skin = scratch.folder.getChildFile ("skin");
    // Both names turn into CAB_A_png, so pack has to fail and say which name clashes.
    writeTree (main, { { "legacy/CAB A.png", textBytes ("1") }, { "legacy/CAB_A.png", textBytes ("2") } });
    skin.createDirectory();

    assetpack::PackResult result;
    auto r = assetpack::pack (main, skin, assetpack::defaultPieceLimit, result);
    EXPECT_TRUE (r.failed());
    EXPECT_TRUE (r.getErrorMessage().contains ("CAB_A_png"));
}

TEST (AssetPacker, QuotesNamesForCpp)
{
    EXPECT_EQ (assetpack::toCppStringLiteral ("legacy/CAB A.png"), "\"legacy/CAB A.png\"");
    // Quotes and backslashes are escaped, and so is the question mark, which keeps trigraphs from
    // forming in the literal.
    EXPECT_EQ (assetpack::toCppStringLiteral ("a\"b\\c?"), "\"a\\\"b\\\\c\\?\"");
    // Bytes outside ASCII become three digit octal escapes: 0xc3 is 303 and 0xa9 is 251. An octal
    // escape ends after three digits, whereas a hex escape would also take in hex digits that
    // follow it.
    EXPECT_EQ (assetpack::toCppStringLiteral (juce::String::fromUTF8 ("\xc3\xa9")), "\"\\303\\251\"");
}
