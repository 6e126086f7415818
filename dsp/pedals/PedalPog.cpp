/*
 * Mixes two pitch-shifted voices, made from the mono sum, with the dry signal and tilts the
 * result's tone, all at the base sample rate. update turns the knobs into target gains, towards
 * which process glides sample by sample. A hold counter and a gate keep the voices silent while
 * the shifters fill after a reset or a switch-on. prepare must size the buffers first, or process
 * passes only the dry signal through the tilt.
 */
#include "dsp/pedals/PedalPog.h"

#include <cmath>

namespace drovak::dsp
{
namespace
{
float finiteOr (float v, float fallback) noexcept { return std::isfinite (v) ? v : fallback; }
} // namespace

PedalPog::PedalPog()
{
    subShifter.setSemitones (-12);
    upShifter.setSemitones (12);
}

void PedalPog::prepare (double sampleRate, int maxBlockSize)
{
    PedalBase::prepare (sampleRate, maxBlockSize, 0);
    limiterCeiling = 1.41f;
    const auto block = static_cast<size_t> (std::max (1, maxBlockSize));
    monoBuffer.assign (block, 0.0f);
    subBuffer.assign (block, 0.0f);
    upBuffer.assign (block, 0.0f);
    subShifter.setSemitones (-12);
    upShifter.setSemitones (12);
    subShifter.prepare (sampleRate, maxBlockSize, 1);
    upShifter.prepare (sampleRate, maxBlockSize, 1);
    shifterLatency = std::max (subShifter.getLatencySamples(), upShifter.getLatencySamples());
    // Covers the slower shifter's latency plus 60 ms, which is 2880 samples at 48 kHz.
    wetHold = shifterLatency + static_cast<int> (std::lround (0.06 * sampleRate));

    const auto fs = static_cast<float> (sampleRate);
    subSmoother.coefficient = upSmoother.coefficient = drySmoother.coefficient = std::exp (-66.666664f / fs);
    // The gate falls by a factor of e in 10 ms; the three gain glides use 15 ms.
    wetGate.coefficient = std::exp (-99.99999f / fs);
    // updateTone reads rate, and reset loads the counter from wetHold, so both have to be set
    // before these calls.
    rate = fs;
    updateTone();
    reset();
}

void PedalPog::reset()
{
    PedalBase::reset();
    subShifter.reset();
    upShifter.reset();
    shiftersFresh = true;
    for (auto* b : { &subLowPass, &upHighPass, &tiltLowShelf[0], &tiltLowShelf[1], &tiltHighShelf[0], &tiltHighShelf[1] })
        b->clear();
    subSmoother.value = subGain;
    upSmoother.value = upGain;
    drySmoother.value = dryGain;
    wetHoldCounter = wetHold;
    wetGate.value = 0.0f;
    snapPending = true;
}

void PedalPog::update (float sub, float up, float dry, float toneKnob)
{
    // std::clamp hands a NaN back unchanged, so bad values have to be replaced before the gains
    // are derived.
    sub = finiteOr (sub, 0.5f);
    up = finiteOr (up, 0.5f);
    dry = finiteOr (dry, 0.70710677f);
    toneKnob = finiteOr (toneKnob, 0.5f);
    mixTarget = levelTarget = 1.0f;
    if (! updateCache.changed (resetCount, sub, up, dry, toneKnob))
        return;
    // A square law: 0.5 gives 0.5, 0.7071 gives unity and 1 gives 2.
    auto gain = [] (float x) { x = std::clamp (x, 0.0f, 1.0f); return 2.0f * x * x; };
    subGain = gain (sub);
    upGain = gain (up);
    dryGain = gain (dry);
    tone = std::clamp (toneKnob, 0.0f, 1.0f);
    updateTone();
    // The first update after a reset starts at its gains. Later ones leave the smoothers alone,
    // and process glides.
    if (snapPending)
    {
        subSmoother.value = subGain;
        upSmoother.value = upGain;
        drySmoother.value = dryGain;
        snapPending = false;
    }
}

void PedalPog::updateTone()
{
    const double r = rate;
    const double t = tone;
    for (int c = 0; c < 2; ++c)
    {
        // The two shelves move in opposition: t = 0 lifts the lows by 7.5 dB and cuts the highs by
        // as much, 0.5 is flat, and 1 is the reverse. The frequency limits keep the designs below
        // half the rate.
        designLowShelfBiquad (tiltLowShelf[static_cast<size_t> (c)], r, std::min (0.49 * r, 300.0), 7.5 - 15.0 * t, 0.7);
        designHighShelfBiquad (tiltHighShelf[static_cast<size_t> (c)], r, std::min (0.49 * r, 800.0), 15.0 * t - 7.5, 0.7);
    }
    designLowPassBiquad (subLowPass, r, 800.0, 0.70710677);
    designHighPassBiquad (upHighPass, r, 320.0, 0.70710677);
}

void PedalPog::process (const juce::dsp::AudioBlock<float>& block, int numSamples, int numChannels)
{
    const int n = numSamples;
    const int channels = std::min (numChannels, 2);
    if (enabled && onOffFadeValue() <= 1.0e-5f)
    {
        // Switched on from silence: the shifters start empty (once; prepare has just done it).
        if (! shiftersFresh)
        {
            subShifter.reset();
            upShifter.reset();
        }
        // Every block that starts with the fade still at zero rearms the hold, so the count
        // effectively runs from the block in which the fade begins to rise.
        wetHoldCounter = wetHold;
        wetGate.value = 0.0f;
    }

    const bool voices = subShifter.isPrepared() && upShifter.isPrepared() && static_cast<int> (monoBuffer.size()) >= n;
    if (voices)
    {
        const float* a = block.getChannelPointer (0);
        const float* b = block.getChannelPointer (channels >= 2 ? 1 : 0);
        // Has to be complete before the output loop, which overwrites the block in place. With one
        // channel a and b are the same, so the sum is the input itself.
        for (int i = 0; i < n; ++i)
            monoBuffer[static_cast<size_t> (i)] = 0.5f * (a[i] + b[i]);
        std::copy (monoBuffer.begin(), monoBuffer.begin() + n, subBuffer.begin());
        std::copy (monoBuffer.begin(), monoBuffer.begin() + n, upBuffer.begin());
        subShifter.processMono (subBuffer.data(), n);
        upShifter.processMono (upBuffer.data(), n);
        shiftersFresh = false;
    }

    for (int i = 0; i < n; ++i)
    {
        if (wetHoldCounter > 0)
        {
            // The voices are computed during the hold too, which is what fills the shifters; the
            // gate merely mutes them.
            --wetHoldCounter;
            wetGate.value *= wetGate.coefficient;
            if (std::abs (wetGate.value) < 1.0e-5f)
                wetGate.value = 0.0f;
        }
        else
        {
            wetGate.advance (voices ? 1.0f : 0.0f);
        }
        const float g = wetGate.value;
        // Advanced once per sample, outside the channel loop, so both channels get the same gains.
        const float sv = subSmoother.advance (subGain), uv = upSmoother.advance (upGain), dv = drySmoother.advance (dryGain);
        double w = 0.0;
        if (voices)
        {
            const double s = subLowPass.process (subBuffer[static_cast<size_t> (i)]);
            const double u = upHighPass.process (upBuffer[static_cast<size_t> (i)]);
            w = (uv * u + sv * s) * g;
        }
        for (int c = 0; c < channels; ++c)
        {
            float* x = block.getChannelPointer (static_cast<size_t> (c));
            const double y = dv * static_cast<double> (x[i]) + w;
            x[i] = static_cast<float> (tiltHighShelf[static_cast<size_t> (c)].process (tiltLowShelf[static_cast<size_t> (c)].process (y)));
        }
    }
}
} // namespace drovak::dsp
