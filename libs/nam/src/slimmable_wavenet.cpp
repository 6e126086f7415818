/*
 * Wraps a WaveNet whose layer arrays can run at reduced channel counts and swaps in a new net when
 * the size changes. The constructor collects the permitted widths per array and builds the net at
 * full width. SetSlimmableSize picks a width per array and rebuilds; processBlock hands the audio
 * to the active net.
 */
#include "nam/slimmable_wavenet.h"

#include <algorithm>
#include <cmath>

#include "factories.h"
#include "json_read.h"

namespace nam::detail
{
std::unique_ptr<wavenet::WaveNet> createGenericWaveNet (const nlohmann::json& file, const wavenet::WaveNetConfig& config,
                                                        double expectedRate, const LoadOptions& options, int depth);
}

namespace nam::slimmable_wavenet
{
SlimmableWavenet::SlimmableWavenet (const nlohmann::json& modelFile, const wavenet::WaveNetConfig& config, double expectedSampleRate,
                                    const LoadOptions& opts, int d)
    : DSP (config.inChannels, config.arrays.back().headOutChannels, expectedSampleRate), file (modelFile), options (opts), depth (d)
{
    for (const auto& a : config.arrays)
    {
        // A fixed array gets a one-entry list, so any size value picks its own channel count.
        allowed.push_back (a.slimmable ? a.allowedChannels : std::vector<int> { a.channels });
        channels.push_back (a.channels);
    }
    active = build (channels);
}

// Starts from the full model again and then cuts it down, so a larger size gets back the channels
// a smaller one dropped.
std::unique_ptr<wavenet::WaveNet> SlimmableWavenet::build (const std::vector<int>& channelsPerArray) const
{
    const auto config = wavenet::parseConfig (detail::member (file, "config", "the model file"));
    auto w = detail::createGenericWaveNet (file, config, GetExpectedSampleRate(), options, depth);
    w->slimTo (channelsPerArray);
    w->SetPrewarmOnReset (false);
    return w;
}

void SlimmableWavenet::SetSlimmableSize (double value)
{
    std::vector<int> chosen;
    for (const auto& list : allowed)
    {
        const int n = (int) list.size();
        // Each entry covers an equal share of 0 to 1: for { 2, 4, 8 }, 0.5 gives floor (1.5) = 1
        // and so 4 channels, while 1.0 gives 3 and is held at the last index.
        const double scaled = std::floor (std::max (0.0, value) * n);
        const int index = scaled >= n ? n - 1 : (int) scaled;
        chosen.push_back (list[(size_t) index]);
    }
    if (chosen == channels)
        return;
    active = build (chosen);
    channels = chosen;
    if (wasReset)
    {
        active->Reset (rate, block);
        if (GetPrewarmOnReset())
            prewarm();
    }
    else
        active->Reset (rate, block);
}

void SlimmableWavenet::SetPrewarmOnReset (bool shouldPrewarm)
{
    DSP::SetPrewarmOnReset (shouldPrewarm);
}

void SlimmableWavenet::processBlock (const float* const* input, float* const* output, int numFrames) noexcept
{
    active->process (input, output, numFrames);
}

void SlimmableWavenet::resetState (double sampleRate, int maxBlock)
{
    rate = sampleRate;
    block = maxBlock;
    wasReset = true;
    active->Reset (sampleRate, maxBlock);
}
} // namespace nam::slimmable_wavenet
