/*
 * Turns knob values into filter corners and gains, then runs one of two distortion circuits over
 * the block in place. prepare() comes first, since update() designs the filters for the rate set
 * there, and update() also picks the circuit that process() runs. Both circuits share preFilter,
 * dc1 and biquads[D], whose settings belong to the voicing last given to update(). Each run works
 * on a copy of the circuit and writes it back, which carries the states from block to block.
 */
#include "dsp/pedals/PedalSnarl.h"

namespace drovak::dsp
{
void PedalSnarl::prepare (double rate, int maxBlock)
{
    PedalBase::prepare (rate, maxBlock, 3);
    const double fs = oversampledRate();
    auto& c = circuit;
    for (auto* p : { &c.preFilter, &c.opAmpPole, &c.toneLowPass1, &c.toneLowPass2 })
    {
        p->sampleRate = fs;
        p->clear();
    }
    c.biquads[D].design (&designLowPassBiquad, fs, 12000.0, 0.707);
    c.dc1.prepare (fs);
    c.dc2.prepare (fs);
    c.tanh.setShape (0.0, -0.392);
    reset();
}

void PedalSnarl::reset()
{
    PedalBase::reset();
    auto& c = circuit;
    for (auto* p : { &c.preFilter, &c.opAmpPole, &c.toneLowPass1, &c.toneLowPass2 })
        p->clear();
    for (auto& q : c.biquads)
        q.clear();
    c.tanh.clear();
    c.clip.clear();
    c.dc1.clear();
    c.dc2.clear();
}

void PedalSnarl::update (float distortion, float tone, float levelKnob, float mixKnob, bool orangeOn)
{
    // resetCount is compared along with the knobs, so a change in it forces a full redesign even
    // when no knob moved.
    if (! cache.changed (resetCount, distortion, tone, levelKnob, mixKnob, orangeOn))
        return;
    const double fs = oversampledRate();
    const float d = std::clamp (distortion, 0.0f, 1.0f), u = std::clamp (tone, 0.0f, 1.0f) - 0.5f, l = std::clamp (levelKnob, 0.0f, 1.0f);
    T = 0.5f + 0.85f * u;
    orange = orangeOn;
    if (! orange)
    {
        const float d17 = std::pow (d, 1.7f);
        // At d = 1, G is about 109.5 and the pole about 6119 Hz. At d = 0 the formula gives about
        // 312 kHz, which the clamp limits to 20 kHz.
        G = 3.1276596f + 106.38298f * d17;
        // 1 / (2 pi (10k + 500k d^1.7) 51p)
        const double pole = std::min (std::clamp (1.0 / (1.6022123e-4 * d17 + 3.2044245e-6), 2000.0, 20000.0), 0.49 * fs);
        auto& c = circuit;
        c.preFilter.setCorner (720.0);
        c.opAmpPole.setCorner (pole);
        c.toneLowPass1.setCorner (723.0);
        c.toneLowPass2.setCorner (2050.0 + 2295.0 * u, 5.0);
        c.biquads[D].design (&designLowPassBiquad, fs, 8000.0, 0.707);
    }
    else
    {
        G = 25.0f + 200.0f * std::pow (d, 1.6f);
        auto& c = circuit;
        c.preFilter.setCorner (110.0);
        c.biquads[A].design (&designPeakingBiquad, fs, 700.0, 0.9, -7.5);
        // At mid tone u is 0 and both shelves are flat; at full tone u = 0.5 gives -5.95 dB here
        // and +11.05 dB in the high shelf.
        c.biquads[B].design (&designLowShelfBiquad, fs, 1200.0, -11.9 * u, 0.7);
        c.biquads[C].design (&designHighShelfBiquad, fs, 1200.0, 22.1 * u, 0.7);
        c.biquads[D].design (&designLowPassBiquad, fs, 6500.0, 0.707);
    }
    const float base = std::pow (10.0f, 0.8f * l - 0.7f);
    // The drive level falls as G rises: the divisor is about 1.06 at G = 3.13 and 3.05 at G =
    // 109.5.
    levelTarget = orange ? base * 0.1466f : base * 0.37767f / (1.0f + 0.0187f * G);
    mixTarget = std::clamp (mixKnob, 0.0f, 1.0f);
}

void PedalSnarl::process (const juce::dsp::AudioBlock<float>& block, int numSamples, int numChannels)
{
    float* r = numChannels > 1 ? block.getChannelPointer (1) : nullptr;
    float* l = block.getChannelPointer (0);
    // One loop per copy: their stages then stay in registers.
    if (orange)
        withFusedLoops ([&] { runOrange (l, r, numSamples); });
    else
        withFusedLoops ([&] { runDrive (l, r, numSamples); });
}

void PedalSnarl::runDrive (float* l, float* r, int numSamples) noexcept
{
    const Stereo gain = Stereo::both (G), tone = Stereo::both (T);
    auto c = circuit;
    auto& q = c.biquads;
    // Each pass works on copies of its stages, which stay in registers over the loop.
    auto preFilter = c.preFilter, opAmpPole = c.opAmpPole;
    auto dc1 = c.dc1;
    auto toneLowPass1 = c.toneLowPass1, toneLowPass2 = c.toneLowPass2;
    auto lowPass = q[D];
    auto opAmp = [&] (Stereo in) KORVEX_INLINE_LAMBDA
    {
        const Stereo h = in - preFilter.process (in);
        // Adding the input back keeps the lows near unity gain, while content well above the
        // corner approaches 1 + G.
        return opAmpPole.process (in + gain * h);
    };
    auto toneAndOutput = [&] (Stereo x) KORVEX_INLINE_LAMBDA
    {
        const Stereo v = dc1.process (x);
        const Stereo a = toneLowPass1.process (v), b = toneLowPass2.process (v);
        // Equals (1 - T) * a + T * (0.9 * (v - b) + 0.35 * v), a crossfade from dark to bright. T
        // runs from 0.075 to 0.925, so neither side drops out.
        return lowPass.processShortFeedback (a + tone * ((v - b) * 0.9 + 0.35 * v - a));
    };
    auto clip = [&c] (Stereo* x, int m) { c.tanh.process (x, m); };
    forEachStereoChunkPipelined (l, r, numSamples, std::tie (opAmp, toneAndOutput), std::tie (clip));
    // clip advances c.tanh directly, but these stages ran as local copies: without the write-back
    // their states would restart from the previous block's.
    c.preFilter = preFilter, c.opAmpPole = opAmpPole;
    c.dc1 = dc1, c.toneLowPass1 = toneLowPass1, c.toneLowPass2 = toneLowPass2, q[D] = lowPass;
    flushTinyStates (c.preFilter, c.opAmpPole, c.toneLowPass1, c.toneLowPass2, c.dc1, q[D]);
    circuit = c;
}

void PedalSnarl::runOrange (float* l, float* r, int numSamples) noexcept
{
    const Stereo clipGain = Stereo::both (0.3 * G);
    auto c = circuit;
    auto& q = c.biquads;
    forEachStereoSample (l, r, numSamples, [&] (Stereo in) KORVEX_INLINE_LAMBDA
    {
        const Stereo h = in - c.preFilter.process (in);
        const Stereo v = c.dc1.process (c.clip.process (clipGain * h));
        const Stereo o = c.dc2.process (q[C].process (q[B].process (q[A].process (v))));
        return q[D].process (o);
    });
    flushTinyStates (c.preFilter, c.dc1, c.dc2, q[A], q[B], q[C], q[D]);
    circuit = c;
}
} // namespace drovak::dsp
