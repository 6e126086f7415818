/*
 * Turns a parsed model file into a ready DSP. The public entry points call buildModel, which
 * checks the version and common keys, hands over to the creator for the architecture, then sets
 * metadata, rate and warning. Condition models come back through buildModel one level deeper, so
 * nested models pass the same checks. For a WaveNet the generic network is built first, and the
 * fast version replaces it when the shape and options allow. Invalid files end in an exception
 * from the checked readers.
 */
#include "nam/get_dsp.h"

#include <cctype>

#include "factories.h"
#include "json_read.h"
#include "nam/slimmable_wavenet.h"
#include "nam/wavenet.h"

namespace nam
{
namespace
{
// Reads digits from position i and leaves i on the first character after them. No digits, or more
// than nine, is a failure; the limit keeps the value far from overflow.
bool parseNumber (const std::string& s, size_t& i, long long& out)
{
    const size_t start = i;
    out = 0;
    while (i < s.size() && std::isdigit ((unsigned char) s[i]))
    {
        if (i - start >= 9)
            return false;
        out = out * 10 + (s[i] - '0');
        ++i;
    }
    return i > start;
}

// Metadata is optional throughout: an entry that is absent, null or not a number leaves its flag
// unset instead of rejecting the model.
Metadata readMetadata (const nlohmann::json& file)
{
    Metadata m;
    const auto* meta = detail::optionalMember (file, "metadata");
    if (meta == nullptr || ! meta->is_object())
        return m;
    auto number = [&] (const char* key, bool& has, double& value) {
        if (const auto* v = detail::optionalMember (*meta, key))
            if (v->is_number())
            {
                has = true;
                value = v->get<double>();
            }
    };
    number ("loudness", m.hasLoudness, m.loudness);
    number ("input_level_dbu", m.hasInputLevel, m.inputLevelDbu);
    number ("output_level_dbu", m.hasOutputLevel, m.outputLevelDbu);
    return m;
}
} // namespace

VersionCheck verifyConfigVersion (const std::string& version)
{
    long long part[3] = {};
    size_t i = 0;
    bool ok = true;
    for (int p = 0; p < 3 && ok; ++p)
    {
        ok = parseNumber (version, i, part[p]);
        // Dots are required after the first two numbers only, and are consumed here so that the
        // next number starts right behind.
        if (ok && p < 2)
            ok = i < version.size() && version[i++] == '.';
    }
    // Leftover text counts as an error too, so "0.5.4-beta" is refused.
    if (! ok || i != version.size())
        detail::fail ("unsupported model version \"" + version + "\": expected three numbers such as 0.5.4");
    const bool tooOld = part[0] == 0 && part[1] < 5;
    const bool tooNew = part[0] > 0 || part[1] > 7;
    if (tooOld || tooNew)
        detail::fail ("unsupported model version " + version + ": this engine reads 0.5.0 to 0.7.x");
    VersionCheck check;
    // 0.7.0 loads silently, while 0.7.1 loads with a warning.
    check.newerThanTested = part[1] == 7 && part[2] > 0;
    return check;
}

std::unique_ptr<DSP> get_dsp (const nlohmann::json& modelFile, const LoadOptions& options)
{
    auto dsp = detail::buildModel (modelFile, options, 0);
    // Size the buffers for the library's defaults so an unprepared model can still run.
    const bool keep = dsp->GetPrewarmOnReset();
    // The caller's prewarm choice applies to this one reset; the model's own setting is put back
    // afterwards for later resets.
    dsp->SetPrewarmOnReset (options.prewarm);
    const double rate = dsp->GetExpectedSampleRate();
    // A file without a sample rate carries -1 here and is prepared at 48 kHz.
    dsp->Reset (rate > 0.0 ? rate : 48000.0, DSP::kDefaultMaxBlock);
    dsp->SetPrewarmOnReset (keep);
    return dsp;
}

std::unique_ptr<DSP> get_dsp (const nlohmann::json& modelFile, bool prewarm)
{
    LoadOptions options;
    options.prewarm = prewarm;
    return get_dsp (modelFile, options);
}

namespace detail
{
std::unique_ptr<DSP> buildModel (const nlohmann::json& file, const LoadOptions& options, int depth)
{
    // Nested models recurse through this function, so the limit keeps a deeply nested file from
    // exhausting the stack.
    if (depth > kMaxDepth)
        fail ("models are nested too deeply");
    if (! file.is_object())
        fail ("a model file must be a JSON object");
    const std::string version = readString (member (file, "version", "the model file"), "\"version\"");
    const auto check = verifyConfigVersion (version);
    const std::string arch = readString (member (file, "architecture", "the model file"), "\"architecture\"");
    // The results are dropped: these calls only make a missing key fail before the architecture is
    // looked at.
    member (file, "config", "the model file");
    member (file, "weights", "the model file");
    // Negative stands for an unknown rate; a file can't set that itself, as a given rate must be
    // positive.
    double rate = -1.0;
    if (const auto* r = optionalMember (file, "sample_rate"))
    {
        rate = readNumber (*r, "\"sample_rate\"");
        if (! (rate > 0.0))
            fail ("\"sample_rate\" must be positive");
        if (rate > 1.0e7)
            fail ("\"sample_rate\" " + std::to_string (rate) + " is out of range");
    }

    std::unique_ptr<DSP> dsp;
    if (arch == "Linear")
        dsp = createLinear (file, rate);
    else if (arch == "ConvNet")
        dsp = createConvNet (file, rate);
    else if (arch == "LSTM")
        dsp = createLSTM (file, rate);
    else if (arch == "WaveNet")
        dsp = createWaveNet (file, rate, options, depth);
    else if (arch == "SlimmableContainer")
        dsp = createContainer (file, rate, options, depth);
    else
        fail ("unknown architecture \"" + arch + "\"");

    dsp->SetMetadata (readMetadata (file));
    // Set here for all architectures, so the file's rate holds whichever creator ran.
    dsp->SetExpectedSampleRate (rate);
    if (check.newerThanTested)
        dsp->SetLoadWarning ("model version " + version + " is newer than the versions this engine was checked against");
    return dsp;
}

std::unique_ptr<wavenet::WaveNet> createGenericWaveNet (const nlohmann::json& file, const wavenet::WaveNetConfig& config,
                                                        double expectedRate, const LoadOptions& options, int depth)
{
    // The expected count comes from the parsed config, so a file whose weights don't fit its
    // architecture fails before the condition model is built.
    const auto weights = readWeights (file, wavenet::countWeights (config), "the WaveNet model");
    std::unique_ptr<DSP> condition;
    if (config.conditionModel != nullptr)
    {
        condition = buildModel (*config.conditionModel, options, depth + 1);
        const double r = condition->GetExpectedSampleRate();
        // Rates are compared only when both are known; a model without one is accepted beside any
        // other.
        if (expectedRate > 0.0 && r > 0.0 && r != expectedRate)
            fail ("the WaveNet's condition model has a different sample rate");
        if (condition->NumInputChannels() != config.inChannels)
            fail ("the WaveNet's condition model must take the model's input channels");
        // The condition model's output feeds each layer array, so its channel count must suit all
        // of them, not just the first.
        for (const auto& a : config.arrays)
            if (a.conditionSize != condition->NumOutputChannels())
                fail ("WaveNet \"condition_size\" must equal the condition model's output channels");
    }
    return std::make_unique<wavenet::WaveNet> (config, weights, std::move (condition), expectedRate);
}

std::unique_ptr<DSP> createWaveNet (const nlohmann::json& file, double expectedRate, const LoadOptions& options, int depth)
{
    const auto config = wavenet::parseConfig (member (file, "config", "the model file"));
    // One slimmable array is enough to make the whole model take the slimmable path.
    bool slimmable = false;
    for (const auto& a : config.arrays)
        slimmable = slimmable || a.slimmable;
    if (slimmable)
    {
        // Validate the full model once before keeping a copy of the file.
        createGenericWaveNet (file, config, expectedRate, options, depth);
        return std::make_unique<slimmable_wavenet::SlimmableWavenet> (file, config, expectedRate, options, depth);
    }
    auto generic = createGenericWaveNet (file, config, expectedRate, options, depth);
    // The fast network has its own copy of the weights, so the generic one can be freed on return.
    // If the shape doesn't match, the result is null and the generic network is used.
    if (options.allowFastPath)
        if (auto fast = makeFastWaveNet (config, *generic, expectedRate, options.allowAvx2))
            return fast;
    return generic;
}
} // namespace detail
} // namespace nam
