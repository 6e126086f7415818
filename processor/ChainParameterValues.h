#pragma once

#include <JuceHeader.h>

#include "dsp/RealTime.h"

#include <atomic>
#include <cstdint>
#include <memory>

// The parameter values the signal chain reads, one per ranged parameter, in plain units. Each
// follows its parameter, except that a MIDI binding moves it on the audio thread at once, so the
// move sounds from the event's sample on. The parameter (and with it the value tree and the host)
// hears of such a move later on the message thread: moves are coalesced per parameter, the last
// value wins, and each hand-over is one gesture.
class ChainParameterValues : private juce::AudioProcessorParameter::Listener
{
public:
    ChainParameterValues() = default;
    ~ChainParameterValues() override;

    // Once, with the processor's parameter list; the values start as the parameters are now.
    void attach (const juce::Array<juce::AudioProcessorParameter*>& parameters);

    // The value of the ranged parameter with this id; null when there is none.
    std::atomic<float>* find (const juce::String& id) const;

    // A binding's move to a normalised value, held as the parameter will hold it.
    KORVEX_AUDIO_THREAD void setFromMidi (const juce::RangedAudioParameter& parameter, float normalised);
    // The normalised value the chain plays now.
    KORVEX_AUDIO_THREAD float normalisedValue (const juce::RangedAudioParameter& parameter) const;

    // Message thread: hands every pending move to its parameter.
    void publishPendingMoves();
    bool hasPendingMoves() const;
    // Writes the pending moves into a copy of the parameter tree (its "PARAM" children); any thread.
    void applyPendingMoves (juce::ValueTree& state) const;
    // Forgets the pending moves and reads every parameter again (a restored state wins).
    void discardPendingMoves();

private:
    struct Slot
    {
        juce::RangedAudioParameter* parameter = nullptr;
        bool keepsNormalised = false; // a boolean parameter holds the normalised value it is given
        std::atomic<float> value { 0.0f };
        std::atomic<float> normalised { 0.0f };
        std::atomic<float> pending { 0.0f };
    };

    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int, bool) override {}
    void readParameter (Slot& slot);
    Slot* slotOf (const juce::RangedAudioParameter& parameter) const;
    bool isPending (int index) const;

    std::unique_ptr<Slot[]> slots;
    int numSlots = 0;
    // One bit per parameter index: moved by a binding, not yet handed to the parameter.
    std::unique_ptr<std::atomic<std::uint64_t>[]> pendingBits;
    int numWords = 0;

    static_assert (std::atomic<std::uint64_t>::is_always_lock_free);
};
