#include "dsp/pedals/PedalSwole.h"

namespace drovak::dsp
{
void PedalSwole::prepare (double rate, int maxBlock)
{
    PedalBase::prepare (rate, maxBlock, 3);
    const double fs = oversampledRate();
    toneStackRate = fs;
    auto& c = circuit;
    const std::pair<StereoOnePole*, double> corners[] { { &c.input30, 30.0 }, { &c.coupling1, 35.0 }, { &c.coupling2, 35.0 },
                                                         { &c.lowPass1, 5200.0 }, { &c.lowPass2, 5200.0 }, { &c.output9000, 9000.0 } };
    for (auto [p, fc] : corners)
    {
        p->sampleRate = fs;
        p->clear();
        p->setCorner (fc);
    }
    for (auto* dc : { &c.dc1, &c.dc2 })
        dc->prepare (fs);
    c.dc3.prepare (fs);
    c.crunchStage.setShape (0.0, 0.0);
    c.stage1.setShape (0.0, 0.04);
    c.stage2.setShape (0.0, 0.04);
    lastFilter = lastScoop = -1.0f;
    reset();
}

void PedalSwole::reset()
{
    PedalBase::reset();
    auto& c = circuit;
    for (auto* p : { &c.input30, &c.coupling1, &c.coupling2, &c.lowPass1, &c.lowPass2, &c.output9000 })
        p->clear();
    for (auto* t : { &c.crunchStage, &c.stage1, &c.stage2 })
        t->clear();
    for (auto* dc : { &c.dc1, &c.dc2 })
        dc->clear();
    c.dc3.clear();
    c.toneStack.clear();
}

void PedalSwole::update (float sustain, float filter, float loudness, float mixKnob, bool crunchOn, bool scoop)
{
    if (! cache.changed (resetCount, sustain, filter, loudness, mixKnob, crunchOn, scoop))
        return;
    S = std::pow (10.0f, 2.2f * std::clamp (sustain, 0.0f, 1.0f) - 2.2f);
    const float f = std::clamp (filter, 0.0f, 1.0f), q = scoop ? 1.0f : 0.0f;
    if (f != lastFilter || q != lastScoop)
    {
        lastFilter = f;
        lastScoop = q;
        updateToneStack (f, scoop);
    }
    const float table[2][2] { { 0.13735f, 0.31953f }, { 0.11224f, 0.2278f } };
    levelTarget = std::pow (10.0f, 0.8f * std::clamp (loudness, 0.0f, 1.0f) - 0.6f) * table[crunchOn ? 1 : 0][scoop ? 1 : 0];
    mixTarget = std::clamp (mixKnob, 0.0f, 1.0f);
    crunch = crunchOn;
}

PedalSwole::Analog PedalSwole::toneStackAnalog (double x, bool scoop) noexcept
{
    // Legs of the filter pot, kept at 100 ohm or more; k is the 56k branch, gone with scoop.
    const double Rb = std::max (100.0, 100000.0 * x), Ra = std::max (100.0, 100000.0 * (1.0 - x));
    const double k = scoop ? 0.0 : 1.0 / 56000.0;
    const double g = 0.001833 * k + 7.26e-5 * k;
    Analog a;
    a.p0 = (((Rb + 39000.0) * k + 1.0) * Ra + 22000.0 * k * Rb) * 100000.0 + 8.58e13 * k + 2.2e9;
    a.p1 = ((g * Rb + 2.8314 * k) * Ra + 22000.0 * 0.001833 * k * Rb) * 100000.0 + 7.26 * (Rb + Ra) + 283140.0;
    a.p2 = 0.01330758 * Rb * (k * Ra + 1.0);
    a.q0 = (100000.0 * k * Rb + 3.9e9 * k + 139000.0) * Ra + 8.58e13 * k + (2.2e9 * k + 122000.0) * Rb + Ra * Rb + 6.958e9;
    a.q1 = ((100000.0 * g + 0.001833 + 7.26e-5) * Rb + 193.3914 + 283140.0 * k) * Ra + (100000.0 * 22000.0 * 0.001833 * k + 230.886) * Rb + 4315740.0;
    a.q2 = (0.01330758 * k * Rb + 0.01330758) * Ra + 0.01330758 * Rb + 1.330758e-7 * Ra * Rb;
    return a;
}

void PedalSwole::updateToneStack (float filter, bool scoop)
{
    const auto a = toneStackAnalog (filter, scoop);
    const double c = 2.0 * toneStackRate, c2 = c * c;
    const double D = a.q0 + a.q1 * c + a.q2 * c2;
    BiquadCoefficients64 z;
    z.b0 = (a.p0 + a.p1 * c + a.p2 * c2) / D;
    z.b1 = 2.0 * (a.p0 - a.p2 * c2) / D;
    z.b2 = (a.p0 - a.p1 * c + a.p2 * c2) / D;
    z.a1 = 2.0 * (a.q0 - a.q2 * c2) / D;
    z.a2 = (a.q0 - a.q1 * c + a.q2 * c2) / D;
    circuit.toneStack.setCoefficients (z);
}

void PedalSwole::process (const juce::dsp::AudioBlock<float>& block, int numSamples, int numChannels)
{
    float* r = numChannels > 1 ? block.getChannelPointer (1) : nullptr;
    float* l = block.getChannelPointer (0);
    // One loop per copy: their stages then stay in registers.
    if (crunch)
        withFusedLoops ([&] { run<true> (l, r, numSamples); });
    else
        withFusedLoops ([&] { run<false> (l, r, numSamples); });
}

template <bool crunched>
void PedalSwole::run (float* l, float* r, int numSamples) noexcept
{
    auto c = circuit;
    // Each pass works on copies of its stages, which stay in registers over the loop.
    auto input30 = c.input30;
    auto coupling1 = c.coupling1;
    auto lowPass1 = c.lowPass1;
    auto dc1 = c.dc1;
    auto coupling2 = c.coupling2;
    auto lowPass2 = c.lowPass2;
    auto dc2 = c.dc2;
    auto dc3 = c.dc3;
    auto output9000 = c.output9000;
    // x - p (x) for a one-pole p is (1 - g) (x - y), y its state before the step: the difference
    // is taken before the step and (1 - g) joins the gains that follow it.
    auto stepOf = [] (StereoOnePole& p, Stereo x) KORVEX_INLINE_LAMBDA
    {
        const Stereo d = x - p.y;
        p.y = p.y + p.g * d;
        return d;
    };
    // A DC blocker after a one-pole low-pass: its x - x1 is the pole's step g (x - y), so with its
    // state held over g it gives (x - y) + R y1 over g, and g joins the (linear) stages after it.
    auto lowPassAndDc = [&stepOf] (StereoOnePole& p, StereoDcBlocker& dc, Stereo x) KORVEX_INLINE_LAMBDA
    {
        dc.y1 = stepOf (p, x) + dc.R * dc.y1;
        return dc.y1;
    };
    auto rest = [] (const StereoOnePole& p) { return 1.0 - p.g.left(); };
    const double g1 = crunched ? 25.0 : 8.0;
    const Stereo coupled1 = Stereo::both (g1 * rest (coupling1)), coupled2 = Stereo::both (g1 * rest (coupling2) * lowPass1.g.left());
    // The crunch stage's gain of 3, or the sustain gain, joins the input's 6.
    const Stereo inputGain = Stereo::both (6.0 * (crunched ? 3.0 : static_cast<double> (S)) * rest (input30));
    // The output's gain of 3 and the second low-pass's g in the tone stack's numerator.
    auto toneStack = c.toneStack;
    const Stereo numeratorGain = Stereo::both (3.0 * lowPass2.g.left());
    toneStack.b0 = numeratorGain * toneStack.b0, toneStack.b1 = numeratorGain * toneStack.b1, toneStack.b2 = numeratorGain * toneStack.b2;
    auto firstCoupling = [&] (Stereo u) KORVEX_INLINE_LAMBDA
    {
        const Stereo e = u - coupling1.y;
        coupling1.y = coupling1.y + coupling1.g * e;
        return coupled1 * e;
    };
    auto between = [&] (Stereo x) KORVEX_INLINE_LAMBDA { return coupled2 * stepOf (coupling2, lowPassAndDc (lowPass1, dc1, x)); };
    auto output = [&] (Stereo x) KORVEX_INLINE_LAMBDA
    {
        // The tone stack's output passes through float, as it always has.
        const Stereo y = roundedToFloat (toneStack.processShortFeedback (lowPassAndDc (lowPass2, dc2, x)));
        return output9000.process (dc3.process (y));
    };
    auto clip1 = [&c] (Stereo* x, int m) { c.stage1.process (x, m); };
    auto clip2 = [&c] (Stereo* x, int m) { c.stage2.process (x, m); };
    if constexpr (crunched)
    {
        auto input = [&] (Stereo in) KORVEX_INLINE_LAMBDA { return inputGain * stepOf (input30, in); };
        const Stereo sustainGain = Stereo::both (S);
        auto sustained = [&] (Stereo x) KORVEX_INLINE_LAMBDA { return firstCoupling (sustainGain * x); };
        auto crunchClip = [&c] (Stereo* x, int m) { c.crunchStage.process (x, m); };
        forEachStereoChunkPipelined (l, r, numSamples, std::tie (input, sustained, between, output), std::tie (crunchClip, clip1, clip2));
    }
    else
    {
        auto inputAndCoupling = [&] (Stereo in) KORVEX_INLINE_LAMBDA { return firstCoupling (inputGain * stepOf (input30, in)); };
        forEachStereoChunkPipelined (l, r, numSamples, std::tie (inputAndCoupling, between, output), std::tie (clip1, clip2));
    }
    c.input30 = input30, c.coupling1 = coupling1;
    c.lowPass1 = lowPass1, c.dc1 = dc1, c.coupling2 = coupling2;
    c.lowPass2 = lowPass2, c.dc2 = dc2, c.dc3 = dc3, c.output9000 = output9000;
    c.toneStack.s1 = toneStack.s1, c.toneStack.s2 = toneStack.s2;
    flushTinyStates (c.input30, c.coupling1, c.coupling2, c.lowPass1, c.lowPass2, c.output9000, c.dc1, c.dc2, c.dc3, c.toneStack);
    circuit = c;
}
} // namespace drovak::dsp
