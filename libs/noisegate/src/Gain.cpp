/*
 * Multiplies audio by the gain curve that a Trigger publishes. The trigger calls receive with a
 * pointer into its own buffer, apply reads the gains through it for each channel, and endBlock
 * keeps the last gain and lets the curve go. The curve is borrowed, so the trigger has to process
 * a block before this stage does, and one curve serves one block. Without a curve the held gain
 * applies, which is 1 after reset.
 */
#include "noisegate/Gain.h"
#include "noisegate/Trigger.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#if defined(__SSE2__) || defined(_M_X64)
 #define NOISEGATE_SSE2 1
 #include <emmintrin.h>
#else
 #define NOISEGATE_SSE2 0
#endif

namespace dsp::noise_gate
{
Gain::~Gain()
{
    // Detaching keeps the trigger from publishing its next curve to a destroyed object.
    if (source != nullptr)
        source->RemoveListener (this);
}

void Gain::prepare (int maxChannels, int maxFrames)
{
    channelCapacity = static_cast<size_t> (std::max (1, maxChannels));
    frameCapacity = static_cast<size_t> (std::max (1, maxFrames));
    buffer.assign (channelCapacity * frameCapacity, 0.0f);
    outputs.assign (channelCapacity, nullptr);
    // Set only after buffer has its final size, since assign may move the storage these pointers
    // refer to.
    for (size_t c = 0; c < channelCapacity; ++c)
        outputs[c] = buffer.data() + c * frameCapacity;
    reset();
}

void Gain::reset() noexcept
{
    receive (nullptr, 1, 0);
    heldGain = 1.0f;
}

void Gain::receive (const float* newPoints, size_t newStride, size_t frames) noexcept
{
    points = newPoints;
    // gainAt divides by the stride, so it must not be 0.
    stride = std::max<size_t> (1, newStride);
    curveFrames = newPoints != nullptr ? frames : 0;
}

float Gain::gainAt (size_t frame) const noexcept
{
    // Past the end the curve's last gain goes on; with no curve the held gain does.
    if (frame >= curveFrames)
        return curveFrames > 0 ? gainAt (curveFrames - 1) : heldGain;
    if (stride == 1)
        return points[frame];

    // Stored point j belongs to frame j * stride, except the last, which belongs to the last
    // frame. With 9 frames at stride 3 the points are frames 0, 3, 6 and 8, so frame 7 lies
    // halfway between points 2 and 3.
    const size_t j = frame / stride;
    const size_t lo = j * stride;
    const size_t hi = std::min (lo + stride, curveFrames - 1);
    // The last frame falls on a stride multiple, so there is no point j + 1 to read.
    if (hi <= lo)
        return points[j];
    const float t = static_cast<float> (frame - lo) / static_cast<float> (hi - lo);
    return points[j] + (points[j + 1] - points[j]) * t;
}

void Gain::apply (const float* in, float* out, size_t numFrames) const noexcept
{
    if (in == nullptr)
    {
        std::fill (out, out + numFrames, 0.0f);
        return;
    }

    const size_t curved = std::min (numFrames, curveFrames);
    size_t i = 0;
#if NOISEGATE_SSE2
    // Four at a time: a sample beyond FLT_MAX in magnitude (or NaN) fails the test and comes out 0.
    const __m128 magnitude = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff)), largest = _mm_set1_ps (FLT_MAX);
    auto gated = [&] (__m128 x, __m128 g) { return _mm_and_ps (_mm_mul_ps (x, g), _mm_cmple_ps (_mm_and_ps (x, magnitude), largest)); };
    if (stride == 1)
        for (; i + 4 <= curved; i += 4)
            _mm_storeu_ps (out + i, gated (_mm_loadu_ps (in + i), _mm_loadu_ps (points + i)));
#endif
    if (stride == 1)
    {
        for (; i < curved; ++i)
            out[i] = std::fabs (in[i]) <= FLT_MAX ? in[i] * points[i] : 0.0f;
    }
    else
    {
        for (; i < curved; ++i)
            out[i] = std::fabs (in[i]) <= FLT_MAX ? in[i] * gainAt (i) : 0.0f;
    }

    // Used only for frames beyond the curve, or for the whole block when there is none.
    const float tail = gainAt (numFrames);
#if NOISEGATE_SSE2
    for (; i + 4 <= numFrames; i += 4)
        _mm_storeu_ps (out + i, gated (_mm_loadu_ps (in + i), _mm_set1_ps (tail)));
#endif
    for (; i < numFrames; ++i)
        out[i] = std::fabs (in[i]) <= FLT_MAX ? in[i] * tail : 0.0f;
}

void Gain::endBlock (size_t numFrames) noexcept
{
    // The curve is used up: hold its last gain until the trigger sends the next one.
    if (numFrames > 0)
        heldGain = gainAt (numFrames - 1);
    // This must follow the gainAt call above, which still reads the curve, and the loop over the
    // channels, which all share it.
    receive (nullptr, 1, 0);
}

float** Gain::Process (float** inputs, size_t numChannels, size_t numFrames) noexcept
{
    if (inputs == nullptr || numChannels == 0)
        return inputs;

    const bool fits = numChannels <= channelCapacity && numFrames <= frameCapacity;
    for (size_t c = 0; c < numChannels; ++c)
    {
        if (fits)
            apply (inputs[c], outputs[c], numFrames);
        else if (inputs[c] != nullptr)
            apply (inputs[c], inputs[c], numFrames);
    }

    endBlock (numFrames);
    return fits ? outputs.data() : inputs;
}

void Gain::ProcessInPlace (float* const* channels, size_t numChannels, size_t numFrames) noexcept
{
    if (channels == nullptr || numChannels == 0)
        return;
    for (size_t c = 0; c < numChannels; ++c)
        if (channels[c] != nullptr)
            apply (channels[c], channels[c], numFrames);
    endBlock (numFrames);
}

} // namespace dsp::noise_gate
