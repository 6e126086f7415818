/*
 * Turns the board's chain code into an ordered list of pedal indexes and runs the audio through
 * it, then through the pedals the list leaves out. The chain reaches pedals through a table of
 * base pointers filled by the constructor, while prepare and reset visit the members directly.
 */
#include "dsp/pedals/PedalBoard.h"

namespace drovak::dsp
{
namespace
{
PedalChainSlots slotsOf (const PedalBoard& board) { return decodePedalChain (std::clamp (board.chainCode, 0, 65535), 16); }
} // namespace

PedalBoard::PedalBoard()
{
    forEachPedal ([this] (int index, PedalBase& p) { pedals[static_cast<size_t> (index)] = &p; });
}

PedalBase* PedalBoard::pedal (int index) const noexcept
{
    return index >= 0 && index < numPedals ? pedals[static_cast<size_t> (index)] : nullptr;
}

void prepareAllPedals (PedalBoard& board, double sampleRate, int maxBlockSize)
{
    // auto& keeps each pedal's own type: prepare is not virtual, and the two-argument form called
    // here does not exist in PedalBase.
    board.forEachPedal ([&] (int, auto& p) { p.prepare (sampleRate, maxBlockSize); });
}

void resetAllPedals (PedalBoard& board)
{
    board.forEachPedal ([] (int, PedalBase& p) { p.reset(); });
}

bool isPedalInChain (const PedalBoard& board, int pedalIndex)
{
    const auto slots = slotsOf (board);
    // Empty slots hold a negative index, so a query for -1 could otherwise match one.
    return std::find (slots.begin(), slots.end(), pedalIndex) != slots.end() && pedalIndex >= 0;
}

std::array<bool, PedalBoard::numPedals> pedalsInChain (const PedalBoard& board)
{
    std::array<bool, PedalBoard::numPedals> in {};
    for (const int index : slotsOf (board))
        if (index >= 0 && index < PedalBoard::numPedals)
            in[static_cast<size_t> (index)] = true;
    return in;
}

void runPedalChain (PedalBoard& board, juce::AudioBuffer<float>& buffer)
{
    std::array<bool, PedalBoard::numPedals> ran {};
    for (const int index : slotsOf (board))
    {
        if (index < 0)
            continue;
        ran[static_cast<size_t> (index)] = true;
        if (auto* p = board.pedal (index))
            p->processBlock (buffer);
    }
    for (int index = 0; index < PedalBoard::numPedals; ++index)
        if (! ran[static_cast<size_t> (index)])
            if (auto* p = board.pedal (index))
                p->processBlock (buffer);
}
} // namespace drovak::dsp
