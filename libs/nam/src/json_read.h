#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "nam/dsp.h"

// Checked access to the model file's JSON: every failure is a ModelError with a readable message.
namespace nam::detail
{
using json = nlohmann::json;

[[noreturn]] void fail (const std::string& message);

const json& member (const json& object, const char* key, const std::string& where);
// nullptr when the key is absent or null.
const json* optionalMember (const json& object, const char* key);

long long readInteger (const json& value, const std::string& what, long long lo, long long hi);
int readInt (const json& value, const std::string& what, int lo, int hi);
double readNumber (const json& value, const std::string& what);
bool readBool (const json& value, const std::string& what);
std::string readString (const json& value, const std::string& what);
std::vector<int> readIntList (const json& value, const std::string& what, int lo, int hi, std::size_t maxCount);

// Reads the file's "weights" after checking their count; every value must be a finite float.
std::vector<float> readWeights (const json& file, std::size_t expected, const std::string& where);

// Hands out the weights in file order; reading past the end is a ModelError, never UB.
class WeightReader
{
public:
    WeightReader (const float* data, std::size_t count) : p (data), left (count) {}
    explicit WeightReader (const std::vector<float>& w) : WeightReader (w.data(), w.size()) {}
    float next();
    std::size_t remaining() const { return left; }

private:
    const float* p;
    std::size_t left;
};

} // namespace nam::detail
