/*
 * Moves presets between files, the built-in bank and the processor's parameter state. Loading runs
 * from readPresetFile through presetTreeFromText and presetPartOf to applyPresetState, which
 * migrates the tree and swaps it in; saving copies the state, reduces it with the same
 * presetPartOf and hands the text to replaceFileWithText. The current preset is held as a name, an
 * index and a file paired with the name it was set under, and the name is also passed to the
 * processor. Favourites live in memory between loadFavourites and saveFavourites.
 */
#include "ui/editor/PresetStore.h"
#include "processor/PluginProcessor.h"
#include "processor/StateChunk.h"
#include "ui/editor/PresetRecognition.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace korvex::presets
{
juce::String sanitisePresetName (const juce::String& name)
{
    auto result = name.trim();
    // Each character that is a separator or is barred from file names on some platform becomes an
    // underscore: Lead/Pad? turns into Lead_Pad_.
    for (auto c : juce::String ("/\\:*?\"<>|"))
        result = result.replaceCharacter (c, '_');
    // Line breaks and other control characters would split favourites lines.
    juce::String clean;
    for (auto c : result)
        clean += (c < 0x20 || c == 0x7f) ? juce::juce_wchar ('_') : c;
    if (clean.isEmpty())
        return "untitled";
    // Reserved device names can't be file stems on every platform.
    static const juce::StringArray reserved { "CON", "PRN", "AUX", "NUL", "COM1", "COM2", "COM3", "COM4", "COM5", "COM6",
                                              "COM7", "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6",
                                              "LPT7", "LPT8", "LPT9" };
    if (reserved.contains (clean.upToFirstOccurrenceOf (".", false, false), true))
        clean += "_";
    return clean;
}

// The extension takes part, so "Pad 2.preset" sorts before "Pad.preset" because a space is below a
// dot. Names that differ only in case compare as equal, giving false both ways as std::sort
// requires.
bool comparePresetFiles (const juce::File& a, const juce::File& b)
{
    const auto x = a.getFileName(), y = b.getFileName();
    auto p = x.getCharPointer(), q = y.getCharPointer();
    for (;;)
    {
        const auto c = juce::CharacterFunctions::toUpperCase (p.getAndAdvance());
        const auto d = juce::CharacterFunctions::toUpperCase (q.getAndAdvance());
        if (c != d)
            return c < d;
        // Both names ended together; a shorter name has already lost its tie above, as its
        // terminating zero is the lower character.
        if (c == 0)
            return false;
    }
}

juce::Array<juce::File> listUserPresetFiles (const juce::File& folder)
{
    juce::Array<juce::File> files;
    if (folder == juce::File() || ! folder.isDirectory())
        return files;
    files = folder.findChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, false, "*.preset");
    std::sort (files.begin(), files.end(), comparePresetFiles);
    return files;
}

juce::String presetFileText (const juce::ValueTree& state)
{
    auto xml = state.createXml();
    if (xml == nullptr)
        return {};
    // The framework's default format: declaration, blank line, wrap at 60, CR LF.
    return xml->toString (juce::XmlElement::TextFormat());
}

bool replaceFileWithText (const juce::File& file, const juce::String& text)
{
    if (file == juce::File() || file.isDirectory())
        return false;
    // Being beside the target lets the last step be a rename within one folder. The destructor
    // deletes the temporary file on the early returns.
    juce::TemporaryFile temp (file, juce::TemporaryFile::useHiddenFile);
    {
        // The inner scope closes the stream before the replacement, since some platforms refuse to
        // move an open file.
        juce::FileOutputStream out (temp.getFile());
        if (! out.openedOk())
            return false;
        // The stream opens at the end of an existing file, so it is rewound and cut to start from
        // nothing.
        out.setPosition (0);
        out.truncate();
        if (! out.write (text.toRawUTF8(), text.getNumBytesAsUTF8()))
            return false;
        // Buffered bytes may fail only when they reach the disk, so the status means something
        // only after the flush.
        out.flush();
        if (out.getStatus().failed())
            return false;
    }
    return temp.overwriteTargetFileWithTemporary();
}

juce::ValueTree presetPartOf (const juce::ValueTree& state)
{
    juce::ValueTree result ("PARAMS");
    if (! state.isValid())
        return {};
    result = juce::ValueTree (state.getType());
    if (state.hasProperty (nameAttribute))
        result.setProperty (nameAttribute, state.getProperty (nameAttribute), nullptr);
    // Children are copied because a tree node can have just one parent, and the source must keep
    // its own.
    for (const auto& child : state)
        if (child.hasType ("PARAM"))
            result.appendChild (child.createCopy(), nullptr);
    return result;
}

juce::ValueTree presetTreeFromText (const juce::String& text)
{
    // Checked here as well as in readPresetFile, because text can arrive without having been a
    // file.
    if (text.getNumBytesAsUTF8() > static_cast<size_t> (maxPresetFileBytes))
        return {};
    auto xml = parseStateXml (text);
    if (xml == nullptr)
        return {};
    return presetPartOf (juce::ValueTree::fromXml (*xml));
}

juce::ValueTree readPresetFile (const juce::File& file)
{
    if (file == juce::File())
        return {};
    // Only a regular file (or a link to one): never a pipe or a device, which could block or never end.
    std::error_code error;
    const std::filesystem::path path (file.getFullPathName().toStdString());
    if (! std::filesystem::is_regular_file (path, error) || error)
        return {};
    const auto size = std::filesystem::file_size (path, error);
    if (error || size > static_cast<std::uintmax_t> (maxPresetFileBytes))
        return {};

    juce::FileInputStream in (file);
    if (! in.openedOk())
        return {};
    juce::MemoryBlock bytes;
    // Reads at most one byte past the limit, in case the file grew after it was measured.
    if (in.readIntoMemoryBlock (bytes, maxPresetFileBytes + 1) > static_cast<size_t> (maxPresetFileBytes))
        return {};
    const auto* data = static_cast<const char*> (bytes.getData());
    auto length = static_cast<int> (bytes.getSize());
    // A leading UTF-8 byte order mark is skipped, so a file holding nothing else counts as empty
    // below and is refused.
    if (length >= 3 && static_cast<unsigned char> (data[0]) == 0xef && static_cast<unsigned char> (data[1]) == 0xbb
        && static_cast<unsigned char> (data[2]) == 0xbf)
    {
        data += 3;
        length -= 3;
    }
    // Checked before the conversion, because fromUTF8 expects valid UTF-8.
    if (length == 0 || ! juce::CharPointer_UTF8::isValidString (data, length))
        return {};
    return presetTreeFromText (juce::String::fromUTF8 (data, length));
}

juce::String presetNameOf (const juce::File& file)
{
    return file.getFileNameWithoutExtension();
}

Favourites parseFavourites (const juce::String& text)
{
    Favourites result;
    juce::StringArray lines;
    lines.addLines (text);
    for (const auto& line : lines)
    {
        // Only blank lines are dropped; other lines keep their spaces, since a name must match
        // exactly.
        if (line.trim().isEmpty())
            continue;
        if (line == favouritesOnlyLine)
            result.onlyFavourites = true;
        else
            result.names.add (line);
    }
    return result;
}

juce::String favouritesText (const Favourites& favourites)
{
    juce::StringArray lines;
    if (favourites.onlyFavourites)
        lines.add (favouritesOnlyLine);
    lines.addArray (favourites.names);
    return lines.joinIntoString ("\r\n");
}

// This order defines the running index of built-in presets, so factoryPreset, the menu ids and the
// cycle list all rely on it. The two groups named here lead when the bank has them, and the rest
// follow in the map's sorted order.
juce::StringArray orderedPresetGroups (const FactoryBank& bank)
{
    juce::StringArray groups;
    for (const char* first : { "Velmor Sound", "Ulvarad Audio" })
        if (bank.count (first) != 0)
            groups.add (first);
    for (const auto& [name, presets] : bank)
        groups.addIfNotAlreadyThere (name);
    return groups;
}

juce::File fallbackPresetFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Korvex").getChildFile ("Presets");
}
} // namespace korvex::presets

namespace presets = korvex::presets;

// Only the bank is filled here; the folder, the favourites and the current preset wait for
// ensurePresetFolder, loadFavourites and resolveStartupPreset.
PresetStore::PresetStore (KorvexAudioProcessor& p, juce::File presetFolder)
    : folder (std::move (presetFolder)), processor (p)
{
    presets::loadFactoryPresets (factoryBank, processor);
}

bool PresetStore::ensurePresetFolder()
{
    if (folder != juce::File() && folder.isDirectory())
        return true;
    if (folder != juce::File() && folder.createDirectory().wasOk() && folder.isDirectory())
        return true;
    // Never the shared temporary folder: another user could read or plant presets there.
    folder = presets::fallbackPresetFolder();
    return folder.createDirectory().wasOk() && folder.isDirectory();
}

// The name is stored with the file because currentUserFile returns the file only while that name
// is still the current one. A later change of name thus drops the file without having to clear it.
void PresetStore::setCurrentFile (const juce::File& file, const juce::String& name)
{
    currentFile = file;
    currentFileName = name;
}

// The callback runs at once, even when the name is the same as before. Methods here that change
// currentPresetIndex do so first, so the callback sees the new index.
void PresetStore::setCurrentName (const juce::String& name)
{
    currentPresetName = name;
    if (onNameChanged)
        onNameChanged();
}

bool PresetStore::loadPresetFile (const juce::File& file)
{
    const auto tree = presets::readPresetFile (file);
    if (! tree.isValid())
        return false;
    const auto name = presets::presetNameOf (file);
    applyPresetState (tree, name);
    // Has to follow applyPresetState, which clears the current file.
    setCurrentFile (file, name);
    return true;
}

void PresetStore::applyPresetState (const juce::ValueTree& tree, const juce::String& name)
{
    if (! tree.isValid())
        return;
    // Works on a copy, so a bank preset's own tree is not altered by the migration or the new
    // name.
    auto copy = presets::presetPartOf (tree);
    // The host state's path: non-finite values dropped, migrations, then layout defaults.
    migrateParameterTree (copy, processor.apvts);
    // Replaces whatever name the tree carried, so a renamed file goes by its file name.
    copy.setProperty (presets::nameAttribute, name, nullptr);
    processor.apvts.replaceState (copy); // under the parameter state's lock
    processor.setCurrentPresetName (name);
    setCurrentFile ({}, {});
    // The tree says nothing about a list position; with -1, stepTarget finds the preset by name.
    currentPresetIndex = -1;
    setCurrentName (name);
}

bool PresetStore::writePresetFile (const juce::String& name, const juce::File& file)
{
    ensurePresetFolder();
    auto state = processor.apvts.copyState(); // writes the parameter values first, under the lock
    // Done before presetPartOf, so that any change it makes to the PARAM children reaches the
    // file.
    processor.chainValues.applyPendingMoves (state);
    auto preset = presets::presetPartOf (state);
    preset.setProperty (presets::nameAttribute, name, nullptr);
    if (! presets::replaceFileWithText (file, presets::presetFileText (preset)))
        return false;
    // The name and file change only after the write succeeded. The index is left as it was, which
    // stepTarget tolerates because it checks the name at that index.
    processor.setCurrentPresetName (name);
    setCurrentFile (file, name);
    setCurrentName (name);
    return true;
}

void PresetStore::resetAllParametersToDefaults()
{
    // Default values are normalised from 0 to 1, the scale setValueNotifyingHost takes. The loop
    // covers the processor's whole parameter list, not just what a preset stores.
    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost (parameter->getDefaultValue());
    processor.setCurrentPresetName ("Default");
    setCurrentFile ({}, {});
    currentPresetIndex = -1;
    setCurrentName ("Default");
}

void PresetStore::loadFavourites()
{
    // Cleared first, so a missing or oversized file means no favourites and the filter off.
    favourites.clear();
    favouritesOnlyFilter = false;
    const auto file = favouritesFile();
    std::error_code error;
    const std::filesystem::path path (file.getFullPathName().toStdString());
    // A failed file_size returns the largest possible value, so it leaves by the size test as
    // well.
    if (! std::filesystem::is_regular_file (path, error) || error || std::filesystem::file_size (path, error) > static_cast<std::uintmax_t> (presets::maxPresetFileBytes))
        return;
    const auto parsed = presets::parseFavourites (file.loadFileAsString());
    favourites = parsed.names;
    favouritesOnlyFilter = parsed.onlyFavourites;
}

bool PresetStore::saveFavourites()
{
    // Comes before favouritesFile, whose path depends on the folder this call may switch.
    ensurePresetFolder();
    return presets::replaceFileWithText (favouritesFile(), presets::favouritesText ({ favourites, favouritesOnlyFilter }));
}

// Changes memory only; saveFavourites makes it last. Names are compared with case, and removal
// takes out each duplicate, so one toggle is enough even if the file listed a name twice.
void PresetStore::toggleFavourite (const juce::String& name)
{
    if (favourites.contains (name))
        favourites.removeString (name);
    else
        favourites.add (name);
}

void PresetStore::followProcessorName()
{
    const auto name = processor.getCurrentPresetName();
    // An empty name means the processor has none to offer, so the current one stays.
    if (name.isEmpty() || name == currentPresetName)
        return;
    currentPresetIndex = -1;
    setCurrentName (name);
}

int PresetStore::numFactoryPresets() const
{
    int n = 0;
    for (const auto& [group, list] : factoryBank)
        n += static_cast<int> (list.size());
    return n;
}

// Walks the groups, taking each size off the index: with groups of 3 and 5 presets, index 4
// becomes 1 in the second group. The pointer refers into factoryBank and lasts only while the bank
// is unchanged.
const presets::FactoryPreset* PresetStore::factoryPreset (int index) const
{
    if (index < 0)
        return nullptr;
    for (const auto& group : presets::orderedPresetGroups (factoryBank))
    {
        const auto& list = factoryBank.at (group);
        if (index < static_cast<int> (list.size()))
            return &list[static_cast<size_t> (index)];
        index -= static_cast<int> (list.size());
    }
    return nullptr;
}

void PresetStore::resolveStartupPreset()
{
    currentPresetIndex = -1;
    setCurrentFile ({}, {});
    // A stored name is taken as it stands, without looking for its preset, so the index stays -1
    // and no file is known. removalTarget then searches by name.
    if (const auto stored = processor.getCurrentPresetName(); stored.isNotEmpty())
    {
        setCurrentName (stored);
        return;
    }
    // Every saved and built-in preset carries its name, so this is a new instance or an older host
    // state: compare what each preset would set with the current values.
    const auto current = presets::currentValues (processor.apvts);
    // Built-in presets are tried first, so a user file with the same values is recognised as the
    // built-in one.
    for (int i = 0; i < numFactoryPresets(); ++i)
        if (presets::sameValues (presets::valuesAfterApplying (factoryPreset (i)->state, processor.apvts), current, processor.apvts))
        {
            currentPresetIndex = i;
            setCurrentName (factoryPreset (i)->name);
            return;
        }
    const auto files = listUserPresetFiles();
    for (int j = 0; j < files.size(); ++j)
        if (presets::sameValues (presets::userFileValues (files[j], processor.apvts), current, processor.apvts))
        {
            // User files are numbered after the bank, as in buildPresetCycleList: with 8 built-in
            // presets, the file at j = 2 gets index 10.
            currentPresetIndex = numFactoryPresets() + j;
            const auto name = presets::presetNameOf (files[j]);
            // Set before the name, so currentUserFile already gives this file when the callback
            // runs.
            setCurrentFile (files[j], name);
            setCurrentName (name);
            return;
        }
    // Nothing matched, so this is only a label: the parameter values stay as they are and the
    // index remains -1.
    setCurrentName ("Default");
}
