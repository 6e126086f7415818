#pragma once

#include <array>

// Board slots 1..4: a pedal index 0..9, or -1 for an empty slot.
using PedalChainSlots = std::array<int, 4>;

// Digit k of code in the given base fills slot k+1; 1..10 name a pedal, anything else or a repeat is empty.
PedalChainSlots decodePedalChain (int code, int base);

// The oldest boards: switches of pedals 1..4 and an index into the 24 orderings of them.
int pedalOrderToChain (const bool on[4], int pedalOrder);

// The codes kept in step with a board.
int encodePedalChain (const PedalChainSlots& slots);
int encodePedalBoard (const PedalChainSlots& slots);
int encodePedalSlots (const PedalChainSlots& slots);
int encodePedalOrder (const PedalChainSlots& slots);
