#include "dsp/CabMicResponse.h"
#include "processor/ParameterFactory.h"
#include "processor/ParameterTexts.h"

namespace qarnamp
{
const std::array<const char*, 15>& CabMicResponse::parameterIds()
{
    static const std::array<const char*, 15> ids { "cabMic1Type", "cabMic1Distance", "cabMic1Position", "cabMic1OffAxis",
                                                   "cabMic2Type", "cabMic2Distance", "cabMic2Position", "cabMic2OffAxis",
                                                   "cabMic2Enabled", "cabMicStereo", "cabMic1Level", "cabMic2Level",
                                                   "cabMic1Phase", "cabMic2Phase", "cabMic1Enabled" };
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
