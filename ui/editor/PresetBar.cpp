/*
 * Draws the preset bar's button images and carries its actions: opening the preset menu, stepping,
 * saving, removing and marking favourites. Clicks arrive through handlers set in createPresetBar
 * and end in calls on presetStore, which holds the current name, the list position, the favourites
 * and the filter flag that these methods share. The label follows the store through onNameChanged.
 * Menu choices and dialog answers come back through callbacks, which hold the editor by
 * SafePointer and do nothing once it has gone.
 */
#include "ui/editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "ui/controls/FigmaArt.h"
#include "ui/controls/FigmaDrawing.h"
#include "ui/editor/ModalOverlay.h"
#include "ui/editor/PresetMenu.h"

#include <memory>

namespace presets = korvex::presets;

namespace
{
// Anchor rectangle for the preset dropdown. The arrow image below is drawn at exactly twice this
// size, 972 by 154 for 486 by 77, so the two should change together.
const juce::Rectangle<int> presetBarArea { 878, 74, 486, 77 };

// Bakes the opacity into a new transparent ARGB copy and leaves the source image untouched. An
// invalid image gives a null image, so a missing picture never reaches the Graphics constructor.
juce::Image withOpacity (const juce::Image& image, float opacity)
{
    if (! image.isValid())
        return {};
    juce::Image result (juce::Image::ARGB, image.getWidth(), image.getHeight(), true);
    juce::Graphics g (result);
    g.setOpacity (opacity);
    g.drawImageAt (image, 0, 0);
    return result;
}
} // namespace

// The canvas covers the whole bar, not just the arrow, so the arrow's place is fixed inside the
// picture. If the art is missing the result is still a valid, fully transparent image.
juce::Image KorvexAudioProcessorEditor::makePresetArrowImage (float opacity)
{
    juce::Image image (juce::Image::ARGB, 972, 154, true);
    const auto arrow = QarnFigma::createFigmaDrawable ("dropdown_arrow.png");
    if (arrow.isValid())
    {
        juce::Graphics g (image);
        g.setOpacity (opacity);
        g.drawImage (arrow, { 873.9f, 46.4f, 60.0f, 60.0f }, juce::RectanglePlacement::stretchToFit);
    }
    return image;
}

juce::Image KorvexAudioProcessorEditor::makePresetStepImage (bool next, int passes)
{
    juce::Image image (juce::Image::ARGB, 140, 140, true);
    const auto& svg = QarnFigma::getFigmaSvg (next ? "preset_next.svg" : "preset_prev.svg", false);
    if (svg.drawable != nullptr)
    {
        juce::Graphics g (image);
        // The order matters: scale to 109.55 by 97, move, then turn a quarter about the canvas
        // centre (70, 70). Before the turn the art is centred near (70, 56.5). Turning clockwise
        // for next puts that centre near (83.5, 70), and turning the other way for previous puts
        // it near (56.5, 70), so the two are mirrored about the middle.
        const auto transform = juce::AffineTransform::scale (109.55f / svg.width, 97.0f / svg.height)
                                   .translated (15.2f, 8.0f)
                                   .rotated (juce::MathConstants<float>::halfPi * (next ? 1.0f : -1.0f), 70.0f, 70.0f);
        for (int pass = 0; pass < passes; ++pass)
            svg.drawable->draw (g, 1.0f, transform);
    }
    return image;
}

void KorvexAudioProcessorEditor::createPresetBar()
{
    presetButtons[presetPrevious].onClick = [this] { loadPreviousPreset(); };
    presetButtons[presetNext].onClick = [this] { loadNextPreset(); };
    presetButtons[presetOpen].onClick = [this] { onPresetOpenClicked(); };
    presetButtons[presetSave].onClick = [this] { onPresetSaveClicked(); };
    presetButtons[presetRemove].onClick = [this] { onPresetRemoveClicked(); };
    // Clicks pass through the label to whatever lies behind it.
    presetNameLabel.setInterceptsMouseClicks (false, false);
    // Set before the startup preset is resolved, so a name change reported during that call
    // already reaches the label. The direct update afterwards fills the label even if nothing was
    // reported.
    presetStore->onNameChanged = [this] { updatePresetLabel(); };
    presetStore->resolveStartupPreset();
    updatePresetLabel();
    layoutPresetBar();
}

void KorvexAudioProcessorEditor::setPresetBarImages()
{
    // The opacities passed to setImages stay at 1.0 and the overlay colours transparent, because
    // the three states already differ in the images themselves. The button keeps its size and the
    // images are rescaled to it.
    auto set = [] (juce::ImageButton& button, bool keepProportions, const juce::Image& normal, const juce::Image& over, const juce::Image& down)
    {
        button.setImages (false, true, keepProportions, normal, 1.0f, {}, over, 1.0f, {}, down, 1.0f, {});
    };
    set (presetButtons[presetPrevious], true, makePresetStepImage (false, 1), makePresetStepImage (false, 2), makePresetStepImage (false, 3));
    set (presetButtons[presetNext], true, makePresetStepImage (true, 1), makePresetStepImage (true, 2), makePresetStepImage (true, 3));
    // Proportions are not kept here, so the bar-sized image stretches over the button's full area.
    set (presetButtons[presetOpen], false, makePresetArrowImage (0.3f), makePresetArrowImage (0.55f), makePresetArrowImage (0.8f));
    const char* art[] = { "save.png", "trash.png" };
    const PresetButton buttons[] = { presetSave, presetRemove };
    for (size_t k = 0; k < 2; ++k)
    {
        const auto image = QarnFigma::createFigmaDrawable (art[k]);
        set (presetButtons[buttons[k]], true, withOpacity (image, 0.45f), withOpacity (image, 0.8f), image);
    }
}

// The font is built from the canvas scale at the time of the call, so a new scale reaches the
// label only when this runs again.
void KorvexAudioProcessorEditor::layoutPresetBar()
{
    presetNameLabel.setFont (QarnFigma::makeFigmaFont (20.0f, juce::Font::plain, 2.0f, designCanvas.scale));
}

void KorvexAudioProcessorEditor::updatePresetLabel()
{
    const auto& name = presetStore->currentPresetName;
    // An empty name is shown as DEFAULT. Only the displayed text is upper case; the stored name
    // keeps its own case.
    presetNameLabel.setText (name.isEmpty() ? juce::String ("DEFAULT") : name.toUpperCase(), juce::dontSendNotification);
}

void KorvexAudioProcessorEditor::onPresetOpenClicked()
{
    showPresetMenu (true);
}

// Pass false to build the menu from the favourites and filter already in memory, without reading
// them again.
void KorvexAudioProcessorEditor::showPresetMenu (bool reloadFavourites)
{
    if (reloadFavourites)
        presetStore->loadFavourites();
    // Both callbacks below share ownership of this menu, so its maps from id to file and name last
    // as long as either callback does.
    auto menu = std::make_shared<presets::PresetMenu> (presets::buildPresetMenu (*presetStore, presetStore->listUserPresetFiles()));

    QarnFigma::DropdownStyle style;
    style.showStars = true;
    style.showFavouritesHeader = true;
    style.favouritesOnly = presetStore->favouritesOnlyFilter;
    style.centreText = false;
    style.textOffsetY = 24.0f;
    style.fillColour = juce::Colour (0x73111111);
    style.outlineColour = juce::Colour (0xff6a6a6a);
    style.separatorColour = juce::Colour (0xff363636);
    style.maxVisibleRows = 14;

    juce::Component::SafePointer<KorvexAudioProcessorEditor> safeThis (this);
    showFigmaDropdown (menu->items, presetBarArea, style,
                       [safeThis, menu] (int id)
                       {
                           // Id 0 is treated as no choice.
                           if (safeThis == nullptr || id == 0)
                               return;
                           const auto file = menu->files.find (id);
                           safeThis->loadPresetById (id, file != menu->files.end() ? file->second : juce::File());
                       },
                       [safeThis, menu] (int id, bool on)
                       {
                           if (safeThis != nullptr)
                               safeThis->onFavouriteToggled (id, on, menu->names);
                       });
    // The header handler is attached after the dropdown is opened, and only if there is one.
    if (openDropdown != nullptr)
        openDropdown->onHeaderClick = [safeThis]
        {
            if (safeThis != nullptr)
                safeThis->onFavouritesFilterClicked();
        };
}

// Ids fall into ranges: the default id, factory presets from firstFactoryMenuId up to but not
// including firstUserMenuId, then user presets. Other ids below the user range do nothing.
void KorvexAudioProcessorEditor::loadPresetById (int id, const juce::File& chosenFile)
{
    auto& store = *presetStore;
    if (id == presets::defaultMenuId)
    {
        store.resetAllParametersToDefaults();
        return;
    }
    if (id >= presets::firstFactoryMenuId && id < presets::firstUserMenuId)
    {
        // The offset into the range is the factory index, so firstFactoryMenuId + 2 asks for index
        // 2. A null result leaves the sound as it is.
        if (const auto* preset = store.factoryPreset (id - presets::firstFactoryMenuId))
            store.applyPresetState (preset->state, preset->name);
        return;
    }
    if (id < presets::firstUserMenuId)
        return;
    // A row of the menu loads the file it named, or nothing when that file has gone; the folder may
    // have changed since the menu was built, so its position names nothing.
    if (chosenFile != juce::File())
    {
        store.loadPresetFile (chosenFile);
        return;
    }
    const auto files = store.listUserPresetFiles();
    // Without a file the id is read as a position in the current listing: firstUserMenuId + 1
    // means files[1]. The check above keeps j from being negative, and this one ignores a position
    // past the end.
    if (const int j = id - presets::firstUserMenuId; j < files.size())
        store.loadPresetFile (files[j]);
}

void KorvexAudioProcessorEditor::loadNextPreset()
{
    stepPreset (true);
}

void KorvexAudioProcessorEditor::loadPreviousPreset()
{
    stepPreset (false);
}

void KorvexAudioProcessorEditor::stepPreset (bool next)
{
    auto& store = *presetStore;
    auto list = presets::buildPresetCycleList (store, store.listUserPresetFiles());
    // With the filter on, stepping visits favourites only, using a freshly loaded list of them.
    if (store.favouritesOnlyFilter)
    {
        store.loadFavourites();
        list = presets::favouriteEntries (std::move (list), store.favourites);
    }
    const int target = presets::stepTarget (list, store.currentPresetIndex, store.currentPresetName, next);
    // A negative target means there is nothing to step to, and it must be caught before the cast
    // to size_t.
    if (target < 0)
        return;
    const auto& entry = list[static_cast<size_t> (target)];
    if (entry.isFactory)
        store.applyPresetState (entry.state, entry.name);
    else
        store.loadPresetFile (entry.file);
    // Written after the load so that this position is the one that remains, ready for the next
    // step.
    store.currentPresetIndex = target;
}

void KorvexAudioProcessorEditor::onPresetSaveClicked()
{
    presetStore->ensurePresetFolder();
    const auto& name = presetStore->currentPresetName;
    juce::Component::SafePointer<KorvexAudioProcessorEditor> safeThis (this);
    // The name Default is not offered as a suggestion; the field starts empty instead.
    askPresetName (name == "Default" ? juce::String() : name, [safeThis] (bool ok, juce::String text)
    {
        if (safeThis != nullptr)
            safeThis->savePresetAs (ok, text);
    });
}

void KorvexAudioProcessorEditor::savePresetAs (bool ok, const juce::String& text)
{
    if (! ok)
        return;
    // Surrounding spaces are dropped, so " Pad " saves as "Pad" and a name of spaces alone becomes
    // "untitled".
    auto name = text.trim();
    if (name.isEmpty())
        name = "untitled";
    const auto file = presetStore->fileForName (name);
    if (! file.existsAsFile())
    {
        savePresetOrSay (name, file);
        return;
    }
    juce::Component::SafePointer<KorvexAudioProcessorEditor> safeThis (this);
    // The name and file are captured by value, because the answer comes after this method has
    // returned.
    confirmPreset ("Overwrite preset?", "A preset named \"" + name + "\" already exists. Overwrite?", "Overwrite", [safeThis, name, file] (bool accepted)
    {
        if (safeThis != nullptr && accepted)
            safeThis->savePresetOrSay (name, file);
    });
}

bool KorvexAudioProcessorEditor::savePresetOrSay (const juce::String& name, const juce::File& file)
{
    if (presetStore->writePresetFile (name, file))
        return true;
    // The old file, the current preset and its name stay as they were.
    showPresetMessage ("Save Preset", "Could not save the preset \"" + name + "\" in " + file.getParentDirectory().getFullPathName() + ".");
    return false;
}

void KorvexAudioProcessorEditor::onPresetRemoveClicked()
{
    const auto& name = presetStore->currentPresetName;
    if (name.isEmpty() || name == "Default")
    {
        showPresetMessage ("Remove Preset", "No user preset is currently loaded.");
        return;
    }
    const auto target = presets::removalTarget (*presetStore, presetStore->listUserPresetFiles());
    if (target == juce::File() || ! target.existsAsFile())
    {
        showPresetMessage ("Remove Preset", "The current preset is not a user preset and cannot be removed.");
        return;
    }
    juce::Component::SafePointer<KorvexAudioProcessorEditor> safeThis (this);
    // The target is captured here, so accepting deletes the file named in the question even if
    // another preset has been loaded meanwhile.
    confirmPreset ("Remove Preset", "Are you sure you want to remove \"" + presets::presetNameOf (target) + "\"?", "Remove",
                   [safeThis, target] (bool accepted)
                   {
                       if (safeThis != nullptr)
                           safeThis->deleteCurrentUserPreset (accepted, target);
                   });
}

void KorvexAudioProcessorEditor::deleteCurrentUserPreset (bool ok, const juce::File& file)
{
    if (! ok)
        return;
    auto& store = *presetStore;
    // Decided before the file is deleted. Only a match by name or by file leads to the default
    // preset being loaded below; otherwise the sound stays.
    const bool current = store.currentPresetName == presets::presetNameOf (file) || store.currentUserFile() == file;
    // A file that is already gone counts as removed. A deletion that reports success is still
    // checked against the disk.
    if (file.existsAsFile() && (! file.deleteFile() || file.existsAsFile()))
    {
        // The file stays, and so does the sound.
        showPresetMessage ("Remove Preset", "Could not remove the preset \"" + presets::presetNameOf (file) + "\".");
        return;
    }
    if (current)
        loadPresetById (presets::defaultMenuId);
}

// Favourites are stored by preset name, so the row id is first translated through the menu's own
// map. An unknown id changes nothing.
void KorvexAudioProcessorEditor::onFavouriteToggled (int id, bool on, const std::map<int, juce::String>& menuNames)
{
    const auto found = menuNames.find (id);
    if (found == menuNames.end())
        return;
    auto& store = *presetStore;
    // Read again first, so a change another window made since the menu opened is kept.
    const bool filter = store.favouritesOnlyFilter;
    store.loadFavourites();
    store.favouritesOnlyFilter = filter;
    if (on)
        store.favourites.addIfNotAlreadyThere (found->second);
    else
        store.favourites.removeString (found->second);
    if (! store.saveFavourites())
        showPresetMessage ("Favourites", "Could not save the favourites in " + store.folder.getFullPathName() + ".");
}

void KorvexAudioProcessorEditor::onFavouritesFilterClicked()
{
    // Later from the message queue, never inside the list's own click.
    juce::Component::SafePointer<KorvexAudioProcessorEditor> safeThis (this);
    // Remembers which list was clicked, so the queued call can tell whether that one is still
    // open.
    juce::Component::SafePointer<QarnFigma::Dropdown> list (openDropdown.get());
    juce::MessageManager::callAsync ([safeThis, list]
    {
        if (safeThis != nullptr)
            safeThis->onFavouritesFilterToggled (list);
    });
}

void KorvexAudioProcessorEditor::onFavouritesFilterToggled (juce::Component::SafePointer<QarnFigma::Dropdown> list)
{
    // If two clicks are queued for one list, the second finds it closed or replaced and does not
    // flip the filter back.
    if (list == nullptr || openDropdown.get() != list.getComponent())
        return;
    auto& store = *presetStore;
    // Read before the reload, so the flip starts from what this window showed and not from what
    // the reload brings in.
    const bool wasOn = store.favouritesOnlyFilter;
    store.loadFavourites();
    store.favouritesOnlyFilter = ! wasOn;
    // The old position belonged to the list before the filter changed, so it is cleared.
    store.currentPresetIndex = -1;
    // When the file can't be written, the menu still shows what was asked for.
    showPresetMenu (store.saveFavourites());
}

void KorvexAudioProcessorEditor::showPresetMessage (const juce::String& title, const juce::String& message)
{
    showOverlayMessage (title, message);
}

// The answer arrives later through done, with ok telling whether the text was accepted.
void KorvexAudioProcessorEditor::askPresetName (const juce::String& initial, std::function<void (bool, juce::String)> done)
{
    new ModalOverlay (*this, "Save Preset", initial, [done = std::move (done)] (bool ok, const juce::String& text) { done (ok, text); });
}

void KorvexAudioProcessorEditor::confirmPreset (const juce::String& title, const juce::String& message, const juce::String& acceptText,
                                                std::function<void (bool)> done)
{
    new ModalOverlay (*this, title, message, acceptText, "Cancel", std::move (done));
}
