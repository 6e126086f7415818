/*
 * Connects the processor's tone stack fields to the ToneStack code, for preparing and for updating
 * from the controls.
 */
#include "processor/PluginProcessor.h"
#include "dsp/ToneStack.h"
#include "processor/ToneStackWeights.h"

#include <cmath>

namespace
{
// Built afresh for each call from fields that belong to the processor.
ToneStack toneStackOf (KorvexAudioProcessor& p)
{
    return { p.toneStackFilters, p.toneStackValues, p.toneStackRate, p.toneStackGainCabOn, p.toneStackGainCabOff };
}
} // namespace

void KorvexAudioProcessor::prepareToneStack()
{
    voicingEq.prepare();
    toneStackOf (*this).prepare();
    toneStackState.reset();
}

KORVEX_AUDIO_THREAD void KorvexAudioProcessor::updateToneStack (float low, float mid, float high, float tightValue,
                                                               float tameValue, float presence, float depth)
{
    // The sample rate is passed on every update, not remembered from prepareToneStack.
    toneStackOf (*this).update (currentSampleRate, low, mid, high, tightValue, tameValue, presence, depth, toneStackWeightCab, toneStackWeightOpen);
}
