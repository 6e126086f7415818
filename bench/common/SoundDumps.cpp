/*
 * Stores the outputs of measuring tools as raw floats and measures how far a later output lies
 * from them. The arguments set two folders, and without its folder write() does nothing and read()
 * returns an empty vector. What read() returns goes to differenceFrom(), whose sums db() turns
 * into a ratio. All of them rely on the same layout, channel after channel, so a change to it must
 * be made in each.
 */
#include "bench/common/SoundDumps.h"

#include <cmath>
#include <cstring>

namespace drovak::bench
{
namespace
{
juce::File fileOf (const juce::String& dir, const juce::String& name) { return juce::File (dir).getChildFile (name + ".f32"); }
} // namespace

SoundDumps SoundDumps::fromArguments (int argc, char** argv)
{
    SoundDumps d;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        if (std::strcmp (argv[i], "--dump") == 0)
            d.dumpDir = argv[i + 1];
        else if (std::strcmp (argv[i], "--compare") == 0)
            d.compareDir = argv[i + 1];
    }
    return d;
}

void SoundDumps::write (const juce::String& name, const juce::AudioBuffer<float>& output) const
{
    if (dumpDir.isEmpty())
        return;
    const auto bytes = sizeof (float) * static_cast<size_t> (output.getNumSamples());
    juce::MemoryBlock m;
    for (int c = 0; c < output.getNumChannels(); ++c)
        m.append (output.getReadPointer (c), bytes);
    fileOf (dumpDir, name).replaceWithData (m.getData(), m.getSize());
}

std::vector<float> SoundDumps::read (const juce::String& name, const juce::AudioBuffer<float>& output) const
{
    juce::MemoryBlock m;
    const auto count = static_cast<size_t> (output.getNumChannels() * output.getNumSamples());
    // The size must match to the byte: two channels of 384000 samples need 3072000 bytes.
    if (compareDir.isEmpty() || ! fileOf (compareDir, name).loadFileAsData (m) || m.getSize() != sizeof (float) * count)
        return {};
    std::vector<float> dump (count);
    std::memcpy (dump.data(), m.getData(), m.getSize());
    return dump;
}

// The floor keeps a silent dump from dividing by zero. An identical output gives minus infinity,
// so ask identical() first.
double DumpDifference::db() const noexcept { return 10.0 * std::log10 (difference / std::max (energy, 1e-30)); }

DumpDifference differenceFrom (const std::vector<float>& dump, const juce::AudioBuffer<float>& output)
{
    DumpDifference d;
    const int n = output.getNumSamples();
    if (dump.size() != static_cast<size_t> (output.getNumChannels() * n))
        return d;
    for (int c = 0; c < output.getNumChannels(); ++c)
        for (int i = 0; i < n; ++i)
        {
            // Channel c starts at c * n in the dump.
            const double r = dump[static_cast<size_t> (c * n + i)], e = static_cast<double> (output.getSample (c, i)) - r;
            d.difference += e * e;
            d.energy += r * r;
            d.largest = std::max (d.largest, std::abs (e));
        }
    return d;
}
} // namespace drovak::bench
