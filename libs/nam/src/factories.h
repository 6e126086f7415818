#pragma once

#include <memory>
#include <nlohmann/json.hpp>

#include "nam/dsp.h"
#include "nam/get_dsp.h"

// One builder per architecture; `file` is the whole model file, already version-checked.
namespace nam::detail
{
std::unique_ptr<DSP> buildModel (const nlohmann::json& file, const LoadOptions& options, int depth);
std::unique_ptr<DSP> createLinear (const nlohmann::json& file, double expectedRate);
std::unique_ptr<DSP> createConvNet (const nlohmann::json& file, double expectedRate);
std::unique_ptr<DSP> createLSTM (const nlohmann::json& file, double expectedRate);
std::unique_ptr<DSP> createWaveNet (const nlohmann::json& file, double expectedRate, const LoadOptions& options, int depth);
std::unique_ptr<DSP> createContainer (const nlohmann::json& file, double expectedRate, const LoadOptions& options, int depth);

// Upper bounds that keep a hostile file from asking for unbounded memory or time.
constexpr int kMaxChannels = 1024;
constexpr int kMaxLayers = 4096;
constexpr int kMaxDilation = 1 << 20;
constexpr int kMaxKernel = 4096;
constexpr long long kMaxReceptiveField = 1LL << 22;
constexpr long long kMaxStateFloats = 1LL << 25;
constexpr int kMaxDepth = 8;
// Internal processing chunk: scratch memory does not grow with the caller's maximum block.
constexpr int kChunk = 256;
} // namespace nam::detail

namespace nam::wavenet
{
struct WaveNetConfig;
class WaveNet;
}
namespace nam::detail
{
// Null when the shape is not one of the fixed fast shapes.
std::unique_ptr<DSP> makeFastWaveNet (const wavenet::WaveNetConfig& config, const wavenet::WaveNet& generic, double expectedRate,
                                      bool allowAvx2);
}
