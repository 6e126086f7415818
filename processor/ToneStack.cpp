#include "processor/PluginProcessor.h"
#include "dsp/ToneStack.h"
#include "dsp/AmpProfile.h"
#include "processor/ToneStackWeights.h"
#include "dsp/VoicingEqDesign.h"
#include "processor/VoicingGainTable.h"

#include <cmath>

namespace
{
using Coefficients = juce::dsp::IIR::Coefficients<float>;

void assign (juce::dsp::IIR::Filter<float>& filter, const std::array<float, 6>& values)
{
    *filter.coefficients = values; // in place: storage was sized when prepared
}

ToneStack toneStackOf (KorvexAudioProcessor& p)
{
    return { p.toneStackFilters, p.toneStackValues, p.toneStackRate, p.toneStackGainCabOn, p.toneStackGainCabOff };
}
} // namespace

void KorvexAudioProcessor::prepareToneStack()
{
    // Second-order coefficient objects throughout, so later designs never change order or allocate.
    for (size_t band = 0; band < 16; ++band)
    {
        voicingEqFilters[0][band].coefficients = new Coefficients (1, 0, 0, 1, 0, 0);
        voicingEqFilters[1][band].coefficients = voicingEqFilters[0][band].coefficients;
    }
    for (auto& channel : voicingEqFilters)
        for (auto& f : channel)
            f.reset();
    toneStackOf (*this).prepare();
    toneStackState.reset();
    voicingEqState.reset();
}

KORVEX_AUDIO_THREAD void KorvexAudioProcessor::updateVoicingEq (int variant, float profile, bool force)
{
    const double r = voicing::designRate (currentSampleRate);
    const std::int64_t rateClass = voicing::rateClassFor (r);

    const float p = korvex::clampAmpProfile (profile);
    if (! force && variant == voicingLastVariant && rateClass == voicingLastRateClass && std::abs (p - voicingLastProfile) < 0.001f)
        return;
    voicingLastProfile = p;
    voicingLastVariant = variant;
    voicingLastRateClass = rateClass;

    const int v = juce::jlimit (0, 3, variant);
    const int m = juce::jlimit (0, 8, static_cast<int> (std::floor (p - 1.0f)));
    float t = p - 1.0f - static_cast<float> (m);
    if (t < 0.0f || t > 1.0f)
        t = 0.0f;
    const int next = std::min (m + 1, 8);
    const auto& rows = voicingGainTable[rateClass][v];

    for (size_t i = 0; i < voicing::bandCount; ++i)
        assign (voicingEqFilters[0][i], voicing::designBand (r, i, rows[m][i] + (rows[next][i] - rows[m][i]) * t));
}

KORVEX_AUDIO_THREAD void KorvexAudioProcessor::updateToneStack (float low, float mid, float high, float tightValue,
                                                               float tameValue, float presence, float depth)
{
    toneStackOf (*this).update (currentSampleRate, low, mid, high, tightValue, tameValue, presence, depth, toneStackWeightCab, toneStackWeightOpen);
}
