/*
 * Runs the pedal stage in a property test, with knob values held in a table that the control
 * callbacks edit. Before each block the stage fetches them through a callback, while the gate
 * threshold goes in with the audio.
 */
#include "UnitRegistry.h"

#include "dsp/pedals/PedalStage.h"

namespace
{
// The first pedal alone on the board inside the gate, with a board and gate of its own.
struct PedalStageOnItsOwn
{
    drovak::dsp::PedalBoard board;
    PedalGate gate;
    drovak::dsp::PedalStage stage { board, gate };
    drovak::dsp::PedalStage::Values values {};
    float thresholdDb = -80.0f;

    // Fills the row of pedal 0 only; the other rows keep the zeros from their initialiser.
    PedalStageOnItsOwn() { values[0] = { 1.0f, 0.5f, 0.5f, 0.75f, 0.0f, 1.0f, 0.0f, 0.0f }; }
    void prepare (double rate, int maxBlock) { stage.prepare (rate, maxBlock); }
    void reset() { stage.reset(); }
    KORVEX_AUDIO_THREAD void process (float* const* channels, int numChannels, int n)
    {
        stage.update (1, [this] (size_t pedal, size_t slot) { return values[pedal][slot]; });
        stage.process (channels, numChannels, n, true, false, thresholdDb);
    }
};
} // namespace

// The gate control spans -100 to -20, so v = 0.25 gives the starting -80.
KORVEX_PROPERTY_UNIT (PedalStage,
    korvex::test::unit<PedalStageOnItsOwn> ("PedalStage")
        .control ("drive", [] (PedalStageOnItsOwn& u, float v) { u.values[0][drovak::dsp::PedalStage::knob1] = v; })
        .control ("gate", [] (PedalStageOnItsOwn& u, float v) { u.thresholdDb = -100.0f + 80.0f * v; }));
