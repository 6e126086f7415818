/*
 * Tests the preset store and its helpers against real files. The format tests pin the saved bytes
 * and the favourites file; the reading tests feed in files that must be refused and presets that
 * need migrating. Other tests load the built-in bank into a live processor, or let a new store
 * work out at startup which preset the current sound is. Store and processor share the preset
 * name, so many checks look at both. Startup comparisons also share a count of file reads that
 * outlives a single store.
 */
#include "processor/PluginProcessor.h"
#include "ui/editor/PresetRecognition.h"
#include "ui/editor/PresetStore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sys/stat.h>

namespace presets = korvex::presets;

namespace
{
// Unlike a folder whose permissions are changed, this one can be deleted directly: failures are
// provoked with files and folders in the way instead.
struct TempFolder
{
    TempFolder() { folder.createDirectory(); }
    ~TempFolder() { folder.deleteRecursively(); }
    juce::File folder = juce::File::createTempFile ("presets");
};

float plain (KorvexAudioProcessor& p, const char* id)
{
    return p.apvts.getRawParameterValue (id)->load();
}

void set (KorvexAudioProcessor& p, const char* id, float value)
{
    auto* parameter = p.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// Reads the file without text decoding, so line endings are compared exactly as written. The
// contents must be plain ASCII, which the presets and favourites here are.
juce::String bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return juce::String (static_cast<const char*> (block.getData()), block.getSize());
}
} // namespace

TEST (PresetStore, FileTextIsTheFrameworkFormatByteForByte)
{
    juce::ValueTree tree ("PARAMS");
    tree.setProperty (presets::nameAttribute, "My Tone", nullptr);
    // 5.768f is a float widened to double, so it is written as 5.76800012588501. A plain double
    // 5.768 would give a different text.
    for (auto [id, value] : { std::pair<const char*, double> { "ampBoost", 0.0 }, { "ampProfile", 5.768f }, { "output", 1.0 } })
    {
        juce::ValueTree child ("PARAM");
        child.setProperty ("id", id, nullptr);
        child.setProperty ("value", value, nullptr);
        tree.appendChild (child, nullptr);
    }
    juce::ValueTree longOne ("PARAM");
    // With its leading space, name and quotes this attribute takes 62 characters, which makes the
    // XML writer put the next one on a new line, lined up under the first. A shorter id would
    // leave that wrapping untested.
    longOne.setProperty ("id", juce::String::repeatedString ("x", 56), nullptr);
    longOne.setProperty ("value", 1.0, nullptr);
    tree.appendChild (longOne, nullptr);

    const juce::String expected = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                                  "\r\n"
                                  "<PARAMS korvexCurrentPresetName=\"My Tone\">\r\n"
                                  "  <PARAM id=\"ampBoost\" value=\"0.0\"/>\r\n"
                                  "  <PARAM id=\"ampProfile\" value=\"5.76800012588501\"/>\r\n"
                                  "  <PARAM id=\"output\" value=\"1.0\"/>\r\n"
                                  "  <PARAM id=\"" + juce::String::repeatedString ("x", 56) + "\"\r\n"
                                  "         value=\"1.0\"/>\r\n"
                                  "</PARAMS>\r\n";
    EXPECT_EQ (presets::presetFileText (tree), expected);
}

TEST (PresetStore, SaveWritesOnlyPresetDataAndLoadsBackToTheSameBytes)
{
    KorvexAudioProcessor p;
    TempFolder temp;
    // Neither of these two folders exists yet, so the first save also has to create them.
    PresetStore store (p, temp.folder.getChildFile ("Korvex").getChildFile ("Presets"));
    int nameChanges = 0;
    store.onNameChanged = [&] { ++nameChanges; };

    // Host-state leftovers in the live tree are not preset data.
    p.apvts.state.setProperty ("customIrPath", "/home/someone/private.wav", nullptr);
    p.apvts.state.appendChild (juce::ValueTree ("MidiMappings"), nullptr);
    set (p, "p1Drive", 0.9f);
    set (p, "output", -3.5f);

    const auto file = store.fileForName ("My Tone");
    ASSERT_TRUE (store.writePresetFile ("My Tone", file));
    EXPECT_EQ (file.getFileName(), "My Tone.preset");
    EXPECT_EQ (store.currentPresetName, "My Tone");
    EXPECT_EQ (p.getCurrentPresetName(), "My Tone");
    // The callback fires once per save, not once for the store and again for the processor.
    EXPECT_EQ (nameChanges, 1);

    const auto bytes = bytesOf (file);
    EXPECT_TRUE (bytes.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PARAMS korvexCurrentPresetName=\"My Tone\">\r\n"));
    EXPECT_TRUE (bytes.endsWith ("</PARAMS>\r\n"));
    EXPECT_FALSE (bytes.contains ("MidiMappings"));
    EXPECT_FALSE (bytes.contains ("customIrPath"));
    EXPECT_EQ (bytes.replace ("\r\n", "").indexOfChar ('\n'), -1); // no lone LF
    // Four lines are not parameters: the XML declaration, the blank line, and the opening and
    // closing PARAMS tags. What remains is one line for each parameter, so a parameter missing
    // from the file changes the count.
    EXPECT_EQ (juce::StringArray::fromLines (bytes.trimEnd()).size() - 4, static_cast<int> (p.getParameters().size()));
    // No temporary file is left beside it.
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles, "*"), 1);

    // Both values are moved away first, so that finding them again proves the load set them.
    set (p, "p1Drive", 0.1f);
    set (p, "output", 0.0f);
    ASSERT_TRUE (store.loadPresetFile (file));
    EXPECT_NEAR (plain (p, "p1Drive"), 0.9f, 1e-6f);
    EXPECT_NEAR (plain (p, "output"), -3.5f, 1e-6f);
    EXPECT_EQ (store.currentPresetName, "My Tone");
    EXPECT_EQ (store.currentPresetIndex, -1);

    // The stored name comes from the argument and not from the file name, so a file called "again"
    // can hold the same bytes.
    const auto again = temp.folder.getChildFile ("again.preset");
    ASSERT_TRUE (store.writePresetFile ("My Tone", again));
    EXPECT_EQ (bytesOf (again), bytes);

    // The next editor shows the stored name.
    PresetStore next (p, temp.folder);
    // The name is taken from the processor, which outlives the editor and its store.
    next.resolveStartupPreset();
    EXPECT_EQ (next.currentPresetName, "My Tone");
}

TEST (PresetStore, AFailedSaveChangesNothing)
{
    KorvexAudioProcessor p;
    TempFolder temp;
    PresetStore store (p, temp.folder);
    const auto file = temp.folder.getChildFile ("Kept.preset");
    ASSERT_TRUE (store.writePresetFile ("Kept", file));
    const auto before = bytesOf (file);

    // Targets that can't be written (root ignores permissions): a folder where the file should be,
    // and a path below a file.
    const juce::File blocked = temp.folder.getChildFile ("Blocked.preset");
    // A directory with the target's name can't be replaced by a file, whatever the user's rights.
    // It must also still be a directory afterwards.
    ASSERT_TRUE (blocked.createDirectory());
    // The parent of this path is a regular file, so the folder for the preset can't be created
    // either.
    const juce::File belowFile = file.getChildFile ("x.preset");
    for (const auto& target : { blocked, belowFile })
    {
        set (p, "p1Drive", 0.2f);
        EXPECT_FALSE (store.writePresetFile ("Other", target)) << target.getFullPathName();
        EXPECT_EQ (store.currentPresetName, "Kept");
        EXPECT_EQ (p.getCurrentPresetName(), "Kept");
    }
    // The file from the earlier save must be untouched by failures aimed at other targets.
    EXPECT_EQ (bytesOf (file), before);
    EXPECT_TRUE (blocked.isDirectory());
}

TEST (PresetStore, AnUnusableFolderMovesToTheApplicationDataFolder)
{
    KorvexAudioProcessor p;
    TempFolder temp;
    const auto aFile = temp.folder.getChildFile ("not-a-folder");
    ASSERT_TRUE (aFile.replaceWithText ("x"));
    // The folder can't be created because its parent is a regular file, which forces the fallback.
    PresetStore store (p, aFile.getChildFile ("Presets"));
    store.ensurePresetFolder();
    EXPECT_EQ (store.folder, presets::fallbackPresetFolder());
    EXPECT_FALSE (store.folder.isAChildOf (juce::File::getSpecialLocation (juce::File::tempDirectory)));
}

TEST (PresetStore, SanitisedNames)
{
    // Surrounding spaces go, and each unusable character becomes one underscore, so CR LF gives
    // two. A name left empty becomes "untitled". CON is a reserved device name on Windows, in
    // either case and with an extension too, so it gets an underscore at the end; CONSOLE only
    // starts the same way and is kept.
    const std::pair<const char*, const char*> cases[] = {
        { "  My Tone  ", "My Tone" },
        { "a/b", "a_b" },
        { "/\\:*?\"<>|", "_________" },
        { "   ", "untitled" },
        { "", "untitled" },
        { "two\r\nlines", "two__lines" },
        { "CON", "CON_" },
        { "con.x", "con.x_" },
        { "CONSOLE", "CONSOLE" },
        { "Lead 2", "Lead 2" },
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ (presets::sanitisePresetName (name), expected) << name;
}

TEST (PresetStore, UserFilesListInUpperCaseOrder)
{
    TempFolder temp;
    // Only the first three and the last should be listed: the others have another extension or a
    // leading dot, and the directory made below ends in .preset but isn't a file.
    for (const char* name : { "b.preset", "A.preset", "a b.preset", "c.txt", ".hidden_temp1.preset", "Z.preset" })
        ASSERT_TRUE (temp.folder.getChildFile (name).replaceWithText ("x"));
    ASSERT_TRUE (temp.folder.getChildFile ("folder.preset").createDirectory());

    juce::StringArray names;
    for (const auto& f : presets::listUserPresetFiles (temp.folder))
        names.add (f.getFileName());
    // Names are compared in upper case with their extension: "A B.PRESET" comes before "A.PRESET"
    // because a space sorts before a dot.
    EXPECT_EQ (names.joinIntoString ("|"), "a b.preset|A.preset|b.preset|Z.preset");
    EXPECT_TRUE (presets::listUserPresetFiles (temp.folder.getChildFile ("missing")).isEmpty());
    EXPECT_FALSE (temp.folder.getChildFile ("missing").exists()); // listing never creates it
}

TEST (PresetStore, FavouritesFiles)
{
    struct Case { const char* text; const char* names; bool filter; };
    // CR, LF and CR LF all end a line, and blank lines are dropped, but a leading space stays part
    // of the name. The filter line counts wherever it stands and however often it is repeated;
    // spelled with a capital F it is just another name.
    const Case cases[] = {
        { "[favourites only]\r\n\r\n BREAKUP\r\nKICKFLIP", " BREAKUP|KICKFLIP", true },
        { "KICKFLIP\nSPARKLE\rMy Tone", "KICKFLIP|SPARKLE|My Tone", false },
        { "  \t\r\nA\r\n[Favourites only]\r\n[favourites only]\r\n[favourites only]", "A|[Favourites only]", true },
        { "", "", false },
    };
    for (const auto& c : cases)
    {
        const auto parsed = presets::parseFavourites (c.text);
        EXPECT_EQ (parsed.names.joinIntoString ("|"), c.names) << c.text;
        EXPECT_EQ (parsed.onlyFavourites, c.filter) << c.text;
    }
    // The filter line is written first and no line break follows the last name.
    EXPECT_EQ (presets::favouritesText ({ { "A", "B C" }, true }), "[favourites only]\r\nA\r\nB C");

    KorvexAudioProcessor p;
    TempFolder temp;
    PresetStore store (p, temp.folder.getChildFile ("new"));
    store.loadFavourites(); // missing file
    EXPECT_TRUE (store.favourites.isEmpty());
    EXPECT_FALSE (store.favouritesOnlyFilter);
    // KICKFLIP is toggled twice and so ends up removed, leaving only "My Tone" to be saved.
    store.toggleFavourite ("KICKFLIP");
    store.toggleFavourite ("My Tone");
    store.toggleFavourite ("KICKFLIP");
    store.favouritesOnlyFilter = true;
    ASSERT_TRUE (store.saveFavourites());
    EXPECT_EQ (bytesOf (store.favouritesFile()), "[favourites only]\r\nMy Tone");
    // A second store on the same folder proves that the settings came from the file and not from
    // memory.
    PresetStore reader (p, store.folder);
    reader.loadFavourites();
    EXPECT_EQ (reader.favourites, juce::StringArray ("My Tone"));
    EXPECT_TRUE (reader.favouritesOnlyFilter);
}

TEST (PresetStore, HostileFilesAreNeverRead)
{
    TempFolder temp;
    auto write = [&] (const char* name, const juce::String& text)
    {
        const auto f = temp.folder.getChildFile (name);
        // The null line ending leaves the text's line breaks as they are, and no Unicode header is
        // written.
        f.replaceWithText (text, false, false, nullptr);
        return f;
    };
    const juce::String valid = "<PARAMS><PARAM id=\"output\" value=\"1.0\"/></PARAMS>";
    // The same text is accepted at a normal size, so the two oversized files below can only be
    // refused for their length.
    ASSERT_TRUE (presets::readPresetFile (write ("ok.preset", valid)).isValid());

    const auto big = temp.folder.getChildFile ("huge.preset");
    ASSERT_TRUE (big.replaceWithText (valid));
    // Extends the valid file to 100 MB without writing the data; the XML at its start is
    // unchanged.
    std::filesystem::resize_file (big.getFullPathName().toStdString(), 100u * 1024u * 1024u);
    const auto justOver = temp.folder.getChildFile ("over.preset");
    ASSERT_TRUE (justOver.replaceWithText (valid + juce::String::repeatedString (" ", (int) presets::maxPresetFileBytes)));
    const auto fifo = temp.folder.getChildFile ("fifo.preset");
    // Opening a pipe for reading waits until something writes to it, so the reader has to refuse
    // it before opening it, or this test would hang.
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const auto deviceLink = temp.folder.getChildFile ("zero.preset");
    // /dev/zero never ends and reports no useful size, so a size limit alone would not stop a read
    // through the link.
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (deviceLink, true));
    juce::String deep;
    for (int i = 0; i < 5000; ++i)
        deep << "<a>";

    struct Case { const char* what; juce::File file; };
    const Case cases[] = {
        { "document type reading a device", write ("dtd.preset", "<!DOCTYPE PARAMS SYSTEM \"/dev/zero\"><PARAMS a=\"&x;\"/>") },
        { "entity", write ("entity.preset", "<PARAMS><!ENTITY x SYSTEM \"/etc/passwd\"><PARAM id=\"output\" value=\"1\"/></PARAMS>") },
        { "lower-case doctype", write ("lower.preset", "<!doctype PARAMS [<!entity x \"y\">]><PARAMS/>") },
        { "100 MB", big },
        { "one byte over 1 MiB", justOver },
        { "a pipe", fifo },
        { "a link to a device", deviceLink },
        { "a device", juce::File ("/dev/zero") },
        { "deep nesting", write ("deep.preset", "<PARAMS>" + deep + "</PARAMS>") },
        { "not XML", write ("junk.preset", "PARAMS id=output") },
        { "empty", write ("empty.preset", "") },
        { "a folder", temp.folder },
        { "missing", temp.folder.getChildFile ("missing.preset") },
    };
    for (const auto& c : cases)
        EXPECT_FALSE (presets::readPresetFile (c.file).isValid()) << c.what;

    // The byte 0xE9 starts a three-byte sequence in UTF-8, but a quote follows it, so the text
    // isn't valid UTF-8.
    const auto notUtf8 = temp.folder.getChildFile ("latin1.preset");
    ASSERT_TRUE (notUtf8.replaceWithData ("<PARAMS a=\"\xe9\"/>", 16));
    EXPECT_FALSE (presets::readPresetFile (notUtf8).isValid());
}

TEST (PresetStore, AppliedPresetsGoThroughTheStateMigrations)
{
    KorvexAudioProcessor p;
    TempFolder temp;
    PresetStore store (p, temp.folder);
    // The default is held as 0 to 1 and converted here, so it can be compared with plain().
    auto defaultOf = [&] (const char* id) { auto* q = p.apvts.getParameter (id); return q->convertFrom0to1 (q->getDefaultValue()); };

    struct Case { const char* what; const char* text; const char* id; float expected; };
    const Case cases[] = {
        { "nan takes the default", "<PARAMS><PARAM id=\"output\" value=\"nan\"/></PARAMS>", "output", defaultOf ("output") },
        { "inf takes the default", "<PARAMS><PARAM id=\"output\" value=\"inf\"/></PARAMS>", "output", defaultOf ("output") },
        { "-inf takes the default", "<PARAMS><PARAM id=\"depth\" value=\"-inf\"/></PARAMS>", "depth", defaultOf ("depth") },
        { "a missing boost is off", "<PARAMS><PARAM id=\"output\" value=\"2\"/></PARAMS>", "ampBoost", 0.0f },
        { "a boost without a value is off", "<PARAMS><PARAM id=\"ampBoost\"/></PARAMS>", "ampBoost", 0.0f },
        { "a missing transposer switch takes its default", "<PARAMS/>", "transposeon", 0.0f },
        { "another root tag still applies", "<OTHER><PARAM id=\"output\" value=\"-4.5\"/></OTHER>", "output", -4.5f },
        { "the first of two PARAMs wins", "<PARAMS><PARAM id=\"output\" value=\"3\"/><PARAM id=\"output\" value=\"7\"/></PARAMS>", "output", 3.0f },
    };
    for (const auto& c : cases)
    {
        // These values differ from what the cases expect, so a parameter that the preset failed to
        // set would keep its old value and be noticed. A missing ampBoost, for example, has to go
        // from 1 to 0.
        set (p, "output", 5.0f);
        set (p, "depth", 0.9f);
        set (p, "ampBoost", 1.0f);
        set (p, "transposeon", 1.0f);
        const auto tree = presets::presetTreeFromText (c.text);
        ASSERT_TRUE (tree.isValid()) << c.what;
        store.applyPresetState (tree, "x");
        EXPECT_NEAR (plain (p, c.id), c.expected, 1e-5f) << c.what;
        // Checked in every case, because a nan or inf that reached the parameter would carry on
        // into the sound.
        EXPECT_TRUE (std::isfinite (plain (p, "output"))) << c.what;
    }

    // The board-era host state as a preset: migrated like a host state, its bindings ignored.
    const juce::File oldState (KORVEX_SOURCE_DIR "/tests/fixtures/state/board-era.xml");
    // Taken before the load, so the comparison below shows that the MIDI bindings in the old state
    // were not applied.
    const auto bindingsBefore = p.midiLearn.createState().toXmlString();
    ASSERT_TRUE (store.loadPresetFile (oldState));
    // The name comes from the file name without its extension.
    EXPECT_EQ (store.currentPresetName, "board-era");
    EXPECT_NEAR (plain (p, "input"), 3.5f, 1e-5f);
    EXPECT_GT (plain (p, "pedalChain"), 0.0f);
    EXPECT_EQ (p.midiLearn.createState().toXmlString(), bindingsBefore);
    EXPECT_FALSE (p.apvts.state.getChildWithName ("MidiMappings").isValid());
}

TEST (PresetStore, FactoryBank)
{
    KorvexAudioProcessor p;
    TempFolder temp;
    PresetStore store (p, temp.folder);
    ASSERT_EQ (store.factoryBank.size(), 1u);
    EXPECT_EQ (presets::orderedPresetGroups (store.factoryBank), juce::StringArray ("Factory"));
    ASSERT_EQ (store.numFactoryPresets(), 8);

    // The values that tell the presets apart. "SK8er" keeps its lower-case letters here; the menu
    // shows it in upper case.
    struct Row { const char* name; float ampBank, ampBoost, ampProfile, pedalChain, irChoice, fx1On, fx2On, input, output; };
    const Row rows[] = {
        { "BREAKUP", 0, 1, 5.768f, 0, 3, 0, 0, 0, 1.69f },       { "FUZZY CRY", 1, 0, 5.192f, 57, 2, 0, 1, 0, 0 },
        { "KICKFLIP", 1, 1, 6.608f, 2, 3, 0, 0, 0, 0 },          { "MID GAIN PUNK", 1, 1, 3.144f, 8, 2, 0, 0, -0.25f, 1.69f },
        { "SIMPLE SONG", 1, 1, 6.128f, 7, 1, 0, 0, 0, 0 },       { "SK8er", 1, 1, 6.504f, 5, 1, 0, 0, 0, 1.54f },
        { "SPARKLE", 1, 0, 5.86f, 154, 1, 1, 1, 0, 0 },          { "TIMBERWOLVES", 0, 0, 5.659f, 10, 1, 1, 1, 0, 0 },
    };
    // Code-point order: upper case before lower case.
    std::vector<juce::String> ids;
    for (auto* param : p.getParameters())
        ids.push_back (dynamic_cast<juce::RangedAudioParameter*> (param)->getParameterID());
    std::sort (ids.begin(), ids.end(), [] (const juce::String& a, const juce::String& b) { return a.compare (b) < 0; });
    // Adding or removing a parameter changes this count, and with it the children expected in
    // every built-in preset below.
    ASSERT_EQ (ids.size(), 143u);

    for (int i = 0; i < 8; ++i)
    {
        const auto& row = rows[i];
        const auto text = presets::factoryPresetText (i, p);
        // Built-in texts differ from saved files: no XML declaration, bare LF line breaks and
        // nothing after the closing tag.
        EXPECT_FALSE (text.startsWith ("<?xml")) << row.name;
        EXPECT_FALSE (text.containsChar ('\r')) << row.name;
        EXPECT_TRUE (text.endsWith ("</PARAMS>")) << row.name;
        EXPECT_TRUE (text.startsWith ("<PARAMS korvexCurrentPresetName=\"" + juce::String (row.name) + "\">\n  <PARAM id=\"ampBank\"")) << row.name;

        const auto* preset = store.factoryPreset (i);
        ASSERT_NE (preset, nullptr);
        EXPECT_EQ (preset->name, row.name);
        ASSERT_EQ (preset->state.getNumChildren(), 143);
        // The children must stand in the sorted order of the ids, with none missing or doubled.
        for (int k = 0; k < 143; ++k)
            EXPECT_EQ (preset->state.getChild (k).getProperty ("id").toString(), ids[static_cast<size_t> (k)]) << row.name;

        // The presets are applied one after another to the same processor, so values left by the
        // previous one must be replaced: output goes from 1.69 in BREAKUP to 0 in FUZZY CRY.
        store.applyPresetState (preset->state, preset->name);
        const std::pair<const char*, float> telling[] = {
            { "ampBank", row.ampBank }, { "ampBoost", row.ampBoost }, { "ampProfile", row.ampProfile }, { "pedalChain", row.pedalChain },
            { "irChoice", row.irChoice }, { "fx1On", row.fx1On }, { "fx2On", row.fx2On }, { "input", row.input }, { "output", row.output },
            { "irenable", 1 }, { "gate", -66.6f }, { "stereo", 0 }, { "transposeon", 0 },
        };
        for (const auto& [id, value] : telling)
            EXPECT_NEAR (plain (p, id), value, 1e-4f) << row.name << " " << id;
        EXPECT_EQ (p.getCurrentPresetName(), row.name);
    }
    // An index outside 0 to 7 gives a null pointer, so callers must check before using the result.
    EXPECT_EQ (store.factoryPreset (8), nullptr);
    EXPECT_EQ (store.factoryPreset (-1), nullptr);
}

TEST (PresetStore, StartupNameAndDefault)
{
    KorvexAudioProcessor p;
    TempFolder temp;
    // A hostile file in the folder is read safely and matches nothing.
    ASSERT_TRUE (temp.folder.getChildFile ("x.preset").replaceWithText ("<!DOCTYPE x SYSTEM \"/dev/zero\"><PARAMS/>"));
    struct Case { const char* stored; const char* shown; };
    // With no stored name the sound decides, and a fresh processor is at its defaults. A stored
    // name is shown as it is, even though no preset of that name exists.
    for (const auto& c : { Case { "", "Default" }, Case { "Gone Preset", "Gone Preset" } })
    {
        p.setCurrentPresetName (c.stored);
        PresetStore store (p, temp.folder);
        // A leftover index that has to be cleared, as neither case resolves to a list entry.
        store.currentPresetIndex = 3;
        store.resolveStartupPreset();
        EXPECT_EQ (store.currentPresetName, c.shown);
        EXPECT_EQ (store.currentPresetIndex, -1);
    }

    PresetStore store (p, temp.folder);
    set (p, "output", 7.0f);
    store.resetAllParametersToDefaults();
    EXPECT_NEAR (plain (p, "output"), 0.0f, 1e-6f);
    EXPECT_EQ (store.currentPresetName, "Default");
    EXPECT_EQ (p.getCurrentPresetName(), "Default");
}

TEST (PresetStore, StartupRecognisesThePresetAStateWithoutANameCameFrom)
{
    KorvexAudioProcessor p;
    TempFolder temp;
    PresetStore writer (p, temp.folder);
    // Copied out of the bank, so the cases below can use its state without going through the store
    // again.
    const auto kickflip = *writer.factoryPreset (2);
    // User files: a copy of a built-in preset, two edits and one that can't be read.
    writer.applyPresetState (kickflip.state, "x");
    ASSERT_TRUE (writer.writePresetFile ("Copy", temp.folder.getChildFile ("Copy.preset")));
    // The sound is still KICKFLIP's here, so Mine.preset is that preset with only the output
    // changed.
    set (p, "output", -2.0f);
    ASSERT_TRUE (writer.writePresetFile ("Mine", temp.folder.getChildFile ("Mine.preset")));
    writer.resetAllParametersToDefaults();
    set (p, "p1Drive", 0.25f);
    ASSERT_TRUE (writer.writePresetFile ("b", temp.folder.getChildFile ("b.preset")));
    ASSERT_TRUE (temp.folder.getChildFile ("a.preset").replaceWithText ("<!DOCTYPE x SYSTEM \"/dev/zero\"><PARAMS/>"));

    struct Case
    {
        const char* what;
        std::function<void()> makeState;
        const char* shown;
        int index;
    };
    // Built-in presets take indices 0 to 7 and user files follow in listing order: a, b, Copy,
    // Mine. The unreadable "a" still keeps its place, so b is 8 + 1 = 9 and Mine is 8 + 3 = 11. A
    // sound that matches nothing, such as p1Drive at 0.26 where b has 0.25, is shown as Default.
    const Case cases[] = {
        { "the default sound", [&] { writer.resetAllParametersToDefaults(); }, "Default", -1 },
        { "a built-in preset comes before a user copy of it", [&] { writer.applyPresetState (kickflip.state, "x"); }, "KICKFLIP", 2 },
        { "a user file", [&] { writer.applyPresetState (kickflip.state, "x"); set (p, "output", -2.0f); }, "Mine", 8 + 3 },
        { "the next file in listing order", [&] { writer.resetAllParametersToDefaults(); set (p, "p1Drive", 0.25f); }, "b", 8 + 1 },
        { "one value off", [&] { writer.resetAllParametersToDefaults(); set (p, "p1Drive", 0.26f); }, "Default", -1 },
    };
    for (const auto& c : cases)
    {
        c.makeState();
        // Has to come after makeState, because applying or resetting also stores a name, and with
        // a name set the sound would not be compared.
        p.setCurrentPresetName ({});
        PresetStore store (p, temp.folder);
        store.resolveStartupPreset();
        EXPECT_EQ (store.currentPresetName, c.shown) << c.what;
        EXPECT_EQ (store.currentPresetIndex, c.index) << c.what;
        // A user file is reported only for an index past the built-in presets.
        EXPECT_EQ (store.currentUserFile() != juce::File(), c.index >= 8) << c.what;
    }

    // Each file is read once until it changes, however often editors open.
    const int before = presets::userFileReads();
    // The sound is still the one that matched nothing, so no match cuts the search short. The
    // stores are new each time, so what was read has to be remembered outside them.
    for (int k = 0; k < 3; ++k)
    {
        PresetStore store (p, temp.folder);
        store.resolveStartupPreset();
    }
    EXPECT_EQ (presets::userFileReads(), before);
    const auto mine = temp.folder.getChildFile ("Mine.preset");
    ASSERT_TRUE (mine.replaceWithText (mine.loadFileAsString().replace ("Mine", "Mine2")));
    // Moves the time well ahead, so the change is seen even if the file system keeps coarse
    // timestamps.
    ASSERT_TRUE (mine.setLastModificationTime (juce::Time::getCurrentTime() + juce::RelativeTime::seconds (5)));
    PresetStore store (p, temp.folder);
    store.resolveStartupPreset();
    // Only Mine.preset is read again; the unchanged files are still known. The count is compared
    // with an earlier one because other tests in the same process add to it.
    EXPECT_EQ (presets::userFileReads(), before + 1);
}
