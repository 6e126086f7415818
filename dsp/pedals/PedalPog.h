#pragma once

#include "dsp/pedals/PedalBase.h"
#include "dsp/pitch/PitchShifter.h"

#include <array>
#include <vector>

namespace drovak::dsp
{
// Octave pedal: a voice an octave down (low-passed) and one an octave up (high-passed), both shifted
// from the mono sum and added to both channels, the dry signal, and a tilt tone over the whole
// output. The voices are held silent after a switch-on until the shifters have filled, then fade in.
class PedalPog : public PedalBase
{
public:
    PedalPog();

    void prepare (double sampleRate, int maxBlockSize);
    void reset() override;
    // The raw "p9Sub", "p9Up", "p9Dry" and "p9Tone" values (0..1); a non-finite one counts as its
    // default. Recomputes only on a change or after a reset, which it follows by snapping the glides.
    KORVEX_AUDIO_THREAD void update (float sub, float up, float dry, float toneKnob);
    KORVEX_AUDIO_THREAD void process (const juce::dsp::AudioBlock<float>& block, int numSamples, int numChannels) override;
    KORVEX_AUDIO_THREAD void updateTone();

    float subGain = 0.5f, upGain = 0.5f, dryGain = 1.0f, tone = 0.5f;
    int shifterLatency = 0;
    int wetHold = 0;

    float wetGateValue() const noexcept { return wetGate.value; }
    int wetHoldRemaining() const noexcept { return wetHoldCounter; }
    const PedalBiquad& tiltLow (int c) const noexcept { return tiltLowShelf[static_cast<size_t> (c)]; }
    const PedalBiquad& tiltHigh (int c) const noexcept { return tiltHighShelf[static_cast<size_t> (c)]; }

private:
    using Smoother = ControlSmoother;

    UpdateCache<float, float, float, float> updateCache;
    PitchShifter subShifter, upShifter;
    std::vector<float> monoBuffer, subBuffer, upBuffer;
    Smoother subSmoother, upSmoother, drySmoother, wetGate;
    PedalBiquad subLowPass, upHighPass;
    std::array<PedalBiquad, 2> tiltLowShelf, tiltHighShelf;
    float rate = 48000.0f;
    int wetHoldCounter = 0;
    bool snapPending = true;    // the next update jumps the glides to its targets
    bool shiftersFresh = false; // reset since they last ran: a switch-on need not clear them again
};
} // namespace drovak::dsp
