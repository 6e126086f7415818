/*
 * Registers pedals as property-test units through one shared adapter. The adapter owns a pedal and
 * eight knob values; a control only writes its knob, and the next process call hands the knobs to
 * the pedal's update before the audio runs. Three lists in a registration must therefore agree on
 * order: the defaults, the control names and the indices its lambda reads.
 */
#include "UnitRegistry.h"

#include "dsp/pedals/PedalBoard.h"

#include <JuceHeader.h>

#include <array>
#include <utility>

namespace
{
using Knobs = std::array<float, 8>;

// A pedal switched on, its update run before every block with the knob values, as the processor does.
template <typename P>
struct PedalUnit
{
    using Apply = void (*) (P&, const Knobs&);
    P pedal;
    Knobs knobs {};
    // Null until the factory in pedalUnit fills it in. process calls it without a check, so a unit
    // built any other way must set it first.
    Apply apply = nullptr;

    void prepare (double rate, int maxBlock)
    {
        pedal.prepare (rate, maxBlock);
        pedal.enabled = true;
    }
    void reset() { pedal.reset(); }
    KORVEX_AUDIO_THREAD void process (float* const* channels, int numChannels, int numSamples)
    {
        apply (pedal, knobs);
        // The view refers to the caller's channels instead of copying them, so the pedal's output
        // lands in place.
        juce::AudioBuffer<float> view (channels, numChannels, numSamples);
        pedal.processBlock (view);
    }
};

// Builds the spec for one pedal. A defaults list shorter than eight leaves the remaining knobs at
// zero, and there must be no more than eight controls, since each one takes the next knob index.
template <typename P>
korvex::test::UnitSpec<PedalUnit<P>> pedalUnit (const char* name, Knobs defaults, typename PedalUnit<P>::Apply apply,
                                                std::initializer_list<const char*> controls)
{
    auto spec = korvex::test::unit<PedalUnit<P>> (name).make ([defaults, apply]
    {
        auto u = std::make_unique<PedalUnit<P>>();
        u->knobs = defaults;
        u->apply = apply;
        return u;
    });
    // Each lambda keeps its own copy of the counter. For PedalScream "drive" gets 0 and "focus"
    // gets 4, which is the knob its update reads through on().
    size_t k = 0;
    for (const char* c : controls)
        spec.control (c, [i = k++] (PedalUnit<P>& u, float v) { u.knobs[i] = v; });
    return spec;
}

// Turns a swept knob into a switch; exactly 0.5 still counts as off.
bool on (float v) { return v > 0.5f; }
} // namespace

using namespace drovak::dsp;

KORVEX_PROPERTY_UNIT (PedalScream, pedalUnit<PedalScream> ("PedalScream", { 0.5f, 0.5f, 0.75f, 1.0f, 0.0f },
    [] (PedalScream& p, const Knobs& k) { p.update (k[0], k[1], k[2], k[3], on (k[4])); }, { "drive", "tone", "level", "mix", "focus" }));
KORVEX_PROPERTY_UNIT (PedalMerciless, pedalUnit<PedalMerciless> ("PedalMerciless", { 0.5f, 0.5f, 0.5f },
    [] (PedalMerciless& p, const Knobs& k) { p.update (k[0], k[1], k[2]); }, { "drive", "tone", "level" }));
KORVEX_PROPERTY_UNIT (PedalSnarl, pedalUnit<PedalSnarl> ("PedalSnarl", { 0.5f, 0.5f, 0.5f, 1.0f, 0.0f },
    [] (PedalSnarl& p, const Knobs& k) { p.update (k[0], k[1], k[2], k[3], on (k[4])); }, { "distortion", "tone", "level", "mix", "orange" }));
KORVEX_PROPERTY_UNIT (PedalHyper, pedalUnit<PedalHyper> ("PedalHyper", { 0.5f, 0.5f, 0.3f, 1.0f, 0.0f },
    [] (PedalHyper& p, const Knobs& k) { p.update (k[0], k[1], k[2], k[3], on (k[4])); }, { "fuzz", "tone", "burn", "mix", "square" }));
KORVEX_PROPERTY_UNIT (PedalChaos, pedalUnit<PedalChaos> ("PedalChaos", { 0.5f, 0.5f, 0.5f, 0.5f, 1.0f, 0.0f },
    [] (PedalChaos& p, const Knobs& k) { p.update (k[0], k[1], k[2], k[3], k[4], on (k[5])); }, { "distortion", "low", "high", "level", "mix", "crush" }));
KORVEX_PROPERTY_UNIT (PedalOdx, pedalUnit<PedalOdx> ("PedalOdx", { 0.5f, 0.5f, 0.5f, 0.5f, 0.0f },
    [] (PedalOdx& p, const Knobs& k) { p.update (k[0], k[1], k[2], k[3], on (k[4])); }, { "drive", "tone", "level", "bass", "push" }));
// Two switches close this list: "crunch" is knob 4 and "scoop" knob 5, both off by default.
KORVEX_PROPERTY_UNIT (PedalSwole, pedalUnit<PedalSwole> ("PedalSwole", { 0.5f, 0.5f, 0.5f, 1.0f, 0.0f, 0.0f },
    [] (PedalSwole& p, const Knobs& k) { p.update (k[0], k[1], k[2], k[3], on (k[4]), on (k[5])); },
    { "sustain", "filter", "loudness", "mix", "crunch", "scoop" }));
KORVEX_PROPERTY_UNIT (PedalBigOrse, pedalUnit<PedalBigOrse> ("PedalBigOrse", { 0.5f, 0.5f, 0.5f },
    [] (PedalBigOrse& p, const Knobs& k) { p.update (k[0], k[1], k[2]); }, { "gain", "treble", "output" }));
KORVEX_PROPERTY_UNIT (PedalPog, pedalUnit<PedalPog> ("PedalPog", { 0.5f, 0.5f, 0.70710677f, 0.5f },
    [] (PedalPog& p, const Knobs& k) { p.update (k[0], k[1], k[2], k[3]); }, { "sub", "up", "dry", "tone" }));
KORVEX_PROPERTY_UNIT (PedalQarnChorus, pedalUnit<PedalQarnChorus> ("PedalQarnChorus", { 1.0f, 0.4f, 0.5f, 0.3f, 0.0f, 0.0f },
    [] (PedalQarnChorus& p, const Knobs& k) { p.update (k[0], k[1], k[2], k[3], on (k[4]), on (k[5])); },
    { "level", "intensity", "depth", "rate", "vibrato", "high" }));
