// The levels as the processor plays them: the reference clip through every model (and the half-way
// blends) at the default settings, with each built-in cabinet and without one.
#include "GuitarCorpus.h"
#include "Measure.h"
#include "processor/PluginProcessor.h"
#include "tests/common/ProcessorTestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace
{
struct Played
{
    double loudness = 0, peakDb = 0;
};

Played play (int variant, float profile, int cabinet)
{
    static const auto clip = ampforge::GuitarCorpus::generate (1, ampforge::GuitarCorpus::Part::reference);
    KorvexAudioProcessor p;
    setParam (p, "ampBank", (variant & 1) != 0 ? 1.0f : 0.0f);
    setParam (p, "ampBoost", (variant & 2) != 0 ? 1.0f : 0.0f);
    setParam (p, "ampProfile", profile);
    setParam (p, "irenable", cabinet > 0 ? 1.0f : 0.0f);
    if (cabinet > 0)
        setParam (p, "irChoice", (float) cabinet);
    constexpr int block = 512;
    p.prepareToPlay (48000.0, block);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    std::vector<float> out;
    out.reserve (clip.size());
    for (size_t pos = 0; pos < clip.size(); pos += block)
    {
        const int n = (int) std::min<size_t> (block, clip.size() - pos);
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, 0, n);
        for (int ch = 0; ch < 2; ++ch)
            view.copyFrom (ch, 0, clip.data() + pos, n);
        p.processBlock (view, midi);
        out.insert (out.end(), view.getReadPointer (0), view.getReadPointer (0) + n);
    }
    float peak = 0.0f;
    for (float v : out)
        peak = std::max (peak, std::abs (v));
    return { ampforge::loudnessDb (out), 20.0 * std::log10 (std::max (peak, 1e-9f)) };
}

// Each cabinet's levels (whole profiles; with cabinet 1 and without, the half-way blends too), by name.
const std::map<int, std::map<std::string, Played>>& levels()
{
    static std::map<int, std::map<std::string, Played>> all;
    if (all.empty())
        for (int cabinet = 0; cabinet <= 3; ++cabinet)
            for (int v = 0; v < 4; ++v)
                for (int half = 0; half <= 16; ++half)
                {
                    const float profile = 1.0f + 0.5f * (float) half;
                    if (cabinet > 1 && half % 2 != 0)
                        continue;
                    const char* names[] { "amp", "bamp", "ampb", "bampb" };
                    all[cabinet][names[v] + juce::String (profile, 1).toStdString()] = play (v, profile, cabinet);
                }
    return all;
}

double spread (const std::map<std::string, Played>& row)
{
    double lo = 1e9, hi = -1e9;
    for (const auto& [name, level] : row)
        lo = std::min (lo, level.loudness), hi = std::max (hi, level.loudness);
    return hi - lo;
}
} // namespace

// With cabinet 1 (the default) every model and blend plays within ±1.5 dB, with cabinets 2 and 3
// within ±2 dB: the model level table and the cabinet level rows level the chain after the voicing EQ.
TEST (ChainLevel, EveryModelPlaysAtOneLevelWithEachCabinet)
{
    const double allowed[] { 0.0, 3.0, 4.0, 4.0 };
    for (int cabinet = 1; cabinet <= 3; ++cabinet)
    {
        const auto& row = levels().at (cabinet);
        double mid = 0, lo = 1e9, hi = -1e9;
        for (const auto& [name, level] : row)
            lo = std::min (lo, level.loudness), hi = std::max (hi, level.loudness);
        mid = 0.5 * (lo + hi);
        for (const auto& [name, level] : row)
            EXPECT_NEAR (level.loudness, mid, 0.5 * allowed[cabinet]) << "cabinet " << cabinet << " " << name;
        EXPECT_LE (spread (row), allowed[cabinet]) << "cabinet " << cabinet;
    }
}

// Without a cabinet the amplifier stays below full scale at the default output, and about as loud
// as with the default cabinet.
TEST (ChainLevel, WithoutACabinetNoModelReachesFullScale)
{
    const auto& open = levels().at (0);
    const auto& cab = levels().at (1);
    double difference = 0;
    for (const auto& [name, level] : open)
    {
        EXPECT_LE (level.peakDb, -1.0) << name;
        difference += (level.loudness - cab.at (name).loudness) / (double) open.size();
    }
    EXPECT_LT (std::abs (difference), 6.0);
}
