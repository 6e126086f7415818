/*
 * Runs an overdrive at four times the sample rate: a treble-weighted gain stage with a moving
 * low-pass, a tanh clipper, then tone filters and a faded mid peak. update derives the gain, the
 * filter designs and the output level from the knobs and starts the fade, and process carries both
 * out on local copies that run stores back. prepare sets the rates on which update's designs and
 * the length of the fade depend.
 */
#include "dsp/pedals/PedalOdx.h"

namespace drovak::dsp
{
void PedalOdx::prepare (double rate, int maxBlock)
{
    PedalBase::prepare (rate, maxBlock, 2);
    const double fs = oversampledRate();
    auto& c = circuit;
    for (auto* p : { &c.preFilter, &c.opAmpPole, &c.postLowPass })
    {
        p->sampleRate = fs;
        p->clear();
    }
    c.preFilter.setCorner (720.0);
    c.postLowPass.setCorner (5500.0);
    c.biquads[midPeak].design (&designPeakingBiquad, fs, 850.0, 0.7, 3.0);
    c.biquads[output].design (&designLowPassBiquad, fs, 9000.0, 0.707);
    c.dc.prepare (fs);
    c.tanh.setShape (0.0, -0.392);
    // The fade takes 5 ms of oversampled samples: 960 steps at a base rate of 48 kHz.
    push.steps = static_cast<int> (0.005 * fs);
    push.jumpTo (push.target);
    reset();
}

void PedalOdx::reset()
{
    PedalBase::reset();
    auto& c = circuit;
    for (auto* p : { &c.preFilter, &c.opAmpPole, &c.postLowPass })
        p->clear();
    for (auto& q : c.biquads)
        q.clear();
    c.tanh.clear();
    c.dc.clear();
    // With pushPrimed cleared as well, the next update jumps to the switch's position instead of
    // fading to it from 0.
    push.jumpTo (0.0);
    pushPrimed = false;
}

void PedalOdx::update (float drive, float tone, float levelKnob, float bassKnob, bool pushOn)
{
    if (! cache.changed (resetCount, drive, tone, levelKnob, bassKnob, pushOn))
        return;
    const double fs = oversampledRate();
    const float h = std::pow (std::clamp (drive, 0.0f, 1.0f), 1.7f);
    G = 3.1276596f + 212.76596f * h;
    // 1 / (2 pi (10k + 1M h) 51p)
    const double pole = std::min (std::clamp (1.9607843e10 / (62831.855 + 6283185.5 * h), 2000.0, 20000.0), 0.49 * fs);
    const double trebleDb = 16.0 * std::clamp (tone, 0.0f, 1.0f) - 8.0, bassDb = 48.0 * std::clamp (bassKnob, 0.0f, 1.0f) - 24.0;
    auto& c = circuit;
    c.opAmpPole.setCorner (pole);
    c.biquads[treble].design (&designHighShelfBiquad, fs, 2700.0, trebleDb, 0.7);
    c.biquads[bass].design (&designPeakingBiquad, fs, 100.0, 0.9, bassDb);
    c.biquads[pushShelf].design (&designLowShelfBiquad, fs, 540.0, pushOn ? 6.0 : 0.0, 0.8);
    if (pushPrimed)
        push.rampTo (pushOn ? 1.0 : 0.0);
    else
        push.jumpTo (pushOn ? 1.0 : 0.0);
    pushPrimed = true;
    mixTarget = 1.0f;
    // The level knob spans 10^-0.6 = 0.25 to 10^0.2 = 1.58, with 1 at 0.75. The divisor offsets
    // the drive's loudness: about 1.03 at the lowest G and 3 at the highest.
    levelTarget = std::pow (10.0f, 0.8f * std::clamp (levelKnob, 0.0f, 1.0f) - 0.6f) * (pushOn ? 0.2039563f : 0.17358f) / (1.0f + 0.0093f * G);
}

void PedalOdx::process (const juce::dsp::AudioBlock<float>& block, int numSamples, int numChannels)
{
    float* l = block.getChannelPointer (0);
    float* r = numChannels > 1 ? block.getChannelPointer (1) : nullptr;
    withFusedLoops ([&] { run (l, r, numSamples); });
}

void PedalOdx::run (float* l, float* r, int numSamples) noexcept
{
    const Stereo gain = Stereo::both (G);
    auto c = circuit;
    auto& q = c.biquads;
    auto ramp = push;
    // A ramp at rest returns the same value for every sample, so the loop can read current without
    // stepping it.
    const bool steady = ramp.countdown == 0;
    // Each pass works on copies of its stages, which stay in registers over the loop.
    auto preFilter = c.preFilter, opAmpPole = c.opAmpPole;
    auto postLowPass = c.postLowPass;
    auto dc = c.dc;
    auto bassPeak = q[bass], trebleShelf = q[treble], shelf = q[pushShelf], mid = q[midPeak], lowPass = q[output];
    auto opAmp = [&] (Stereo in) KORVEX_INLINE_LAMBDA
    {
        // Subtracting the low-pass leaves the part above about 720 Hz. Bass therefore passes at
        // about unity gain while the highs get up to 1 + G.
        const Stereo h = in - preFilter.process (in);
        return opAmpPole.process (in + gain * h);
    };
    auto toneAndOutput = [&] (Stereo x) KORVEX_INLINE_LAMBDA
    {
        const Stereo v = postLowPass.process (dc.process (x));
        const Stereo a = shelf.processShortFeedback (trebleShelf.processShortFeedback (bassPeak.processShortFeedback (v)));
        // The mid peak runs even when p is 0, so its state already follows the signal when a fade
        // starts.
        const Stereo b = mid.processShortFeedback (a);
        const Stereo p = Stereo::both (steady ? ramp.current : ramp.next());
        return lowPass.processShortFeedback (a + p * (b - a));
    };
    auto clip = [&c] (Stereo* x, int m) { c.tanh.process (x, m); };
    forEachStereoChunkPipelined (l, r, numSamples, std::tie (opAmp, toneAndOutput), std::tie (clip));
    c.preFilter = preFilter, c.opAmpPole = opAmpPole;
    c.postLowPass = postLowPass, c.dc = dc;
    q[bass] = bassPeak, q[treble] = trebleShelf, q[pushShelf] = shelf, q[midPeak] = mid, q[output] = lowPass;
    flushTinyStates (c.preFilter, c.opAmpPole, c.postLowPass, c.dc, q[bass], q[treble], q[pushShelf], q[midPeak], q[output]);
    circuit = c;
    // Without this a fade would start over from the same point in the next block.
    push = ramp;
}
} // namespace drovak::dsp
