// The pedal board's popup menus: add a pedal to an empty slot; replace or remove a slot's pedal.
#include "ui/editor/PluginEditor.h"

namespace board = korvex::board;

namespace
{
// Item ids are firstPedalItem plus the pedal's index, so pedal 3 gets id 103, and the result
// handlers subtract the same base. A pedal already in some slot is left out, so it is not offered
// for a second one.
void addFreePedals (juce::PopupMenu& menu, const PedalChainSlots& slots)
{
    for (int pedal = 0; pedal < board::numPedals; ++pedal)
        if (board::slotOf (slots, pedal) < 0)
            menu.addItem (KorvexAudioProcessorEditor::firstPedalItem + pedal, board::pedalItemText (pedal));
}
} // namespace

juce::PopupMenu KorvexAudioProcessorEditor::makeAddPedalMenu (int slot) const
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("ADD A PEDAL TO SLOT " + juce::String (slot + 1));
    addFreePedals (menu, boardSlots);
    return menu;
}

juce::PopupMenu KorvexAudioProcessorEditor::makePedalSlotMenu (int slot) const
{
    juce::PopupMenu menu;
    // The range tests must come first: cast to size_t, a slot of -1 would become a huge index. A
    // bad or empty slot gives a menu without items.
    if (slot < 0 || slot >= board::numSlots || boardSlots[static_cast<size_t> (slot)] < 0)
        return menu;
    const juce::String name (board::pedalName (boardSlots[static_cast<size_t> (slot)]));
    menu.addSectionHeader ("REPLACE " + name + " WITH");
    addFreePedals (menu, boardSlots);
    menu.addSeparator();
    menu.addItem (removePedalItem, "Remove " + name + " from the board");
    return menu;
}

void KorvexAudioProcessorEditor::showAddPedalMenu (int slot)
{
    if (slot < 0 || slot >= board::numSlots)
        return;
    auto menu = makeAddPedalMenu (slot);
    menu.setLookAndFeel (&look);
    juce::Component::SafePointer<KorvexAudioProcessorEditor> safeThis (this);
    // This call returns at once. The choice arrives later from the message loop, when the editor
    // may be gone, hence safeThis and the deletion check.
    menu.showMenuAsync (juce::PopupMenu::Options().withParentComponent (this).withMousePosition().withDeletionCheck (*this),
                        [safeThis, slot] (int id)
                        {
                            if (safeThis != nullptr)
                                safeThis->onAddPedalMenuResult (slot, id);
                        });
}

void KorvexAudioProcessorEditor::showPedalSlotMenu (int slot)
{
    if (slot < 0 || slot >= board::numSlots || boardSlots[static_cast<size_t> (slot)] < 0)
        return;
    auto menu = makePedalSlotMenu (slot);
    menu.setLookAndFeel (&look);
    juce::Component::SafePointer<KorvexAudioProcessorEditor> safeThis (this);
    // The pedal is captured along with the slot so that the handler can tell whether the slot
    // changed while the menu was open.
    const int pedal = boardSlots[static_cast<size_t> (slot)];
    menu.showMenuAsync (juce::PopupMenu::Options().withParentComponent (this).withMousePosition().withDeletionCheck (*this),
                        [safeThis, slot, pedal] (int id)
                        {
                            if (safeThis != nullptr)
                                safeThis->onPedalMenuResult (slot, pedal, id);
                        });
}

void KorvexAudioProcessorEditor::onAddPedalMenuResult (int slot, int itemId)
{
    // Checked again because the slot may have been filled since the menu opened.
    if (slot < 0 || slot >= board::numSlots || boardSlots[static_cast<size_t> (slot)] >= 0)
        return;
    // A dismissed menu reports id 0, which gives -100 here and fails the range test.
    const int pedal = itemId - firstPedalItem;
    if (pedal >= 0 && pedal < board::numPedals)
        placePedalInSlot (slot, pedal);
}

void KorvexAudioProcessorEditor::onPedalMenuResult (int slot, int pedal, int itemId)
{
    // The pedal < 0 test stops an empty slot's -1 from matching a pedal of -1.
    if (slot < 0 || slot >= board::numSlots || pedal < 0 || boardSlots[static_cast<size_t> (slot)] != pedal)
        return;
    if (itemId >= firstPedalItem && itemId < firstPedalItem + board::numPedals)
        placePedalInSlot (slot, itemId - firstPedalItem);
    else if (itemId == removePedalItem)
        removePedalFromSlot (slot);
}
