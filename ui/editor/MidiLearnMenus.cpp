// MIDI learn from the editor: which controls open the learn menu, the per-control menu, the overview
// of every assignment, and what their choices write into the processor's learn table.
#include "processor/PluginProcessor.h"
#include "ui/editor/PageButton.h"
#include "ui/editor/PluginEditor.h"

namespace
{
juce::String midiItemText (const MidiLearnManager& learn, int row)
{
    // Serves both the per-control menu's header and the overview's entries, so a row reads the
    // same in each.
    return midiTargetDisplayName (learn, row) + " - " + midiBindingText (learn, row);
}

// A pedal's own parameters are reached through the blocks; the board's codes are no controls.
bool listedInOverview (const juce::String& id)
{
    // The digit test keeps "pre" and "presence" in the list: an id such as "p1..." is dropped,
    // while a p followed by a letter passes. The length is tested first so that id[1] exists.
    if (id.startsWith ("bigOrse") || (id.length() >= 2 && id[0] == 'p' && juce::CharacterFunctions::isDigit (id[1])))
        return false;
    for (const char* hidden : { "stereo", "pedalOrder", "pedalSlots", "pedalBoard", "pedalChain" })
        if (id == hidden)
            return false;
    return true;
}
} // namespace

void KorvexAudioProcessorEditor::initialiseMidiControls()
{
    // These strings must match ids in the learn table. For an unknown id midiMenuRow gives -1, and
    // using the control opens nothing.
    for (const char* id : { "input", "gate", "output", "pre", "ampProfile", "eq_low", "eq_mid", "eq_high", "tight", "tame", "presence",
                            "depth", "transpose" })
        bindMidiControl (knob (id), id);
    bindMidiControl (ampBankSwitch, "ampBank");
    bindMidiControl (boostSwitch, "ampBoost");
    bindMidiControl (gateBypassSwitch, "gatebypass");
    bindMidiControl (transposeBypassSwitch, "transposeon");
}

std::function<void()> KorvexAudioProcessorEditor::openMidiMenuCallback (const juce::String& parameterId)
{
    // The callback can outlive the editor, so it holds a SafePointer. It keeps the id rather than
    // a row, and the row is looked up when the control is used.
    juce::Component::SafePointer<KorvexAudioProcessorEditor> safeThis (this);
    return [safeThis, parameterId]
    {
        if (safeThis != nullptr)
            safeThis->showMidiMenu (parameterId);
    };
}

void KorvexAudioProcessorEditor::bindMidiControl (MidiLearnControl<juce::ImageButton>& control, const juce::String& parameterId)
{
    control.onLearn = openMidiMenuCallback (parameterId);
}

void KorvexAudioProcessorEditor::bindMidiControl (juce::Component* knobComponent, const juce::String& parameterId)
{
    // A null pointer or a component of another type fails the cast and stays without a learn menu,
    // with no error.
    if (auto* learnable = dynamic_cast<MidiLearnControl<juce::Slider>*> (knobComponent))
        learnable->onLearn = openMidiMenuCallback (parameterId);
}

bool KorvexAudioProcessorEditor::offersToggleLearn (int row) const
{
    const auto& learn = processor.midiLearn;
    // Rows from firstSlotRow on come in groups of eight, and offsets 0, 6 and 7 take a toggle.
    // With firstSlotRow 40, row 46 gives 6 and qualifies; row 57 gives 17 % 8 = 1 and does not.
    // Other rows qualify when their parameter is boolean.
    if (learn.firstSlotRow >= 0 && row >= learn.firstSlotRow)
    {
        const int slot = (row - learn.firstSlotRow) % 8;
        return slot == 0 || slot == 6 || slot == 7;
    }
    const auto* p = learn.getParameterAt (row);
    return p != nullptr && p->isBoolean();
}

int KorvexAudioProcessorEditor::midiMenuRow (const juce::String& parameterId) const
{
    const auto& learn = processor.midiLearn;
    const int row = learn.indexForParameter (parameterId);
    // An unknown id and a pedal's own parameter both become -1, which showMidiMenu takes as no
    // menu. The negative test comes first so that isPedalParameterAt is not asked about row -1.
    return row < 0 || learn.isPedalParameterAt (row) ? -1 : row;
}

juce::PopupMenu KorvexAudioProcessorEditor::makeMidiMenu (int row) const
{
    const auto& learn = processor.midiLearn;
    juce::PopupMenu menu;
    if (row < 0 || row >= learn.entryCount())
        return menu;
    menu.addSectionHeader (midiItemText (learn, row));
    menu.addItem (learnAbsolute, "MIDI Learn: absolute / expression");
    if (offersToggleLearn (row))
        menu.addItem (learnToggle, "MIDI Learn: toggle footswitch");
    menu.addItem (clearAssignment, "Clear assignment");
    menu.addItem (cancelLearn, "Cancel MIDI Learn", learn.learnTarget.load() >= 0);
    return menu;
}

void KorvexAudioProcessorEditor::showMidiMenu (const juce::String& parameterId)
{
    const int row = midiMenuRow (parameterId);
    if (row < 0)
        return;
    auto menu = makeMidiMenu (row);
    menu.setLookAndFeel (&look);
    juce::Component::SafePointer<KorvexAudioProcessorEditor> safeThis (this);
    // The call returns at once and the answer comes later, for the row resolved on opening.
    // safeThis covers an answer that arrives after the editor is gone.
    menu.showMenuAsync (juce::PopupMenu::Options().withParentComponent (this).withMousePosition().withDeletionCheck (*this),
                        [safeThis, row] (int result)
                        {
                            if (safeThis != nullptr)
                                safeThis->onMidiMenuResult (row, result);
                        });
}

void KorvexAudioProcessorEditor::onMidiMenuResult (int row, int itemId)
{
    auto& learn = processor.midiLearn;
    const bool rowValid = row >= 0 && row < learn.entryCount();

    switch (itemId)
    {
        case learnAbsolute:
        case learnToggle:
            // A learn request is one integer: the row, with toggleBit set for a footswitch. An
            // invalid row stores -1, which ends a pending learn instead of starting one.
            learn.learnTarget.exchange (rowValid ? (itemId == learnToggle ? (row | MidiLearnManager::toggleBit) : row) : -1);
            break;
        case clearAssignment:
            if (rowValid)
            {
                // The key is zeroed before the flag is raised, so code that reacts to
                // bindingsChanged finds the assignment already gone.
                learn.entry (row).key.exchange (0);
                learn.bindingsChanged.exchange (true);
            }
            // Reached for an invalid row too, and drops a pending learn whichever row it was
            // waiting for.
            learn.learnTarget.exchange (-1);
            break;
        case cancelLearn:
            learn.learnTarget.exchange (-1);
            break;
        default:
            break;
    }
}

juce::PopupMenu KorvexAudioProcessorEditor::makeMidiOverview() const
{
    const auto& learn = processor.midiLearn;
    juce::PopupMenu menu;
    menu.addSectionHeader ("Right-click a knob or switch to learn MIDI");
    menu.addItem (cancelOverviewLearn, "Cancel MIDI Learn", learn.learnTarget.load() >= 0);

    // Amp / Global, Block 1..4, FX.
    std::array<juce::PopupMenu, 6> groups;
    for (int row = 0; row < learn.entryCount(); ++row)
    {
        const auto id = learn.getIdAt (row);
        if (! listedInOverview (id))
            continue;
        size_t group = 0;
        // With firstSlotRow 40, row 57 gives 17 / 8 = 2, so group 3, "Block 3". The clamp puts
        // rows past the fourth block into "Block 4" and keeps the index inside the array. Slot
        // rows are sorted out before the fx test, so they can't land in FX.
        if (learn.firstSlotRow >= 0 && row >= learn.firstSlotRow)
            group = 1 + static_cast<size_t> (juce::jlimit (0, 3, (row - learn.firstSlotRow) / 8));
        else if (id.startsWith ("fx"))
            group = 5;
        // The item id carries the row, and onMidiOverviewResult subtracts firstOverviewEntry to
        // get it back.
        groups[group].addItem (firstOverviewEntry + row, midiItemText (learn, row), true, false);
    }
    const char* const names[] = { "Amp / Global", "Block 1", "Block 2", "Block 3", "Block 4", "FX" };
    for (size_t i = 0; i < groups.size(); ++i)
    {
        // Counted before the move empties the group. A group without entries is shown disabled.
        const bool hasItems = groups[i].getNumItems() > 0;
        menu.addSubMenu (names[i], std::move (groups[i]), hasItems);
    }
    return menu;
}

void KorvexAudioProcessorEditor::showMidiOverview (juce::Component* target)
{
    auto menu = makeMidiOverview();
    menu.setLookAndFeel (&look);
    juce::Component::SafePointer<KorvexAudioProcessorEditor> safeThis (this);
    menu.showMenuAsync (juce::PopupMenu::Options()
                            .withTargetComponent (target != nullptr ? target : this)
                            .withParentComponent (this)
                            .withDeletionCheck (*this),
                        [safeThis] (int result)
                        {
                            if (safeThis != nullptr)
                                safeThis->onMidiOverviewResult (result);
                        });
}

void KorvexAudioProcessorEditor::onMidiOverviewResult (int itemId)
{
    auto& learn = processor.midiLearn;
    if (itemId == cancelOverviewLearn)
        learn.learnTarget.exchange (-1);
    // Turning the row back into an id lets showMidiMenu apply its own checks, so an entry opens
    // the same menu as its control.
    const auto id = learn.getIdAt (itemId - firstOverviewEntry);
    if (id.isNotEmpty())
        showMidiMenu (id);
}
