#pragma once

#include <JuceHeader.h>

#include "dsp/PedalChainCode.h"

#include <array>

// The pedal board's grid (board units, the grid of the board art and the panels' page bounds), its
// four slots and what a board edit writes. Pure functions; the editor owns the state.
namespace korvex::board
{
constexpr int numSlots = 4, numPedals = 10;
constexpr int slotWidth = 418, slotTop = 389, slotBottom = 1170, buttonY = 343, buttonSize = 34;
constexpr float scale = 1.0414333f;
constexpr int dragThresholdPixels = 6;

// Left edge of a slot (clamped to 0..3).
int slotX (int slot) noexcept;

// Board units to design units and back (points round half away from zero).
juce::Rectangle<float> toDesign (juce::Rectangle<int> board) noexcept;
juce::Point<int> toBoardPoint (juce::Point<int> design) noexcept;

// Part 0 replace, part 1 remove: the round buttons of an occupied slot.
juce::Rectangle<int> slotButtonBounds (int slot, int part, int panelWidth) noexcept;
juce::Rectangle<int> buttonCaptionBounds (int slot, int panelWidth) noexcept;
juce::Rectangle<int> emptySlotBounds (int slot) noexcept;
juce::Rectangle<int> emptySlotCaptionBounds (int slot) noexcept;
// A panel of page bounds `page` standing in a slot, or lifted at a drag position.
juce::Rectangle<int> pedalSlotBounds (int slot, juce::Rectangle<int> page) noexcept;
juce::Rectangle<int> pedalDragBounds (int dragBoardX, juce::Rectangle<int> page) noexcept;
// The design area a board change repaints: from the slot buttons' top to below the lowest shadow.
inline juce::Rectangle<int> repaintArea() noexcept { return { 0, 275, 2200, 954 }; }

struct Hit
{
    int slot = -1, part = -1;
    bool operator== (const Hit& o) const noexcept { return slot == o.slot && part == o.part; }
    bool operator!= (const Hit& o) const noexcept { return ! operator== (o); }
};

// The buttons of occupied slots (grown by 4), then any slot's area; `panelWidths[p]` is pedal p's.
Hit hitTest (juce::Point<int> boardPoint, const PedalChainSlots& slots, const std::array<int, numPedals>& panelWidths) noexcept;
// The slot whose left edge is nearest; a tie goes to the lower slot.
int nearestSlot (int boardX) noexcept;
int slotOf (const PedalChainSlots& slots, int pedal) noexcept;
// Moves the pedal of slot `from` into slot `to`, the entries between shifting one step towards `from`.
void movePedal (PedalChainSlots& slots, int from, int to) noexcept;

// The four board parameters in the order they are written, and their values for a board.
inline const std::array<const char*, 4>& parameterIds()
{
    static const std::array<const char*, 4> ids { "pedalChain", "pedalBoard", "pedalSlots", "pedalOrder" };
    return ids;
}
std::array<int, 4> parameterValues (const PedalChainSlots& slots);

// By pedal index.
const char* onParameterId (int pedal) noexcept;
const char* pedalName (int pedal) noexcept;
const char* pedalDescription (int pedal) noexcept;
// name + "   (" + description + ")".
juce::String pedalItemText (int pedal);
} // namespace korvex::board
