#pragma once

#include <JuceHeader.h>

#include <vector>

namespace drovak::bench
{
// Before/after checks of a measuring tool's cases: "--dump DIR" writes each case's output to DIR,
// "--compare DIR" reads a dump back to hold the current output against. A dump is a case's two
// channels one after the other, 32-bit floats, in "<case>.f32".
struct SoundDumps
{
    juce::String dumpDir, compareDir; // empty unless given

    // --dump DIR and --compare DIR (either, both or neither; other arguments are skipped in pairs).
    static SoundDumps fromArguments (int argc, char** argv);
    bool comparing() const noexcept { return compareDir.isNotEmpty(); }

    // Writes a case's output when dumping.
    void write (const juce::String& name, const juce::AudioBuffer<float>& output) const;
    // The dumped output of a case; empty when there is none of the output's length.
    std::vector<float> read (const juce::String& name, const juce::AudioBuffer<float>& output) const;
};

// How far an output lies from its dump.
struct DumpDifference
{
    double difference = 0.0, energy = 0.0, largest = 0.0;

    bool identical() const noexcept { return difference == 0.0; }
    // Difference energy against the dump's, dB.
    double db() const noexcept;
};
DumpDifference differenceFrom (const std::vector<float>& dump, const juce::AudioBuffer<float>& output);
} // namespace drovak::bench
