#pragma once

#include <memory>
#include <vector>

#include "nam/dsp.h"

namespace nam::container
{
// Several complete models, each for a range of sizes; plays the last one until a size is set.
class ContainerModel : public DSP, public SlimmableModel
{
public:
    struct Submodel
    {
        double maxValue;
        std::unique_ptr<DSP> model;
    };
    ContainerModel (std::vector<Submodel> submodels, double expectedSampleRate);

    // Picks the first submodel with value < max_value (else the last), resets and pre-warms it
    // like this container was.
    void SetSlimmableSize (double value) override;
    void SetPrewarmOnReset (bool shouldPrewarm) override;
    int PrewarmSamples() const override { return active->PrewarmSamples(); }
    NAM_AUDIO_THREAD bool CopyStateFrom (const DSP& source) noexcept override;
    const DSP& activeModel() const { return *active; }

protected:
    NAM_AUDIO_THREAD void processBlock (const float* const* input, float* const* output, int numFrames) noexcept override;
    void resetState (double sampleRate, int maxBlock) override;

private:
    std::vector<Submodel> submodels;
    DSP* active;
    bool wasReset = false;
    double rate = 48000.0;
    int block = DSP::kDefaultMaxBlock;
};
} // namespace nam::container
