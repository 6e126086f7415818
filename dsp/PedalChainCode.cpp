/*
 * Packs the four board slots into one integer and unpacks them again. Slot 1 is the lowest digit,
 * 0 means empty and a pedal is its index plus one. The bases differ in how many pedals they can
 * hold, so the smaller codes drop the higher pedals. A separate code stores just the order of the
 * first four pedals, as a row number in a table of permutations.
 */
#include "dsp/PedalChainCode.h"

#include <algorithm>

namespace
{
// The 24 orderings of pedal indices 0..3, in lexicographic order.
const std::array<std::array<int, 4>, 24>& pedalOrderings()
{
    static const auto table = []
    {
        std::array<std::array<int, 4>, 24> rows {};
        // next_permutation must start from the sorted row to visit all 24; the row numbers are the
        // stored codes.
        std::array<int, 4> p { 0, 1, 2, 3 };
        size_t r = 0;
        do
            rows[r++] = p;
        while (std::next_permutation (p.begin(), p.end()));
        return rows;
    }();
    return table;
}

int encodeDigits (const PedalChainSlots& slots, int base, int highestPedal)
{
    int code = 0, weight = 1;
    for (int index : slots)
    {
        if (index >= 0 && index < highestPedal)
            code += (index + 1) * weight;
        // Grows for empty slots too, keeping later pedals in place: { 2, -1, 0, -1 } in base 16 is
        // 3 + 0 + 256 = 259.
        weight *= base;
    }
    return code;
}
} // namespace

PedalChainSlots decodePedalChain (int code, int base)
{
    PedalChainSlots slots { -1, -1, -1, -1 };
    if (code < 0 || base < 2)
        return slots;

    for (size_t k = 0; k < 4; ++k)
    {
        const int digit = code % base;
        code /= base;
        // The search covers just the slots already filled, so the first of two equal digits wins:
        // 17 in base 16 gives pedal 0 once.
        if (digit >= 1 && digit <= 10 && std::find (slots.begin(), slots.begin() + static_cast<long> (k), digit - 1) == slots.begin() + static_cast<long> (k))
            slots[k] = digit - 1;
    }
    return slots;
}

int pedalOrderToChain (const bool on[4], int pedalOrder)
{
    const auto& row = pedalOrderings()[static_cast<size_t> (std::clamp (pedalOrder, 0, 23))];
    PedalChainSlots slots { -1, -1, -1, -1 };
    size_t next = 0;
    for (int index : row)
        if (on[index])
            slots[next++] = index;
    // With no pedal on, code 1 puts pedal 0 in the first slot.
    return next == 0 ? 1 : encodePedalChain (slots);
}

int encodePedalChain (const PedalChainSlots& slots) { return encodeDigits (slots, 16, 10); }
int encodePedalBoard (const PedalChainSlots& slots) { return encodeDigits (slots, 7, 6); }
int encodePedalSlots (const PedalChainSlots& slots) { return encodeDigits (slots, 5, 4); }

int encodePedalOrder (const PedalChainSlots& slots)
{
    std::array<int, 4> order {};
    size_t n = 0;
    // Only the first n entries are searched, since the zeros beyond them would pass for pedal 0.
    // Missing pedals then follow in ascending order: { 2, -1, 0, -1 } becomes { 2, 0, 1, 3 }, row
    // 12.
    for (int index : slots)
        if (index >= 0 && index < 4 && std::find (order.begin(), order.begin() + static_cast<long> (n), index) == order.begin() + static_cast<long> (n))
            order[n++] = index;
    for (int index = 0; index < 4; ++index)
        if (std::find (order.begin(), order.begin() + static_cast<long> (n), index) == order.begin() + static_cast<long> (n))
            order[n++] = index;

    const auto& rows = pedalOrderings();
    const auto it = std::find (rows.begin(), rows.end(), order);
    return it == rows.end() ? 0 : static_cast<int> (it - rows.begin());
}
