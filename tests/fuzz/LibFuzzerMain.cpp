#include "FuzzTarget.h"

#include <JuceHeader.h>

// libFuzzer entry points for an executable built from exactly one target file.
namespace
{
juce::ScopedJuceInitialiser_GUI* framework = nullptr;
korvex::fuzz::Target* target = nullptr;
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // Both live until the process exits (reachable, so the leak check at exit passes).
    framework = new juce::ScopedJuceInitialiser_GUI();
    target = korvex::fuzz::registeredTargets().front().make().release();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    target->run (data, size);
    return 0;
}
