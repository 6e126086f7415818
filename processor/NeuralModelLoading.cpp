/*
 * Loads neural amplifier models from JSON files, embedded or supplied by a replaceable source, and
 * builds ready-to-run instances at 48 kHz. A load opens the stream, parses it, reduces a container
 * to one submodel and builds a model from that. Parsing and building report errors by throwing;
 * loadModelPair and loadStereoModel catch and log them, so their callers see only empty models.
 */
#include "processor/NeuralModelLoading.h"
#include "resources/EmbeddedResources.h"

#include "nam/dsp.h"
#include "nam/get_dsp.h"

#include <cmath>
#include <mutex>

namespace
{
// Guards the function returned by customSource(), which setModelFileSource may replace while
// another thread loads.
std::mutex sourceLock;
ModelFileSource& customSource()
{
    static ModelFileSource source;
    return source;
}

std::unique_ptr<juce::InputStream> openModelFile (const juce::String& name)
{
    // The source is copied under the lock and called after it is released, so a slow open doesn't
    // block others and a source may itself call setModelFileSource without deadlock.
    ModelFileSource source;
    {
        const std::lock_guard<std::mutex> lock (sourceLock);
        source = customSource();
    }
    return source ? source (name) : openEmbeddedModel (name);
}

// Throws on malformed JSON, so call it inside a try block.
nlohmann::json parseModelFile (juce::InputStream& stream)
{
    const auto text = stream.readEntireStreamAsString();
    return nlohmann::json::parse (text.toStdString());
}

void logFailure (const juce::String& name, const juce::String& reason)
{
    juce::Logger::writeToLog ("Korvex NAM load failed for " + name + ": " + reason);
}
} // namespace

std::unique_ptr<juce::InputStream> openEmbeddedModel (const juce::String& fileName)
{
    if (! fileName.endsWith (".nam"))
        return {};
    // Resource names have no dots or hyphens: "a-b.nam" is looked up as "a_b_nam".
    const auto resourceName = fileName.replaceCharacter ('.', '_').replaceCharacter ('-', '_');
    int size = 0;
    const char* data = findEmbeddedResource (resourceName.toRawUTF8(), size);
    if (data == nullptr || size <= 0)
        return {};
    // The false means the stream reads the resource in place without copying, so the data must
    // outlive it.
    return std::make_unique<juce::MemoryInputStream> (data, static_cast<size_t> (size), false);
}

void setModelFileSource (ModelFileSource source)
{
    const std::lock_guard<std::mutex> lock (sourceLock);
    customSource() = std::move (source);
}

// Gives an empty string when the field is missing or isn't text, so callers can compare without
// checking first.
std::string architectureOf (const nlohmann::json& j)
{
    if (! j.is_object())
        return {};
    const auto it = j.find ("architecture");
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Picks the submodel with the lowest max_value: of 0.5 and 1.0 it takes 0.5, and on a tie the
// first. Anything that isn't a container with a usable submodel comes back unchanged.
nlohmann::json unwrapSlimmableContainer (nlohmann::json j)
{
    if (! j.is_object() || architectureOf (j) != "SlimmableContainer")
        return j;
    const auto config = j.find ("config");
    if (config == j.end() || ! config->is_object())
        return j;
    const auto submodels = config->find ("submodels");
    if (submodels == config->end() || ! submodels->is_array() || submodels->empty())
        return j;

    // Points into j, which must stay unmodified until the copy below.
    const nlohmann::json* chosen = nullptr;
    double smallest = 0.0;
    for (const auto& element : *submodels)
    {
        if (! element.is_object())
            continue;
        const auto maxValue = element.find ("max_value");
        const auto model = element.find ("model");
        if (maxValue == element.end() || model == element.end() || ! maxValue->is_number() || ! model->is_object())
            continue;
        const double v = maxValue->get<double>();
        if (chosen == nullptr || v < smallest)
        {
            chosen = &*model;
            smallest = v;
        }
    }
    if (chosen == nullptr)
        return j;

    nlohmann::json m = *chosen;
    // The container may hold these fields for all its submodels; a submodel's own values win.
    for (const char* key : { "sample_rate", "metadata" })
        if (! m.contains (key) && j.contains (key))
            m[key] = j[key];
    return m;
}

// Returns empty if no model could be created and throws if its channel count doesn't fit. Each
// call makes an independent instance.
NeuralModel buildSlimmableModel (const nlohmann::json& config, double sampleRate, int blockSize)
{
    NeuralModel model (nam::get_dsp (config, false));
    if (model == nullptr)
        return {};
    // The chain runs every model on one channel.
    if (model->NumInputChannels() != 1 || model->NumOutputChannels() != 1)
        throw std::runtime_error ("the model has " + std::to_string (model->NumInputChannels()) + " inputs and "
                                  + std::to_string (model->NumOutputChannels()) + " outputs; one of each is needed");
    if (auto* slimmable = dynamic_cast<nam::SlimmableModel*> (model.get()))
        slimmable->SetSlimmableSize (0.0);
    // Must precede Reset, which would otherwise run the prewarm.
    model->SetPrewarmOnReset (false);
    if (sampleRate > 0.0 && blockSize > 0)
    {
        // The model runs at 48 kHz whatever the host rate, so the block is converted and rounded
        // up: 512 samples at 44100 Hz become 558. Small blocks get at least 64.
        const int maxBlock = std::max (64, static_cast<int> (std::ceil (blockSize * 48000.0 / std::max (sampleRate, 1.0))));
        model->Reset (48000.0, maxBlock);
    }
    return model;
}

bool loadModelPair (const juce::String& fileName, double sampleRate, int blockSize,
                    NeuralModel& mono, NeuralModel& stereo, bool withStereo)
{
    // Cleared first, so a file that can't be opened leaves no earlier model behind.
    mono.reset();
    stereo.reset();
    auto stream = openModelFile (fileName);
    if (stream == nullptr)
        return false;

    try
    {
        const auto config = unwrapSlimmableContainer (parseModelFile (*stream));
        mono = buildSlimmableModel (config, sampleRate, blockSize);
        // A model carries running state, so the second channel needs its own instance. If this
        // build throws, the mono model is dropped as well.
        if (withStereo)
            stereo = buildSlimmableModel (config, sampleRate, blockSize);
    }
    catch (const std::exception& e)
    {
        logFailure (fileName, e.what());
        mono.reset();
        stereo.reset();
    }
    catch (...)
    {
        logFailure (fileName, "unknown exception");
        mono.reset();
        stereo.reset();
    }
    return mono != nullptr || stereo != nullptr;
}

// Builds just one instance, for adding the second channel later; empty on failure.
NeuralModel loadStereoModel (const juce::String& fileName, double sampleRate, int blockSize)
{
    auto stream = openModelFile (fileName);
    if (stream == nullptr)
        return {};
    try
    {
        return buildSlimmableModel (unwrapSlimmableContainer (parseModelFile (*stream)), sampleRate, blockSize);
    }
    catch (const std::exception& e)
    {
        logFailure (fileName, e.what());
    }
    catch (...)
    {
        logFailure (fileName, "unknown exception");
    }
    return {};
}
