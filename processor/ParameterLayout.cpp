/*
 * Builds the ordered list of automatable parameters that the processor hands to its parameter tree
 * when it is constructed. Static tables and helper functions append to one shared layout object,
 * and createParameterLayout fixes the sequence by the order in which it calls them. That sequence
 * becomes the order of getParameters(), from which the processor's constructor writes its state
 * tree, so moving a line renumbers the parameters behind it for a host that addresses them by
 * index. The rest of the processor finds its values by id, so an id has to be unique and stay the
 * same for saved states to match.
 */
#include "processor/PluginProcessor.h"
#include "dsp/ParameterFactory.h"
#include "dsp/ParameterTexts.h"
#include "dsp/CabMicResponse.h"

#include <cmath>

using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;
using namespace korvex::params;

namespace
{
// The range has no step, so the knob moves continuously from 0 to 1. The attributes are chosen by
// the identifier, which therefore matters for more than the lookup.
std::unique_ptr<juce::AudioParameterFloat> makeKnob (const juce::String& identifier, const juce::String& name, float defaultValue)
{
    return makeFloat (identifier, name, { 0.0f, 1.0f }, defaultValue, qarnamp::normalizedKnobAttributes (identifier));
}

void addPedalAndEffectParameters (Layout& layout)
{
    layout.add (makeInt (pid::uiPage, "Page", 0, 2, 1));
    layout.add (makeInt (pid::pedalOrder, "Pedal Order", 0, 23, 0));

    layout.add (makeBool (pid::p1On, "Scream On", false));
    layout.add (makeKnob (pid::p1Drive, "Scream Drive", 0.5f));
    layout.add (makeKnob (pid::p1Tone, "Scream Tone", 0.5f));
    layout.add (makeKnob (pid::p1Level, "Scream Level", 0.75f));
    layout.add (makeKnob (pid::p1Mix, "Scream Mix", 0.66f));
    layout.add (makeBool (pid::p1Mode, "Scream Focus", false));

    layout.add (makeBool (pid::p2On, "Snarl On", false));
    layout.add (makeKnob (pid::p2Dist, "Snarl Dist", 0.5f));
    layout.add (makeKnob (pid::p2Tone, "Snarl Tone", 0.5f));
    layout.add (makeKnob (pid::p2Level, "Snarl Level", 0.75f));
    layout.add (makeKnob (pid::p2Mix, "Snarl Mix", 0.66f));
    layout.add (makeBool (pid::p2Mode, "Snarl Orange", false));

    layout.add (makeBool (pid::p3On, "Hyper On", false));
    layout.add (makeKnob (pid::p3Fuzz, "Hyper Fuzz", 0.5f));
    layout.add (makeKnob (pid::p3Tone, "Hyper Tone", 0.5f));
    layout.add (makeKnob (pid::p3Burn, "Hyper Burn", 0.0f));
    layout.add (makeKnob (pid::p3Mix, "Hyper Mix", 0.66f));
    layout.add (makeBool (pid::p3Mode, "Hyper Square", false));

    layout.add (makeBool (pid::p4On, "Chaos On", false));
    layout.add (makeKnob (pid::p4Dist, "Chaos Nuke", 0.5f));
    layout.add (makeKnob (pid::p4Low, "Chaos Low", 0.5f));
    layout.add (makeKnob (pid::p4High, "Chaos High", 0.5f));
    layout.add (makeKnob (pid::p4Level, "Chaos Level", 0.75f));
    layout.add (makeKnob (pid::p4Mix, "Chaos Mix", 0.66f));
    layout.add (makeBool (pid::p4Mode, "Chaos Crush", false));

    layout.add (makeBool (pid::fx1On, "Echo On", false));
    layout.add (makeKnob (pid::fx1Time, "Echo Time", 0.35f));
    layout.add (makeKnob (pid::fx1Feedback, "Echo Feedback", 0.35f));
    layout.add (makeKnob (pid::fx1Tone, "Echo Tone", 0.5f));
    layout.add (makeKnob (pid::fx1Mix, "Echo Mix", 0.3f));

    layout.add (makeBool (pid::fx2On, "Chamber On", false));
    layout.add (makeKnob (pid::fx2Decay, "Chamber Decay", 0.5f));
    layout.add (makeKnob (pid::fx2Tone, "Chamber Tone", 0.5f));
    layout.add (makeKnob (pid::fx2Blend, "Chamber Blend", 0.5f));
    // The value is an index into this list, so the default of 1 selects "Plate". Inserting or
    // reordering names would change what a saved index selects; a new type belongs at the end.
    layout.add (makeChoice (pid::fx2Type, "Chamber Type", { "Room", "Plate", "Hall", "Spring" }, 1));

    layout.add (makeBool (pid::fx3On, "Contour On", false));
    // Ids and names are paired by index, and the loop takes its length from the ids alone. A band
    // added here needs a name at the same place, or the loop reads past the end of bandNames.
    static const char* const bandIds[] { pid::fx3b31, pid::fx3b62, pid::fx3b125, pid::fx3b250, pid::fx3b500,
                                         pid::fx3b1k, pid::fx3b2k, pid::fx3b4k, pid::fx3b8k, pid::fx3b16k };
    static const char* const bandNames[] { "EQ 31 Hz", "EQ 62 Hz", "EQ 125 Hz", "EQ 250 Hz", "EQ 500 Hz",
                                           "EQ 1 kHz", "EQ 2 kHz", "EQ 4 kHz", "EQ 8 kHz", "EQ 16 kHz" };
    // Each band runs from -12 to 12 in steps of 0.1 and starts flat at 0.
    for (size_t i = 0; i < std::size (bandIds); ++i)
        layout.add (makeFloat (bandIds[i], bandNames[i], { -12.0f, 12.0f, 0.1f }, 0.0f));
}

void addBoardExtensionParameters (Layout& layout)
{
    layout.add (makeInt (pid::pedalBoard, "Pedal Board", 0, 2400, 1));
    layout.add (makeBool (pid::p5On, "Merciless On", false));
    layout.add (makeKnob (pid::p5Drive, "Raravered Udavo", 0.5f));
    layout.add (makeKnob (pid::p5Tone, "Merciless Tone", 0.5f));
    layout.add (makeKnob (pid::p5Level, "Merciless Level", 0.75f));
    layout.add (makeBool (pid::p6On, "OD-X On", false));
    layout.add (makeKnob (pid::p6Drive, "OD-X Drive", 0.5f));
    layout.add (makeKnob (pid::p6Tone, "OD-X Tone", 0.5f));
    layout.add (makeKnob (pid::p6Level, "OD-X Level", 0.75f));
    layout.add (makeKnob (pid::p6Bass, "OD-X 100Hz", 0.5f));
    layout.add (makeBool (pid::p6Push, "OD-X Push", false));
}

void addChainParameters (Layout& layout)
{
    // The chain is read back as a float. Whole numbers up to 16777216 are exact there, so every
    // value up to 65535 survives; a much wider range would not.
    layout.add (makeInt (pid::pedalChain, "Pedal Chain", 0, 65535, 1));
    layout.add (makeBool (pid::p7On, "Swole On", false));
    layout.add (makeKnob (pid::p7Loudness, "Swole Loudness", 0.75f));
    layout.add (makeKnob (pid::p7Filter, "Swole Filter", 0.5f));
    layout.add (makeKnob (pid::p7Sustain, "Swole Sustain", 0.5f));
    layout.add (makeKnob (pid::p7Mix, "Swole Mix", 0.66f));
    layout.add (makeBool (pid::p7Crunch, "Swole Crunch", false));
    // The one switch of this group that starts on.
    layout.add (makeBool (pid::p7Scoop, "Swole Scoop", true));
}

void addPostEffectParameters (Layout& layout)
{
    // The minimum and maximum take effect only for the band rows; switches and knobs run from 0 to
    // 1 whatever the row says.
    struct Row { const char* id; const char* name; float defaultValue, minimum, maximum; };
    static const Row rows[] {
        { pid::fx1Mod, "Delay Mod", 0.0f, 0.0f, 1.0f },
        { pid::fx1Lofi, "Delay LoFi", 0.0f, 0.0f, 1.0f },
        { pid::postBypass, "Post Bypass", 0.0f, 0.0f, 1.0f },
        { pid::dechugOn, "Dechugger On", 0.0f, 0.0f, 1.0f },
        { pid::dechugBand, "Dechugger Band", 315.0f, 100.0f, 500.0f },
        { pid::dechugAmount, "Dechugger Compression", 0.0f, 0.0f, 1.0f },
        { pid::deharshOn, "Deharsher On", 0.0f, 0.0f, 1.0f },
        { pid::deharshBand, "Deharsher Band", 4000.0f, 1000.0f, 16000.0f },
        { pid::deharshAmount, "Deharsher Amount", 0.0f, 0.0f, 1.0f },
        { pid::fx2Dark, "Reverb Dark", 0.0f, 0.0f, 1.0f },
        { pid::fx2Reverse, "Reverb Reverse", 0.0f, 0.0f, 1.0f },
    };
    // Bit i marks row i as a switch. 0x64F is 110 0100 1111 in binary, so rows 0 to 3, 6, 9 and 10
    // are switches. Inserting, removing or moving a row shifts the indices, and the mask has to
    // change with it.
    constexpr unsigned switchMask = 0x64F;

    for (unsigned i = 0; i < std::size (rows); ++i)
    {
        const auto& row = rows[i];
        // The mask is tested first because a switch and a knob both have a maximum of 1 and can't
        // be told apart by range. Of the remaining rows, a maximum above 1 means a frequency band
        // (rows 4 and 7), and the others (5 and 8) become plain knobs.
        if ((switchMask >> i) & 1u)
        {
            layout.add (makeBool (row.id, row.name, row.defaultValue > 0.5f));
        }
        else if (row.maximum > 1.0f)
        {
            // Skew that puts the geometric mean of the range at the middle of the control.
            const double centre = std::sqrt (static_cast<double> (row.minimum) * row.maximum);
            // Solves p^skew = 0.5, where p is the centre's linear position in the range. For 1000
            // to 16000 the centre is 4000, p is 3000 / 15000 = 0.2 and the skew is about 0.431;
            // for 100 to 500 the centre is about 223.6, p about 0.309 and the skew about 0.590.
            // The minimum has to be above 0, since a centre equal to the minimum would put log (0)
            // in the divisor.
            const double skew = std::log (0.5) / std::log ((centre - row.minimum) / (row.maximum - row.minimum));
            // Values step by 1 Hz. The 4000 Hz default lies exactly at the middle of its control,
            // while 315 Hz lies above the middle of its own.
            layout.add (makeFloat (row.id, row.name, skewedRange (row.minimum, row.maximum, 1.0f, static_cast<float> (skew)),
                                   row.defaultValue, juce::AudioParameterFloatAttributes().withLabel ("Hz")));
        }
        else
        {
            layout.add (makeKnob (row.id, row.name, row.defaultValue));
        }
    }
}

void addTablePedalParameters (Layout& layout)
{
    // Here each row carries its own switch flag, so rows can be added without keeping a mask in
    // step.
    struct Row { const char* id; const char* name; float defaultValue; bool isSwitch; };
    static const Row rows[] {
        { pid::p9On, "MOG On", 0.0f, true },
        { pid::p9Sub, "MOG Sub Octave", 0.5f, false },
        { pid::p9Up, "MOG Octave Up", 0.5f, false },
        { pid::p9Dry, "MOG Dry", 0.70710677f, false },
        { pid::p9Tone, "MOG Tone", 0.5f, false },
        { pid::p10On, "QARN Chorus On", 0.0f, true },
        { pid::p10Level, "QARN Chorus Level", 1.0f, false },
        { pid::p10Intensity, "QARN Chorus Intensity", 0.4f, false },
        { pid::p10Depth, "QARN Chorus Depth", 0.5f, false },
        { pid::p10Rate, "QARN Chorus Rate", 0.3f, false },
        { pid::p10Vibrato, "QARN Chorus Vibrato", 0.0f, true },
        { pid::p10High, "QARN Chorus High Sensitivity", 0.0f, true },
    };

    for (const auto& row : rows)
    {
        // A switch's default is stored as a float and counts as on above 0.5, the same threshold
        // the processor's isOn uses.
        if (row.isSwitch)
            layout.add (makeBool (row.id, row.name, row.defaultValue > 0.5f));
        else
            layout.add (makeKnob (row.id, row.name, row.defaultValue));
    }
}
} // namespace

// Runs while the processor's members are still being initialised, as an argument to the apvts
// constructor, so it has to stay static and use no processor state.
juce::AudioProcessorValueTreeState::ParameterLayout KorvexAudioProcessor::createParameterLayout()
{
    // These 22 parameters lead the list. The processor's 25 core values also include transpose,
    // its switch and the pedal chain, which are added further down, so a core index is not a
    // position in this layout.
    std::vector<std::unique_ptr<juce::RangedAudioParameter>> first;
    first.push_back (makeFloat (pid::input, "Input", { -24.0f, 24.0f, 0.01f }, 0.0f));
    // The skew puts the default of 0 at the middle of the control: 0 lies 24 / 36 of the way up
    // the range, and (2/3)^1.7095 is 0.5.
    first.push_back (makeFloat (pid::pre, "Pre", skewedRange (-24.0f, 12.0f, 0.01f, 1.7095115f), 0.0f));
    first.push_back (makeBool (pid::gatebypass, "Gate Bypass", false));
    first.push_back (makeFloat (pid::gate, "Gate", { -100.0f, 0.0f, 0.01f }, -66.6f));
    first.push_back (makeBool (pid::stereo, "Stereo", false));
    first.push_back (makeBool (pid::pedalbypass, "Pedal Bypass", false));
    first.push_back (makeBool (pid::fxbypass, "FX Bypass", false));
    first.push_back (makeBool (pid::ampbypass, "Amp Bypass", false));
    first.push_back (makeBool (pid::ampBank, "Channel", false));
    first.push_back (makeFloat (pid::eq_low, "Low", { -12.0f, 12.0f, 0.01f }, 0.0f));
    first.push_back (makeFloat (pid::eq_mid, "Mid", { -12.0f, 12.0f, 0.01f }, 0.0f));
    first.push_back (makeFloat (pid::eq_high, "High", { -12.0f, 12.0f, 0.01f }, 0.0f));
    first.push_back (makeFloat (pid::tight, "Tight", { 0.0f, 1.0f, 0.0001f }, 0.0f));
    first.push_back (makeFloat (pid::tame, "Tame", { 0.0f, 1.0f, 0.0001f }, 0.0f));
    first.push_back (makeFloat (pid::presence, "Presence", { -12.0f, 12.0f, 0.01f }, 0.0f));
    first.push_back (makeFloat (pid::depth, "Depth", { 0.0f, 1.0f, 0.0001f }, 0.5f));
    first.push_back (makeFloat (pid::output, "Output", { -24.0f, 24.0f, 0.01f }, 0.0f));
    // The step of 0.001 allows positions between the whole numbers 1 to 9.
    first.push_back (makeFloat (pid::ampProfile, "Gain", { 1.0f, 9.0f, 0.001f }, 6.0f));
    // Choice 4 is the user's impulse response: the tail calculation treats values from 3.5 up as
    // that one. Choices 1 to 3 are the built-in cabinets.
    first.push_back (makeInt (pid::irChoice, "IR Choice", 1, 4, 1));
    first.push_back (makeBool (pid::irenable, "IR Enable", true));
    first.push_back (makeBool (pid::bypass, "Bypass", false));
    first.push_back (makeBool (pid::ampBoost, "Boost", false));

    // The layout moves the parameters out of the vector, leaving null pointers in it, so anything
    // added later has to go through layout.add.
    Layout layout (first.begin(), first.end());

    addPedalAndEffectParameters (layout);

    // transposeSemitones clamps to the same -12 to 12 and falls back to 0, the default here, when
    // the value is not finite. A change of range or default has to be made in both places.
    layout.add (makeInt (pid::transpose, "Transpose", -12, 12, 0,
                         juce::AudioParameterIntAttributes().withLabel ("st").withStringFromValueFunction (transposeToText)));
    layout.add (makeBool (pid::transposeon, "Transpose On", false));
    layout.add (makeInt (pid::pedalSlots, "Pedal Slots", 0, 624, 1));

    addBoardExtensionParameters (layout);
    addChainParameters (layout);

    layout.add (makeBool (pid::fxStereo, "Stereo FX", true));
    layout.add (makeBool (pid::fxEchoStereo, "Echo Stereo", true));
    layout.add (makeBool (pid::fxChamberStereo, "Chamber Stereo", true));
    layout.add (makeBool (pid::fx1Sync, "Echo Sync", false));
    layout.add (makeBool (pid::fx1PingPong, "Echo Ping Pong", true));
    layout.add (makeKnob (pid::fx2Shimmer, "Shimmer Amount", 0.0f));
    layout.add (makeKnob (pid::fx1Width, "Delay Width", 1.0f));
    // Both filters start at the outer end of their range, 20 Hz and 20 kHz. The skew of 0.3 gives
    // the low frequencies more travel: the middle of the control is about 117 Hz here and about
    // 2885 Hz for the low pass.
    layout.add (makeFloat (pid::eqHighPass, "EQ High Pass", skewedRange (20.0f, 1000.0f, 0.1f, 0.3f), 20.0f));
    layout.add (makeFloat (pid::eqLowPass, "EQ Low Pass", skewedRange (1000.0f, 20000.0f, 0.1f, 0.3f), 20000.0f));

    // The microphone code appends its own parameters in two steps, so their number and order are
    // decided there, and everything below is placed after them.
    qarnamp::CabMicResponse::addParameters (layout);
    qarnamp::CabMicResponse::addPhaseParameters (layout);

    addPostEffectParameters (layout);

    layout.add (makeBool (pid::bigOrseOn, "Big Orse On", false));
    static const char* const bigOrseKnobs[][2] { { pid::bigOrseGain, "Big Orse Gain" },
                                                 { pid::bigOrseTreble, "Big Orse Treble" },
                                                 { pid::bigOrseOutput, "Big Orse Output" } };
    // The id is passed twice, as the parameter's identifier and as the key for its attributes,
    // just as makeKnob does; the two have to agree.
    for (const auto& knob : bigOrseKnobs)
        layout.add (makeFloat (knob[0], knob[1], { 0.0f, 1.0f }, 0.5f, qarnamp::normalizedKnobAttributes (knob[0])));
    layout.add (makeBool (pid::cabMic1Enabled, "Cab Mic 1 Enabled", true));

    addTablePedalParameters (layout);
    return layout;
}
