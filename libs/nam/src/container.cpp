/*
 * Wraps several complete models behind one DSP and plays one of them, chosen by a size value. The
 * builder checks that thresholds ascend and channel counts agree, which lets the container report
 * the last model's channels for all of them. Reset reaches the active model alone, so a model
 * switched to later is reset at that moment with the remembered rate and block size. Pre-warming
 * is run by the container, through its own processBlock.
 */
#include "nam/container.h"

#include "factories.h"
#include "json_read.h"

namespace nam::container
{
// The base is initialised before the members, so subs is still intact when its channel counts are
// read and is moved from afterwards. The list must not be empty, because back() is used at once.
ContainerModel::ContainerModel (std::vector<Submodel> subs, double expectedSampleRate)
    : DSP (subs.back().model->NumInputChannels(), subs.back().model->NumOutputChannels(), expectedSampleRate),
      submodels (std::move (subs)), active (submodels.back().model.get())
{
    // Otherwise a submodel would pre-warm in its own Reset and then again through the container.
    for (auto& s : submodels)
        s.model->SetPrewarmOnReset (false);
}

void ContainerModel::SetSlimmableSize (double value)
{
    // The last model is the fallback for values at or above every threshold. With thresholds 0.5
    // and 1.0, the value 0.3 picks the first model, while 0.5 and 1.0 both pick the second, as the
    // comparison is strict.
    DSP* chosen = submodels.back().model.get();
    for (auto& s : submodels)
        if (value < s.maxValue)
        {
            chosen = s.model.get();
            break;
        }
    // Choosing the same model again keeps its running state.
    if (chosen == active)
        return;
    active = chosen;
    // Before the first Reset there is no rate or block size to pass on; resetState will then
    // prepare whichever model is active.
    if (wasReset)
    {
        active->Reset (rate, block);
        if (GetPrewarmOnReset())
            prewarm();
    }
}

// Not forwarded: the submodels keep the setting that the constructor gave them.
void ContainerModel::SetPrewarmOnReset (bool shouldPrewarm)
{
    DSP::SetPrewarmOnReset (shouldPrewarm);
}

bool ContainerModel::CopyStateFrom (const DSP& source) noexcept
{
    // Unwraps the other container, so that the two playing models are compared and not the
    // wrappers.
    if (const auto* other = dynamic_cast<const ContainerModel*> (&source))
        return active->CopyStateFrom (*other->active);
    return active->CopyStateFrom (source);
}

void ContainerModel::processBlock (const float* const* input, float* const* output, int numFrames) noexcept
{
    active->process (input, output, numFrames);
}

void ContainerModel::resetState (double sampleRate, int maxBlock)
{
    rate = sampleRate;
    block = maxBlock;
    wasReset = true;
    active->Reset (sampleRate, maxBlock);
}
} // namespace nam::container

namespace nam::detail
{
std::unique_ptr<DSP> createContainer (const nlohmann::json& file, double expectedRate, const LoadOptions& options, int depth)
{
    const json& config = member (file, "config", "the container file");
    member (file, "weights", "the container file");
    const json& subs = member (config, "submodels", "the container config");
    if (! subs.is_array() || subs.empty())
        fail ("container \"submodels\" must be a non-empty array");
    if (subs.size() > 64)
        fail ("container has too many submodels");
    std::vector<container::ContainerModel::Submodel> models;
    for (size_t i = 0; i < subs.size(); ++i)
    {
        const std::string where = "container submodel " + std::to_string (i);
        const double maxValue = readNumber (member (subs[i], "max_value", where), where + " \"max_value\"");
        // SetSlimmableSize takes the first threshold above the value, so an entry that did not
        // rise could never be chosen.
        if (! models.empty() && maxValue <= models.back().maxValue)
            fail ("container \"max_value\" entries must be strictly ascending");
        const json& m = member (subs[i], "model", where);
        if (! m.is_object())
            fail (where + " \"model\" must be an object");
        // A submodel may be a container itself, so the nesting depth is counted up.
        auto model = buildModel (m, options, depth + 1);
        const double r = model->GetExpectedSampleRate();
        // A rate of zero or less counts as unknown and matches anything.
        if (expectedRate > 0.0 && r > 0.0 && r != expectedRate)
            fail (where + " has sample rate " + std::to_string (r) + ", the container " + std::to_string (expectedRate));
        if (! models.empty()
            && (model->NumInputChannels() != models.back().model->NumInputChannels()
                || model->NumOutputChannels() != models.back().model->NumOutputChannels()))
            fail ("container submodels must have the same input and output channels");
        models.push_back ({ maxValue, std::move (model) });
    }
    if (models.back().maxValue < 1.0)
        fail ("the last container submodel's \"max_value\" must be at least 1.0");
    return std::make_unique<container::ContainerModel> (std::move (models), expectedRate);
}
} // namespace nam::detail
