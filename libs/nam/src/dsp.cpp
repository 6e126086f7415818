/*
 * Provides the shared frame around every model: it checks the caller's buffers, splits long calls
 * into prepared block sizes and passes them to the model's processBlock. Reset has to come first,
 * since it sets the block limit and allocates the buffers that process uses; until then process
 * returns without touching the output. Reset also lets the model size its own state through
 * resetState and can then pre-warm it with silence.
 */
#include "nam/dsp.h"

#include <algorithm>
#include <cstring>

namespace nam
{
DSP::DSP (int numIn, int numOut, double expectedRate)
    : numInputs (numIn), numOutputs (numOut), expectedSampleRate (expectedRate),
      inputPtrs ((size_t) numIn), outputPtrs ((size_t) numOut)
{
}

DSP::~DSP() = default;
SlimmableModel::~SlimmableModel() = default;

void DSP::process (const float* const* input, float* const* output, int numFrames) noexcept
{
    if (numFrames <= 0 || input == nullptr || output == nullptr || maxBlock <= 0)
        return;
    // All pointers are checked before any work, so a bad call leaves no channel half written.
    for (int c = 0; c < numInputs; ++c)
        if (input[c] == nullptr)
            return;
    for (int c = 0; c < numOutputs; ++c)
        if (output[c] == nullptr)
            return;

    // Copy the input first so in-place calls are safe, and never run more than the
    // prepared maximum at once.
    for (int offset = 0; offset < numFrames; offset += maxBlock)
    {
        // With maxBlock 512, a call for 1200 frames runs as 512, 512 and 176.
        const int n = std::min (maxBlock, numFrames - offset);
        for (int c = 0; c < numInputs; ++c)
        {
            float* dst = inputCopy.data() + (size_t) c * (size_t) maxBlock;
            std::memcpy (dst, input[c] + offset, sizeof (float) * (size_t) n);
            inputPtrs[(size_t) c] = dst;
        }
        for (int c = 0; c < numOutputs; ++c)
            outputPtrs[(size_t) c] = output[c] + offset;
        processBlock (inputPtrs.data(), outputPtrs.data(), n);
    }
}

void DSP::Reset (double newSampleRate, int maxBufferSize)
{
    // The negated comparison also catches NaN. The model's expected rate is tried before the fixed
    // default.
    if (! (newSampleRate > 0.0))
        newSampleRate = expectedSampleRate > 0.0 ? expectedSampleRate : 48000.0;
    if (maxBufferSize <= 0)
        maxBufferSize = kDefaultMaxBlock;
    maxBufferSize = std::min (maxBufferSize, kLargestMaxBlock);

    sampleRate = newSampleRate;
    maxBlock = maxBufferSize;
    inputCopy.assign ((size_t) numInputs * (size_t) maxBlock, 0.0f);
    prewarmOutput.assign ((size_t) numOutputs * (size_t) maxBlock, 0.0f);
    // Comes after the buffers and limits are set and before the pre-warm, which runs processBlock
    // and needs both.
    resetState (sampleRate, maxBlock);
    if (prewarmOnReset)
        prewarm();
}

// Runs whole blocks, so the length is rounded up: 1000 samples with maxBlock 512 run 1024. It
// allocates its pointer lists, so it does not belong on the audio thread.
void DSP::prewarm()
{
    const int samples = PrewarmSamples();
    if (samples <= 0 || maxBlock <= 0)
        return;
    std::vector<const float*> in ((size_t) numInputs);
    std::vector<float*> out ((size_t) numOutputs);
    // Outside Reset this buffer can still hold the last real input.
    std::fill (inputCopy.begin(), inputCopy.end(), 0.0f);
    for (int c = 0; c < numInputs; ++c)
        in[(size_t) c] = inputCopy.data() + (size_t) c * (size_t) maxBlock;
    for (int c = 0; c < numOutputs; ++c)
        out[(size_t) c] = prewarmOutput.data() + (size_t) c * (size_t) maxBlock;
    for (int done = 0; done < samples; done += maxBlock)
        processBlock (in.data(), out.data(), maxBlock);
}

void DSP::SetPrewarmOnReset (bool shouldPrewarm)
{
    prewarmOnReset = shouldPrewarm;
}

// The default copies nothing and says so; a model that can take over state overrides it.
bool DSP::CopyStateFrom (const DSP&) noexcept
{
    return false;
}

} // namespace nam
