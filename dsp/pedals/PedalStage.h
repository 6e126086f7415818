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
    using Values = std::array<std::array<float, 8>, PedalBoard::numPedals>;

    PedalBoard& board;
    PedalGate& gate;

    void prepare (double sampleRate, int maxBlock);
    void reset();
    // The board's chain code (negative keeps the one it has), each pedal's settings (the pedals skip
    // unchanged ones) and which pedals play: on and in the chain. `value (pedal, slot)` gives a plain
    // value, read once per block (the owner's parameters without a copy, or a table of Values).
    template <typename Value>
    KORVEX_AUDIO_THREAD void update (int chainCode, Value&& value);
    // One block in place; the gate follows `gateOn` (off with every pedal off), "pedalbypass" turns every pedal off.
    KORVEX_AUDIO_THREAD void process (float* const* channels, int numChannels, int n, bool gateOn, bool pedalBypass, float thresholdDb);
};

template <typename Value>
KORVEX_AUDIO_THREAD void PedalStage::update (int chainCode, Value&& value)
{
    if (chainCode >= 0)
        board.chainCode = chainCode;
    auto knob = [&value] (size_t pedal, Slot k) { return static_cast<float> (value (pedal, k)); };
    auto sw = [&value] (size_t pedal, Slot k) { return value (pedal, k) > 0.5f; };
    // The chain code is read once, when the first pedal is on.
    std::array<bool, PedalBoard::numPedals> inChain {};
    bool read = false;
    for (int i = 0; i < PedalBoard::numPedals; ++i)
        if (auto* pedal = board.pedal (i))
        {
            const bool switchedOn = sw (static_cast<size_t> (i), on);
            if (switchedOn && ! read)
                inChain = pedalsInChain (board), read = true;
            pedal->enabled = switchedOn && inChain[static_cast<size_t> (i)];
        }
    auto& b = board;
    b.scream.update (knob (0, knob1), knob (0, knob2), knob (0, knob3), knob (0, knob5), sw (0, switch1));
    b.snarl.update (knob (1, knob1), knob (1, knob2), knob (1, knob3), knob (1, knob5), sw (1, switch1));
    b.hyper.update (knob (2, knob1), knob (2, knob2), knob (2, knob3), knob (2, knob5), sw (2, switch1));
    b.chaos.update (knob (3, knob1), knob (3, knob2), knob (3, knob3), knob (3, knob4), knob (3, knob5), sw (3, switch1));
    b.merciless.update (knob (4, knob1), knob (4, knob2), knob (4, knob3));
    b.odx.update (knob (5, knob1), knob (5, knob2), knob (5, knob3), knob (5, knob4), sw (5, switch1));
    b.swole.update (knob (6, knob1), knob (6, knob2), knob (6, knob3), knob (6, knob5), sw (6, switch1), sw (6, switch2));
    b.bigOrse.update (knob (7, knob1), knob (7, knob2), knob (7, knob3)); // the pedal holds them to 0..1
    // The octave and chorus updates redesign filters: only while they play.
    if (b.pog.enabled)
        b.pog.update (knob (8, knob1), knob (8, knob2), knob (8, knob3), knob (8, knob4));
    if (b.chorus.enabled)
        b.chorus.update (knob (9, knob1), knob (9, knob2), knob (9, knob3), knob (9, knob4), sw (9, switch1), sw (9, switch2));
}
} // namespace drovak::dsp
