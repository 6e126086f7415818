/*
 * Exercises the preset bar from its helpers up to the live editor. The helper tests fill a
 * PresetStore by hand and compare the menu, step and removal functions with tables of expected
 * rows, indices or files. The editor tests go through EditorRig, which points the editor's store
 * at a temporary folder, then trigger buttons or call handlers and read back the label, the
 * store's name and index, the "output" parameter and the files on disk. Button and header clicks
 * travel through the message queue, so pump() has to run before their effects are checked.
 */
#include "processor/PluginProcessor.h"
#include "ui/editor/PluginEditor.h"
#include "ui/editor/PresetMenu.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace presets = korvex::presets;

namespace
{
// Some tests make this folder read-only, so the destructor first gives write permission back,
// recursively. Without that, an ordinary user could not delete the files inside and the folder
// would stay behind.
struct TempFolder
{
    TempFolder() { folder.createDirectory(); }
    ~TempFolder()
    {
        folder.setReadOnly (false, true);
        folder.deleteRecursively();
    }
    // createTempFile only picks an unused name and creates nothing on disk, which is why the
    // constructor body makes the directory.
    juce::File folder = juce::File::createTempFile ("presetbar");
};

// Gives the value in the parameter's own units, not the host's 0 to 1 range. The id must be a
// registered parameter, because the returned pointer is dereferenced directly.
float plain (KorvexAudioProcessor& p, const char* id)
{
    return p.apvts.getRawParameterValue (id)->load();
}

// Takes a value in the parameter's own units; setValueNotifyingHost expects 0 to 1, hence the
// conversion.
void set (KorvexAudioProcessor& p, const char* id, float value)
{
    auto* parameter = p.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// A user preset whose "output" is `output` (every other parameter at its default).
juce::File writeUserPreset (const juce::File& folder, const juce::String& name, float output)
{
    const auto file = folder.getChildFile (name + ".preset");
    file.replaceWithText ("<PARAMS><PARAM id=\"output\" value=\"" + juce::String (output) + "\"/></PARAMS>");
    return file;
}

// Rows as text: "*" favourite, "<" current, "#" header, "-" not enabled.
juce::String describe (const std::vector<QarnFigma::DropdownItem>& items)
{
    // The marks follow the text in a fixed order, so a favourite that is also current reads "B*<".
    // A header gets "#" and never "-", whatever its enabled flag says; "-" is left for plain rows
    // that can't be chosen, such as "NO FAVOURITES YET-".
    juce::StringArray rows;
    for (const auto& item : items)
        rows.add (item.text + (item.favourite ? "*" : "") + (item.current ? "<" : "") + (item.isHeader ? "#" : "")
                  + (item.enabled || item.isHeader ? "" : "-"));
    return rows.joinIntoString ("|");
}

// Runs the message loop for 30 ms so that work posted to the message thread, such as
// triggerClick(), gets delivered. A check made before this sees the state from before the click.
void pump()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
}

// Owns a processor, its editor and the preset folder. The processor is declared first and so
// destroyed last, after the editor and the folder that depend on it or are used with it.
struct EditorRig
{
    EditorRig()
    {
        base.reset (p.createEditorIfNeeded());
        editor = dynamic_cast<KorvexAudioProcessorEditor*> (base.get());
        // Must come before a test touches presets: from here on the store lists, saves and deletes
        // in the temporary folder.
        editor->presets().folder = temp.folder;
    }
    ~EditorRig()
    {
        // JUCE expects the processor to be told before its editor is destroyed. The final pump
        // then delivers messages still queued while the processor and the folder exist.
        p.editorBeingDeleted (base.get());
        base.reset();
        pump();
    }
    PresetStore& store() { return editor->presets(); }
    juce::String label() const { return editor->presetLabel().getText(); }

    KorvexAudioProcessor p;
    TempFolder temp;
    std::unique_ptr<juce::AudioProcessorEditor> base;
    KorvexAudioProcessorEditor* editor = nullptr;
};
} // namespace

TEST (PresetBar, MenuRowsSectionsFavouritesAndFilter)
{
    KorvexAudioProcessor p;
    TempFolder temp;
    PresetStore store (p, temp.folder);
    // Rows show names in upper case. The bank itself stores one of these as "SK8er", which matters
    // for the exact-match case below.
    const juce::String factory = "BREAKUP|FUZZY CRY|KICKFLIP|MID GAIN PUNK|SIMPLE SONG|SK8ER|SPARKLE|TIMBERWOLVES";

    // Each case sets the store's favourites, filter and current name, and lists the files handed
    // to the menu. An empty current name marks DEFAULT as current. Matching is exact: the
    // favourite " BREAKUP" with its leading space stars nothing, and the current name "SK8ER"
    // leaves the "SK8er" row unmarked.
    struct Case { const char* what; juce::StringArray favourites; bool filter; const char* current; juce::StringArray files; juce::String rows; };
    const Case cases[] = {
        { "no user files", {}, false, "", {}, "DEFAULT<|FACTORY#|" + factory },
        { "favourites lifted in each section", { "SPARKLE", "b", "KICKFLIP", " BREAKUP" }, false, "b", { "A", "b", "c" },
          "DEFAULT|FACTORY#|KICKFLIP*|SPARKLE*|BREAKUP|FUZZY CRY|MID GAIN PUNK|SIMPLE SONG|SK8ER|TIMBERWOLVES|USER#|B*<|A|C" },
        { "the filter with no favourites", {}, true, "KICKFLIP", { "A" }, "NO FAVOURITES YET-" },
        { "the filter keeps favourites only", { "Default", "KICKFLIP", "c" }, true, "Default", { "A", "b", "c" },
          "DEFAULT*<|FACTORY#|KICKFLIP*|USER#|C*" },
        { "names match exactly", { "kickflip", "a" }, false, "SK8ER", { "A" }, "DEFAULT|FACTORY#|" + factory + "|USER#|A" },
    };
    for (const auto& c : cases)
    {
        // These files are never created. The menu is built from the list it is given, so paths
        // with the right names are enough.
        juce::Array<juce::File> files;
        for (const auto& name : c.files)
            files.add (temp.folder.getChildFile (name + ".preset"));
        store.favourites = c.favourites;
        store.favouritesOnlyFilter = c.filter;
        store.currentPresetName = c.current;
        const auto menu = presets::buildPresetMenu (store, files);
        EXPECT_EQ (describe (menu.items), c.rows) << c.what;
        // Ids: 1, 1000 + factory index, 2000 + file index; headers and the empty row 0.
        for (const auto& item : menu.items)
        {
            // A row's id comes from its place in the source list, not from where it is shown. With
            // files A, b, c and "b" a favourite, B is shown first among the user rows but keeps
            // index 1, so its id is still firstUserMenuId + 1.
            if (item.isHeader || ! item.enabled)
                EXPECT_EQ (item.id, 0) << c.what;
            else if (item.id >= presets::firstUserMenuId)
            {
                EXPECT_EQ (menu.files.at (item.id), files[item.id - presets::firstUserMenuId]) << c.what;
                EXPECT_EQ (menu.names.at (item.id), c.files[item.id - presets::firstUserMenuId]) << c.what;
            }
            else if (item.id >= presets::firstFactoryMenuId)
                EXPECT_EQ (menu.names.at (item.id), store.factoryPreset (item.id - presets::firstFactoryMenuId)->name) << c.what;
            else
                EXPECT_EQ (item.id, presets::defaultMenuId) << c.what;
        }
    }
}

TEST (PresetBar, StepTargets)
{
    // "BREAKUP" appears twice, at 0 and 3, as happens when a user preset shares a built-in name.
    // That is the case where a name alone can't tell which entry is current.
    std::vector<presets::PresetListEntry> list;
    for (const char* name : { "BREAKUP", "KICKFLIP", "x", "BREAKUP" })
        list.push_back ({ name, true, {}, {}, {} });

    // The index counts only if the entry there still has the given name; otherwise the first entry
    // of that name is used. For index 1 and "x", entry 1 is KICKFLIP, so "x" is found at 2 and
    // next gives 3. A name that isn't found, such as "Default", steps to the first entry going
    // forward and to the last going back.
    struct Case { const char* what; int index; const char* name; bool next; int expected; };
    const Case cases[] = {
        { "next from Default is the first", -1, "Default", true, 0 },
        { "previous from Default is the last", -1, "Default", false, 3 },
        { "next wraps", 3, "BREAKUP", true, 0 },
        { "previous wraps", 0, "BREAKUP", false, 3 },
        { "the index when it still names the preset", 3, "BREAKUP", false, 2 },
        { "else the first of that name", -1, "BREAKUP", true, 1 },
        { "a stale index is searched by name", 1, "x", true, 3 },
        { "an index out of range", 9, "KICKFLIP", false, 0 },
        { "names match exactly", -1, "kickflip", true, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (presets::stepTarget (list, c.index, c.name, c.next), c.expected) << c.what;
    // An empty list has nowhere to step to, and -1 says so.
    EXPECT_EQ (presets::stepTarget ({}, 0, "x", true), -1);
}

TEST (PresetBar, StepButtonsWalkTheCycleListAndTheFavourites)
{
    EditorRig rig;
    auto& store = rig.store();
    writeUserPreset (rig.temp.folder, "b", 2.0f);
    writeUserPreset (rig.temp.folder, "A", 1.0f);
    EXPECT_EQ (rig.label(), "DEFAULT");

    rig.editor->loadPresetById (presets::defaultMenuId);
    rig.editor->presetBarButton (2).triggerClick(); // next
    pump();
    EXPECT_EQ (rig.label(), "BREAKUP");
    EXPECT_EQ (store.currentPresetIndex, 0);
    rig.editor->loadPresetById (presets::defaultMenuId);
    rig.editor->presetBarButton (1).triggerClick(); // previous
    pump();
    EXPECT_EQ (rig.label(), "B");
    // The cycle list is the 8 built-in presets at 0 to 7, then the user files in listing order: A
    // at 8, b at 9. Default is not in it, so previous lands on the last entry.
    EXPECT_EQ (store.currentPresetIndex, 9);
    EXPECT_NEAR (plain (rig.p, "output"), 2.0f, 1e-6f);
    rig.editor->loadPreviousPreset();
    EXPECT_EQ (store.currentPresetName, "A");
    EXPECT_EQ (store.currentPresetIndex, 8);
    // From A at 8 the first step reaches b at 9 and the second wraps round to BREAKUP at 0.
    rig.editor->loadNextPreset();
    rig.editor->loadNextPreset();
    EXPECT_EQ (store.currentPresetName, "BREAKUP");

    // With the filter on, the steps read the favourites again and walk only them.
    store.favourites = { "A", "KICKFLIP" };
    store.favouritesOnlyFilter = true;
    // Saving is needed because a step reads the favourites back from the file, which would replace
    // a change made only in memory.
    ASSERT_TRUE (store.saveFavourites());
    // The filtered list follows the order of the full list, not of the favourites file: KICKFLIP
    // at 0, A at 1. BREAKUP is not in it, so next starts at the first entry.
    rig.editor->loadNextPreset();
    EXPECT_EQ (store.currentPresetName, "KICKFLIP");
    rig.editor->loadNextPreset();
    EXPECT_EQ (store.currentPresetName, "A");
    // Another window adds a favourite.
    ASSERT_TRUE (store.favouritesFile().replaceWithText ("[favourites only]\r\nA\r\nKICKFLIP\r\nSPARKLE"));
    // The list is now KICKFLIP, SPARKLE, A. The stored index 1 no longer names A, so A is found by
    // name at 2 and previous gives SPARKLE at 1.
    rig.editor->loadPreviousPreset();
    EXPECT_EQ (store.currentPresetName, "SPARKLE");
    EXPECT_EQ (store.currentPresetIndex, 1);

    // A menu choice leaves no index: the next step searches by name, and the built-in one comes first.
    writeUserPreset (rig.temp.folder, "KICKFLIP", 3.0f);
    store.favouritesOnlyFilter = false;
    ASSERT_TRUE (store.saveFavourites());
    rig.editor->loadPresetById (presets::firstUserMenuId + 2); // A, b, KICKFLIP
    EXPECT_EQ (store.currentPresetName, "KICKFLIP");
    EXPECT_EQ (store.currentPresetIndex, -1);
    // The search finds the built-in KICKFLIP at 2, so next is entry 3. Had the user's copy at 10
    // counted as current, the step would have wrapped to BREAKUP.
    rig.editor->loadNextPreset();
    EXPECT_EQ (store.currentPresetName, "MID GAIN PUNK");
}

TEST (PresetBar, AMenuChoiceLoadsTheFileItNamedOrNothing)
{
    EditorRig rig;
    writeUserPreset (rig.temp.folder, "A", 1.0f);
    const auto c = writeUserPreset (rig.temp.folder, "C", 3.0f);
    rig.editor->onPresetOpenClicked();
    auto* list = rig.editor->figmaDropdown();
    ASSERT_NE (list, nullptr);
    EXPECT_EQ (list->listArea().getX(), 439.0f);
    int rowC = -1;
    for (int k = 0; k < static_cast<int> (list->getItems().size()); ++k)
        if (list->getItems()[static_cast<size_t> (k)].text == "C")
            rowC = list->getItems()[static_cast<size_t> (k)].id;
    ASSERT_EQ (rowC, presets::firstUserMenuId + 1);

    // Another window saves B while the menu is open: C's row still loads C.
    writeUserPreset (rig.temp.folder, "B", 2.0f);
    // A fresh listing would be A, B, C and put B at index 1, the index in rowC. The menu therefore
    // has to resolve the id through the files it was built with.
    list->onSelect (rowC);
    EXPECT_EQ (rig.store().currentPresetName, "C");
    EXPECT_NEAR (plain (rig.p, "output"), 3.0f, 1e-6f);
    pump();
    EXPECT_EQ (rig.editor->figmaDropdown(), nullptr);

    // C removed meanwhile: its row loads nothing.
    rig.editor->onPresetOpenClicked();
    list = rig.editor->figmaDropdown();
    ASSERT_NE (list, nullptr);
    rowC = -1;
    for (const auto& item : list->getItems())
        if (item.text == "C")
            rowC = item.id;
    // Makes something other than C current, so that a wrong load from the dead row would show in
    // the name and the label.
    rig.editor->loadPresetById (presets::firstFactoryMenuId + 2);
    ASSERT_TRUE (c.deleteFile());
    list->onSelect (rowC);
    EXPECT_EQ (rig.store().currentPresetName, "KICKFLIP");
    EXPECT_EQ (rig.label(), "KICKFLIP");
    pump();
}

TEST (PresetBar, StarsAndTheFilterWriteTheFavourites)
{
    EditorRig rig;
    writeUserPreset (rig.temp.folder, "Mine", 1.0f);
    rig.editor->onPresetOpenClicked();
    auto* list = rig.editor->figmaDropdown();
    ASSERT_NE (list, nullptr);
    list->onFavouriteToggle (presets::firstUserMenuId, true);
    list->onFavouriteToggle (presets::firstFactoryMenuId + 6, true);
    list->onFavouriteToggle (presets::firstFactoryMenuId + 6, false);
    list->onFavouriteToggle (0, true); // a header: nothing
    // Only "Mine" is left: SPARKLE, at factory index 6, was starred and then unstarred.
    EXPECT_EQ (rig.store().favouritesFile().loadFileAsString(), "Mine");

    // The header click is handled later, from the message queue, and rebuilds the menu.
    list->onHeaderClick();
    EXPECT_EQ (rig.editor->figmaDropdown(), list);
    pump();
    // The menu has been rebuilt, so the old pointer must not be used again; the list is fetched
    // anew after the pump.
    list = rig.editor->figmaDropdown();
    ASSERT_NE (list, nullptr);
    // Sections without a favourite lose their header too, and DEFAULT is missing because it isn't
    // a favourite.
    EXPECT_EQ (describe (list->getItems()), "USER#|MINE*");
    EXPECT_EQ (rig.store().favouritesFile().loadFileAsString(), "[favourites only]\r\nMine");
    list->onHeaderClick();
    pump();
    EXPECT_FALSE (rig.store().favouritesOnlyFilter);
    // DEFAULT, the FACTORY header, 8 built-in presets, the USER header and MINE make 12.
    EXPECT_EQ (rig.editor->figmaDropdown()->getItems().size(), 12u);

    // A header click whose list has been replaced does nothing.
    list = rig.editor->figmaDropdown();
    list->onHeaderClick();
    // Closes the list while its header click is still in the queue, so the handler runs with its
    // list gone.
    rig.editor->closeFigmaDropdown();
    pump();
    EXPECT_FALSE (rig.store().favouritesOnlyFilter);
    EXPECT_EQ (rig.editor->figmaDropdown(), nullptr);
}

// Relies on a file system that tells "Lead" from "lead", since both files must exist side by side.
TEST (PresetBar, RemovalTargetsExactlyTheCurrentFile)
{
    KorvexAudioProcessor p;
    TempFolder temp;
    PresetStore store (p, temp.folder);
    const auto upper = writeUserPreset (temp.folder, "Lead", 1.0f);
    const auto lower = writeUserPreset (temp.folder, "lead", 2.0f);
    const auto breakup = writeUserPreset (temp.folder, "breakup", 3.0f);
    const auto only = writeUserPreset (temp.folder, "Solo", 4.0f);
    const auto files = store.listUserPresetFiles();

    ASSERT_TRUE (store.loadPresetFile (lower));
    EXPECT_EQ (presets::removalTarget (store, files), lower);
    ASSERT_TRUE (store.loadPresetFile (upper));
    EXPECT_EQ (presets::removalTarget (store, files), upper);

    // A name restored from a host state: the exact file, else one differing only in case.
    struct Case { const char* name; juce::File expected; };
    // "SOLO" has no exact file and falls back to Solo.preset. "BREAKUP" gives no file although
    // breakup.preset differs only in case, because the name belongs to a built-in preset.
    const Case cases[] = { { "lead", lower }, { "Lead", upper }, { "SOLO", only }, { "BREAKUP", {} }, { "Gone", {} } };
    for (const auto& c : cases)
    {
        p.setCurrentPresetName (c.name);
        store.followProcessorName();
        EXPECT_EQ (presets::removalTarget (store, files), c.expected) << c.name;
    }
    // The built-in BREAKUP is current: the user's breakup.preset is not it.
    store.applyPresetState (store.factoryPreset (0)->state, "BREAKUP");
    EXPECT_EQ (presets::removalTarget (store, files), juce::File());
    EXPECT_TRUE (breakup.existsAsFile());
}

TEST (PresetBar, RemovingDeletesOnlyThatFileAndAFailureChangesNothing)
{
    EditorRig rig;
    auto& store = rig.store();
    const auto upper = writeUserPreset (rig.temp.folder, "Lead", 1.0f);
    const auto lower = writeUserPreset (rig.temp.folder, "lead", 2.0f);
    ASSERT_TRUE (store.loadPresetFile (lower));
    // The first argument is the answer to the confirmation; with false nothing is deleted.
    rig.editor->deleteCurrentUserPreset (false, lower);
    EXPECT_TRUE (lower.existsAsFile());
    rig.editor->deleteCurrentUserPreset (true, presets::removalTarget (store, store.listUserPresetFiles()));
    EXPECT_FALSE (lower.existsAsFile());
    EXPECT_TRUE (upper.existsAsFile());
    EXPECT_EQ (rig.label(), "DEFAULT");
    EXPECT_NEAR (plain (rig.p, "output"), 0.0f, 1e-6f);

    // A file that can't be deleted stays, and so do the sound and the name: a file the system
    // keeps, and (for a user without the rights) a file in a read-only folder.
    std::vector<juce::File> kept { juce::File ("/proc/self/status") };
    // Root ignores folder permissions and could delete the file, so the read-only case runs only
    // for other users.
    if (geteuid() != 0)
    {
        ASSERT_TRUE (store.loadPresetFile (upper));
        ASSERT_TRUE (rig.temp.folder.setReadOnly (true));
        kept.push_back (upper);
    }
    for (const auto& file : kept)
    {
        // 5 is neither the default 0 nor the 1 stored in Lead.preset, so both a reset and a reload
        // would be noticed.
        set (rig.p, "output", 5.0f);
        store.currentPresetName = file.getFileNameWithoutExtension();
        rig.editor->deleteCurrentUserPreset (true, file);
        EXPECT_TRUE (file.existsAsFile()) << file.getFullPathName();
        EXPECT_EQ (store.currentPresetName, file.getFileNameWithoutExtension());
        EXPECT_NEAR (plain (rig.p, "output"), 5.0f, 1e-6f);
    }
}

TEST (PresetBar, ASaveThatFailsLosesNothing)
{
    EditorRig rig;
    auto& store = rig.store();
    ASSERT_TRUE (rig.editor->writePresetFile (store.fileForName ("Kept"), "Kept"));
    const auto kept = store.fileForName ("Kept").loadFileAsString();
    // An unsaved edit that a failed save must leave in place.
    set (rig.p, "output", 4.0f);

    // A folder that takes no new file, whoever runs the test; and a read-only one for a plain user.
    std::vector<juce::File> folders { juce::File ("/proc/self") };
    if (geteuid() != 0)
    {
        ASSERT_TRUE (rig.temp.folder.setReadOnly (true));
        folders.push_back (rig.temp.folder);
    }
    for (const auto& folder : folders)
    {
        store.folder = folder;
        // The name is trimmed before use, so the file to look for is "New One".
        rig.editor->savePresetAs (true, "  New One ");
        EXPECT_FALSE (store.fileForName ("New One").exists()) << folder.getFullPathName();
        EXPECT_EQ (store.folder, folder);
        EXPECT_EQ (store.currentPresetName, "Kept");
        EXPECT_EQ (rig.label(), "KEPT");
        EXPECT_NEAR (plain (rig.p, "output"), 4.0f, 1e-6f);
    }
    // Read through the rig's folder, because store.folder now points at the last folder tried.
    EXPECT_EQ (rig.temp.folder.getChildFile ("Kept.preset").loadFileAsString(), kept);
}

TEST (PresetBar, BarImages)
{
    // Adds up opacity from 0 to 1 per pixel, so the sum grows with both the area drawn and its
    // strength.
    auto alphaSum = [] (const juce::Image& image, juce::Rectangle<int> area)
    {
        double sum = 0.0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                sum += image.getPixelAt (x, y).getFloatAlpha();
        return sum;
    };
    for (const bool next : { false, true })
    {
        const auto one = KorvexAudioProcessorEditor::makePresetStepImage (next, 1);
        ASSERT_EQ (one.getBounds(), juce::Rectangle<int> (0, 0, 140, 140));
        const double a1 = alphaSum (one, one.getBounds());
        const double a2 = alphaSum (KorvexAudioProcessorEditor::makePresetStepImage (next, 2), one.getBounds());
        const double a3 = alphaSum (KorvexAudioProcessorEditor::makePresetStepImage (next, 3), one.getBounds());
        EXPECT_GT (a1, 1000.0);
        EXPECT_GT (a2, a1 * 1.2);
        EXPECT_GT (a3, a2);
        // Turned a quarter: the triangle points right for next and left for previous.
        const double left = alphaSum (one, { 0, 0, 70, 140 }), right = alphaSum (one, { 70, 0, 70, 140 });
        // A triangle has more area near its base than near its tip, so the lighter half is the
        // side it points to.
        EXPECT_TRUE (next ? right < left : left < right) << next;
    }
    const auto arrow = KorvexAudioProcessorEditor::makePresetArrowImage (0.55f);
    ASSERT_EQ (arrow.getBounds(), juce::Rectangle<int> (0, 0, 972, 154));
    EXPECT_EQ (alphaSum (arrow, { 0, 0, 870, 154 }), 0.0);
    const double lit = alphaSum (arrow, { 870, 40, 70, 70 });
    EXPECT_GT (lit, 50.0);
    // Opacity follows the argument in proportion: 0.3 against 0.55 should give about 0.545 of the
    // sum.
    EXPECT_NEAR (alphaSum (KorvexAudioProcessorEditor::makePresetArrowImage (0.3f), { 870, 40, 70, 70 }) / lit, 0.3 / 0.55, 0.05);
}
