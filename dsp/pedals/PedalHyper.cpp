/*
 * Runs a fuzz at eight times the sample rate: a gained input stage, a hard clipper, then DC
 * removal, two shelves and a low-pass. update turns the knob values into gains, a bias and filter
 * designs, and process reads these to pick one of four compiled variants of run. run works on a
 * copy of circuit and stores it back at the end, so the filter states carry over from block to
 * block. prepare has to come first, since update designs its filters for the oversampled rate.
 */
#include "dsp/pedals/PedalHyper.h"

namespace drovak::dsp
{
void PedalHyper::prepare (double rate, int maxBlock)
{
    PedalBase::prepare (rate, maxBlock, 3);
    const double fs = oversampledRate();
    auto& c = circuit;
    c.burnBandPass.design (&designBandPassBiquad, fs, 1700.0, 0.55);
    for (auto* dc : { &c.rectifierDc, &c.preClipDc, &c.postClipDc })
        dc->prepare (fs);
    c.outputLowPass.sampleRate = fs;
    c.outputLowPass.setCorner (7000.0);
    reset();
}

void PedalHyper::reset()
{
    PedalBase::reset();
    auto& c = circuit;
    for (auto* q : { &c.burnBandPass, &c.preClipShelf, &c.bassShelf, &c.trebleShelf })
        q->clear();
    for (auto* dc : { &c.rectifierDc, &c.preClipDc, &c.postClipDc })
        dc->clear();
    c.clip.clear();
    c.outputLowPass.clear();
}

void PedalHyper::update (float fuzz, float tone, float burn, float mixKnob, bool squareOn)
{
    // resetCount takes part in the comparison, so the first call after a reset recomputes even
    // when the knobs have not moved.
    if (! cache.changed (resetCount, fuzz, tone, burn, mixKnob, squareOn))
        return;
    const double fs = oversampledRate();
    const float f = std::clamp (fuzz, 0.0f, 1.0f), t = std::clamp (tone, 0.0f, 1.0f);
    square = squareOn;
    B = 0.75f * std::clamp (burn, 0.0f, 1.0f);
    // G runs from 4 to 400 and G2 from 8 to 228. The powers keep the lower half of the knob
    // gentle: at 0.5 G is only about 90.
    G = 4.0f + 396.0f * std::pow (f, 2.2f);
    G2 = 8.0f + 220.0f * std::pow (f, 1.9f);
    const float m = std::clamp (f / 0.85f, 0.0f, 1.0f);
    // Falls smoothly from 0.16 at zero fuzz to 0.01 at 0.85 and stays there above. Halfway, m =
    // 0.5 gives 0.16 - 0.3 * 0.25 = 0.085.
    bias = 0.16f - (0.45f - 0.3f * m) * m * m;
    // Outside the square voicing the tone knob sweeps the corner exponentially, from about 163 Hz
    // through 2366 Hz at 0.5 to about 34 kHz. In it the corner is fixed and the knob moves the two
    // shelves instead.
    const double corner = square ? 8500.0 : 2366.0 * std::pow (2.0, 7.72 * (t - 0.5));
    auto& c = circuit;
    c.bassShelf.design (&designLowShelfBiquad, fs, 300.0, square ? 3.0 - 6.0 * t : 0.0, 0.7);
    c.trebleShelf.design (&designHighShelfBiquad, fs, 1600.0, square ? 24.0 * t - 16.0 : 0.0, 0.7);
    c.outputLowPass.setCorner (corner, 5.0);
    c.preClipShelf.design (&designLowShelfBiquad, fs, 280.0, square ? 0.0 : -10.0, 0.6);
    levelTarget = square ? 0.16484371f : 0.15333712f;
    mixTarget = std::clamp (mixKnob, 0.0f, 1.0f);
}

void PedalHyper::process (const juce::dsp::AudioBlock<float>& block, int numSamples, int numChannels)
{
    float* l = block.getChannelPointer (0);
    float* r = numChannels > 1 ? block.getChannelPointer (1) : nullptr;
    // At this threshold the blend would be 0.99996 dry and 0.00017 wet, so leaving the rectifier
    // out of the loop changes next to nothing.
    const bool burn = B > 1.0e-4f;
    // One loop per copy: their stages then stay in registers.
    if (square && burn)
        withFusedLoops ([&] { run<true, true> (l, r, numSamples); });
    else if (square)
        withFusedLoops ([&] { run<true, false> (l, r, numSamples); });
    else if (burn)
        withFusedLoops ([&] { run<false, true> (l, r, numSamples); });
    else
        withFusedLoops ([&] { run<false, false> (l, r, numSamples); });
}

template <bool squareMode, bool burn>
void PedalHyper::run (float* l, float* r, int numSamples) noexcept
{
    const Stereo gain = Stereo::both (G), squareGain = Stereo::both (G2), squareBias = Stereo::both (bias);
    const Stereo dry = Stereo::both (1.0 - 0.4 * B), wet = Stereo::both (1.7 * B);
    auto c = circuit;
    // Outside the square voicing both shelves sit at 0 dB.
    const bool shelved = ! (c.bassShelf.passes() && c.trebleShelf.passes());
    // Each pass works on copies of its stages, which stay in registers over the loop.
    auto burnBandPass = c.burnBandPass, preClipShelf = c.preClipShelf;
    auto rectifierDc = c.rectifierDc, preClipDc = c.preClipDc;
    auto postClipDc = c.postClipDc;
    auto outputLowPass = c.outputLowPass;
    auto bassShelf = c.bassShelf, trebleShelf = c.trebleShelf;
    // A full-wave rectifier rounded near zero (the octave-up), band-passed and blended in.
    auto burnBlend = [&] (Stereo s) KORVEX_INLINE_LAMBDA
    {
        if constexpr (! burn)
            return s;
        // Zero stays zero, 0.02 gives 2 * (0.025 - 0.015) = 0.02, and large inputs approach 2|s| -
        // 0.03. The rectified signal has a DC part, which rectifierDc takes out ahead of the
        // band-pass.
        const Stereo rectified = 2.0 * (sqrt (s * s + 0.015 * 0.015) - 0.015);
        const Stereo b = burnBandPass.processShortFeedback (rectifierDc.process (rectified));
        return dry * s + wet * b;
    };
    auto input = [&] (Stereo x) KORVEX_INLINE_LAMBDA
    {
        // The bias is added after the gain, so it shifts the clipper's working point by the same
        // amount whatever G2 is.
        if constexpr (! squareMode)
            return gain * burnBlend (preClipDc.process (preClipShelf.processShortFeedback (x)));
        else
            return squareGain * burnBlend (x) + squareBias;
    };
    auto clip = [&c] (Stereo* x, int m) { c.clip.process (x, m); };
    // A loop with the shelves and one without: the one without then holds their states nowhere.
    auto runWith = [&] (auto withShelves) KORVEX_INLINE_LAMBDA
    {
        auto output = [&] (Stereo x) KORVEX_INLINE_LAMBDA
        {
            const Stereo u = postClipDc.process (x);
            if constexpr (decltype (withShelves)::value)
                return outputLowPass.process (trebleShelf.processShortFeedback (bassShelf.processShortFeedback (u)));
            else
                return outputLowPass.process (u);
        };
        forEachStereoChunkPipelined (l, r, numSamples, std::tie (input, output), std::tie (clip));
    };
    if (shelved)
        runWith (std::true_type {});
    else
        runWith (std::false_type {});
    c.burnBandPass = burnBandPass, c.preClipShelf = preClipShelf, c.rectifierDc = rectifierDc, c.preClipDc = preClipDc;
    c.postClipDc = postClipDc, c.outputLowPass = outputLowPass, c.bassShelf = bassShelf, c.trebleShelf = trebleShelf;
    flushTinyStates (c.burnBandPass, c.rectifierDc, c.preClipShelf, c.preClipDc, c.postClipDc, c.bassShelf, c.trebleShelf, c.outputLowPass);
    // Has to follow the write-back and the flush: the clipper ran inside c, but the other stages
    // ran as separate copies.
    circuit = c;
}
} // namespace drovak::dsp
