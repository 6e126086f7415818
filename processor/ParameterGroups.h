#pragma once

#include "dsp/ParameterIds.h"

#include <string>

// The processor's pointer groups: which ids each group caches, in its order, and named indices into
// them. An index is computed from the id it names, so it can't drift from the group.
namespace korvex::groups
{
using namespace korvex::pid;

inline constexpr Group<25> core { input, pre, gate, output, irenable, bypass, stereo, ampbypass, ampBank, ampBoost,
                                  eq_low, eq_mid, eq_high, tight, tame, presence, depth, gatebypass, pedalbypass,
                                  fxbypass, ampProfile, irChoice, transpose, transposeon, pedalChain };

// Per pedal: on, knobs 1 to 5, switches 1 and 2; null where a pedal has no such control.
enum PedalSlot : std::size_t { pedalOn, pedalKnob1, pedalKnob2, pedalKnob3, pedalKnob4, pedalKnob5, pedalSwitch1, pedalSwitch2 };
inline constexpr std::array<Group<8>, 10> pedals { {
    { p1On, p1Drive, p1Tone, p1Level, nullptr, p1Mix, p1Mode, nullptr },
    { p2On, p2Dist, p2Tone, p2Level, nullptr, p2Mix, p2Mode, nullptr },
    { p3On, p3Fuzz, p3Tone, p3Burn, nullptr, p3Mix, p3Mode, nullptr },
    { p4On, p4Dist, p4Low, p4High, p4Level, p4Mix, p4Mode, nullptr },
    { p5On, p5Drive, p5Tone, p5Level, nullptr, nullptr, nullptr, nullptr },
    { p6On, p6Drive, p6Tone, p6Level, p6Bass, nullptr, p6Push, nullptr },
    { p7On, p7Sustain, p7Filter, p7Loudness, nullptr, p7Mix, p7Crunch, p7Scoop },
    { bigOrseOn, bigOrseGain, bigOrseTreble, bigOrseOutput, nullptr, nullptr, nullptr, nullptr },
    { p9On, p9Sub, p9Up, p9Dry, p9Tone, nullptr, nullptr, nullptr },
    { p10On, p10Level, p10Intensity, p10Depth, p10Rate, nullptr, p10Vibrato, p10High },
} };

inline constexpr Group<5> echo { fx1On, fx1Time, fx1Feedback, fx1Tone, fx1Mix };
inline constexpr Group<5> chamber { fx2On, fx2Decay, fx2Tone, fx2Blend, fx2Type };
inline constexpr Group<11> contour { fx3On, fx3b31, fx3b62, fx3b125, fx3b250, fx3b500, fx3b1k, fx3b2k, fx3b4k, fx3b8k, fx3b16k };
inline constexpr Group<11> postEffects { fx1Mod, fx1Lofi, postBypass, dechugOn, dechugBand, dechugAmount,
                                         deharshOn, deharshBand, deharshAmount, fx2Dark, fx2Reverse };
inline constexpr Group<4> effectSwitches { fxEchoStereo, fxChamberStereo, fx1Sync, fx1PingPong };
inline constexpr Group<4> moreEffects { fx1Width, eqHighPass, eqLowPass, fx2Shimmer };
// Parameters whose change reloads or rechecks the model window.
inline constexpr Group<4> model { ampProfile, ampBank, ampBoost, stereo };
// Set on at construction, in this order: a new instance starts with both effects in stereo.
inline constexpr Group<3> stereoEffects { fxStereo, fxEchoStereo, fxChamberStereo };

enum Echo : std::size_t
{
    echoOn = indexIn (echo, fx1On), echoTime = indexIn (echo, fx1Time), echoFeedback = indexIn (echo, fx1Feedback),
    echoTone = indexIn (echo, fx1Tone), echoMix = indexIn (echo, fx1Mix)
};
enum Chamber : std::size_t
{
    chamberOn = indexIn (chamber, fx2On), chamberDecay = indexIn (chamber, fx2Decay), chamberTone = indexIn (chamber, fx2Tone),
    chamberBlend = indexIn (chamber, fx2Blend), chamberType = indexIn (chamber, fx2Type)
};
enum Contour : std::size_t
{
    contourOn = indexIn (contour, fx3On),
    contourFirstBand = indexIn (contour, fx3b31) // the ten bands follow, 31 Hz to 16 kHz
};
enum PostEffect : std::size_t
{
    echoModulation = indexIn (postEffects, fx1Mod), echoLofi = indexIn (postEffects, fx1Lofi),
    postRackBypass = indexIn (postEffects, postBypass), dechuggerOn = indexIn (postEffects, dechugOn),
    dechuggerBand = indexIn (postEffects, dechugBand), dechuggerAmount = indexIn (postEffects, dechugAmount),
    deharsherOn = indexIn (postEffects, deharshOn), deharsherBand = indexIn (postEffects, deharshBand),
    deharsherAmount = indexIn (postEffects, deharshAmount), chamberDark = indexIn (postEffects, fx2Dark),
    chamberReverse = indexIn (postEffects, fx2Reverse)
};
enum EffectSwitch : std::size_t
{
    echoStereo = indexIn (effectSwitches, fxEchoStereo), chamberStereo = indexIn (effectSwitches, fxChamberStereo),
    echoSync = indexIn (effectSwitches, fx1Sync), echoPingPong = indexIn (effectSwitches, fx1PingPong)
};
enum MoreEffect : std::size_t
{
    echoWidth = indexIn (moreEffects, fx1Width), contourHighPass = indexIn (moreEffects, eqHighPass),
    contourLowPass = indexIn (moreEffects, eqLowPass), chamberShimmer = indexIn (moreEffects, fx2Shimmer)
};

// Slot 0 of every pedal group is its on switch.
constexpr bool pedalGroupsStartWithTheirSwitch()
{
    for (const auto& group : pedals)
    {
        // A null entry stops the build here too (reading it is no constant expression); no null test,
        // since GCC's UBSan build refuses address comparisons in constant expressions.
        const char* id = group[pedalOn];
        const auto length = std::char_traits<char>::length (id);
        if (length < 3 || id[length - 2] != 'O' || id[length - 1] != 'n')
            return false;
    }
    return true;
}
static_assert (pedalGroupsStartWithTheirSwitch());
} // namespace korvex::groups
