/*
 * Lets a MIDI move reach the signal chain at once while its parameter follows later. setFromMidi
 * writes a slot and then sets its bit in pendingBits; publishPendingMoves takes the bits and sets
 * the parameters. A change from elsewhere clears the bit and reads the parameter again. Slots are
 * indexed by parameter index and shared between threads through atomics, so attach must run before
 * the other threads use them.
 */
#include "processor/ChainParameterValues.h"

namespace
{
// The parameter being handed a move on this thread: its own notification must not overwrite a
// newer move the audio thread made meanwhile.
thread_local const void* publishingOwner = nullptr;
thread_local int publishingIndex = -1;

// The position within a word: index 70 is bit 6 of word 1.
constexpr std::uint64_t bitOf (int index) { return std::uint64_t { 1 } << (index % 64); }
} // namespace

ChainParameterValues::~ChainParameterValues()
{
    // The parameters must still exist here. If attach never ran, numSlots is 0 and nothing is
    // touched.
    for (int i = 0; i < numSlots; ++i)
        if (auto* p = slots[static_cast<size_t> (i)].parameter)
            p->removeListener (this);
}

void ChainParameterValues::attach (const juce::Array<juce::AudioProcessorParameter*>& parameters)
{
    // find gives out pointers into this array, and a second call would leave them dangling.
    jassert (slots == nullptr);
    numSlots = parameters.size();
    slots = std::make_unique<Slot[]> (static_cast<size_t> (numSlots));
    // Rounded up: 64 parameters need one word, 65 need two.
    numWords = (numSlots + 63) / 64;
    pendingBits = std::make_unique<std::atomic<std::uint64_t>[]> (static_cast<size_t> (numWords));
    for (int w = 0; w < numWords; ++w)
        pendingBits[static_cast<size_t> (w)].store (0);

    for (auto* p : parameters)
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
        {
            // A parameter that isn't ranged leaves its slot with a null parameter, which the other
            // methods skip.
            const int index = ranged->getParameterIndex();
            if (index < 0 || index >= numSlots)
                continue;
            auto& slot = slots[static_cast<size_t> (index)];
            slot.parameter = ranged;
            slot.keepsNormalised = dynamic_cast<juce::AudioParameterBool*> (ranged) != nullptr;
            readParameter (slot);
            ranged->addListener (this);
        }
}

std::atomic<float>* ChainParameterValues::find (const juce::String& id) const
{
    for (int i = 0; i < numSlots; ++i)
    {
        auto& slot = slots[static_cast<size_t> (i)];
        if (slot.parameter != nullptr && slot.parameter->getParameterID() == id)
            return &slot.value;
    }
    return nullptr;
}

void ChainParameterValues::readParameter (Slot& slot)
{
    // As the value tree state's adapter reads it: the parameter's own value, denormalised.
    const float n = slot.parameter->getValue();
    slot.normalised.store (n, std::memory_order_relaxed);
    slot.value.store (slot.parameter->convertFrom0to1 (n), std::memory_order_relaxed);
}

ChainParameterValues::Slot* ChainParameterValues::slotOf (const juce::RangedAudioParameter& parameter) const
{
    const int index = parameter.getParameterIndex();
    // Comparing the address as well turns away a parameter of another processor that happens to
    // have the same index.
    if (index < 0 || index >= numSlots || slots[static_cast<size_t> (index)].parameter != &parameter)
        return nullptr;
    return &slots[static_cast<size_t> (index)];
}

KORVEX_AUDIO_THREAD void ChainParameterValues::setFromMidi (const juce::RangedAudioParameter& parameter, float normalised)
{
    auto* slot = slotOf (parameter);
    if (slot == nullptr)
        return;
    // What getValue() will give once the parameter is set to `normalised`.
    const float held = slot->keepsNormalised ? normalised : parameter.convertTo0to1 (parameter.convertFrom0to1 (normalised));
    // With a range of 0 to 10 in steps of 1, a move to 0.33 means 3.3, snaps to 3 and is held as
    // 0.3.
    slot->normalised.store (held, std::memory_order_relaxed);
    slot->value.store (parameter.convertFrom0to1 (held), std::memory_order_relaxed);
    slot->pending.store (held, std::memory_order_relaxed);
    const int index = parameter.getParameterIndex();
    // Set last and with release order, so whoever takes the bit also sees the pending value stored
    // before it.
    pendingBits[static_cast<size_t> (index / 64)].fetch_or (bitOf (index), std::memory_order_release);
}

KORVEX_AUDIO_THREAD float ChainParameterValues::normalisedValue (const juce::RangedAudioParameter& parameter) const
{
    auto* slot = slotOf (parameter);
    return slot != nullptr ? slot->normalised.load (std::memory_order_relaxed) : parameter.getValue();
}

void ChainParameterValues::parameterValueChanged (int index, float)
{
    if (index < 0 || index >= numSlots)
        return;
    auto& slot = slots[static_cast<size_t> (index)];
    // The publishing marks are per thread, so a change made on another thread during a hand-over
    // still gets through.
    if (slot.parameter == nullptr || (publishingOwner == this && publishingIndex == index))
        return;
    // A change from elsewhere (host, editor, state) replaces a move not yet handed over. The bit
    // goes first: a binding's move racing with this either lands after it or stays pending.
    pendingBits[static_cast<size_t> (index / 64)].fetch_and (~bitOf (index), std::memory_order_acq_rel);
    readParameter (slot);
}

void ChainParameterValues::publishPendingMoves()
{
    for (int w = 0; w < numWords; ++w)
    {
        // Taking the bits before reading the pending values keeps a move made during the
        // hand-over: it sets its bit again and goes out with the next call.
        auto bits = pendingBits[static_cast<size_t> (w)].exchange (0, std::memory_order_acq_rel);
        for (int b = 0; bits != 0; ++b, bits >>= 1)
        {
            if ((bits & 1) == 0)
                continue;
            // Word 1, bit 6 gives index 70. Bits are set only for slots that slotOf accepted, so
            // the parameter is never null here.
            const int index = w * 64 + b;
            auto& slot = slots[static_cast<size_t> (index)];
            publishingOwner = this;
            publishingIndex = index;
            slot.parameter->beginChangeGesture();
            slot.parameter->setValueNotifyingHost (slot.pending.load (std::memory_order_relaxed));
            slot.parameter->endChangeGesture();
            publishingOwner = nullptr;
            publishingIndex = -1;
        }
    }
}

bool ChainParameterValues::isPending (int index) const
{
    // The index isn't checked; it must be below numSlots.
    return (pendingBits[static_cast<size_t> (index / 64)].load (std::memory_order_acquire) & bitOf (index)) != 0;
}

bool ChainParameterValues::hasPendingMoves() const
{
    for (int w = 0; w < numWords; ++w)
        if (pendingBits[static_cast<size_t> (w)].load (std::memory_order_acquire) != 0)
            return true;
    return false;
}

void ChainParameterValues::applyPendingMoves (juce::ValueTree& state) const
{
    for (int i = 0; i < numSlots; ++i)
    {
        auto& slot = slots[static_cast<size_t> (i)];
        if (slot.parameter == nullptr || ! isPending (i))
            continue;
        // The bits stay set, so the parameter itself still gets the move later. The tree takes the
        // plain value, not the normalised one, and a parameter without a child in it is passed
        // over.
        auto child = state.getChildWithProperty ("id", slot.parameter->getParameterID());
        if (child.isValid())
            child.setProperty ("value", slot.parameter->convertFrom0to1 (slot.pending.load (std::memory_order_relaxed)), nullptr);
    }
}

void ChainParameterValues::discardPendingMoves()
{
    // Cleared before the parameters are read: a move arriving after this keeps its bit and is
    // still handed over.
    for (int w = 0; w < numWords; ++w)
        pendingBits[static_cast<size_t> (w)].store (0, std::memory_order_release);
    for (int i = 0; i < numSlots; ++i)
        if (slots[static_cast<size_t> (i)].parameter != nullptr)
            readParameter (slots[static_cast<size_t> (i)]);
}
