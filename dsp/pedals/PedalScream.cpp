/*
 * Runs an overdrive on two stereo lanes at the oversampled rate: the highs of the input are
 * amplified and added back to it, smoothed by a one-pole low-pass, clipped by a tanh, then
 * DC-blocked and tone-shaped. The update methods turn knob values into gain, filter corners and
 * the level and mix targets; process applies the gain and filters but not those targets. An update
 * has to come between prepare and the first process, because prepare leaves some corners unset.
 */
#include "dsp/pedals/PedalScream.h"

namespace drovak::dsp
{
void PedalScream::prepare (double rate, int maxBlock)
{
    PedalBase::prepare (rate, maxBlock, 2);
    const double fs = oversampledRate();
    auto& c = circuit;
    for (auto* p : { &c.preEmphasis, &c.opAmpPole, &c.toneLowPass1, &c.toneLowPass2, &c.outputLowPass })
    {
        p->sampleRate = fs;
        p->clear();
    }
    // The output low-pass, focus band-pass and tanh shape are set only here; update leaves them
    // alone.
    c.opAmpPole.setCorner (3200.0);
    c.outputLowPass.setCorner (6200.0);
    c.focusBandPass.design (&designBandPassBiquad, fs, 1150.0, 1.8);
    c.focusPeak.design (&designPeakingBiquad, fs, 1150.0, 1.2, 0.0);
    c.dc.prepare (fs);
    c.tanh.setShape (0.03, 0.06);
    reset();
}

void PedalScream::reset()
{
    PedalBase::reset();
    auto& c = circuit;
    for (auto* p : { &c.preEmphasis, &c.opAmpPole, &c.toneLowPass1, &c.toneLowPass2, &c.outputLowPass })
        p->clear();
    c.focusBandPass.clear();
    c.focusPeak.clear();
    c.tanh.clear();
    c.dc.clear();
}

double PedalScream::opAmpPoleHz() const noexcept { return poleHz; }

void PedalScream::update (float drive, float tone, float levelKnob, float mixKnob, bool focusOn)
{
    // With resetCount in the key, a new count forces a recompute even when the knobs stand still.
    if (! cache.changed (resetCount, drive, tone, levelKnob, mixKnob, focusOn))
        return;
    const double fs = oversampledRate();
    const float d = std::clamp (drive, 0.0f, 1.0f), l = std::clamp (levelKnob, 0.0f, 1.0f);
    t = std::clamp (tone, 0.0f, 1.0f);
    focus = focusOn;
    focusBand = focus ? 2.2f : 0.0f;
    // Gain runs from 11.85 to 118.23. The pole falls as drive rises: d = 0 gives about 61 kHz,
    // held to 20 kHz, and d = 1 about 5.7 kHz; the 0.49 fs cap keeps it below Nyquist.
    G = 11.851064f + 106.38298f * d;
    // 1 / (2 pi (51k + 500k d) 51p)
    poleHz = std::min (std::clamp (1.9607843e10 / (320442.47 + 3141592.8 * d), 2000.0, 20000.0), 0.49 * fs);
    auto& c = circuit;
    c.preEmphasis.setCorner (focus ? 900.0 : 720.0);
    c.focusPeak.design (&designPeakingBiquad, fs, 1150.0, 1.2, focus ? 3.5 : 0.0);
    c.opAmpPole.setCorner (poleHz);
    c.toneLowPass1.setCorner (723.0);
    c.toneLowPass2.setCorner (700.0 + 2500.0 * t, 5.0);
    const float U = focus ? 0.29188f : 0.31062f;
    // Before U, l = 0 gives 0.251, 0.75 gives 1 and 1 gives 1.585. The divisor offsets part of the
    // added gain, from 1.07 at d = 0 to 1.71 at d = 1.
    levelTarget = std::pow (10.0f, 0.8f * l - 0.6f) * U / (1.0f + 0.006f * G);
    mixTarget = std::clamp (mixKnob, 0.0f, 1.0f);
}

void PedalScream::process (const juce::dsp::AudioBlock<float>& block, int numSamples, int numChannels)
{
    float* r = numChannels > 1 ? block.getChannelPointer (1) : nullptr;
    float* l = block.getChannelPointer (0);
    // One loop per copy: their stages then stay in registers.
    if (focus)
        withFusedLoops ([&] { run<true> (l, r, numSamples); });
    else
        withFusedLoops ([&] { run<false> (l, r, numSamples); });
}

template <bool focused>
void PedalScream::run (float* l, float* r, int numSamples) noexcept
{
    const Stereo gain = Stereo::both (G), tone = Stereo::both (t), band = Stereo::both (focusBand);
    auto c = circuit;
    // Each pass works on copies of its stages, which stay in registers over the loop.
    auto preEmphasis = c.preEmphasis, opAmpPole = c.opAmpPole;
    auto focusBandPass = c.focusBandPass;
    auto dc = c.dc;
    auto toneLowPass1 = c.toneLowPass1, toneLowPass2 = c.toneLowPass2, outputLowPass = c.outputLowPass;
    auto focusPeak = c.focusPeak;
    auto drive = [&] (Stereo in) KORVEX_INLINE_LAMBDA
    {
        // Input minus its low-passed self leaves the highs, so bass reaches the clipper with
        // little gain.
        Stereo h = in - preEmphasis.process (in);
        if constexpr (focused)
            h += band * focusBandPass.processShortFeedback (in);
        return opAmpPole.process (in + gain * h);
    };
    auto toneAndOutput = [&] (Stereo x) KORVEX_INLINE_LAMBDA
    {
        const Stereo v = dc.process (x);
        const Stereo a = toneLowPass1.process (v), b = toneLowPass2.process (v);
        // Crossfades from a at tone 0 to 1.25 v - 0.9 b at tone 1, which favours the highs.
        Stereo o = a + tone * ((v - b) * 0.9 + 0.35 * v - a);
        if constexpr (focused)
            o = focusPeak.processShortFeedback (o);
        return outputLowPass.process (o);
    };
    // Works on c.tanh directly, so unlike the other stages it needs no copying back below.
    auto clip = [&c] (Stereo* x, int m) { c.tanh.process (x, m); };
    forEachStereoChunkPipelined (l, r, numSamples, std::tie (drive, toneAndOutput), std::tie (clip));
    // Without this write-back the next block would start from stale filter states.
    c.preEmphasis = preEmphasis, c.opAmpPole = opAmpPole, c.focusBandPass = focusBandPass;
    c.dc = dc, c.toneLowPass1 = toneLowPass1, c.toneLowPass2 = toneLowPass2, c.outputLowPass = outputLowPass, c.focusPeak = focusPeak;
    flushTinyStates (c.preEmphasis, c.opAmpPole, c.toneLowPass1, c.toneLowPass2, c.outputLowPass, c.focusBandPass, c.focusPeak, c.dc);
    circuit = c;
}

void PedalMerciless::update (float drive, float tone, float levelKnob)
{
    if (! ownCache.changed (resetCount, drive, tone, levelKnob))
        return;
    // Makes the base recompute levelTarget; an early return there would let the boost below
    // multiply an already boosted value.
    cache.invalidate();
    PedalScream::update (drive, tone, levelKnob, 1.0f, false);
    levelTarget *= 3.1622777f;
}
} // namespace drovak::dsp
