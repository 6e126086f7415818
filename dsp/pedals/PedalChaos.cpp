/*
 * A two-mode distortion: filters and gain feed a first clipper, a middle stage feeds a second one,
 * and an equaliser with a closing low-pass shapes the result. update turns the knobs into
 * coefficients, gain and clipper shapes for the chosen mode, and process runs the loop for that
 * mode on the oversampled block. Each mode has a plain and a paired loop holding the same stages
 * in the same order, so a change to the sound belongs in both. The loops work on a local copy of
 * the circuit and write it back at the end.
 */
#include "dsp/pedals/PedalChaos.h"

namespace drovak::dsp
{
void PedalChaos::prepare (double rate, int maxBlock)
{
    PedalBase::prepare (rate, maxBlock, 2);
    const double fs = oversampledRate();
    // One-pole coefficients per oversampled sample: time constants of 1/500 s = 2 ms for attack
    // and 1/22.222 s = 45 ms for release. Only the crush loops use them.
    attack = std::exp (-500.0 / fs);
    release = std::exp (-22.222 / fs);
    circuit.biquads[output].design (&designLowPassBiquad, fs, 11000.0, 0.707);
    circuit.dc1.prepare (fs);
    circuit.dc2.prepare (fs);
    // Also makes the next update redesign the filters for the new rate, even when no knob has
    // moved, because the cache compares the reset count.
    reset();
}

void PedalChaos::reset()
{
    PedalBase::reset();
    auto& c = circuit;
    for (auto& q : c.biquads)
        q.clear();
    c.stage1.clear();
    c.stage2.clear();
    c.dc1.clear();
    c.dc2.clear();
    c.envelope = Stereo::both (0.0);
}

void PedalChaos::update (float distortion, float low, float high, float levelKnob, float mixKnob, bool crushOn)
{
    if (! cache.changed (resetCount, distortion, low, high, levelKnob, mixKnob, crushOn))
        return;
    const double fs = oversampledRate();
    const double d = std::clamp (distortion, 0.0f, 1.0f), lo = std::clamp (low, 0.0f, 1.0f), hi = std::clamp (high, 0.0f, 1.0f);
    crush = crushOn;
    // Starts from the coefficients in use, so a slot that a branch does not design would keep its
    // present ones.
    std::array<BiquadCoefficients64, numSlots> first;
    for (size_t k = 0; k < numSlots; ++k)
        first[k] = circuit.biquads[k].coefficients();
    if (! crush)
    {
        // Rises from 6 to 186, slowly at first: d = 0.5 gives about 48. The normal loops apply
        // half of it.
        G = static_cast<float> (6.0 + 180.0 * std::pow (d, 2.1));
        designHighPassBiquad (first[pre1], fs, 40.0, 0.707);
        designPeakingBiquad (first[pre2], fs, 1000.0, 0.8, 6.0);
        designLowPassBiquad (first[pre3], fs, 9000.0, 0.707);
        // The tone knobs are centred: 0.5 gives 0, the ends -15 and +15. The high knob moves the
        // two neighbouring peaks below together.
        designPeakingBiquad (first[eq1], fs, 86.8, 1.1, 30.0 * lo - 15.0);
        designPeakingBiquad (first[eq2], fs, 958.5, 2.2, 30.0 * hi - 15.0);
        designPeakingBiquad (first[eq3], fs, 1278.6, 2.2, 30.0 * hi - 15.0);
        // The normal loops do not run these three slots; resetting them drops the crush settings.
        for (const Slot s : { eq4, eq5, eq6 })
            first[s] = {};
        designLowPassBiquad (first[output], fs, 11000.0, 0.707);
        circuit.stage1.setShape (0.015, 0.08), circuit.stage2.setShape (0.0, 0.04);
    }
    else
    {
        G = static_cast<float> (10.0 + 240.0 * std::pow (d, 1.7));
        // Stays 0 up to hi = 0.45, then climbs to 1 at hi = 1. The eq5 gain below follows it along
        // a smooth S-curve from 4.5 down to 1.5: hi = 0.725 gives f = 0.5 and 4.5 - 6 * 0.25 = 3.
        const double f = std::clamp ((hi - 0.45) / 0.55, 0.0, 1.0);
        designHighPassBiquad (first[pre1], fs, 106.0, 0.707);
        designPeakingBiquad (first[pre2], fs, 1000.0, 1.1, 20.0);
        designLowPassBiquad (first[pre3], fs, 8500.0, 0.707);
        designPeakingBiquad (first[eq4], fs, 105.0, 1.8, 6.5);
        designPeakingBiquad (first[eq5], fs, 4898.0, 1.1, 4.5 - (9.0 - 6.0 * f) * f * f);
        designPeakingBiquad (first[eq1], fs, 105.0, 3.1, 32.0 * lo - 16.0);
        designPeakingBiquad (first[eq2], fs, 300.0, 0.7, 16.0 * lo - 5.0);
        designPeakingBiquad (first[eq3], fs, 1600.0, 0.7, 12.0 * hi - 3.0);
        designHighShelfBiquad (first[eq6], fs, 5200.0, 13.2 * hi - 6.6, 0.55);
        designLowPassBiquad (first[output], fs, std::clamp (7500.0 + 3000.0 * hi, 10.0, 0.49 * fs), 0.707);
        circuit.stage1.setShape (0.045, 0.06), circuit.stage2.setShape (0.0, 0.12);
    }
    for (size_t s = 0; s < numSlots; ++s)
        circuit.biquads[s].setCoefficients (first[s]);
    // The knob spans 0.8 of a decade, or 16 dB, before a fixed factor for each mode: about 0.028
    // to 0.177 in normal mode and 0.070 to 0.438 in crush. The base glides towards this value.
    levelTarget = std::pow (10.0f, 0.8f * std::clamp (levelKnob, 0.0f, 1.0f) - 0.685f) * (crush ? 0.33648f : 0.13572f);
    mixTarget = std::clamp (mixKnob, 0.0f, 1.0f);
}

// Goes through the stereo form so that both give the same curve.
double PedalChaos::deadZone (double r) noexcept { return deadZone (Stereo::both (r)).left(); }

Stereo PedalChaos::deadZone (Stereo r) noexcept
{
    // A rounded version of max(|r| - 0.055, 0), with the sign put back at the end. The subtracted
    // constant is the curve's own value at r = 0, so both halves meet at zero without a step. An
    // input of 0.055 gives about 0.011 and an input of 1 about 0.941. Changing 0.055 or 0.03025
    // means recomputing that constant.
    const Stereo e = abs (r) - 0.055;
    const Stereo z = 0.5 * (e + sqrt (e * e + 0.03025 * 0.03025)) - 0.00388496;
    const Stereo zero = Stereo::both (0.0);
    return select (r > zero, z, select (r < zero, -z, zero));
}

void PedalChaos::process (const juce::dsp::AudioBlock<float>& block, int numSamples, int numChannels)
{
    float* r = numChannels > 1 ? block.getChannelPointer (1) : nullptr;
    float* l = block.getChannelPointer (0);
#if KORVEX_STAGGERED_BIQUADS
    if (stereo_kernels::fusedActive())
    {
        if (crush)
            runCrushPaired (l, r, numSamples);
        else
            runNormalPaired (l, r, numSamples);
        return;
    }
#endif
    // One loop per copy: their stages then stay in registers.
    auto run = [] (auto&& body)
    {
#if KORVEX_STAGGERED_BIQUADS
        runBaselineCopy (body); // the AVX2/FMA copy is the paired one
#else
        withFusedLoops (body);
#endif
    };
    if (crush)
        run ([&] { runCrush (l, r, numSamples); });
    else
        run ([&] { runNormal (l, r, numSamples); });
}

// The signal goes through input, clip1, between, clip2 and eqAndOutput. The clippers work on runs
// of samples directly in c, so their state needs no copying back, unlike the filters and DC
// blockers held in locals.
void PedalChaos::runNormal (float* l, float* r, int numSamples) noexcept
{
    const Stereo halfGain = Stereo::both (0.5 * G);
    auto c = circuit;
    auto& q = c.biquads;
    // Each pass works on copies of its stages, which stay in registers over the loop.
    auto p1 = q[pre1], p2 = q[pre2], p3 = q[pre3];
    auto dc1 = c.dc1, dc2 = c.dc2;
    auto e1 = q[eq1], e2 = q[eq2], e3 = q[eq3], lowPass = q[output];
    auto input = [&] (Stereo x) KORVEX_INLINE_LAMBDA { return halfGain * p3.process (p2.process (p1.process (x))); };
    auto between = [&] (Stereo x) KORVEX_INLINE_LAMBDA
    {
        const Stereo u = dc1.process (x);
        // The straight 0.228 path keeps quiet signals alive inside the dead zone: the slope is
        // about 0.37 near zero and approaches 2.47 for large inputs.
        return 2.242 * deadZone (u) + 0.228 * u;
    };
    auto eqAndOutput = [&] (Stereo x) KORVEX_INLINE_LAMBDA { return lowPass.process (e3.process (e2.process (e1.process (dc2.process (x))))); };
    auto clip1 = [&c] (Stereo* x, int m) { c.stage1.process (x, m); };
    auto clip2 = [&c] (Stereo* x, int m) { c.stage2.process (x, m); };
    forEachStereoChunkPipelined (l, r, numSamples, std::tie (input, between, eqAndOutput), std::tie (clip1, clip2));
    // The locals have to be back in c before the flush, and the flush done before c replaces
    // circuit; a stage left out here would restart every block from its old state.
    q[pre1] = p1, q[pre2] = p2, q[pre3] = p3;
    c.dc1 = dc1, c.dc2 = dc2, q[eq1] = e1, q[eq2] = e2, q[eq3] = e3, q[output] = lowPass;
    flushTinyStates (c.dc1, c.dc2, q[pre1], q[pre2], q[pre3], q[eq1], q[eq2], q[eq3], q[output]);
    circuit = c;
}

// Differs from the normal loop in its middle stage, a plain gain with no dead zone, and in the
// level-dependent divider ahead of the equaliser.
void PedalChaos::runCrush (float* l, float* r, int numSamples) noexcept
{
    const Stereo gain = Stereo::both (G), attackLanes = Stereo::both (attack), releaseLanes = Stereo::both (release);
    auto c = circuit;
    auto& q = c.biquads;
    auto p1 = q[pre1], p2 = q[pre2], p3 = q[pre3];
    auto dc1 = c.dc1, dc2 = c.dc2;
    auto envelope = c.envelope;
    auto e1 = q[eq1], e2 = q[eq2], e3 = q[eq3], e4 = q[eq4], e5 = q[eq5], e6 = q[eq6], lowPass = q[output];
    auto input = [&] (Stereo x) KORVEX_INLINE_LAMBDA { return 0.45 * (gain * p3.process (p2.process (p1.process (x)))); };
    auto between = [&] (Stereo x) KORVEX_INLINE_LAMBDA { return 2.4 * dc1.process (x); };
    auto eqAndOutput = [&] (Stereo b) KORVEX_INLINE_LAMBDA
    {
        const Stereo level = abs (b);
        // Each channel follows its own level, with the attack coefficient while the envelope is
        // below it and the release coefficient otherwise. The envelope starts at 0 and moves
        // towards absolute values, so it does not go negative and the divisor below stays at 1 or
        // more: an envelope of 1 divides by 1.55.
        envelope = level + (envelope - level) * select (envelope < level, attackLanes, releaseLanes);
        const Stereo o = e5.process (e4.process (dc2.process (b / (1.0 + 0.55 * envelope))));
        return lowPass.process (e6.process (e3.process (e2.process (e1.process (o)))));
    };
    auto clip1 = [&c] (Stereo* x, int m) { c.stage1.process (x, m); };
    auto clip2 = [&c] (Stereo* x, int m) { c.stage2.process (x, m); };
    forEachStereoChunkPipelined (l, r, numSamples, std::tie (input, between, eqAndOutput), std::tie (clip1, clip2));
    q[pre1] = p1, q[pre2] = p2, q[pre3] = p3;
    c.dc1 = dc1, c.dc2 = dc2, c.envelope = envelope;
    q[eq1] = e1, q[eq2] = e2, q[eq3] = e3, q[eq4] = e4, q[eq5] = e5, q[eq6] = e6, q[output] = lowPass;
    c.envelope = flushTiny (c.envelope);
    flushTinyStates (c.dc1, c.dc2, q[pre1], q[pre2], q[pre3], q[eq1], q[eq2], q[eq3], q[eq4], q[eq5], q[eq6], q[output]);
    circuit = c;
}

#if KORVEX_STAGGERED_BIQUADS
// The normal chain with its biquads taken two at a time. Filters left over from the pairs, and the
// DC blocker, run in the stages before or after them, and same fills an end that has nothing to
// do.
void PedalChaos::runNormalPaired (float* l, float* r, int numSamples) noexcept
{
    const Stereo halfGain = Stereo::both (0.5 * G);
    auto c = circuit;
    auto& q = c.biquads;
    auto p3 = q[pre3];
    auto dc1 = c.dc1, dc2 = c.dc2;
    auto same = [] (Stereo x) KORVEX_INLINE_LAMBDA { return x; };
    auto gainStage = [&] (Stereo x) KORVEX_INLINE_LAMBDA { return halfGain * p3.process (x); };
    auto between = [&] (Stereo x) KORVEX_INLINE_LAMBDA
    {
        const Stereo u = dc1.process (x);
        return 2.242 * deadZone (u) + 0.228 * u;
    };
    auto dcBlock = [&] (Stereo x) KORVEX_INLINE_LAMBDA { return dc2.process (x); };
    StaggeredBiquadChain<1, decltype (same), decltype (gainStage)> input { {}, same, gainStage };
    StaggeredBiquadChain<2, decltype (dcBlock), decltype (same)> eqAndOutput { {}, dcBlock, same };
    input.pairs[0].load (q[pre1], q[pre2]);
    eqAndOutput.pairs[0].load (q[eq1], q[eq2]);
    eqAndOutput.pairs[1].load (q[eq3], q[output]);
    auto clip1 = [&c] (Stereo* x, int m) { c.stage1.process (x, m); };
    auto clip2 = [&c] (Stereo* x, int m) { c.stage2.process (x, m); };
    forEachStereoChunkPipelined (l, r, numSamples, std::tie (input, between, eqAndOutput), std::tie (clip1, clip2));
    // Paired filters carry their state inside the pairs during the loop and return it here. p3,
    // dc1 and dc2 are captured by reference, so theirs comes back through the locals.
    input.pairs[0].store (q[pre1], q[pre2]);
    eqAndOutput.pairs[0].store (q[eq1], q[eq2]);
    eqAndOutput.pairs[1].store (q[eq3], q[output]);
    q[pre3] = p3, c.dc1 = dc1, c.dc2 = dc2;
    flushTinyStates (c.dc1, c.dc2, q[pre1], q[pre2], q[pre3], q[eq1], q[eq2], q[eq3], q[output]);
    circuit = c;
}

// The crush chain in pairs. Seven filters follow the divider, so three pairs take six and the
// output low-pass runs as the closing stage.
void PedalChaos::runCrushPaired (float* l, float* r, int numSamples) noexcept
{
    const Stereo gain = Stereo::both (G), attackLanes = Stereo::both (attack), releaseLanes = Stereo::both (release);
    auto c = circuit;
    auto& q = c.biquads;
    auto p3 = q[pre3];
    auto dc1 = c.dc1, dc2 = c.dc2;
    auto envelope = c.envelope;
    auto lowPass = q[output];
    auto same = [] (Stereo x) KORVEX_INLINE_LAMBDA { return x; };
    auto gainStage = [&] (Stereo x) KORVEX_INLINE_LAMBDA { return 0.45 * (gain * p3.process (x)); };
    auto between = [&] (Stereo x) KORVEX_INLINE_LAMBDA { return 2.4 * dc1.process (x); };
    auto divider = [&] (Stereo b) KORVEX_INLINE_LAMBDA
    {
        const Stereo level = abs (b);
        envelope = level + (envelope - level) * select (envelope < level, attackLanes, releaseLanes);
        return dc2.process (b / (1.0 + 0.55 * envelope));
    };
    auto lowPassStage = [&] (Stereo x) KORVEX_INLINE_LAMBDA { return lowPass.process (x); };
    StaggeredBiquadChain<1, decltype (same), decltype (gainStage)> input { {}, same, gainStage };
    StaggeredBiquadChain<3, decltype (divider), decltype (lowPassStage)> eqAndOutput { {}, divider, lowPassStage };
    input.pairs[0].load (q[pre1], q[pre2]);
    // The pairs follow the order of the plain loop: eq4 and eq5 come first, then eq1, eq2, eq3 and
    // eq6. Load and store must name the same slots, or filters would swap states between blocks.
    eqAndOutput.pairs[0].load (q[eq4], q[eq5]);
    eqAndOutput.pairs[1].load (q[eq1], q[eq2]);
    eqAndOutput.pairs[2].load (q[eq3], q[eq6]);
    auto clip1 = [&c] (Stereo* x, int m) { c.stage1.process (x, m); };
    auto clip2 = [&c] (Stereo* x, int m) { c.stage2.process (x, m); };
    forEachStereoChunkPipelined (l, r, numSamples, std::tie (input, between, eqAndOutput), std::tie (clip1, clip2));
    input.pairs[0].store (q[pre1], q[pre2]);
    eqAndOutput.pairs[0].store (q[eq4], q[eq5]);
    eqAndOutput.pairs[1].store (q[eq1], q[eq2]);
    eqAndOutput.pairs[2].store (q[eq3], q[eq6]);
    q[pre3] = p3, q[output] = lowPass, c.dc1 = dc1, c.dc2 = dc2, c.envelope = flushTiny (envelope);
    flushTinyStates (c.dc1, c.dc2, q[pre1], q[pre2], q[pre3], q[eq1], q[eq2], q[eq3], q[eq4], q[eq5], q[eq6], q[output]);
    circuit = c;
}
#endif
} // namespace drovak::dsp
