#pragma once

#include <JuceHeader.h>

#include "dsp/RealTime.h"
#include "processor/ChainParameterValues.h"

#include <array>
#include <atomic>

struct MidiLearnEntry
{
    juce::String id;
    juce::RangedAudioParameter* parameter = nullptr;
    std::atomic<int> key { 0 };
};

// Binding key: bits 0-7 number + 1, bits 8-11 channel, bit 12 note, bit 13 toggle (stored bindings only).
int midiMessageKey (const juce::MidiMessage& message);
juce::String midiSlotTargetName (int slot);

// MIDI learn: one row per ranged parameter, then 32 rows for the slots of the four board blocks.
class MidiLearnManager
{
public:
    static constexpr int capacity = 256;
    static constexpr int slotRows = 32;
    static constexpr int toggleBit = 0x2000;

    // Bound parameters move through `values` (the chain's), which hands the moves to the parameters later.
    void initialise (const juce::Array<juce::AudioProcessorParameter*>& parameters, std::atomic<float>* pedalChain,
                     ChainParameterValues* values);

    KORVEX_AUDIO_THREAD void handleMidiMessage (const juce::MidiMessage& message);
    // True when the message would complete a learn or matches a binding.
    KORVEX_AUDIO_THREAD bool wantsMessage (int key) const;

    juce::ValueTree createState() const;
    void restoreState (const juce::ValueTree& mappings);

    int indexOfId (const juce::String& id) const;
    int indexForParameter (const juce::String& id) const;
    juce::String getIdAt (int row) const;
    bool isPedalParameterAt (int row) const;
    juce::RangedAudioParameter* getParameterAt (int row) const;
    int pedalInBlock (int block) const;

    int entryCount() const { return rowCount; }
    int firstSlotEntry() const { return firstSlotRow; }
    MidiLearnEntry& entry (int row) { return entries[static_cast<size_t> (row)]; }

    std::array<MidiLearnEntry, capacity> entries;
    std::array<std::array<std::array<std::uint8_t, 128>, 2>, 16> lastPressed {};
    std::atomic<int> learnTarget { -1 };
    std::atomic<bool> bindingsChanged { false };
    int rowCount = 0;
    int firstSlotRow = -1;
    std::atomic<float>* pedalChainValue = nullptr;
    std::array<std::array<juce::RangedAudioParameter*, 8>, 10> pedalParameters {};
    ChainParameterValues* chainValues = nullptr;

private:
    bool isPedalParameterId (const juce::String& id) const;
};
