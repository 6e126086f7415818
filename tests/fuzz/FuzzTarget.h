#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace korvex::fuzz
{
// One outside input. run() must survive any bytes; it calls fail() when a property is broken
// (a crash or a sanitizer report fails the run on its own).
class Target
{
public:
    virtual ~Target() = default;
    virtual void run (const std::uint8_t* data, size_t size) = 0;
};

struct TargetInfo
{
    std::string name;                              // also the corpus folder under tests/fuzz/corpus/
    std::function<std::unique_ptr<Target>()> make; // called once JUCE is up
    std::vector<std::string> tokens;               // spliced in by the mutation driver
    std::vector<std::string> extraSeedDirs;        // seeds read from outside the project (reference data)
};

std::vector<TargetInfo>& registeredTargets();

struct TargetRegistrar
{
    explicit TargetRegistrar (TargetInfo info) { registeredTargets().push_back (std::move (info)); }
};

// A broken property: prints and aborts, so both libFuzzer and the driver keep the input.
[[noreturn]] void fail (const char* what);
} // namespace korvex::fuzz

#define KORVEX_FUZZ_TARGET(id, ...) \
    static const ::korvex::fuzz::TargetRegistrar korvexFuzzTarget_##id { ::korvex::fuzz::TargetInfo __VA_ARGS__ }
