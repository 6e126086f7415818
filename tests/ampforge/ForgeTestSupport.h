#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <string>

namespace forgetest
{
std::string legacyDir();
nlohmann::json readModelFile (const std::string& name);

struct RecordedFigures
{
    double validationEsr = 0, checkEsr = 0, loudness = 0;
};
// The per-model table of tools/ampforge/README.md, by model name.
std::map<std::string, RecordedFigures> recordedFigures();

// Given make-up values of the model loudness table: variant, point, dB.
struct GivenMakeup
{
    int variant, point;
    double db;
};
extern const GivenMakeup givenMakeup[16];
} // namespace forgetest
