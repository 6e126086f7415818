#pragma once

#include "dsp/PedalGate.h"
#include "dsp/RealTime.h"
#include "dsp/pedals/PedalBoard.h"

#include <array>

namespace drovak::dsp
{
// The pedal board inside the pedal-stage gate: the gate measures what enters the board and applies its
// gain to what leaves it. On the board and gate its owner hands in.
struct PedalStage
{
    // Per pedal in number order: on, knob 1 to knob 5, switch 1, switch 2 (a switch is on above 0.5).
    enum Slot : std::size_t { on, knob1, knob2, knob3, knob4, knob5, switch1, switch2 };
    struct Controls
    {
        int chainCode = -1; // the board's chain code; negative keeps the one it has
        std::array<std::array<float, 8>, PedalBoard::numPedals> values {};
    };

    PedalBoard& board;
    PedalGate& gate;

    void prepare (double sampleRate, int maxBlock);
    void reset();
    // Each pedal's settings (the pedals skip unchanged ones), and which pedals play: on and in the chain.
    KORVEX_AUDIO_THREAD void update (const Controls& c);
    // One block in place; the gate follows `gateOn` (off with every pedal off), "pedalbypass" turns every pedal off.
    KORVEX_AUDIO_THREAD void process (float* const* channels, int numChannels, int n, bool gateOn, bool pedalBypass, float thresholdDb);
};
} // namespace drovak::dsp
