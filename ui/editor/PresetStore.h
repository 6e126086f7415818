#pragma once

#include <JuceHeader.h>

#include <map>
#include <vector>

class KorvexAudioProcessor;

// User preset files, the built-in bank and favourites. Message thread only.
namespace korvex::presets
{
// A preset file larger than this is not a preset (real ones are about 8 KB).
inline constexpr juce::int64 maxPresetFileBytes = 1 << 20;
inline constexpr const char* nameAttribute = "korvexCurrentPresetName";
inline constexpr const char* favouritesOnlyLine = "[favourites only]";

struct FactoryPreset
{
    juce::String name;
    juce::ValueTree state;
};
using FactoryBank = std::map<juce::String, std::vector<FactoryPreset>>;

// The file name (without extension) a preset of this name is saved under.
juce::String sanitisePresetName (const juce::String& name);

// Sort order of user files: whole file names, character by character in upper case.
bool comparePresetFiles (const juce::File& a, const juce::File& b);
// The "*.preset" files directly in the folder (hidden ones left out), sorted; nothing when it is missing.
juce::Array<juce::File> listUserPresetFiles (const juce::File& folder);

// The preset file text of a tree: UTF-8 declaration and a blank line, two-space indentation,
// attributes wrapped at 60 characters, CR LF line ends, a final CR LF.
juce::String presetFileText (const juce::ValueTree& state);
// Writes text beside the file in a hidden temporary file, then replaces the file with it; on
// failure the old file is left as it was.
bool replaceFileWithText (const juce::File& file, const juce::String& text);

// The parameter state a preset text describes: guarded like a host state (no document type or
// entity, bounded nesting), keeping only PARAM children and the name attribute. Invalid when unreadable.
juce::ValueTree presetTreeFromText (const juce::String& text);
// The same for a file: only a regular file of at most maxPresetFileBytes of UTF-8 is read.
juce::ValueTree readPresetFile (const juce::File& file);
// What a preset keeps of a parameter state: the PARAM children, and the root's name attribute.
juce::ValueTree presetPartOf (const juce::ValueTree& state);

// The preset's own name for a file: the text between the last separator and the last dot.
juce::String presetNameOf (const juce::File& file);

struct Favourites
{
    juce::StringArray names;
    bool onlyFavourites = false;
};
Favourites parseFavourites (const juce::String& text);
// Lines joined by CR LF, no line end after the last one; the filter line first when it is on.
juce::String favouritesText (const Favourites& favourites);

// The built-in bank: the group "Factory" and its eight presets, from the layout of `processor`.
void loadFactoryPresets (FactoryBank& bank, const juce::AudioProcessor& processor);
// The text of built-in preset `index` (LF line ends, ids sorted, no declaration or final line end).
juce::String factoryPresetText (int index, const juce::AudioProcessor& processor);
int numFactoryPresets();
juce::StringArray orderedPresetGroups (const FactoryBank& bank);

// The folder used when the documents folder can't hold presets: the user's application data.
juce::File fallbackPresetFolder();
} // namespace korvex::presets

// The editor's presets: the folder, the current preset, the bank and favourites.
class PresetStore
{
public:
    explicit PresetStore (KorvexAudioProcessor& processor, juce::File folder);

    // Makes the folder; when that fails, moves to the fallback folder for the rest of this store's life.
    bool ensurePresetFolder();
    juce::Array<juce::File> listUserPresetFiles() const { return korvex::presets::listUserPresetFiles (folder); }
    juce::File favouritesFile() const { return folder.getChildFile ("favourites.txt"); }
    juce::File fileForName (const juce::String& name) const { return folder.getChildFile (korvex::presets::sanitisePresetName (name) + ".preset"); }

    // Applies a user file; false (nothing changed) when it is missing or can't be read as a preset.
    bool loadPresetFile (const juce::File& file);
    // Replaces the processor's parameter state through the state migrations; MIDI bindings and the
    // user impulse response stay.
    void applyPresetState (const juce::ValueTree& tree, const juce::String& name);
    // Saves the current parameter state under `name`; false (nothing changed) when the write fails.
    bool writePresetFile (const juce::String& name, const juce::File& file);
    // Every parameter to its default, named "Default".
    void resetAllParametersToDefaults();

    void loadFavourites();
    bool saveFavourites();
    bool isFavourite (const juce::String& name) const { return favourites.contains (name); }
    void toggleFavourite (const juce::String& name);

    // The current preset when the editor opens: the stored name; for a state without one, the first
    // preset (built-in, then user files) that gives exactly the current values, else "Default". A user
    // file is read again only when it changed.
    void resolveStartupPreset();
    // After a host restore: the processor's preset name when it names another preset.
    void followProcessorName();
    // The user file the current preset was loaded from, saved to or recognised as; none otherwise.
    juce::File currentUserFile() const { return currentFileName == currentPresetName ? currentFile : juce::File(); }

    int numFactoryPresets() const;
    // Built-in preset by running index across groups in group order; null outside the bank.
    const korvex::presets::FactoryPreset* factoryPreset (int index) const;

    juce::File folder;
    juce::String currentPresetName;
    int currentPresetIndex = -1;
    korvex::presets::FactoryBank factoryBank;
    juce::StringArray favourites;
    bool favouritesOnlyFilter = false;
    // Called whenever currentPresetName changes.
    std::function<void()> onNameChanged;

private:
    void setCurrentName (const juce::String& name);
    void setCurrentFile (const juce::File& file, const juce::String& name);

    juce::File currentFile;
    juce::String currentFileName;

    KorvexAudioProcessor& processor;
};
