/*
 * Shared helpers for the model tests: they load reference signals and JSON models from the
 * conformance directory, drive a model block by block, measure the largest difference between two
 * outputs, and supply repeatable random numbers.
 */
#pragma once

#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "nam/dsp.h"
#include "nam/get_dsp.h"

namespace namtest
{
inline std::string conformancePath (const std::string& name)
{
    return std::string (KORVEX_CONFORMANCE_DIR) + "/nam/" + name;
}

inline std::vector<float> readF32 (const std::string& path)
{
    // Bytes are taken in the machine's own float layout. A trailing partial value is dropped, so
    // 10 bytes give 2 floats, and a file that cannot be opened gives an empty vector.
    std::ifstream f (path, std::ios::binary);
    std::vector<char> bytes ((std::istreambuf_iterator<char> (f)), std::istreambuf_iterator<char>());
    std::vector<float> out (bytes.size() / sizeof (float));
    std::memcpy (out.data(), bytes.data(), out.size() * sizeof (float));
    return out;
}

inline nlohmann::json readJson (const std::string& path)
{
    std::ifstream f (path);
    return nlohmann::json::parse (f);
}

// Processes `input` in place-style through the model with the given block sizes, cycling.
inline std::vector<float> run (nam::DSP& dsp, const std::vector<float>& input, const std::vector<int>& blocks)
{
    std::vector<float> buffer = input;
    size_t pos = 0, b = 0;
    while (pos < buffer.size())
    {
        // The last block is cut to what remains: 10 samples with sizes 4 and 3 run as 4, 3, 3.
        const int n = (int) std::min<size_t> ((size_t) blocks[b % blocks.size()], buffer.size() - pos);
        float* p = buffer.data() + pos;
        dsp.process (&p, &p, n);
        pos += (size_t) n;
        ++b;
    }
    return buffer;
}

inline double maxAbsDiff (const std::vector<float>& a, const std::vector<float>& b)
{
    // Different lengths return a huge value, so any tolerance check fails.
    if (a.size() != b.size())
        return 1e9;
    double m = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
        m = std::max (m, (double) std::fabs ((double) a[i] - (double) b[i]));
    return m;
}

// Deterministic pseudo-random numbers for generated weights.
struct Rng
{
    // Must never be set to zero, because the shifts below would keep it there.
    uint32_t s = 1;
    float uniform() // in [-1, 1)
    {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return (float) ((double) s / 4294967296.0 * 2.0 - 1.0);
    }
};

} // namespace namtest
