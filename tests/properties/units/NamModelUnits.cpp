#include "UnitRegistry.h"

#include "nam/get_dsp.h"

#include <fstream>

namespace
{
// A model file from the conformance data, played in place, mono.
struct NamModel
{
    std::unique_ptr<nam::DSP> model;

    NamModel (const char* file, bool fastPath)
    {
        std::ifstream in (std::string (KORVEX_CONFORMANCE_DIR) + "/nam/" + file);
        nam::LoadOptions options;
        options.allowFastPath = fastPath;
        model = nam::get_dsp (nlohmann::json::parse (in), options);
    }

    void prepare (double rate, int maxBlock) { model->Reset (rate, maxBlock); }
    NAM_AUDIO_THREAD void process (float* const* channels, int, int n) { model->process (channels, channels, n); }
};

korvex::test::UnitEntry namUnit (const char* name, const char* file, bool fastPath = true)
{
    return korvex::test::unit<NamModel> (name)
        .make ([file, fastPath] { return std::make_unique<NamModel> (file, fastPath); })
        .channels (1)
        .settlesToConstant()
        // The engine keeps what it is given in its history (an LSTM for good, a WaveNet for its
        // receptive field): the processor has to clean its input before a model sees it.
        .knownFault (korvex::test::nonFiniteInputFault);
}
} // namespace

KORVEX_PROPERTY_UNIT (NamWavenetNano, namUnit ("NamWavenetNano", "wavenet-nano.nam"));
KORVEX_PROPERTY_UNIT (NamA2ThreeChannel, namUnit ("NamA2ThreeChannel", "a2-3ch.nam"));
KORVEX_PROPERTY_UNIT (NamA2ThreeChannelGeneric, namUnit ("NamA2ThreeChannelGeneric", "a2-3ch.nam", false));
KORVEX_PROPERTY_UNIT (NamA2EightChannel, namUnit ("NamA2EightChannel", "a2-8ch.nam"));
KORVEX_PROPERTY_UNIT (NamA2Container, namUnit ("NamA2Container", "a2-container.nam"));
KORVEX_PROPERTY_UNIT (NamLstmTiny, namUnit ("NamLstmTiny", "lstm-tiny.nam"));
