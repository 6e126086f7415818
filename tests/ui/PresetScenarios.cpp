// Real X input on the preset bar: the step buttons, the menu opened by a click on the bar, a star,
// the favourites filter and a choice; goldens of the menu with the filter off and on.
#include "PresetScenarios.h"

#include "EditorWindow.h"
#include "ImageCompare.h"
#include "ScenarioKit.h"
#include "XInput.h"

#include "ui/editor/PresetMenu.h"

namespace harness
{
namespace
{
// Renders the editor and its children into an image at scale 1, one pixel per logical unit, so a
// golden has exactly the editor's size.
juce::Image snapshot (const EditorWindow& w)
{
    return w->createComponentSnapshot (w->getLocalBounds(), true, 1.0f);
}

// Writes or compares one golden; a mismatch leaves actual_ and diff_ images in the output folder.
void golden (Checks& check, const Options& o, const juce::Image& image, const juce::String& name)
{
    if (o.writeGoldens)
    {
        check (ImageCompare::save (image, o.goldens.getChildFile (name)), "golden written: " + name);
        return;
    }
    const auto result = ImageCompare::compare (ImageCompare::load (o.goldens.getChildFile (name)), image);
    if (! check (result.matches(), name + ": " + juce::String (result.differing) + " pixels differ, worst channel "
                                       + juce::String (result.worstChannel) + (result.sameSize ? "" : ", size or file wrong")))
    {
        ImageCompare::save (image, o.out.getChildFile ("actual_" + name));
        // The difference image can be absent, so it is tested before it is saved.
        if (result.diff.isValid())
            ImageCompare::save (result.diff, o.out.getChildFile ("diff_" + name));
    }
}

// `local` is in the editor's coordinates and is turned into a screen point here. The 80 ms between
// the move and the press let the message loop handle the move first, so the press lands on what is
// under the pointer by then.
void clickAt (const EditorWindow& w, juce::Point<int> local)
{
    xinput::moveTo (w.screen (local));
    xinput::pump (80);
    xinput::click (1);
}

// getBounds() is relative to the parent, so this holds for direct children of the editor; a deeper
// component would need its point converted first.
void clickCentre (const EditorWindow& w, const juce::Component& c)
{
    clickAt (w, c.getBounds().getCentre());
}

// The centre of the menu row showing `text` (x at `xDesign` design units into the list); none when
// that row is not drawn.
juce::Point<int> rowPoint (const EditorWindow& w, const juce::String& text, float xDesign)
{
    // The list is looked up on each call because the menu can be rebuilt between clicks. The
    // origin stands for "none" in the result, and the caller tests it with isOrigin().
    const auto* list = w->figmaDropdown();
    if (list == nullptr)
        return {};
    const float s = w->canvas().scale;
    const auto& items = list->getItems();
    for (int r = 0; r < list->visibleRowCount(); ++r)
    {
        // `r` counts rows on the screen and `i` counts items, so a scrolled list still matches:
        // with firstRow() 3, screen row 2 shows item 5.
        const int i = list->firstRow() + r;
        // Rows start 56 design units below the list's top and are 67 high; the half aims at a
        // row's middle. At scale 0.5, screen row 2 gives 28 + 2.5 * 33.5 = 111.75 px below the
        // top.
        if (i < static_cast<int> (items.size()) && items[static_cast<size_t> (i)].text == text)
            return juce::Point<float> (list->listArea().getX() + xDesign * s,
                                       list->listArea().getY() + 56.0f * s + (static_cast<float> (r) + 0.5f) * 67.0f * s)
                .roundToInt();
    }
    return {};
}

int presetBarScenario (const Options& o)
{
    Checks check;
    Rig rig (o);
    EditorWindow w (rig.processor, o.size, o.page);
    if (! check (w.get() != nullptr, "the editor opens"))
        return check.failed;
    xinput::pump (300);
    auto& store = w->presets();
    check (store.ensurePresetFolder(), "the preset folder is there: " + store.folder.getFullPathName());
    // Favourites from an earlier run would break the exact file contents compared further down.
    store.folder.getChildFile ("favourites.txt").deleteFile();
    // The last user preset has to be Lead Line for the wrap check below, so another user preset
    // sorting after it in this folder would change that result.
    for (const auto* name : { "Lead Line", "Ambient" })
        store.writePresetFile (name, store.fileForName (name));
    // A known start, away from the 1.69 that the BREAKUP check expects.
    rig.set ("output", 0.0f);
    w->loadPresetById (korvex::presets::defaultMenuId);
    xinput::pump (100);
    check (w->presetLabel().getText() == "DEFAULT", "the bar shows " + w->presetLabel().getText());
    xinput::click (1); // the window takes the focus

    // Runs the message loop until the label shows `text`, for up to 3 s. The bar shows names in
    // capitals, so the file "Lead Line" is awaited as "LEAD LINE".
    auto labelIs = [&] (const juce::String& text) { return xinput::pumpUntil ([&] { return w->presetLabel().getText() == text; }, 3000); };
    clickCentre (w, w->presetBarButton (2));
    check (labelIs ("BREAKUP"), "next from Default loads the first built-in preset");
    check (std::abs (rig.value ("output") - 1.69f) < 1e-4f, "and sets its output level");
    clickCentre (w, w->presetBarButton (2));
    check (labelIs ("FUZZY CRY"), "next again loads the second");
    // From FUZZY CRY the first step goes back to BREAKUP and the second past the start of the
    // presets, which lands on the last user preset and not on DEFAULT.
    clickCentre (w, w->presetBarButton (1));
    clickCentre (w, w->presetBarButton (1));
    check (labelIs ("LEAD LINE"), "previous twice wraps round to the last user preset");

    // A click anywhere on the bar, the name label included, opens the menu.
    clickAt (w, w->presetLabel().getBounds().getCentre().translated (-60, 0));
    check (xinput::pumpUntil ([&] { return w->figmaDropdown() != nullptr; }, 3000), "a click on the bar opens the menu");
    // The pointer is parked in the bottom left corner so that no row is drawn hovered in the
    // golden.
    xinput::moveTo (w.screen ({ 5, w->getHeight() - 5 }));
    xinput::pump (200);
    golden (check, o, snapshot (w), "preset_menu_all_" + juce::String (o.size.x) + "x" + juce::String (o.size.y) + ".png");

    // A star on KICKFLIP's row, then the favourites header.
    const auto star = rowPoint (w, "KICKFLIP", 446.0f);
    check (! star.isOrigin(), "KICKFLIP's row is shown");
    clickAt (w, star);
    check (xinput::pumpUntil ([&] { return store.favouritesFile().loadFileAsString() == "KICKFLIP"; }, 3000),
           "its star writes the favourites: " + store.favouritesFile().loadFileAsString().quoted());
    const auto* list = w->figmaDropdown();
    if (check (list != nullptr, "the menu stays open after a star"))
    {
        const float s = w->canvas().scale;
        // The header fills the 56 design units above the first row, so 28 is its middle.
        clickAt (w, juce::Point<float> (list->listArea().getX() + 200.0f * s, list->listArea().getY() + 28.0f * s).roundToInt());
    }
    // The menu is fetched anew on every pass: the header click rebuilds it, so `list` from above
    // must not be used from here on.
    check (xinput::pumpUntil ([&] { return store.favouritesOnlyFilter && w->figmaDropdown() != nullptr
                                          && w->figmaDropdown()->getItems().size() == 2; }, 3000),
           "the header turns the filter on and rebuilds the menu: FACTORY and KICKFLIP only");
    // The filter is stored as a first line of its own, before the names, with CRLF between the
    // lines.
    check (store.favouritesFile().loadFileAsString() == "[favourites only]\r\nKICKFLIP", "the filter is saved with the favourites");
    xinput::moveTo (w.screen ({ 5, w->getHeight() - 5 }));
    xinput::pump (200);
    golden (check, o, snapshot (w), "preset_menu_favourites_" + juce::String (o.size.x) + "x" + juce::String (o.size.y) + ".png");

    clickAt (w, rowPoint (w, "KICKFLIP", 200.0f));
    check (labelIs ("KICKFLIP") && xinput::pumpUntil ([&] { return w->figmaDropdown() == nullptr; }, 3000),
           "a click on the row loads KICKFLIP and closes the menu");
    check (std::abs (rig.value ("pedalChain") - 2.0f) < 1e-4f, "with its pedal board");

    // With the filter on, the steps stay on the favourites.
    clickCentre (w, w->presetBarButton (2));
    // The label already reads KICKFLIP, so waiting for that text would pass at once; a fixed wait
    // gives a wrong step time to show.
    xinput::pump (300);
    check (w->presetLabel().getText() == "KICKFLIP", "next with one favourite stays on it: " + w->presetLabel().getText());

    // The filter off again, through the menu.
    clickCentre (w, w->presetBarButton (0));
    // The result is not checked here: if the menu stays shut, the header click is skipped and the
    // filter check below fails.
    xinput::pumpUntil ([&] { return w->figmaDropdown() != nullptr; }, 3000);
    if (const auto* open = w->figmaDropdown())
    {
        const float s = w->canvas().scale;
        clickAt (w, juce::Point<float> (open->listArea().getX() + 200.0f * s, open->listArea().getY() + 28.0f * s).roundToInt());
    }
    check (xinput::pumpUntil ([&] { return ! store.favouritesOnlyFilter; }, 3000), "the header turns the filter off");
    xinput::run ({ "key", "Escape" });
    check (xinput::pumpUntil ([&] { return w->figmaDropdown() == nullptr; }, 3000), "Escape closes the menu");
    w.close();
    xinput::pump (200);
    return check.failed;
}
} // namespace

// The caller reads `known` before the result, since a 0 with `known` false only means that the
// name belongs elsewhere.
int runPresetScenario (const Options& o, bool& known)
{
    known = true;
    if (o.scenario == "preset-bar") return presetBarScenario (o);
    known = false;
    return 0;
}
} // namespace harness
