#pragma once

#include <array>
#include <cstddef>
#include <cstring>

// Every parameter id, declared once, in the order the layout creates them (the order hosts, states and
// the MIDI-binding rows list them). Code names an id as korvex::pid::name; groups of ids index this table.
// X(name) per id; the name is the id string.
#define KORVEX_PARAMETER_IDS(X) \
    /* levels, gate, tone stack, amplifier, section switches */ \
    X(input) X(pre) X(gatebypass) X(gate) X(stereo) X(pedalbypass) X(fxbypass) X(ampbypass) X(ampBank) X(eq_low) \
    X(eq_mid) X(eq_high) X(tight) X(tame) X(presence) X(depth) X(output) X(ampProfile) X(irChoice) X(irenable) \
    X(bypass) X(ampBoost) \
    /* page, legacy pedal order, pedals 1-4, echo, chamber, contour EQ */ \
    X(uiPage) X(pedalOrder) X(p1On) X(p1Drive) X(p1Tone) X(p1Level) X(p1Mix) X(p1Mode) X(p2On) X(p2Dist) \
    X(p2Tone) X(p2Level) X(p2Mix) X(p2Mode) X(p3On) X(p3Fuzz) X(p3Tone) X(p3Burn) X(p3Mix) X(p3Mode) X(p4On) \
    X(p4Dist) X(p4Low) X(p4High) X(p4Level) X(p4Mix) X(p4Mode) X(fx1On) X(fx1Time) X(fx1Feedback) X(fx1Tone) \
    X(fx1Mix) X(fx2On) X(fx2Decay) X(fx2Tone) X(fx2Blend) X(fx2Type) X(fx3On) X(fx3b31) X(fx3b62) X(fx3b125) \
    X(fx3b250) X(fx3b500) X(fx3b1k) X(fx3b2k) X(fx3b4k) X(fx3b8k) X(fx3b16k) \
    /* transposer, legacy slot code */ \
    X(transpose) X(transposeon) X(pedalSlots) \
    /* legacy board code, pedals 5 and 6 */ \
    X(pedalBoard) X(p5On) X(p5Drive) X(p5Tone) X(p5Level) X(p6On) X(p6Drive) X(p6Tone) X(p6Level) X(p6Bass) \
    X(p6Push) \
    /* chain code, pedal 7 */ \
    X(pedalChain) X(p7On) X(p7Loudness) X(p7Filter) X(p7Sustain) X(p7Mix) X(p7Crunch) X(p7Scoop) \
    /* effect stereo switches, echo sync and ping-pong, shimmer, width, EQ pass filters */ \
    X(fxStereo) X(fxEchoStereo) X(fxChamberStereo) X(fx1Sync) X(fx1PingPong) X(fx2Shimmer) X(fx1Width) \
    X(eqHighPass) X(eqLowPass) \
    /* cabinet microphones */ \
    X(cabMic1Type) X(cabMic1Distance) X(cabMic1Position) X(cabMic1OffAxis) X(cabMic2Type) X(cabMic2Distance) \
    X(cabMic2Position) X(cabMic2OffAxis) X(cabMic2Enabled) X(cabMicStereo) X(cabMic1Level) X(cabMic2Level) \
    /* microphone phase */ \
    X(cabMic1Phase) X(cabMic2Phase) \
    /* post effects */ \
    X(fx1Mod) X(fx1Lofi) X(postBypass) X(dechugOn) X(dechugBand) X(dechugAmount) X(deharshOn) X(deharshBand) \
    X(deharshAmount) X(fx2Dark) X(fx2Reverse) \
    /* pedal 8, first microphone switch */ \
    X(bigOrseOn) X(bigOrseGain) X(bigOrseTreble) X(bigOrseOutput) X(cabMic1Enabled) \
    /* pedals 9 and 10 */ \
    X(p9On) X(p9Sub) X(p9Up) X(p9Dry) X(p9Tone) X(p10On) X(p10Level) X(p10Intensity) X(p10Depth) X(p10Rate) \
    X(p10Vibrato) X(p10High)

namespace korvex::pid
{
#define KORVEX_DECLARE_PARAMETER_ID(name) inline constexpr char name[] = #name;
KORVEX_PARAMETER_IDS (KORVEX_DECLARE_PARAMETER_ID)
#undef KORVEX_DECLARE_PARAMETER_ID

#define KORVEX_LIST_PARAMETER_ID(name) name,
inline constexpr const char* all[] { KORVEX_PARAMETER_IDS (KORVEX_LIST_PARAMETER_ID) };
#undef KORVEX_LIST_PARAMETER_ID

inline constexpr std::size_t count = std::size (all);

// A group of ids in a fixed order, and the index of an id in it, checked at compile time: an id that is
// not in the group stops the build where the index is used as a constant.
template <std::size_t N>
using Group = std::array<const char*, N>;

// Ids are unique texts, so equal texts name the same id. Compared by content: GCC's UBSan build refuses
// comparisons of distinct objects' addresses in constant expressions.
constexpr bool sameId (const char* a, const char* b)
{
    std::size_t i = 0;
    while (a[i] != 0 && a[i] == b[i])
        ++i;
    return a[i] == b[i];
}

template <std::size_t N>
constexpr std::size_t indexIn (const Group<N>& group, const char* id)
{
    for (std::size_t i = 0; i < N; ++i)
        if (sameId (group[i], id))
            return i;
    throw "id not in group";
}

// Position of an id in the layout.
constexpr std::size_t layoutIndex (const char* id)
{
    for (std::size_t i = 0; i < count; ++i)
        if (sameId (all[i], id))
            return i;
    throw "not a parameter id";
}
} // namespace korvex::pid
