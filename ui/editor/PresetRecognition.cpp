/*
 * Recognises a preset by its effect: valuesAfterApplying and currentValues give vectors in the
 * order of parametersOf, and sameValues compares them slot by slot. User files go through a
 * process-wide cache, so an unchanged file is parsed once however often it is compared. An empty
 * vector stands for an unreadable preset and fails the size check of any processor that has
 * parameters.
 */
#include "ui/editor/PresetRecognition.h"
#include "processor/StateChunk.h"
#include "ui/editor/PresetStore.h"

#include <cmath>
#include <filesystem>
#include <map>

namespace korvex::presets
{
namespace
{
std::vector<juce::RangedAudioParameter*> parametersOf (juce::AudioProcessorValueTreeState& state)
{
    std::vector<juce::RangedAudioParameter*> result;
    for (auto* p : state.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            result.push_back (ranged);
    return result;
}

struct CachedFile
{
    std::uintmax_t size = 0;
    std::filesystem::file_time_type modified;
    ParameterValues values;
};

// Map nodes stay put, so the reference userFileValues returns survives later insertions, until
// that file itself is read again. The path is the only key, so callers must pass states of one
// parameter layout.
std::map<juce::String, CachedFile>& cache()
{
    static std::map<juce::String, CachedFile> files;
    return files;
}

int reads = 0;
} // namespace

ParameterValues valuesAfterApplying (const juce::ValueTree& preset, juce::AudioProcessorValueTreeState& state)
{
    if (! preset.isValid())
        return {};
    // presetPartOf copies, so the migration leaves the caller's tree alone.
    auto tree = presetPartOf (preset);
    migrateParameterTree (tree, state);
    ParameterValues values;
    for (auto* p : parametersOf (state))
    {
        // A parameter the tree lacks gives an invalid child and a void value, which selects the
        // default below.
        const auto child = tree.getChildWithProperty ("id", p->getParameterID());
        const auto value = child.getProperty ("value");
        const float plain = value.isVoid() ? p->convertFrom0to1 (p->getDefaultValue()) : static_cast<float> (static_cast<double> (value));
        // The round trip clamps and snaps as the parameter would: in a range from 0 in steps of
        // 0.5, 1.3 becomes 1.5.
        values.push_back (p->convertFrom0to1 (p->convertTo0to1 (plain)));
    }
    return values;
}

ParameterValues currentValues (juce::AudioProcessorValueTreeState& state)
{
    ParameterValues values;
    for (auto* p : parametersOf (state))
        if (auto* raw = state.getRawParameterValue (p->getParameterID()))
            values.push_back (raw->load());
    return values;
}

bool sameValues (const ParameterValues& a, const ParameterValues& b, juce::AudioProcessorValueTreeState& state)
{
    const auto parameters = parametersOf (state);
    if (a.size() != parameters.size() || b.size() != parameters.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        const auto& range = parameters[i]->getNormalisableRange();
        // Written as a negated <= so that a NaN counts as different. A range of 20 to 20020
        // tolerates 0.02.
        if (! (std::abs (a[i] - b[i]) <= 1.0e-6f * (range.end - range.start)))
            return false;
    }
    return true;
}

const ParameterValues& userFileValues (const juce::File& file, juce::AudioProcessorValueTreeState& state)
{
    static const ParameterValues none;
    std::error_code error;
    const std::filesystem::path path (file.getFullPathName().toStdString());
    const auto size = std::filesystem::file_size (path, error);
    if (error)
        return none;
    const auto modified = std::filesystem::last_write_time (path, error);
    if (error)
        return none;
    // A file that can't be read keeps empty values until it changes.
    auto [it, inserted] = cache().try_emplace (file.getFullPathName());
    auto& entry = it->second;
    if (inserted || entry.size != size || entry.modified != modified)
    {
        ++reads;
        // Size and time were taken before the read, so a write landing in between shows as a
        // change on the next call.
        entry = { size, modified, valuesAfterApplying (readPresetFile (file), state) };
    }
    return entry.values;
}

int userFileReads()
{
    return reads;
}
} // namespace korvex::presets
