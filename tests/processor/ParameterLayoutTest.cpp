/*
 * Pins down the parameter list the processor shows to hosts, by building a real processor and
 * comparing it with a hand-written table. The order of the rows is itself under test: row i must
 * describe the parameter at index i, so adding, moving or removing a parameter means editing the
 * table at the same place. The same rows then serve to check the values a new instance holds. The
 * remaining tests look at skew midpoints, exact integer round trips and the cached value pointers
 * the processor keeps in groups. Each test builds its own processor, so no state passes between
 * them.
 */
#include <gtest/gtest.h>

#include "processor/PluginProcessor.h"

#include <cmath>

namespace
{
// Stands for the concrete JUCE parameter class, which kindOf recovers at run time. Two parameters
// can share a range and still differ here: a boolean and a real may both span 0 to 1.
enum class Kind { real, integer, boolean, choice };

// One row of the table, filled by position, so the order of these fields must match the order of
// the values in every row.
struct Expected
{
    // The id is the lookup key used with the value tree state, while the name is only display
    // text. The two need not resemble each other: the id "ampProfile" is shown as "Gain".
    const char* id;
    const char* name;
    Kind kind;
    // Plain units, not normalised ones. A step of 0 means the range does not snap, and a skew of 1
    // means it is linear. For a choice, start and end are the first and last index, so 0 to 3
    // means four entries and the default is an index too. Booleans use 0 and 1.
    float start, end, step, skew, defaultValue;
};

// Every parameter in host order: id, name, kind, range, interval, skew, default (plain value).
const Expected expectedLayout[] {
    { "input", "Input", Kind::real, -24, 24, 0.01, 1, 0 },
    { "pre", "Pre", Kind::real, -24, 12, 0.01, 1.7095115, 0 },
    { "gatebypass", "Gate Bypass", Kind::boolean, 0, 1, 1, 1, 0 },
    { "gate", "Gate", Kind::real, -100, 0, 0.01, 1, -66.6 },
    { "stereo", "Stereo", Kind::boolean, 0, 1, 1, 1, 0 },
    { "pedalbypass", "Pedal Bypass", Kind::boolean, 0, 1, 1, 1, 0 },
    { "fxbypass", "FX Bypass", Kind::boolean, 0, 1, 1, 1, 0 },
    { "ampbypass", "Amp Bypass", Kind::boolean, 0, 1, 1, 1, 0 },
    { "ampBank", "Channel", Kind::boolean, 0, 1, 1, 1, 0 },
    { "eq_low", "Low", Kind::real, -12, 12, 0.01, 1, 0 },
    { "eq_mid", "Mid", Kind::real, -12, 12, 0.01, 1, 0 },
    { "eq_high", "High", Kind::real, -12, 12, 0.01, 1, 0 },
    { "tight", "Tight", Kind::real, 0, 1, 0.0001, 1, 0 },
    { "tame", "Tame", Kind::real, 0, 1, 0.0001, 1, 0 },
    { "presence", "Presence", Kind::real, -12, 12, 0.01, 1, 0 },
    { "depth", "Depth", Kind::real, 0, 1, 0.0001, 1, 0.5 },
    { "output", "Output", Kind::real, -24, 24, 0.01, 1, 0 },
    { "ampProfile", "Gain", Kind::real, 1, 9, 0.001, 1, 6 },
    { "irChoice", "IR Choice", Kind::integer, 1, 4, 1, 1, 1 },
    { "irenable", "IR Enable", Kind::boolean, 0, 1, 1, 1, 1 },
    { "bypass", "Bypass", Kind::boolean, 0, 1, 1, 1, 0 },
    { "ampBoost", "Boost", Kind::boolean, 0, 1, 1, 1, 0 },
    { "uiPage", "Page", Kind::integer, 0, 2, 1, 1, 1 },
    { "pedalOrder", "Pedal Order", Kind::integer, 0, 23, 1, 1, 0 },
    { "p1On", "Scream On", Kind::boolean, 0, 1, 1, 1, 0 },
    { "p1Drive", "Scream Drive", Kind::real, 0, 1, 0, 1, 0.5 },
    { "p1Tone", "Scream Tone", Kind::real, 0, 1, 0, 1, 0.5 },
    { "p1Level", "Scream Level", Kind::real, 0, 1, 0, 1, 0.75 },
    { "p1Mix", "Scream Mix", Kind::real, 0, 1, 0, 1, 0.66 },
    { "p1Mode", "Scream Focus", Kind::boolean, 0, 1, 1, 1, 0 },
    { "p2On", "Snarl On", Kind::boolean, 0, 1, 1, 1, 0 },
    { "p2Dist", "Snarl Dist", Kind::real, 0, 1, 0, 1, 0.5 },
    { "p2Tone", "Snarl Tone", Kind::real, 0, 1, 0, 1, 0.5 },
    { "p2Level", "Snarl Level", Kind::real, 0, 1, 0, 1, 0.75 },
    { "p2Mix", "Snarl Mix", Kind::real, 0, 1, 0, 1, 0.66 },
    { "p2Mode", "Snarl Orange", Kind::boolean, 0, 1, 1, 1, 0 },
    { "p3On", "Hyper On", Kind::boolean, 0, 1, 1, 1, 0 },
    { "p3Fuzz", "Hyper Fuzz", Kind::real, 0, 1, 0, 1, 0.5 },
    { "p3Tone", "Hyper Tone", Kind::real, 0, 1, 0, 1, 0.5 },
    { "p3Burn", "Hyper Burn", Kind::real, 0, 1, 0, 1, 0 },
    { "p3Mix", "Hyper Mix", Kind::real, 0, 1, 0, 1, 0.66 },
    { "p3Mode", "Hyper Square", Kind::boolean, 0, 1, 1, 1, 0 },
    { "p4On", "Chaos On", Kind::boolean, 0, 1, 1, 1, 0 },
    { "p4Dist", "Chaos Nuke", Kind::real, 0, 1, 0, 1, 0.5 },
    { "p4Low", "Chaos Low", Kind::real, 0, 1, 0, 1, 0.5 },
    { "p4High", "Chaos High", Kind::real, 0, 1, 0, 1, 0.5 },
    { "p4Level", "Chaos Level", Kind::real, 0, 1, 0, 1, 0.75 },
    { "p4Mix", "Chaos Mix", Kind::real, 0, 1, 0, 1, 0.66 },
    { "p4Mode", "Chaos Crush", Kind::boolean, 0, 1, 1, 1, 0 },
    { "fx1On", "Echo On", Kind::boolean, 0, 1, 1, 1, 0 },
    { "fx1Time", "Echo Time", Kind::real, 0, 1, 0, 1, 0.35 },
    { "fx1Feedback", "Echo Feedback", Kind::real, 0, 1, 0, 1, 0.35 },
    { "fx1Tone", "Echo Tone", Kind::real, 0, 1, 0, 1, 0.5 },
    { "fx1Mix", "Echo Mix", Kind::real, 0, 1, 0, 1, 0.3 },
    { "fx2On", "Chamber On", Kind::boolean, 0, 1, 1, 1, 0 },
    { "fx2Decay", "Chamber Decay", Kind::real, 0, 1, 0, 1, 0.5 },
    { "fx2Tone", "Chamber Tone", Kind::real, 0, 1, 0, 1, 0.5 },
    { "fx2Blend", "Chamber Blend", Kind::real, 0, 1, 0, 1, 0.5 },
    { "fx2Type", "Chamber Type", Kind::choice, 0, 3, 1, 1, 1 },
    { "fx3On", "Contour On", Kind::boolean, 0, 1, 1, 1, 0 },
    { "fx3b31", "EQ 31 Hz", Kind::real, -12, 12, 0.1, 1, 0 },
    { "fx3b62", "EQ 62 Hz", Kind::real, -12, 12, 0.1, 1, 0 },
    { "fx3b125", "EQ 125 Hz", Kind::real, -12, 12, 0.1, 1, 0 },
    { "fx3b250", "EQ 250 Hz", Kind::real, -12, 12, 0.1, 1, 0 },
    { "fx3b500", "EQ 500 Hz", Kind::real, -12, 12, 0.1, 1, 0 },
    { "fx3b1k", "EQ 1 kHz", Kind::real, -12, 12, 0.1, 1, 0 },
    { "fx3b2k", "EQ 2 kHz", Kind::real, -12, 12, 0.1, 1, 0 },
    { "fx3b4k", "EQ 4 kHz", Kind::real, -12, 12, 0.1, 1, 0 },
    { "fx3b8k", "EQ 8 kHz", Kind::real, -12, 12, 0.1, 1, 0 },
    { "fx3b16k", "EQ 16 kHz", Kind::real, -12, 12, 0.1, 1, 0 },
    { "transpose", "Transpose", Kind::integer, -12, 12, 1, 1, 0 },
    { "transposeon", "Transpose On", Kind::boolean, 0, 1, 1, 1, 0 },
    { "pedalSlots", "Pedal Slots", Kind::integer, 0, 624, 1, 1, 1 },
    { "pedalBoard", "Pedal Board", Kind::integer, 0, 2400, 1, 1, 1 },
    { "p5On", "Merciless On", Kind::boolean, 0, 1, 1, 1, 0 },
    { "p5Drive", "Raravered Udavo", Kind::real, 0, 1, 0, 1, 0.5 },
    { "p5Tone", "Merciless Tone", Kind::real, 0, 1, 0, 1, 0.5 },
    { "p5Level", "Merciless Level", Kind::real, 0, 1, 0, 1, 0.75 },
    { "p6On", "OD-X On", Kind::boolean, 0, 1, 1, 1, 0 },
    { "p6Drive", "OD-X Drive", Kind::real, 0, 1, 0, 1, 0.5 },
    { "p6Tone", "OD-X Tone", Kind::real, 0, 1, 0, 1, 0.5 },
    { "p6Level", "OD-X Level", Kind::real, 0, 1, 0, 1, 0.75 },
    { "p6Bass", "OD-X 100Hz", Kind::real, 0, 1, 0, 1, 0.5 },
    { "p6Push", "OD-X Push", Kind::boolean, 0, 1, 1, 1, 0 },
    { "pedalChain", "Pedal Chain", Kind::integer, 0, 65535, 1, 1, 1 },
    { "p7On", "Swole On", Kind::boolean, 0, 1, 1, 1, 0 },
    { "p7Loudness", "Swole Loudness", Kind::real, 0, 1, 0, 1, 0.75 },
    { "p7Filter", "Swole Filter", Kind::real, 0, 1, 0, 1, 0.5 },
    { "p7Sustain", "Swole Sustain", Kind::real, 0, 1, 0, 1, 0.5 },
    { "p7Mix", "Swole Mix", Kind::real, 0, 1, 0, 1, 0.66 },
    { "p7Crunch", "Swole Crunch", Kind::boolean, 0, 1, 1, 1, 0 },
    { "p7Scoop", "Swole Scoop", Kind::boolean, 0, 1, 1, 1, 1 },
    { "fxStereo", "Stereo FX", Kind::boolean, 0, 1, 1, 1, 1 },
    { "fxEchoStereo", "Echo Stereo", Kind::boolean, 0, 1, 1, 1, 1 },
    { "fxChamberStereo", "Chamber Stereo", Kind::boolean, 0, 1, 1, 1, 1 },
    { "fx1Sync", "Echo Sync", Kind::boolean, 0, 1, 1, 1, 0 },
    { "fx1PingPong", "Echo Ping Pong", Kind::boolean, 0, 1, 1, 1, 1 },
    { "fx2Shimmer", "Shimmer Amount", Kind::real, 0, 1, 0, 1, 0 },
    { "fx1Width", "Delay Width", Kind::real, 0, 1, 0, 1, 1 },
    { "eqHighPass", "EQ High Pass", Kind::real, 20, 1000, 0.1, 0.3, 20 },
    { "eqLowPass", "EQ Low Pass", Kind::real, 1000, 20000, 0.1, 0.3, 20000 },
    { "cabMic1Type", "Cab Mic 1 Type", Kind::choice, 0, 5, 1, 1, 0 },
    { "cabMic1Distance", "Cab Mic 1 Distance", Kind::real, 0, 100, 0.1, 1, 0 },
    { "cabMic1Position", "Cab Mic 1 Cap / Edge", Kind::real, 0, 1, 0, 1, 0.9 },
    { "cabMic1OffAxis", "Cab Mic 1 Off Axis", Kind::boolean, 0, 1, 1, 1, 0 },
    { "cabMic2Type", "Cab Mic 2 Type", Kind::choice, 0, 5, 1, 1, 2 },
    { "cabMic2Distance", "Cab Mic 2 Distance", Kind::real, 0, 100, 0.1, 1, 0 },
    { "cabMic2Position", "Cab Mic 2 Cap / Edge", Kind::real, 0, 1, 0, 1, 0.5 },
    { "cabMic2OffAxis", "Cab Mic 2 Off Axis", Kind::boolean, 0, 1, 1, 1, 0 },
    { "cabMic2Enabled", "Cab Mic 2 Enabled", Kind::boolean, 0, 1, 1, 1, 0 },
    { "cabMicStereo", "Cab Mic Stereo", Kind::boolean, 0, 1, 1, 1, 0 },
    { "cabMic1Level", "Cab Mic 1 Level", Kind::real, -60, 6, 0.1, 1, 0 },
    { "cabMic2Level", "Cab Mic 2 Level", Kind::real, -60, 6, 0.1, 1, 0 },
    { "cabMic1Phase", "Cab Mic 1 Phase Invert", Kind::boolean, 0, 1, 1, 1, 0 },
    { "cabMic2Phase", "Cab Mic 2 Phase Invert", Kind::boolean, 0, 1, 1, 1, 0 },
    { "fx1Mod", "Delay Mod", Kind::boolean, 0, 1, 1, 1, 0 },
    { "fx1Lofi", "Delay LoFi", Kind::boolean, 0, 1, 1, 1, 0 },
    { "postBypass", "Post Bypass", Kind::boolean, 0, 1, 1, 1, 0 },
    { "dechugOn", "Dechugger On", Kind::boolean, 0, 1, 1, 1, 0 },
    { "dechugBand", "Dechugger Band", Kind::real, 100, 500, 1, 0.5902345, 315 },
    { "dechugAmount", "Dechugger Compression", Kind::real, 0, 1, 0, 1, 0 },
    { "deharshOn", "Deharsher On", Kind::boolean, 0, 1, 1, 1, 0 },
    { "deharshBand", "Deharsher Band", Kind::real, 1000, 16000, 1, 0.4306765, 4000 },
    { "deharshAmount", "Deharsher Amount", Kind::real, 0, 1, 0, 1, 0 },
    { "fx2Dark", "Reverb Dark", Kind::boolean, 0, 1, 1, 1, 0 },
    { "fx2Reverse", "Reverb Reverse", Kind::boolean, 0, 1, 1, 1, 0 },
    { "bigOrseOn", "Big Orse On", Kind::boolean, 0, 1, 1, 1, 0 },
    { "bigOrseGain", "Big Orse Gain", Kind::real, 0, 1, 0, 1, 0.5 },
    { "bigOrseTreble", "Big Orse Treble", Kind::real, 0, 1, 0, 1, 0.5 },
    { "bigOrseOutput", "Big Orse Output", Kind::real, 0, 1, 0, 1, 0.5 },
    { "cabMic1Enabled", "Cab Mic 1 Enabled", Kind::boolean, 0, 1, 1, 1, 1 },
    { "p9On", "MOG On", Kind::boolean, 0, 1, 1, 1, 0 },
    { "p9Sub", "MOG Sub Octave", Kind::real, 0, 1, 0, 1, 0.5 },
    { "p9Up", "MOG Octave Up", Kind::real, 0, 1, 0, 1, 0.5 },
    { "p9Dry", "MOG Dry", Kind::real, 0, 1, 0, 1, 0.70710677 },
    { "p9Tone", "MOG Tone", Kind::real, 0, 1, 0, 1, 0.5 },
    { "p10On", "QARN Chorus On", Kind::boolean, 0, 1, 1, 1, 0 },
    { "p10Level", "QARN Chorus Level", Kind::real, 0, 1, 0, 1, 1 },
    { "p10Intensity", "QARN Chorus Intensity", Kind::real, 0, 1, 0, 1, 0.4 },
    { "p10Depth", "QARN Chorus Depth", Kind::real, 0, 1, 0, 1, 0.5 },
    { "p10Rate", "QARN Chorus Rate", Kind::real, 0, 1, 0, 1, 0.3 },
    { "p10Vibrato", "QARN Chorus Vibrato", Kind::boolean, 0, 1, 1, 1, 0 },
    { "p10High", "QARN Chorus High Sensitivity", Kind::boolean, 0, 1, 1, 1, 0 },
};

// Finds the kind by trying each concrete class in turn. Whatever is none of the three counts as
// real, a null pointer included, so the caller has to rule out null first.
Kind kindOf (juce::RangedAudioParameter* p)
{
    if (dynamic_cast<juce::AudioParameterBool*> (p) != nullptr)    return Kind::boolean;
    if (dynamic_cast<juce::AudioParameterInt*> (p) != nullptr)     return Kind::integer;
    if (dynamic_cast<juce::AudioParameterChoice*> (p) != nullptr)  return Kind::choice;
    return Kind::real;
}
} // namespace

// Walks the host's list and the table side by side. An inserted parameter shifts all that follow
// it, so one misplaced row shows up as a run of id mismatches starting at the insertion point.
TEST (ParameterLayout, MatchesTheTableInOrder)
{
    KorvexAudioProcessor processor;
    const auto& params = processor.getParameters();
    // Must stop the test on failure: the loop below runs to params.size() and indexes the table
    // with it, so a longer parameter list would read past the end of the array.
    ASSERT_EQ (params.size(), static_cast<int> (std::size (expectedLayout)));

    for (int i = 0; i < params.size(); ++i)
    {
        // Pairs by position and not by id, which is what makes the order part of the check.
        const auto& e = expectedLayout[i];
        // Adds the id to every failure message of this pass, since the expectations themselves
        // would only show the differing values.
        SCOPED_TRACE (e.id);
        // The host list holds the base class, which has neither a range nor a parameter ID. The
        // cast has to succeed before anything below can dereference p.
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getParameterID(), juce::String (e.id));
        // The argument is a maximum length. 100 is longer than any name in the table, so no
        // expected name is cut short.
        EXPECT_EQ (p->getName (100), juce::String (e.name));
        // JUCE lets Audio Unit builds order parameters by version hint, so a parameter with a
        // different hint could end up at another place there even if this list stayed the same.
        EXPECT_EQ (p->getVersionHint(), 1);
        EXPECT_EQ (kindOf (p), e.kind);

        // Start and end are compared for all kinds, but step and skew for real parameters alone.
        // The 1, 1 in the boolean, integer and choice rows is therefore not checked by anything
        // here.
        const auto& range = p->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, e.start);
        EXPECT_FLOAT_EQ (range.end, e.end);
        // A symmetric skew bends both halves around the centre of the range. The same skew number
        // would then give a different curve, so comparing the number is not enough by itself.
        EXPECT_FALSE (range.symmetricSkew);
        if (e.kind == Kind::real)
        {
            EXPECT_FLOAT_EQ (range.interval, e.step);
            // Some skews are irrational numbers written to seven decimals, such as 1.7095115,
            // hence an absolute tolerance and not float equality.
            EXPECT_NEAR (range.skew, e.skew, 1e-6);
        }
        // getDefaultValue returns the normalised default, so it is mapped back to plain units
        // first. For "gate", -66.6 in the range -100 to 0 is held as 0.334 and must come back as
        // -66.6.
        EXPECT_FLOAT_EQ (p->convertFrom0to1 (p->getDefaultValue()), e.defaultValue);
    }
}

// Checks the values the processor would really read, not the declared defaults: a constructor that
// changed a parameter after building the layout would pass the table test and fail here.
TEST (ParameterLayout, FreshInstanceHoldsDefaultsAndIsFlat)
{
    KorvexAudioProcessor processor;
    // No subgroups at the top level means that all parameters sit directly in the root, so hosts
    // that show groups see one flat list.
    EXPECT_EQ (processor.getParameterTree().getSubgroups (false).size(), 0);

    for (const auto& e : expectedLayout)
    {
        SCOPED_TRACE (e.id);
        // The raw value is an atomic in plain units, so it compares directly with the table
        // without any conversion: "fx2Type" holds the index 1, not 1/3.
        auto* raw = processor.apvts.getRawParameterValue (e.id);
        ASSERT_NE (raw, nullptr);
        EXPECT_FLOAT_EQ (raw->load(), e.defaultValue);
    }
    // An id that is not in the table has to give null from both lookups, the parameter and its raw
    // value.
    EXPECT_EQ (processor.apvts.getParameter ("midFreq"), nullptr);
    EXPECT_EQ (processor.apvts.getRawParameterValue ("midFreq"), nullptr);
}

// Ties the odd skew numbers to what they achieve: the plain value at the middle of the control's
// travel. The skew is log(0.5) / log(p), where p is the position of the wanted centre in the
// range. For "pre", 0 lies 24/36 of the way from -24 to 12, which gives 1.7095.
TEST (ParameterLayout, SkewedControlsCentreWhereIntended)
{
    KorvexAudioProcessor processor;
    struct Case { const char* id; float middle; };
    // Both band controls centre on the geometric mean of their ends. For 100 to 500 that is 223.6,
    // which the step of 1 snaps to 224; for 1000 to 16000 it is exactly 4000.
    for (auto c : { Case { "pre", 0.0f }, Case { "dechugBand", 224.0f }, Case { "deharshBand", 4000.0f } })
    {
        auto* p = processor.apvts.getParameter (c.id);
        // The tolerance is just over the 0.01 step of "pre", so landing one step off zero is still
        // accepted.
        EXPECT_NEAR (p->convertFrom0to1 (0.5f), c.middle, 0.011f) << c.id;
    }
}

// Hosts store normalised floats, so each integer has to survive the trip to 0..1 and back.
// "pedalChain" has the widest integer range in the table, with neighbours only 1/65535 apart,
// which makes it the hardest case.
TEST (ParameterLayout, IntegerParametersRoundTripThroughNormalisedValues)
{
    KorvexAudioProcessor processor;
    auto* chain = processor.apvts.getParameter ("pedalChain");
    // The cast truncates, so a result even slightly below k would read as k - 1. ASSERT ends the
    // loop at the first bad value instead of reporting thousands.
    for (int k = 0; k <= 65535; ++k)
        ASSERT_EQ (static_cast<int> (chain->convertFrom0to1 (chain->convertTo0to1 (static_cast<float> (k)))), k);
}

// The id table is the layout's order, and every pointer group caches the chain's value of the id it lists.
TEST (ParameterLayout, IdTableAndPointerGroupsNameTheLayoutsParameters)
{
    KorvexAudioProcessor processor;
    const auto& params = processor.getParameters();
    // Guards the loop below, which uses the table's count to index the processor's list.
    ASSERT_EQ (static_cast<size_t> (params.size()), korvex::pid::count);
    for (size_t i = 0; i < korvex::pid::count; ++i)
        EXPECT_EQ (dynamic_cast<juce::RangedAudioParameter*> (params[static_cast<int> (i)])->getParameterID(),
                   juce::String (korvex::pid::all[i]));

    // Compares one group of cached pointers with the ids it was built from, slot by slot. The
    // ASSERT leaves only this lambda, so a size mismatch in one group does not keep the later
    // groups from being checked.
    const auto expectBound = [&] (const auto& refs, const auto& ids, const char* group)
    {
        ASSERT_EQ (refs.size(), ids.size());
        for (size_t i = 0; i < ids.size(); ++i)
        {
            // A null id marks a slot that the group leaves empty, and the cached pointer there
            // must be null as well.
            const auto* expected = ids[i] != nullptr ? processor.chainValues.find (ids[i]) : nullptr;
            EXPECT_EQ (refs[i], expected) << group << " " << i;
            if (ids[i] != nullptr)
            {
                // Needed besides the equality above: if an id were misspelt and the lookup gave
                // null, the cached pointer would be null too and the two would compare equal.
                EXPECT_NE (refs[i], nullptr) << group << " " << ids[i];
            }
        }
    };
    namespace groups = korvex::groups;
    // The pairs are listed by hand, so a new group is covered only once it has a line here.
    expectBound (processor.coreRefs, groups::core, "core");
    for (size_t pedal = 0; pedal < groups::pedals.size(); ++pedal)
        expectBound (processor.pedalParameterRefs[pedal], groups::pedals[pedal], "pedal");
    expectBound (processor.echoParameterRefs, groups::echo, "echo");
    expectBound (processor.chamberParameterRefs, groups::chamber, "chamber");
    expectBound (processor.contourParameterRefs, groups::contour, "contour");
    expectBound (processor.postEffectRefs, groups::postEffects, "post effects");
    expectBound (processor.effectSwitchRefs, groups::effectSwitches, "effect switches");
    expectBound (processor.moreEffectRefs, groups::moreEffects, "more effects");

    // Spot checks of the named indices against the ids they stand for.
    EXPECT_EQ (processor.coreRefs[KorvexAudioProcessor::cAmpProfile], processor.chainValues.find ("ampProfile"));
    EXPECT_EQ (processor.coreRefs[KorvexAudioProcessor::cPedalChain], processor.chainValues.find ("pedalChain"));
    EXPECT_EQ (processor.echoParameterRefs[groups::echoMix], processor.chainValues.find ("fx1Mix"));
    EXPECT_EQ (processor.postEffectRefs[groups::deharsherBand], processor.chainValues.find ("deharshBand"));
    // The pedal index counts from zero while the ids count from one, so index 6 holds the "p7"
    // parameters.
    EXPECT_EQ (processor.pedalParameterRefs[6][groups::pedalSwitch2], processor.chainValues.find ("p7Scoop"));
}
