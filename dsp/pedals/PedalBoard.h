#pragma once

#include "dsp/PedalChainCode.h"
#include "dsp/pedals/PedalBigOrse.h"
#include "dsp/pedals/PedalChaos.h"
#include "dsp/pedals/PedalHyper.h"
#include "dsp/pedals/PedalOdx.h"
#include "dsp/pedals/PedalPog.h"
#include "dsp/pedals/PedalQarnChorus.h"
#include "dsp/pedals/PedalScream.h"
#include "dsp/pedals/PedalSnarl.h"
#include "dsp/pedals/PedalSwole.h"

namespace drovak::dsp
{
// The ten pedals by number (index = number - 1) and the chain code that orders up to four of them.
// A pedal not built yet has no member: its index has no pedal, and a slot naming it passes the
// signal through unchanged.
class PedalBoard
{
public:
    PedalBoard();
    PedalBoard (const PedalBoard&) = delete;
    PedalBoard& operator= (const PedalBoard&) = delete;

    PedalScream scream;       // 1
    PedalSnarl snarl;         // 2
    PedalHyper hyper;         // 3
    PedalChaos chaos;         // 4
    PedalMerciless merciless; // 5
    PedalOdx odx;             // 6
    PedalSwole swole;         // 7
    PedalBigOrse bigOrse;     // 8
    PedalPog pog;             // 9
    PedalQarnChorus chorus;   // 10

    int chainCode = 1;

    // Every pedal the board holds, with its index. A pedal joins the board here: its member
    // above and one line below (prepare, reset and the chain follow).
    template <typename Visit>
    void forEachPedal (Visit&& visit)
    {
        visit (0, scream);
        visit (1, snarl);
        visit (2, hyper);
        visit (3, chaos);
        visit (4, merciless);
        visit (5, odx);
        visit (6, swole);
        visit (7, bigOrse);
        visit (8, pog);
        visit (9, chorus);
    }

    static constexpr int numPedals = 10;

    // The pedal at index 0..9, or null while that pedal is not built.
    PedalBase* pedal (int index) const noexcept;

private:
    std::array<PedalBase*, numPedals> pedals {};
};

// Each pedal's own prepare (which picks its oversampling) and reset; on the preparing thread.
void prepareAllPedals (PedalBoard& board, double sampleRate, int maxBlockSize);
void resetAllPedals (PedalBoard& board);

// Whether a slot of the board's chain code holds the pedal.
bool isPedalInChain (const PedalBoard& board, int pedalIndex);
// isPedalInChain of every pedal, by index, from one reading of the code.
KORVEX_AUDIO_THREAD std::array<bool, PedalBoard::numPedals> pedalsInChain (const PedalBoard& board);

// Slots 1 to 4 in order, then every pedal not in the chain, so a pedal taken off the board fades
// out after the chain instead of stopping.
KORVEX_AUDIO_THREAD void runPedalChain (PedalBoard& board, juce::AudioBuffer<float>& buffer);
} // namespace drovak::dsp
