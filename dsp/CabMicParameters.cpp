/*
 * Declares the cabinet microphones' parameters and turns their live values into the settings an
 * impulse response is designed from. The order of parameterIds() ties it together: the layout
 * methods and snapshot() address it by number, so moving an ID means changing them all. snapshot()
 * replaces non-finite values and clamps the rest, which keeps NaN out of the comparison that
 * decides whether a new design is needed.
 */
#include "dsp/CabMicResponse.h"
#include "dsp/ParameterFactory.h"
#include "dsp/ParameterTexts.h"

namespace qarnamp
{
// Indices 0 to 3 are mic 1's type, distance, position and off-axis switch, 4 to 7 the same for mic
// 2; 8 and 9 are mic 2's switch and stereo, 10 and 11 the levels, 12 and 13 the phases, 14 mic 1's
// switch.
const std::array<const char*, 15>& CabMicResponse::parameterIds()
{
    using namespace korvex::pid;
    static const std::array<const char*, 15> ids { cabMic1Type, cabMic1Distance, cabMic1Position, cabMic1OffAxis,
                                                   cabMic2Type, cabMic2Distance, cabMic2Position, cabMic2OffAxis,
                                                   cabMic2Enabled, cabMicStereo, cabMic1Level, cabMic2Level,
                                                   cabMic1Phase, cabMic2Phase, cabMic1Enabled };
    return ids;
}

void CabMicResponse::addParameters (juce::AudioProcessorValueTreeState::ParameterLayout& layout)
{
    using namespace korvex::params;
    const auto& ids = parameterIds();
    const juce::StringArray micTypes { "57", "MD421", "121", "M160", "U87", "KM84" };

    for (int n = 1; n <= 2; ++n)
    {
        const auto prefix = "Cab Mic " + juce::String (n) + " ";
        // The defaults below, such as position 0.9 and 0.5, are repeated in snapshot()'s table and
        // must stay equal to it.
        const size_t base = n == 1 ? 0 : 4;
        layout.add (makeChoice (ids[base + 0], prefix + "Type", micTypes, n == 1 ? 0 : 2));
        layout.add (makeFloat (ids[base + 1], prefix + "Distance", { 0.0f, 100.0f, 0.1f }, 0.0f,
                               juce::AudioParameterFloatAttributes().withStringFromValueFunction (micIntegerToText)));
        layout.add (makeFloat (ids[base + 2], prefix + "Cap / Edge", { 0.0f, 1.0f }, n == 1 ? 0.9f : 0.5f));
        layout.add (makeBool (ids[base + 3], prefix + "Off Axis", false));
    }

    layout.add (makeBool (ids[8], "Cab Mic 2 Enabled", false));
    layout.add (makeBool (ids[9], "Cab Mic Stereo", false));

    for (int n = 1; n <= 2; ++n)
        layout.add (makeFloat (ids[static_cast<size_t> (9 + n)], "Cab Mic " + juce::String (n) + " Level",
                               { -60.0f, 6.0f, 0.1f }, 0.0f,
                               juce::AudioParameterFloatAttributes().withLabel ("dB").withStringFromValueFunction (micLevelToText)));
}

void CabMicResponse::addPhaseParameters (juce::AudioProcessorValueTreeState::ParameterLayout& layout)
{
    using namespace korvex::params;
    const auto& ids = parameterIds();
    for (int n = 1; n <= 2; ++n)
        layout.add (makeBool (ids[static_cast<size_t> (11 + n)], "Cab Mic " + juce::String (n) + " Phase Invert", false));
}
} // namespace qarnamp

namespace qarnamp
{
bool CabMicSettings::operator== (const CabMicSettings& other) const
{
    // Floats compare exactly, so the smallest move counts as a change. Mic 2's values count even
    // while it is disabled.
    return micType == other.micType && distance == other.distance && position == other.position
           && levelDb == other.levelDb && offAxis == other.offAxis && phaseInvert == other.phaseInvert
           && mic2Enabled == other.mic2Enabled && stereo == other.stereo;
}

CabMicSettings CabMicParameterRefs::snapshot() const
{
    // Layout defaults, in parameterIds() order; a missing or non-finite value reads as its default.
    static constexpr std::array<float, 15> defaults { 0.0f, 0.0f, 0.9f, 0.0f, 2.0f, 0.0f, 0.5f, 0.0f,
                                                      0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f };
    std::array<float, 15> v {};
    for (size_t i = 0; i < v.size(); ++i)
    {
        // Each load is atomic but the set is not: a snapshot taken during a change can mix old and
        // new values.
        const float x = values[i] != nullptr ? values[i]->load (std::memory_order_relaxed) : defaults[i];
        v[i] = std::isfinite (x) ? x : defaults[i];
    }

    CabMicSettings s;
    for (size_t m = 0; m < 2; ++m)
    {
        const size_t base = m * 4;
        // The choice arrives as a float index: 2.6 rounds to 3, and 7 is clamped to 5.
        s.micType[m] = juce::jlimit (0, 5, static_cast<int32_t> (std::lround (v[base])));
        s.distance[m] = juce::jlimit (0.0f, 100.0f, v[base + 1]);
        s.position[m] = juce::jlimit (0.0f, 1.0f, v[base + 2]);
        s.offAxis[m] = v[base + 3] > 0.5f;
        s.levelDb[m] = juce::jlimit (-60.0f, 6.0f, v[10 + m]);
        s.phaseInvert[m] = v[12 + m] > 0.5f;
    }
    s.mic2Enabled = v[8] > 0.5f;
    s.stereo = v[9] > 0.5f;

    // With mic 1 off and mic 2 on, mic 2 moves into the first slot and plays as a single mic. With
    // both off, mic 1 is still used.
    if (! (v[14] > 0.5f) && s.mic2Enabled)
    {
        s.micType[0] = s.micType[1];
        s.distance[0] = s.distance[1];
        s.position[0] = s.position[1];
        s.levelDb[0] = s.levelDb[1];
        s.offAxis[0] = s.offAxis[1];
        s.phaseInvert[0] = s.phaseInvert[1];
        s.mic2Enabled = false;
    }
    return s;
}
} // namespace qarnamp
