/*
 * Derives the preset bar's data from a store and one listing of user files, keeping nothing
 * between calls. Menu ids and cycle positions are both built from running indices, so they hold
 * only for the listing they came from. The cycle list can go through favouriteEntries before
 * stepTarget, which checks the position against the name because filtering shifts positions.
 */
#include "ui/editor/PresetMenu.h"

#include <algorithm>

namespace korvex::presets
{
namespace
{
struct MenuBuilder
{
    const PresetStore& store;
    juce::String current;
    PresetMenu menu;

    void add (int id, const juce::String& name, const juce::File& file = {})
    {
        // Matched by name, so a built-in and a user preset of the same name share the mark.
        const bool favourite = store.favourites.contains (name);
        if (store.favouritesOnlyFilter && ! favourite)
            return;
        menu.names[id] = name;
        if (file != juce::File())
            menu.files[id] = file;
        menu.items.push_back ({ id, name.toUpperCase(), name == current, favourite, true, false });
    }

    // The rows since `start`: favourites first (each part keeps its order) under the section's header.
    void lift (size_t start, const char* header)
    {
        auto& items = menu.items;
        if (items.size() <= start)
            return;
        // Runs before the header goes in, since the header is no favourite and would sink below
        // them: A, B*, C, D* becomes B*, D*, A, C and then gets its header on top.
        std::stable_partition (items.begin() + static_cast<std::ptrdiff_t> (start), items.end(),
                               [] (const QarnFigma::DropdownItem& item) { return item.favourite; });
        items.insert (items.begin() + static_cast<std::ptrdiff_t> (start), { 0, header, false, false, false, true });
    }
};
} // namespace

PresetMenu buildPresetMenu (const PresetStore& store, const juce::Array<juce::File>& userFiles)
{
    MenuBuilder b { store, store.currentPresetName.isNotEmpty() ? store.currentPresetName : juce::String ("Default"), {} };
    b.add (defaultMenuId, "Default");

    auto start = b.menu.items.size();
    for (int i = 0; i < store.numFactoryPresets(); ++i)
        b.add (firstFactoryMenuId + i, store.factoryPreset (i)->name);
    b.lift (start, "FACTORY");

    start = b.menu.items.size();
    for (int j = 0; j < userFiles.size(); ++j)
        b.add (firstUserMenuId + j, presetNameOf (userFiles[j]), userFiles[j]);
    b.lift (start, "USER");

    // Only the filter can empty the menu, as it would otherwise hold the Default row.
    if (b.menu.items.empty())
        b.menu.items.push_back ({ 0, "NO FAVOURITES YET", false, false, false, false });
    return std::move (b.menu);
}

std::vector<PresetListEntry> buildPresetCycleList (const PresetStore& store, const juce::Array<juce::File>& userFiles)
{
    std::vector<PresetListEntry> list;
    // A built-in's position equals its factoryPreset index and file j follows at
    // numFactoryPresets() + j, the numbering resolveStartupPreset gives currentPresetIndex.
    for (const auto& group : orderedPresetGroups (store.factoryBank))
        for (const auto& preset : store.factoryBank.at (group))
            list.push_back ({ preset.name, true, {}, preset.state, group });
    for (const auto& file : userFiles)
        list.push_back ({ presetNameOf (file), false, file, {}, {} });
    return list;
}

std::vector<PresetListEntry> favouriteEntries (std::vector<PresetListEntry> list, const juce::StringArray& favourites)
{
    list.erase (std::remove_if (list.begin(), list.end(), [&] (const PresetListEntry& e) { return ! favourites.contains (e.name); }),
                list.end());
    return list;
}

int stepTarget (const std::vector<PresetListEntry>& list, int currentIndex, const juce::String& currentName, bool next)
{
    const int n = static_cast<int> (list.size());
    if (n == 0)
        return -1;
    int position = -1;
    // The index wins when it still fits, which tells entries of the same name apart.
    if (currentIndex >= 0 && currentIndex < n && list[static_cast<size_t> (currentIndex)].name == currentName)
        position = currentIndex;
    else
        for (int k = 0; k < n && position < 0; ++k)
            if (list[static_cast<size_t> (k)].name == currentName)
                position = k;
    if (position < 0)
        return next ? 0 : n - 1;
    // Adding n before the remainder keeps it from going negative: with 5 entries, back from 0
    // gives 4 % 5 = 4.
    return next ? (position + 1) % n : (position + n - 1) % n;
}

juce::File removalTarget (const PresetStore& store, const juce::Array<juce::File>& userFiles)
{
    const auto& name = store.currentPresetName;
    // A known file that has vanished ends the search, so no other file is picked by name instead.
    if (const auto file = store.currentUserFile(); file != juce::File())
        return file.existsAsFile() ? file : juce::File();
    for (int i = 0; i < store.numFactoryPresets(); ++i)
        if (store.factoryPreset (i)->name == name)
            return {};
    for (const auto& file : userFiles)
        if (presetNameOf (file) == name)
            return file;
    // Case is ignored only after the exact search failed, since Lead and lead can be two files on
    // some systems.
    for (const auto& file : userFiles)
        if (presetNameOf (file).toUpperCase() == name.toUpperCase())
            return file;
    return {};
}
} // namespace korvex::presets
