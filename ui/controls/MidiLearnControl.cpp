/*
 * Builds the two texts of a learn-menu row from an entry's index: what the entry controls, and the
 * MIDI message packed into its atomic key.
 */
#include "ui/controls/MidiLearnControl.h"

#include "processor/MidiLearnManager.h"

juce::String midiTargetDisplayName (const MidiLearnManager& manager, int index)
{
    const int first = manager.firstSlotEntry();
    if (index < 0 || index >= manager.entryCount() || first < 0 || index < first)
    {
        const auto* parameter = manager.getParameterAt (index);
        return parameter != nullptr ? parameter->getName (60) : juce::String();
    }
    // Eight targets make one block, so an entry 10 past the first slot entry gives "Block 2" and
    // target 2.
    const int k = index - first;
    auto text = "Block " + juce::String (k / 8 + 1) + " " + midiSlotTargetName (k % 8);
    if (const auto* parameter = manager.getParameterAt (index))
        return text + " (" + parameter->getName (50) + ")";
    return text + " (not available)";
}

juce::String midiBindingText (const MidiLearnManager& manager, int index)
{
    if (index < 0 || index >= manager.entryCount())
        return {};
    const int key = manager.entries[static_cast<size_t> (index)].key.load (std::memory_order_relaxed);
    if (key == 0)
        return "Unassigned";
    // The low byte holds the number plus one, which leaves key 0 free for "Unassigned": 0x1008
    // reads "Ch 1 Note 7".
    return "Ch " + juce::String (((key >> 8) & 0xf) + 1) + ((key & 0x1000) != 0 ? " Note " : " CC ") + juce::String ((key & 0xff) - 1)
           + ((key & MidiLearnManager::toggleBit) != 0 ? " (toggle)" : " (absolute)");
}
