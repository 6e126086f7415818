#include "noisegate/Gain.h"
#include "noisegate/Trigger.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace dsp::noise_gate
{
Gain::~Gain()
{
    if (source != nullptr)
        source->RemoveListener (this);
}

void Gain::prepare (int maxChannels, int maxFrames)
{
    channelCapacity = static_cast<size_t> (std::max (1, maxChannels));
    frameCapacity = static_cast<size_t> (std::max (1, maxFrames));
    buffer.assign (channelCapacity * frameCapacity, 0.0f);
    outputs.assign (channelCapacity, nullptr);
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
    stride = std::max<size_t> (1, newStride);
    curveFrames = newPoints != nullptr ? frames : 0;
}

float Gain::gainAt (size_t frame) const noexcept
{
    if (frame >= curveFrames)
        return curveFrames > 0 ? gainAt (curveFrames - 1) : heldGain;
    if (stride == 1)
        return points[frame];

    const size_t j = frame / stride;
    const size_t lo = j * stride;
    const size_t hi = std::min (lo + stride, curveFrames - 1);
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
    if (stride == 1)
    {
        for (size_t i = 0; i < curved; ++i)
            out[i] = std::fabs (in[i]) <= FLT_MAX ? in[i] * points[i] : 0.0f;
    }
    else
    {
        for (size_t i = 0; i < curved; ++i)
            out[i] = std::fabs (in[i]) <= FLT_MAX ? in[i] * gainAt (i) : 0.0f;
    }

    const float tail = gainAt (numFrames);
    for (size_t i = curved; i < numFrames; ++i)
        out[i] = std::fabs (in[i]) <= FLT_MAX ? in[i] * tail : 0.0f;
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

    if (numFrames > 0)
        heldGain = gainAt (numFrames - 1);
    receive (nullptr, 1, 0);
    return fits ? outputs.data() : inputs;
}

} // namespace dsp::noise_gate
