#pragma once

#include "ui/controls/FigmaDropdown.h"
#include "ui/editor/PresetStore.h"

#include <map>
#include <vector>

// The preset menu's rows, the preset cycle list of the step buttons and the removal target: what the
// preset bar shows and does, from the store and a listing of the folder. Message thread.
namespace korvex::presets
{
enum MenuId { defaultMenuId = 1, firstFactoryMenuId = 1000, firstUserMenuId = 2000 };

// One opening of the menu: its rows, and for each row id the name it shows and, for a user row,
// the file it names.
struct PresetMenu
{
    std::vector<QarnFigma::DropdownItem> items;
    std::map<int, juce::String> names;
    std::map<int, juce::File> files;
};

// "Default", then the built-in presets and the user files, each section under its header with its
// favourites first; with the filter on, favourites only ("NO FAVOURITES YET" when there are none).
PresetMenu buildPresetMenu (const PresetStore& store, const juce::Array<juce::File>& userFiles);

struct PresetListEntry
{
    juce::String name;
    bool isFactory = false;
    juce::File file;
    juce::ValueTree state;
    juce::String group;
};

// Every built-in preset in group order, then every user file in listing order ("Default" is not in it).
std::vector<PresetListEntry> buildPresetCycleList (const PresetStore& store, const juce::Array<juce::File>& userFiles);
// Only the entries whose names are favourites, in order.
std::vector<PresetListEntry> favouriteEntries (std::vector<PresetListEntry> list, const juce::StringArray& favourites);

// Where a step goes: from the current position (the index when it still names the current preset,
// else the first entry of that name) one on or back, wrapping; from no position the first (next) or
// the last (previous). -1 for an empty list.
int stepTarget (const std::vector<PresetListEntry>& list, int currentIndex, const juce::String& currentName, bool next);

// The user file the remove button removes: the file the current preset was loaded from or saved to
// when it is still there; otherwise, unless a built-in preset of that name is current, the file of
// exactly that name, else one whose name differs only in case. None when there is no such file.
juce::File removalTarget (const PresetStore& store, const juce::Array<juce::File>& userFiles);
} // namespace korvex::presets
