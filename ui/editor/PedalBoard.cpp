/*
 * Holds the geometry and slot arithmetic of the pedal board as functions without state of their
 * own. Rectangles are worked out in board units from a slot index and a panel size, toDesign
 * converts them for drawing, and toBoardPoint brings a mouse position back for hitTest. The slot
 * array belongs to the caller, and movePedal is the one function here that changes it.
 */
#include "ui/editor/PedalBoard.h"

#include <algorithm>
#include <cmath>

namespace korvex::board
{
namespace
{
// The steps equal slotWidth (266 + 418 = 684), so the slots touch without overlapping and an x
// inside the row belongs to one slot.
constexpr int slotLeft[numSlots] = { 266, 684, 1102, 1520 };

struct PedalInfo
{
    const char* name;
    const char* description;
    const char* onParameter;
};
// The row number is the pedal index stored in the slots, so the order of the rows ties each name
// to its on parameter.
constexpr PedalInfo pedals[numPedals] = {
    { "SCREAM", "green drive", "p1On" },
    { "SNARL", "yellow distortion", "p2On" },
    { "HYPER", "orange fuzz", "p3On" },
    { "CHAOS", "red metal distortion", "p4On" },
    { "RARAVERED UDAVO", "Teskel Audio, hot overdrive", "p5On" },
    { "ZAVADUZIZ IZ-I", "Teskel Audio, modified overdrive", "p6On" },
    { "SWOLE", "swollen pickle fuzz", "p7On" },
    { "BIG ORSE", "Centaur circuit overdrive", "bigOrseOn" },
    { "MOG", "polyphonic octaves", "p9On" },
    { "QARN CHORUS", "chorus / vibrato", "p10On" },
};

int roundHalfAway (double v) noexcept
{
    return static_cast<int> (std::lround (v));
}

// The panel's right edge less 15.
int buttonRight (int slot, int panelWidth) noexcept
{
    // The panel is centred in its slot first. In slot 0 a panel 378 wide starts at 266 + 20 = 286
    // and ends at 664, which gives 649.
    return slotX (slot) + (slotWidth - panelWidth) / 2 + panelWidth - 15;
}
} // namespace

int slotX (int slot) noexcept
{
    return slotLeft[std::clamp (slot, 0, numSlots - 1)];
}

juce::Rectangle<float> toDesign (juce::Rectangle<int> r) noexcept
{
    return { (static_cast<float> (r.getX()) - 1103.0f) * scale + 1103.0f, (static_cast<float> (r.getY()) - 775.0f) * scale + 730.0f,
             static_cast<float> (r.getWidth()) * scale, static_cast<float> (r.getHeight()) * scale };
}

juce::Point<int> toBoardPoint (juce::Point<int> design) noexcept
{
    // 0.9602151 is the reciprocal of scale, and the fixed point (1103, 775) on the board matches
    // (1103, 730) in the design. Design x 1203 becomes 1103 + 96.02, rounded to 1199.
    return { roundHalfAway ((design.x - 1103) * 0.9602151 + 1103.0), roundHalfAway ((design.y - 730) * 0.9602151 + 775.0) };
}

juce::Rectangle<int> slotButtonBounds (int slot, int part, int panelWidth) noexcept
{
    const int r = buttonRight (slot, panelWidth);
    // Remove ends at r and replace ends at r - 46, which leaves 12 units between them.
    return { part == 1 ? r - 34 : r - 80, buttonY, buttonSize, buttonSize };
}

juce::Rectangle<int> buttonCaptionBounds (int slot, int panelWidth) noexcept
{
    // Ends at r - 92, 12 units left of the replace button.
    return { buttonRight (slot, panelWidth) - 310, buttonY, 218, 34 };
}

juce::Rectangle<int> emptySlotBounds (int slot) noexcept
{
    return { slotX (slot) + 20, 409, 378, 740 };
}

juce::Rectangle<int> emptySlotCaptionBounds (int slot) noexcept
{
    return { slotX (slot), 829, 418, 30 };
}

juce::Rectangle<int> pedalSlotBounds (int slot, juce::Rectangle<int> page) noexcept
{
    return { slotX (slot) + (slotWidth - page.getWidth()) / 2, page.getY() + 41, page.getWidth(), page.getHeight() };
}

juce::Rectangle<int> pedalDragBounds (int dragBoardX, juce::Rectangle<int> page) noexcept
{
    return { dragBoardX + (slotWidth - page.getWidth()) / 2, page.getY() + 27, page.getWidth(), page.getHeight() };
}

Hit hitTest (juce::Point<int> p, const PedalChainSlots& slots, const std::array<int, numPedals>& panelWidths) noexcept
{
    // Buttons are tested first and in a band of their own: grown by 4 they span y 339 to 381,
    // above slotTop at 389. The 12 units between the two buttons shrink to 4, so the grown areas
    // still do not overlap.
    for (int slot = 0; slot < numSlots; ++slot)
    {
        const int pedal = slots[static_cast<size_t> (slot)];
        if (pedal < 0 || pedal >= numPedals)
            continue;
        for (int part = 0; part < 2; ++part)
            if (slotButtonBounds (slot, part, panelWidths[static_cast<size_t> (pedal)]).expanded (4).contains (p))
                return { slot, part };
    }
    if (p.y >= slotTop && p.y < slotBottom)
        for (int slot = 0; slot < numSlots; ++slot)
            if (p.x >= slotLeft[slot] && p.x < slotLeft[slot] + slotWidth)
                return { slot, -1 };
    return {};
}

int nearestSlot (int boardX) noexcept
{
    int best = 0;
    // The strict comparison keeps the lower slot on a tie: 475 is 209 from both 266 and 684 and
    // gives slot 0, while 476 gives slot 1.
    for (int slot = 1; slot < numSlots; ++slot)
        if (std::abs (boardX - slotLeft[slot]) < std::abs (boardX - slotLeft[best]))
            best = slot;
    return best;
}

int slotOf (const PedalChainSlots& slots, int pedal) noexcept
{
    // Empty slots hold a negative value, so without this test a search for -1 would find an empty
    // slot.
    if (pedal < 0)
        return -1;
    for (int slot = 0; slot < numSlots; ++slot)
        if (slots[static_cast<size_t> (slot)] == pedal)
            return slot;
    return -1;
}

void movePedal (PedalChainSlots& slots, int from, int to) noexcept
{
    if (from < 0 || from >= numSlots || to < 0 || to >= numSlots || from == to)
        return;
    // Kept aside because the loop overwrites its slot first. Moving 0 to 2 in { 3, 5, -1, 7 }
    // gives { 5, -1, 3, 7 }: an empty slot shifts along like a pedal.
    const int pedal = slots[static_cast<size_t> (from)];
    const int step = to > from ? 1 : -1;
    for (int k = from; k != to; k += step)
        slots[static_cast<size_t> (k)] = slots[static_cast<size_t> (k + step)];
    slots[static_cast<size_t> (to)] = pedal;
}

std::array<int, 4> parameterValues (const PedalChainSlots& slots)
{
    // The order must match parameterIds, since the writer pairs the two by index.
    return { encodePedalChain (slots), encodePedalBoard (slots), encodePedalSlots (slots), encodePedalOrder (slots) };
}

const char* onParameterId (int pedal) noexcept
{
    return pedal >= 0 && pedal < numPedals ? pedals[pedal].onParameter : "";
}

const char* pedalName (int pedal) noexcept
{
    return pedal >= 0 && pedal < numPedals ? pedals[pedal].name : "";
}

const char* pedalDescription (int pedal) noexcept
{
    return pedal >= 0 && pedal < numPedals ? pedals[pedal].description : "";
}

juce::String pedalItemText (int pedal)
{
    return juce::String (pedalName (pedal)) + "   (" + pedalDescription (pedal) + ")";
}
} // namespace korvex::board
