/*
 * Binds MIDI controllers and notes to parameters through a table of rows, each holding an id and
 * an atomic key, where 0 means unbound. Parameter rows come first, then eight slot rows for each
 * of four blocks; a slot row finds its parameter at the time of use from the pedal chain value, so
 * its binding stays with the block when the pedal changes. On the audio thread a message either
 * completes a pending learn or moves the matching rows' values in chainValues. initialise has to
 * run before bindings are restored or messages handled.
 */
#include "processor/MidiLearnManager.h"
#include "dsp/ParameterIds.h"

namespace
{
namespace pid = korvex::pid;

// Per pedal 1..10: the parameter of each block slot (On, Knob 1..5, Switch 1..2); nullptr = none.
const char* const pedalSlotIds[10][8] {
    { pid::p1On, pid::p1Drive, pid::p1Tone, pid::p1Level, pid::p1Mix, nullptr, pid::p1Mode, nullptr },
    { pid::p2On, pid::p2Dist, pid::p2Tone, pid::p2Level, pid::p2Mix, nullptr, pid::p2Mode, nullptr },
    { pid::p3On, pid::p3Fuzz, pid::p3Tone, pid::p3Burn, pid::p3Mix, nullptr, pid::p3Mode, nullptr },
    { pid::p4On, pid::p4Dist, pid::p4Level, pid::p4High, pid::p4Low, pid::p4Mix, pid::p4Mode, nullptr },
    { pid::p5On, pid::p5Level, pid::p5Tone, pid::p5Drive, nullptr, nullptr, nullptr, nullptr },
    { pid::p6On, pid::p6Bass, pid::p6Tone, pid::p6Level, pid::p6Drive, nullptr, pid::p6Push, nullptr },
    { pid::p7On, pid::p7Loudness, pid::p7Filter, pid::p7Sustain, pid::p7Mix, nullptr, pid::p7Crunch, pid::p7Scoop },
    { pid::bigOrseOn, pid::bigOrseGain, pid::bigOrseTreble, pid::bigOrseOutput, nullptr, nullptr, nullptr, nullptr },
    { pid::p9On, pid::p9Sub, pid::p9Up, pid::p9Dry, pid::p9Tone, nullptr, nullptr, nullptr },
    { pid::p10On, pid::p10Level, pid::p10Intensity, pid::p10Depth, pid::p10Rate, nullptr, pid::p10Vibrato, pid::p10High },
};

bool isBooleanParameter (const juce::RangedAudioParameter* p)
{
    return p != nullptr && p->isBoolean();
}
} // namespace

// Returns 0 for anything that can't be bound, including messages without a channel. The number is
// stored plus one so that controller 0 on channel 1 doesn't become 0; note 60 on channel 2 gives
// 0x113D.
int midiMessageKey (const juce::MidiMessage& m)
{
    const int channel = m.getChannel() - 1;
    if (channel < 0 || channel > 15)
        return 0;
    if (m.isController())
        return (channel << 8) | (m.getControllerNumber() + 1);
    if (m.isNoteOnOrOff())
        return (channel << 8) | (m.getNoteNumber() + 1) | 0x1000;
    return 0;
}

// Slot 0 is "On", 1 to 5 are knobs, 6 and 7 are "Switch 1" and "Switch 2". initialise builds row
// ids from these texts, and saved bindings refer to those ids, so changing a text orphans them.
juce::String midiSlotTargetName (int slot)
{
    if (slot <= 0)
        return "On";
    if (slot <= 5)
        return "Knob " + juce::String (slot);
    return "Switch " + juce::String (slot - 5);
}

// Rows are appended at the current rowCount, so this is for one call per manager. The pointers are
// kept and must outlive it.
void MidiLearnManager::initialise (const juce::Array<juce::AudioProcessorParameter*>& parameters, std::atomic<float>* pedalChain,
                                   ChainParameterValues* values)
{
    pedalChainValue = pedalChain;
    chainValues = values;

    for (auto* p : parameters)
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
        {
            // Leaves room for the slot rows, which are written below without a bounds check.
            if (rowCount >= capacity - slotRows)
                break;
            auto& e = entries[static_cast<size_t> (rowCount++)];
            e.id = ranged->getParameterID();
            e.parameter = ranged;
        }

    // Needs the parameter rows above, since it looks ids up in them; an id that isn't there leaves
    // a null pointer.
    for (size_t pedal = 0; pedal < 10; ++pedal)
        for (size_t slot = 0; slot < 8; ++slot)
        {
            const char* id = pedalSlotIds[pedal][slot];
            const int row = id != nullptr ? indexOfId (id) : -1;
            pedalParameters[pedal][slot] = row >= 0 ? entries[static_cast<size_t> (row)].parameter : nullptr;
        }

    firstSlotRow = rowCount;
    for (int block = 1; block <= 4; ++block)
        for (int slot = 0; slot < 8; ++slot)
            entries[static_cast<size_t> (rowCount++)].id = "midiBlock" + juce::String (block) + midiSlotTargetName (slot).removeCharacters (" ");
}

// Expects a key from midiMessageKey. Stored keys may carry the toggle bit and message keys don't,
// so it is masked out before comparing.
KORVEX_AUDIO_THREAD bool MidiLearnManager::wantsMessage (int key) const
{
    if (key == 0)
        return false;
    if (learnTarget.load (std::memory_order_acquire) >= 0)
        return true;
    for (int i = 0; i < rowCount; ++i)
        if ((entries[static_cast<size_t> (i)].key.load (std::memory_order_relaxed) & ~toggleBit) == key)
            return true;
    return false;
}

KORVEX_AUDIO_THREAD void MidiLearnManager::handleMidiMessage (const juce::MidiMessage& m)
{
    const int key = midiMessageKey (m);
    if (key == 0)
        return;

    const bool isNote = m.isNoteOnOrOff();
    int v = 0;
    bool pressed = false;
    if (isNote)
    {
        // A note-on with velocity 0 counts as a release.
        pressed = m.isNoteOn() && m.getVelocity() > 0;
        v = pressed ? m.getVelocity() : 0;
    }
    else
    {
        v = m.getControllerValue();
        pressed = v >= 64;
    }

    // Remembers the pressed state per channel, kind and number. Controller values 70, 100, 20, 90
    // rise only at 70 and 90, so a toggle flips twice, not three times. It is updated before the
    // learn step, so the press that completes a learn is recorded too.
    auto& last = lastPressed[static_cast<size_t> (m.getChannel() - 1)][isNote ? 1 : 0]
                            [static_cast<size_t> (isNote ? m.getNoteNumber() : m.getControllerNumber())];
    const bool rising = pressed && last == 0;
    last = pressed ? 1 : 0;

    int t = learnTarget.load (std::memory_order_acquire);
    // A note's release can't complete a learn; otherwise letting go of a key held earlier would be
    // bound.
    if (t >= 0 && (! isNote || pressed))
    {
        // The target is a row number, optionally with toggleBit. If another thread changes or
        // cancels it in the meantime, the exchange fails and the message goes on to the existing
        // bindings.
        if (learnTarget.compare_exchange_strong (t, -1))
        {
            const int row = t & ~toggleBit;
            if (row >= 0 && row < rowCount)
                entries[static_cast<size_t> (row)].key.store (key | (t & toggleBit));
            bindingsChanged.store (true);
            return;
        }
    }

    // There is no early exit: one key may drive several rows.
    for (int i = 0; i < rowCount; ++i)
    {
        const int k = entries[static_cast<size_t> (i)].key.load (std::memory_order_relaxed);
        if ((k & ~toggleBit) != key)
            continue;
        // Pedal parameters move only through the slot rows.
        if (i < firstSlotRow && isPedalParameterAt (i))
            continue;
        // Null for a slot row whose block is empty or whose pedal has no control there.
        auto* p = getParameterAt (i);
        if (p == nullptr || chainValues == nullptr)
            continue;

        // The chain's values take the move now; the parameter and the host get it on the message thread.
        if ((k & toggleBit) != 0)
        {
            if (rising)
                chainValues->setFromMidi (*p, chainValues->normalisedValue (*p) >= 0.5f ? 0.0f : 1.0f);
        }
        else if (isBooleanParameter (p))
        {
            chainValues->setFromMidi (*p, pressed ? 1.0f : 0.0f);
        }
        else
        {
            // The factor is 1/127, so 127 reaches about 1.0 and 64 gives about 0.504.
            chainValues->setFromMidi (*p, static_cast<float> (v) * 0.007874016f);
        }
    }
}

// Saves bound rows by id, not by row number, so the bindings don't depend on the parameter order.
juce::ValueTree MidiLearnManager::createState() const
{
    juce::ValueTree mappings ("MidiMappings");
    for (int i = 0; i < rowCount; ++i)
    {
        const int key = entries[static_cast<size_t> (i)].key.load();
        if (key == 0)
            continue;
        juce::ValueTree binding ("Binding");
        binding.setProperty ("parameter", entries[static_cast<size_t> (i)].id, nullptr);
        binding.setProperty ("key", key, nullptr);
        mappings.appendChild (binding, nullptr);
    }
    return mappings;
}

// Cancels a pending learn and clears every binding first, so an invalid tree leaves all rows
// unbound. The pedal chain value should already be restored, since pedal ids are placed by it.
void MidiLearnManager::restoreState (const juce::ValueTree& mappings)
{
    learnTarget.exchange (-1);
    for (auto& e : entries)
        e.key.exchange (0);

    if (! mappings.isValid())
        return;

    for (const auto& child : mappings)
    {
        const int row = indexForParameter (child.getProperty ("parameter").toString());
        const int key = static_cast<int> (child.getProperty ("key", 0));
        const int number = key & 0xFF;
        // The low byte is the number plus one, hence 1 to 128; 0x3FFF covers all bits up to the
        // toggle bit.
        if (row >= 0 && number >= 1 && number <= 128 && key >= 0 && key <= 0x3FFF)
            entries[static_cast<size_t> (row)].key.store (key);
    }
}

int MidiLearnManager::indexOfId (const juce::String& id) const
{
    for (int i = 0; i < rowCount; ++i)
        if (entries[static_cast<size_t> (i)].id == id)
            return i;
    return -1;
}

// Maps a pedal parameter to the slot row of the block its pedal occupies: slot 3 of the pedal in
// block 1 (counted from 0) is firstSlotRow + 11. Other ids, and pedals not on the board, get their
// parameter row, or -1 if unknown.
int MidiLearnManager::indexForParameter (const juce::String& id) const
{
    if (firstSlotRow >= 0)
        for (int block = 0; block < 4; ++block)
        {
            const int pedal = pedalInBlock (block);
            if (pedal < 0)
                continue;
            for (int slot = 0; slot < 8; ++slot)
            {
                const char* slotId = pedalSlotIds[pedal][slot];
                if (slotId != nullptr && id == slotId)
                    return firstSlotRow + 8 * block + slot;
            }
        }
    return indexOfId (id);
}

juce::String MidiLearnManager::getIdAt (int row) const
{
    if (row < 0 || row >= rowCount)
        return {};
    return entries[static_cast<size_t> (row)].id;
}

// The digit check keeps ids that merely start with "p" from counting as pedals.
bool MidiLearnManager::isPedalParameterId (const juce::String& id) const
{
    return id.startsWith ("bigOrse") || (id.length() >= 2 && id[0] == 'p' && juce::CharacterFunctions::isDigit (id[1]));
}

bool MidiLearnManager::isPedalParameterAt (int row) const
{
    return isPedalParameterId (getIdAt (row));
}

juce::RangedAudioParameter* MidiLearnManager::getParameterAt (int row) const
{
    if (row < 0 || row >= rowCount)
        return nullptr;
    if (firstSlotRow < 0 || row < firstSlotRow)
        return entries[static_cast<size_t> (row)].parameter;

    const int block = (row - firstSlotRow) / 8;
    const int slot = (row - firstSlotRow) % 8;
    const int pedal = pedalInBlock (block);
    return pedal < 0 ? nullptr : pedalParameters[static_cast<size_t> (pedal)][static_cast<size_t> (slot)];
}

// The chain packs four blocks of 4 bits, lowest first, with pedals 1 to 10 and 0 for empty. 0x0031
// puts pedal 1 in block 0 and pedal 3 in block 1, returned as indices 0 and 2; -1 means no pedal.
int MidiLearnManager::pedalInBlock (int block) const
{
    if (block < 0 || block > 3)
        return -1;

    int chain = 1;
    if (pedalChainValue != nullptr)
    {
        const float v = pedalChainValue->load (std::memory_order_relaxed);
        // Converting NaN or an out-of-range float to int is undefined, hence the check and the
        // limit.
        chain = std::isfinite (v) ? static_cast<int> (juce::jlimit (0.0f, 65535.0f, v)) : 0;
    }

    auto nibble = [chain] (int b) { return (chain >> (4 * b)) & 15; };
    const int n = nibble (block);
    if (n == 0 || n > 10)
        return -1;
    // A pedal listed twice belongs to its first block: with 0x0011, block 1 counts as empty.
    for (int earlier = 0; earlier < block; ++earlier)
        if (nibble (earlier) == n)
            return -1;
    return n - 1;
}
