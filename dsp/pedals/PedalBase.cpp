/*
 * Wraps a pedal's own process step in the handling around it: input clean-up, oversampling, level,
 * mix and a click-free on/off fade. processBlock cuts a buffer into pieces that fit the prepared
 * buffers, and processPiece takes one piece up to the oversampled rate, through process and
 * shapeWet, and back down before it blends with the dry input. Filter states, glides and fades
 * carry over from piece to piece. prepare has to come before processing; after reset, the next
 * piece that is processed starts mix and level at their targets.
 */
#include "dsp/pedals/PedalBase.h"

#include "dsp/pedals/PedalBaseKernels.h"

#if KORVEX_STEREO_KERNELS
 #include <emmintrin.h>
#endif

namespace drovak::dsp
{
namespace
{
// Out-of-range input (NaN, infinities, absurd levels) would stay in the oversampler's filters for
// good; it becomes silence or the nearest sane level before any state sees it.
KORVEX_AUDIO_THREAD void sanitise (float* x, int n) noexcept
{
    constexpr float limit = 64.0f;
    auto fix = [] (float* y, int m)
    {
        for (int i = 0; i < m; ++i)
        {
            const float v = y[i];
            // Written as a negated <= because comparisons with NaN are false: NaN enters the
            // branch, fails both sign tests and becomes 0, while +Inf becomes 64 and -100 becomes
            // -64.
            if (! (std::abs (v) <= limit))
                y[i] = v > 0.0f ? limit : (v < 0.0f ? -limit : 0.0f);
        }
    };
    int i = 0;
#if KORVEX_STEREO_KERNELS
    // Four at a time, looked at one by one only when one of them is out of range.
    const __m128 magnitude = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff)), ceiling = _mm_set1_ps (limit);
    // A NaN lane also fails the comparison, so its group goes to fix. The one to three samples
    // left over go through fix directly.
    for (; i + 4 <= n; i += 4)
        if (_mm_movemask_ps (_mm_cmple_ps (_mm_and_ps (_mm_loadu_ps (x + i), magnitude), ceiling)) != 0xf)
            fix (x + i, 4);
#endif
    fix (x + i, n - i);
}

// A soft ceiling, u / (1 + (u / ceiling)^4)^(1/4), in float (its rounding lies far below the
// signal). Dividing by a power of two is multiplying by its exact inverse: the same result without
// one of the three divider operations.
struct Limit
{
    float ceiling, inverse;
    bool exactInverse;

    // The power-of-two test rebuilds c from its exponent alone: 4 gives 4 and passes, 3 gives 2
    // and fails. The c > 0 test comes first, so ilogb never sees 0.
    explicit Limit (float c) noexcept
        : ceiling (c), inverse (static_cast<float> (1.0 / c)), exactInverse (c > 0.0f && std::ldexp (1.0f, std::ilogb (c)) == c) {}
    KORVEX_AUDIO_THREAD float operator() (float u) const noexcept
    {
        // At u = ceiling q is 1 and the output is ceiling / 2^(1/4), about 0.84 of the ceiling;
        // well below it the root is close to 1 and u passes nearly unchanged.
        const float q = exactInverse ? u * inverse : u / ceiling, q2 = q * q;
        return u / std::sqrt (std::sqrt (1.0f + q2 * q2));
    }
};

// The DC blocker's y[n] = x[n] - x[n-1] + R y[n-1] four frames at a time: each frame's output from
// the frames' differences and the output before the four, so the feedback waits for one multiply
// and one addition per four frames instead of per frame. R, R^2, R^3, R^4.
struct DcPowers
{
    // Keep this order: members are initialised as declared, and r3 and r4 are worked out from r2.
    Stereo r1, r2, r3, r4;

    explicit DcPowers (Stereo R) noexcept : r1 (R), r2 (R * R), r3 (r2 * R), r4 (r2 * r2) {}
};

// The settled wet path (both glides landed): the DC blocker, the level in double, the limiter in
// float; r null for one channel. The wide kernel does the same operations.
KORVEX_AUDIO_THREAD void settledWet (float* l, float* r, int n, Stereo level, const Limit& limit, StereoDcBlocker& dc) noexcept
{
    // One channel is loaded into both lanes, so the arithmetic needs no mono case; the right
    // lane's result is then dropped.
    const float* right = r != nullptr ? r : l;
    const DcPowers p (dc.R);
    Stereo x1 = dc.x1, y1 = dc.y1;
    auto out = [&] (int i, Stereo y)
    {
        // Level comes before the limiter, so turning it up drives the signal into the ceiling
        // instead of past it.
        const Stereo u = level * y;
        l[i] = limit (static_cast<float> (u.left()));
        if (r != nullptr)
            r[i] = limit (static_cast<float> (u.right()));
    };
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        // All four frames are read before out writes over them, since later differences need the
        // unprocessed samples.
        const Stereo x0 = loadStereo (l, right, i), xa = loadStereo (l, right, i + 1), xb = loadStereo (l, right, i + 2),
                     xc = loadStereo (l, right, i + 3);
        const Stereo d0 = x0 - x1, d1 = xa - x0, d2 = xb - xa, d3 = xc - xb;
        // The e values are the outputs as if y1 were 0; the next line adds the decayed y1. With R
        // = 0.5, y1 = 8, d0 = 1 and d1 = 0: y0 = 1 + 4 = 5, e1 = 0.5, and ya = 0.5 + 0.25 * 8 =
        // 2.5, which is 0.5 * y0.
        const Stereo e1 = d1 + p.r1 * d0, e2 = d2 + p.r1 * e1, e3 = d3 + p.r1 * e2;
        const Stereo y0 = d0 + p.r1 * y1, ya = e1 + p.r2 * y1, yb = e2 + p.r3 * y1, yc = e3 + p.r4 * y1;
        x1 = xc, y1 = yc;
        out (i, y0), out (i + 1, ya), out (i + 2, yb), out (i + 3, yc);
    }
    for (; i < n; ++i)
    {
        const Stereo x = loadStereo (l, right, i), y = x - x1 + p.r1 * y1;
        x1 = x, y1 = y;
        out (i, y);
    }
    dc.x1 = x1, dc.y1 = y1;
}
} // namespace

void PedalBase::prepare (double rate, int maxBlock, int oversamplingLog2)
{
    sampleRate = rate;
    maxBlockSize = std::max (1, maxBlock);
    oversamplingFactor = 1 << oversamplingLog2;

    // The second bound holds the corner below half the sample rate, whatever rate is given.
    inputHighPass.design (rate, std::min (15.0, 0.49 * rate));
    dcBlocker.prepare (oversampledRate());

    oversampler.prepare (maxBlockSize, oversamplingLog2);

    // Mix and level advance once per oversampled sample, the on/off fades once per sample at the
    // host rate, so their time constants use different rates. At 48 kHz, 8 ms is 384 samples.
    mix.coefficient = level.coefficient = static_cast<float> (std::exp (-1.0 / (0.015 * oversampledRate())));
    onOffFade.coefficient = static_cast<float> (std::exp (-1.0 / (0.008 * rate)));
    linearOnOffFade.reset (static_cast<int> (0.008 * rate));
    // A ramp still under way is ended at its target.
    linearOnOffFade.setCurrentAndTargetValue (linearOnOffFade.getTargetValue());

    if (dryBuffer.getNumSamples() != maxBlockSize || dryBuffer.getNumChannels() != 2)
        dryBuffer.setSize (2, maxBlockSize);
    const int oversampledSize = maxBlockSize * oversamplingFactor + 8;
    if (oversampledDryBuffer.getNumSamples() != oversampledSize || oversampledDryBuffer.getNumChannels() != 2)
        oversampledDryBuffer.setSize (2, oversampledSize);
}

void PedalBase::reset()
{
    ++resetCount;
    inputHighPass.clear();
    dcBlocker.clear();
    oversampler.reset();
    // Placeholders: smoothersPending makes processPiece replace them with the targets. The on/off
    // fades restart from 0, so an enabled pedal fades in from the dry signal.
    mix.value = level.value = 1.0f;
    smoothersPending = true;
    onOffFade.value = 0.0f;
    linearOnOffFade.setCurrentAndTargetValue (0.0f);
    oversampledDryBuffer.clear();
}

bool PedalBase::isFullyOff() const noexcept
{
    const float fade = linearMode ? linearOnOffFade.getCurrentValue() : onOffFade.value;
    // The fade may count as off once it is within 1e-5 of 0, but a linear ramp must also have
    // finished, as it can pass through small values while still moving.
    return ! enabled && fade <= 1.0e-5f && (! linearMode || ! linearOnOffFade.isSmoothing());
}

void PedalBase::processBlock (juce::AudioBuffer<float>& buffer)
{
    const int numChannels = std::min (2, buffer.getNumChannels());
    const int numSamples = buffer.getNumSamples();
    if (numChannels == 0 || numSamples == 0 || ! oversampler.isPrepared() || isFullyOff())
        return;

    float* channels[2] {};
    // With maxBlockSize 512, 1000 samples run as 512 and 488. Channels past the second are left as
    // they are.
    for (int start = 0; start < numSamples; start += maxBlockSize)
    {
        for (int c = 0; c < numChannels; ++c)
            channels[c] = buffer.getWritePointer (c, start);
        processPiece (channels, numChannels, std::min (maxBlockSize, numSamples - start));
    }
}

void PedalBase::processPiece (float* const* channels, int numChannels, int numSamples)
{
    const float target = enabled ? 1.0f : 0.0f;
    // Set before the test below, so that isSmoothing already reflects a change of enabled. The
    // test is repeated here because a fade can end in an earlier piece of the same block.
    if (linearMode)
        linearOnOffFade.setTargetValue (target);
    if (isFullyOff())
        return;
    // Decided once per piece: it governs both the dry copy and the blend at the end, which must
    // agree or the blend would read stale samples.
    const bool fullyOn = enabled && (linearMode ? linearOnOffFade.getCurrentValue() : onOffFade.value) == 1.0f
                         && ! (linearMode && linearOnOffFade.isSmoothing());

    if (smoothersPending)
    {
        mix.value = mixTarget;
        level.value = levelTarget;
        smoothersPending = false;
    }

    for (int c = 0; c < numChannels; ++c)
    {
        // Cleaned before the copy, so the dry path is bounded too; copied before the high-pass, so
        // it stays unfiltered.
        sanitise (channels[c], numSamples);
        if (! fullyOn)
            dryBuffer.copyFrom (c, 0, channels[c], numSamples);
    }
    if (! linearMode)
        highPassInput (channels[0], numChannels > 1 ? channels[1] : nullptr, numSamples);

    const auto wet = oversampler.processUp (channels, numChannels, numSamples);
    const int oversampledSamples = numSamples * oversamplingFactor;
    // A mix still gliding towards 1 needs the dry signal as well. The copy is taken after
    // upsampling, at the rate shapeWet mixes at, and before process overwrites the block.
    const bool withDry = mixTarget != 1.0f || mix.value != 1.0f;
    if (withDry)
        for (int c = 0; c < numChannels; ++c)
            oversampledDryBuffer.copyFrom (c, 0, wet.getChannelPointer (static_cast<size_t> (c)), oversampledSamples);

    process (wet, oversampledSamples, numChannels);
    shapeWet (wet, oversampledSamples, numChannels, withDry);
    // No wet block is passed in, so process and shapeWet have to leave their result in the one
    // processUp returned.
    oversampler.processDown (channels, numChannels, numSamples);

    if (fullyOn)
        return;
    for (int i = 0; i < numSamples; ++i)
    {
        // Advanced once per frame, outside the channel loop, so both channels get the same gain.
        // With d = 1, a wet sample of 3 and fade 0.25, the output is 1.5.
        const float fade = linearMode ? linearOnOffFade.getNextValue() : onOffFade.advance (target);
        for (int c = 0; c < numChannels; ++c)
        {
            const float d = dryBuffer.getSample (c, i);
            channels[c][i] = d + fade * (channels[c][i] - d);
        }
    }
}

void PedalBase::highPassInput (float* l, float* r, int numSamples) noexcept
{
    auto hp = inputHighPass;
#if KORVEX_STEREO_KERNELS
    if (r != nullptr && stereo_kernels::avx2Active())
    {
        const double coefficients[] { hp.b0.left(), hp.b1.left(), hp.b2.left(), hp.a1.left(), hp.a2.left() };
        // Left and right of x1, x2, y1, y2 in turn; the unpacking after the call relies on the
        // same order.
        double state[] { hp.x1.left(), hp.x1.right(), hp.x2.left(), hp.x2.right(), hp.y1.left(), hp.y1.right(), hp.y2.left(), hp.y2.right() };
        pedal_base_kernels::highPassAvx2 (l, r, numSamples, coefficients, state);
        hp.x1 = Stereo::of (state[0], state[1]), hp.x2 = Stereo::of (state[2], state[3]);
        hp.y1 = Stereo::of (state[4], state[5]), hp.y2 = Stereo::of (state[6], state[7]);
    }
    else
#endif
        forEachStereoSample (l, r, numSamples, [&hp] (Stereo x) { return hp.process (x); });
    hp.flushTiny();
    inputHighPass = hp;
}

void PedalBase::shapeWet (const juce::dsp::AudioBlock<float>& wet, int numSamples, int numChannels, bool withDry)
{
    float* l = wet.getChannelPointer (0);
    float* r = numChannels > 1 ? wet.getChannelPointer (1) : nullptr;
    const Limit limit (limiterCeiling);
    auto dc = dcBlocker;
    // Exact equality: until both values sit on their targets, the per-sample branch below runs,
    // with the same order of DC blocker, level, limiter and mix.
    if (level.value == levelTarget && mix.value == mixTarget)
    {
        // Both glides have landed.
        const Stereo v = Stereo::both (levelTarget);
        // Linear mode applies level alone, without the DC blocker or limiter.
        if (linearMode)
            forEachStereoSample (l, r, numSamples, [v] (Stereo x) { return v * x; });
#if KORVEX_STEREO_KERNELS
        else if (r != nullptr && stereo_kernels::avx2Active())
        {
            const DcPowers p (dc.R);
            const double shape[] { p.r1.left(), p.r2.left(), p.r3.left(), p.r4.left(), v.left() };
            double state[] { dc.x1.left(), dc.x1.right(), dc.y1.left(), dc.y1.right() };
            // The flag tells the kernel whether the number before it is a factor to multiply by or
            // a ceiling to divide by.
            pedal_base_kernels::settledWetAvx2 (l, r, numSamples, shape, limit.exactInverse ? limit.inverse : limit.ceiling, limit.exactInverse, state);
            dc.x1 = Stereo::of (state[0], state[1]), dc.y1 = Stereo::of (state[2], state[3]);
        }
#endif
        else
            settledWet (l, r, numSamples, v, limit, dc);
        // The dry part joins after the limiter, so the ceiling bounds the wet signal alone. With m
        // = 0.25 the output is 0.75 dry + 0.25 wet.
        if (withDry)
        {
            const float m = mixTarget;
            for (int c = 0; c < numChannels; ++c)
            {
                float* x = c == 0 ? l : r;
                const float* dry = oversampledDryBuffer.getReadPointer (c);
                for (int i = 0; i < numSamples; ++i)
                    x[i] = (1.0f - m) * dry[i] + m * x[i];
            }
        }
    }
    else
    {
        for (int i = 0; i < numSamples; ++i)
        {
            // Both glides step once per frame, before the channel loop, so the channels stay
            // matched.
            const Stereo v = Stereo::both (level.advance (levelTarget));
            const float m = mix.advance (mixTarget);
            const Stereo x = loadStereo (l, r != nullptr ? r : l, i);
            const Stereo y = linearMode ? v * x : v * dc.process (x);
            for (int c = 0; c < numChannels; ++c)
            {
                const float w = linearMode ? static_cast<float> (y.lane (c)) : limit (static_cast<float> (y.lane (c)));
                float* out = c == 0 ? l : r;
                out[i] = withDry ? (1.0f - m) * oversampledDryBuffer.getSample (c, i) + m * w : w;
            }
        }
    }
    dc.flushTiny();
    // The work was done on a copy; without this the next piece would start from old filter states.
    dcBlocker = dc;
}
} // namespace drovak::dsp
