#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

#include "nam/get_dsp.h"
#include "nam/wavenet.h"

namespace nam::slimmable_wavenet
{
// A WaveNet whose layer arrays can run with fewer channels: a slimmed array keeps the
// leading rows and columns of every tensor. Plays the full size until a size is set.
class SlimmableWavenet : public DSP, public SlimmableModel
{
public:
    SlimmableWavenet (const nlohmann::json& modelFile, const wavenet::WaveNetConfig& config, double expectedSampleRate,
                      const LoadOptions& options, int depth);

    // Message thread: builds the chosen variant, then resets (and pre-warms) it when this model was reset.
    void SetSlimmableSize (double value) override;
    int PrewarmSamples() const override { return active->PrewarmSamples(); }
    void SetPrewarmOnReset (bool shouldPrewarm) override;
    const std::vector<int>& activeChannels() const { return channels; }

protected:
    NAM_AUDIO_THREAD void processBlock (const float* const* input, float* const* output, int numFrames) noexcept override;
    void resetState (double sampleRate, int maxBlock) override;

private:
    std::unique_ptr<wavenet::WaveNet> build (const std::vector<int>& channelsPerArray) const;

    nlohmann::json file;
    std::vector<std::vector<int>> allowed; // per array
    LoadOptions options;
    int depth;
    std::unique_ptr<wavenet::WaveNet> active;
    std::vector<int> channels;
    bool wasReset = false;
    double rate = 48000.0;
    int block = DSP::kDefaultMaxBlock;
};
} // namespace nam::slimmable_wavenet
