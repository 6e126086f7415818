#include "dsp/pedals/PedalBase.h"

#if defined(__SSE2__) || defined(_M_X64)
 #include <emmintrin.h>
 #define KORVEX_PEDAL_SSE 1
#else
 #define KORVEX_PEDAL_SSE 0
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
    for (int i = 0; i < n; ++i)
    {
        const float v = x[i];
        if (! (std::abs (v) <= limit))
            x[i] = v > 0.0f ? limit : (v < 0.0f ? -limit : 0.0f);
    }
}

KORVEX_AUDIO_THREAD double limit (double u, double ceiling) noexcept
{
    const double r = u / ceiling, r2 = r * r;
    return u / std::sqrt (std::sqrt (1.0 + r2 * r2));
}

// limit() over an array, the same operations two samples at a time.
KORVEX_AUDIO_THREAD void limitInPlace (double* u, int n, double ceiling) noexcept
{
    int i = 0;
#if KORVEX_PEDAL_SSE
    const __m128d c = _mm_set1_pd (ceiling), one = _mm_set1_pd (1.0);
    for (; i + 1 < n; i += 2)
    {
        const __m128d x = _mm_loadu_pd (u + i);
        const __m128d r = _mm_div_pd (x, c), r2 = _mm_mul_pd (r, r);
        _mm_storeu_pd (u + i, _mm_div_pd (x, _mm_sqrt_pd (_mm_sqrt_pd (_mm_add_pd (one, _mm_mul_pd (r2, r2))))));
    }
#endif
    for (; i < n; ++i)
        u[i] = limit (u[i], ceiling);
}
} // namespace

void PedalBase::prepare (double rate, int maxBlock, int oversamplingLog2)
{
    sampleRate = rate;
    maxBlockSize = std::max (1, maxBlock);
    oversamplingFactor = 1 << oversamplingLog2;

    for (auto& hp : inputHighPass)
        designHighPassBiquad (hp, rate, std::min (15.0, 0.49 * rate), 0.707);
    for (auto& dc : dcBlocker)
        dc.prepare (oversampledRate());

    oversampler.prepare (maxBlockSize, oversamplingLog2);

    mix.coefficient = level.coefficient = static_cast<float> (std::exp (-1.0 / (0.015 * oversampledRate())));
    onOffFade.coefficient = static_cast<float> (std::exp (-1.0 / (0.008 * rate)));
    linearOnOffFade.reset (static_cast<int> (0.008 * rate));
    linearOnOffFade.setCurrentAndTargetValue (linearOnOffFade.getTargetValue());

    if (dryBuffer.getNumSamples() != maxBlockSize || dryBuffer.getNumChannels() != 2)
        dryBuffer.setSize (2, maxBlockSize);
    const int oversampledSize = maxBlockSize * oversamplingFactor + 8;
    wetScratch.assign (static_cast<size_t> (oversampledSize), 0.0);
    if (oversampledDryBuffer.getNumSamples() != oversampledSize || oversampledDryBuffer.getNumChannels() != 2)
        oversampledDryBuffer.setSize (2, oversampledSize);
}

void PedalBase::reset()
{
    ++resetCount;
    for (auto& hp : inputHighPass)
        hp.clear();
    for (auto& dc : dcBlocker)
        dc.clear();
    oversampler.reset();
    mix.value = level.value = 1.0f;
    smoothersPending = true;
    onOffFade.value = 0.0f;
    linearOnOffFade.setCurrentAndTargetValue (0.0f);
    oversampledDryBuffer.clear();
}

bool PedalBase::isFullyOff() const noexcept
{
    const float fade = linearMode ? linearOnOffFade.getCurrentValue() : onOffFade.value;
    return ! enabled && fade <= 1.0e-5f && (! linearMode || ! linearOnOffFade.isSmoothing());
}

void PedalBase::processBlock (juce::AudioBuffer<float>& buffer)
{
    const int numChannels = std::min (2, buffer.getNumChannels());
    const int numSamples = buffer.getNumSamples();
    if (numChannels == 0 || numSamples == 0 || ! oversampler.isPrepared() || isFullyOff())
        return;

    float* channels[2] {};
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
    if (linearMode)
        linearOnOffFade.setTargetValue (target);
    if (isFullyOff())
        return;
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
        sanitise (channels[c], numSamples);
        if (! fullyOn)
            dryBuffer.copyFrom (c, 0, channels[c], numSamples);
        if (! linearMode)
        {
            auto& hp = inputHighPass[static_cast<size_t> (c)];
            float* x = channels[c];
            for (int i = 0; i < numSamples; ++i)
                x[i] = static_cast<float> (hp.process (x[i]));
        }
    }

    const auto wet = oversampler.processUp (channels, numChannels, numSamples);
    const int oversampledSamples = numSamples * oversamplingFactor;
    const bool withDry = mixTarget != 1.0f || mix.value != 1.0f;
    if (withDry)
        for (int c = 0; c < numChannels; ++c)
            oversampledDryBuffer.copyFrom (c, 0, wet.getChannelPointer (static_cast<size_t> (c)), oversampledSamples);

    process (wet, oversampledSamples, numChannels);
    shapeWet (wet, oversampledSamples, numChannels, withDry);
    oversampler.processDown (channels, numChannels, numSamples);

    if (fullyOn)
        return;
    for (int i = 0; i < numSamples; ++i)
    {
        const float fade = linearMode ? linearOnOffFade.getNextValue() : onOffFade.advance (target);
        for (int c = 0; c < numChannels; ++c)
        {
            const float d = dryBuffer.getSample (c, i);
            channels[c][i] = d + fade * (channels[c][i] - d);
        }
    }
}

void PedalBase::shapeWet (const juce::dsp::AudioBlock<float>& wet, int numSamples, int numChannels, bool withDry)
{
    float* out[2] { wet.getChannelPointer (0), numChannels > 1 ? wet.getChannelPointer (1) : nullptr };
    if (level.value == levelTarget && mix.value == mixTarget)
    {
        // Both glides have landed: each channel on its own, the limiter two samples at a time.
        for (int c = 0; c < numChannels; ++c)
            shapeSteadyChannel (out[c], numSamples, dcBlocker[static_cast<size_t> (c)],
                                withDry ? oversampledDryBuffer.getReadPointer (c) : nullptr);
        return;
    }
    const double ceiling = limiterCeiling;
    for (int i = 0; i < numSamples; ++i)
    {
        const double v = level.advance (levelTarget);
        const float m = mix.advance (mixTarget);
        for (int c = 0; c < numChannels; ++c)
        {
            const double x = out[c][i];
            const float w = static_cast<float> (linearMode ? v * x : limit (v * dcBlocker[static_cast<size_t> (c)].process (x), ceiling));
            if (withDry)
            {
                const float d = oversampledDryBuffer.getSample (c, i);
                out[c][i] = (1.0f - m) * d + m * w;
            }
            else
                out[c][i] = w;
        }
    }
}

void PedalBase::shapeSteadyChannel (float* x, int numSamples, DcBlocker& dc, const float* dry) noexcept
{
    const double v = levelTarget, ceiling = limiterCeiling;
    const float m = mixTarget;
    double* u = wetScratch.data();
    if (linearMode)
        for (int i = 0; i < numSamples; ++i)
            u[i] = v * static_cast<double> (x[i]);
    else
    {
        for (int i = 0; i < numSamples; ++i)
            u[i] = v * dc.process (x[i]);
        limitInPlace (u, numSamples, ceiling);
    }
    if (dry != nullptr)
        for (int i = 0; i < numSamples; ++i)
            x[i] = (1.0f - m) * dry[i] + m * static_cast<float> (u[i]);
    else
        for (int i = 0; i < numSamples; ++i)
            x[i] = static_cast<float> (u[i]);
}
} // namespace drovak::dsp
