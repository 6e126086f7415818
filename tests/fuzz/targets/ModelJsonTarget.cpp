/*
 * Parses bytes as JSON, asks the factory for a model and runs one 64-sample block through it.
 * Malformed JSON and models refused with a standard exception are normal outcomes; a null model or
 * a non-finite output sample is a failure.
 */
#include "FuzzTarget.h"

#include "nam/get_dsp.h"

#include <cmath>
#include <stdexcept>

namespace
{
// Model files through the JSON reader and the model factory. A model that loads must play a
// block of a sine without allocating trouble and give finite output for it.
class ModelJsonTarget : public korvex::fuzz::Target
{
public:
    void run (const std::uint8_t* data, size_t size) override
    {
        // The final false turns parse exceptions off, so malformed text comes back as a discarded
        // value and the try block is needed only for the factory.
        const auto json = nlohmann::json::parse (data, data + size, nullptr, false);
        if (json.is_discarded())
            return;
        std::unique_ptr<nam::DSP> model;
        try
        {
            model = nam::get_dsp (json, false);
        }
        catch (const std::exception&)
        {
            return; // rejected with a message: what a loader wants
        }
        if (model == nullptr)
            korvex::fuzz::fail ("the factory returned no model and no error");

        // Has to precede process, and announces the same block size of 64 that is then played.
        model->Reset (48000.0, 64);
        float in[64], out[64];
        // At 0.05 radians a sample, 64 samples cover about half a cycle, peaking near 0.5.
        for (int i = 0; i < 64; ++i)
            in[i] = 0.5f * std::sin (0.05f * static_cast<float> (i));
        const float* inputs[] { in };
        float* outputs[] { out };
        model->process (inputs, outputs, 64);
        for (const float y : out)
            if (! std::isfinite (y))
                korvex::fuzz::fail ("a model that loaded gives non-finite output for a sine");
    }
};
} // namespace

// The numbers sit at the edges of common types: 2147483647 is the largest 32-bit signed integer,
// 4294967296 is one past the unsigned range, and 1e400 overflows a double.
KORVEX_FUZZ_TARGET (modelJson, { "model_json", [] { return std::make_unique<ModelJsonTarget>(); },
                                 { "\"version\"", "\"0.5.4\"", "\"architecture\"", "\"WaveNet\"", "\"LSTM\"", "\"Linear\"", "\"ConvNet\"",
                                   "\"SlimmableContainer\"", "\"config\"", "\"weights\"", "\"layers\"", "\"dilations\"", "\"channels\"",
                                   "\"kernel_size\"", "\"head_size\"", "\"receptive_field\"", "\"hidden_size\"", "\"num_layers\"",
                                   "\"sample_rate\"", "\"submodels\"", "\"max_value\"", "\"model\"", "\"activation\"", "\"gated\"",
                                   "\"gating_mode\"", "\"condition_dsp\"", "\"head\"", "\"bottleneck\"", "\"groups\"", "1e9",
                                   "-1", "2147483647", "4294967296", "null", "true", "[]", "{}", "1e400" },
                                 { KORVEX_CONFORMANCE_DIR "/nam" } });
