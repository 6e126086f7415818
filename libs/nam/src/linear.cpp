/*
 * Convolves the input with an impulse response and adds a constant bias. Each chunk is first
 * appended to a history, from which every output sample is summed directly, so the cost per sample
 * grows with the length of the impulse.
 */
#include "nam/linear.h"

#include <algorithm>

#include "factories.h"
#include "json_read.h"

namespace nam::linear
{
Linear::Linear (std::vector<float> impulse, float bias, double expectedSampleRate)
    : DSP (1, 1, expectedSampleRate), h (std::move (impulse)), b (bias)
{
}

void Linear::resetState (double, int maxBlock)
{
    // A sample needs h.size() - 1 earlier ones, and at most one chunk is written at a time.
    history.resize (1, (int) h.size() - 1, std::min (maxBlock, detail::kChunk));
}

void Linear::processBlock (const float* const* input, float* const* output, int numFrames) noexcept
{
    for (int offset = 0; offset < numFrames; offset += detail::kChunk)
    {
        const int n = std::min (detail::kChunk, numFrames - offset);
        const int pos = history.write (Eigen::Map<const Eigen::MatrixXf> (input[0] + offset, 1, n), n);
        const float* x = history.data().data();
        for (int t = 0; t < n; ++t)
        {
            float acc = b;
            // h[0] weighs the newest sample: with h = { 0.5, 0.25 }, no bias and inputs 1 then 2,
            // the second output is 1 + 0.25 = 1.25.
            for (size_t i = 0; i < h.size(); ++i)
                acc += h[i] * x[pos + t - (int) i];
            output[0][offset + t] = acc;
        }
    }
}
} // namespace nam::linear

namespace nam::detail
{
std::unique_ptr<DSP> createLinear (const nlohmann::json& file, double expectedRate)
{
    const json& config = member (file, "config", "the model file");
    // At least one tap, so the history's look-back can't go negative.
    const int taps = readInt (member (config, "receptive_field", "Linear config"), "Linear \"receptive_field\"", 1, kMaxDilation);
    const bool bias = readBool (member (config, "bias", "Linear config"), "Linear \"bias\"");
    const auto w = readWeights (file, (size_t) taps + (bias ? 1 : 0), "the Linear model");
    std::vector<float> h (w.begin(), w.begin() + taps);
    return std::make_unique<linear::Linear> (std::move (h), bias ? w.back() : 0.0f, expectedRate);
}
} // namespace nam::detail
