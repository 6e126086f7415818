#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "nam/dsp.h"

namespace nam
{
struct LoadOptions
{
    // Pre-warm while building (the processor asks for false and pre-warms later).
    bool prewarm = false;
    // Use the fixed-shape fast paths where the file's shape allows; false forces the generic path.
    bool allowFastPath = true;
    // Let the fast paths use AVX2 and FMA when the processor has them (false: baseline x86-64 code).
    bool allowAvx2 = true;
};

// Builds a model from a parsed model file. Throws ModelError (or nlohmann::json's exceptions
// for malformed JSON values) with a readable message; never returns null.
// The model is sized for the file's sample rate (48 kHz when unknown) and blocks of 4096.
std::unique_ptr<DSP> get_dsp (const nlohmann::json& modelFile, const LoadOptions& options);
std::unique_ptr<DSP> get_dsp (const nlohmann::json& modelFile, bool prewarm = false);

struct VersionCheck
{
    bool newerThanTested = false; // loads, but with a warning
};
// Throws ModelError for versions the engine does not read.
VersionCheck verifyConfigVersion (const std::string& version);

} // namespace nam
