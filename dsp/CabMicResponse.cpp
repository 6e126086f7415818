#include "dsp/CabMicResponse.h"

namespace qarnamp
{
// Placeholder until the designer lands: a unit impulse for every cabinet.
CabMicResponse::CabMicResponse() = default;

juce::AudioBuffer<float> CabMicResponse::designIr (int, const CabMicSettings&, bool) const
{
    juce::AudioBuffer<float> ir (2, irLength);
    ir.clear();
    ir.setSample (0, 0, 1.0f);
    ir.setSample (1, 0, 1.0f);
    return ir;
}

std::vector<float> CabMicResponse::micMagnitude (int, int, const CabMicSettings&) const
{
    return std::vector<float> (static_cast<size_t> (numBins), 1.0f);
}

void CabMicResponse::minimumPhaseIr (const std::vector<float>&, float* out, const std::vector<float>*,
                                     const std::vector<float>*, float) const
{
    std::fill (out, out + irLength, 0.0f);
    out[0] = 1.0f;
}

float CabMicResponse::roomAmountFromDistance (float distance)
{
    const float a = juce::jlimit (0.0f, 1.0f, (distance - 50.0f) * 0.02f);
    return (3.0f - 2.0f * a) * a * a * 0.02f;
}

void CabMicResponse::buildRoomSpectrum() {}
} // namespace qarnamp
