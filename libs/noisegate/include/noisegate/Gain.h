#pragma once

#include "noisegate/AudioThread.h"

#include <cstddef>
#include <vector>

namespace dsp::noise_gate
{
class Trigger;

// Applies the gain its trigger measured for the same block.
class Gain
{
public:
    Gain() = default;
    ~Gain();
    Gain (const Gain&) = delete;
    Gain& operator= (const Gain&) = delete;

    // Sizes the output buffers for blocks up to maxChannels x maxFrames.
    void prepare (int maxChannels, int maxFrames);
    NOISEGATE_AUDIO_THREAD void reset() noexcept;

    // Returns pointers to its own output buffers; a block larger than prepared is processed in
    // place and the inputs are returned. Non-finite samples come out as 0. Without a fresh curve
    // from the trigger the last gain is held.
    NOISEGATE_AUDIO_THREAD float** Process (float** inputs, size_t numChannels, size_t numFrames) noexcept;
    // Process writing the gated audio over the channels (null ones are skipped), at any block size.
    NOISEGATE_AUDIO_THREAD void ProcessInPlace (float* const* channels, size_t numChannels, size_t numFrames) noexcept;

private:
    friend class Trigger;

    NOISEGATE_AUDIO_THREAD void receive (const float* points, size_t stride, size_t frames) noexcept;
    NOISEGATE_AUDIO_THREAD void endBlock (size_t numFrames) noexcept;
    NOISEGATE_AUDIO_THREAD float gainAt (size_t frame) const noexcept;
    NOISEGATE_AUDIO_THREAD void apply (const float* in, float* out, size_t numFrames) const noexcept;

    Trigger* source = nullptr;

    std::vector<float> buffer;
    std::vector<float*> outputs;
    size_t channelCapacity = 0;
    size_t frameCapacity = 0;

    const float* points = nullptr;
    size_t stride = 1;
    size_t curveFrames = 0;
    float heldGain = 1.0f;
};

} // namespace dsp::noise_gate
