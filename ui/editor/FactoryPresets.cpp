#include "ui/editor/PresetStore.h"
#include "dsp/PedalChainCode.h"

#include <algorithm>
#include <vector>

namespace korvex::presets
{
namespace
{
struct Setting
{
    const char* id;
    float value;
};

struct FactoryRecord
{
    const char* name;
    int pedalChain;
    std::vector<Setting> settings; // every parameter not named here keeps its layout default
};

// The bank, in name order. Each has the gate at -66.6, the cabinet on, mono and no transposer (the
// layout's defaults); the pedals on the board are switched on, the others off. The first
// microphone's level brings each preset to the default sound's level on a plucked-chord DI (the
// factory level test prints the difference).
const std::vector<FactoryRecord>& records()
{
    static const std::vector<FactoryRecord> bank {
        // Edge of breakup: the clean channel pushed by the boost, warm mids.
        { "BREAKUP", 0, { { "cabMic1Level", -3.4f }, { "ampBank", 0 }, { "ampBoost", 1 }, { "ampProfile", 5.768f }, { "irChoice", 3 }, { "fx1On", 0 },
                          { "fx2On", 0 }, { "input", 0 }, { "output", 1.69f }, { "eq_low", 1.5f }, { "eq_mid", 2.0f },
                          { "eq_high", 1.0f }, { "presence", 1.5f }, { "depth", 0.45f } } },
        // Octave fuzz into a small room.
        { "FUZZY CRY", 57, { { "cabMic1Level", -3.0f }, { "ampBank", 1 }, { "ampBoost", 0 }, { "ampProfile", 5.192f }, { "irChoice", 2 }, { "fx1On", 0 },
                             { "fx2On", 1 }, { "input", 0 }, { "output", 0 }, { "p3Fuzz", 0.7f }, { "p3Tone", 0.6f },
                             { "p9Up", 0.6f }, { "p9Sub", 0.25f }, { "eq_mid", 3.0f }, { "eq_low", -1.0f },
                             { "fx2Decay", 0.4f }, { "fx2Blend", 0.25f }, { "fx2Type", 0 } } },
        // Tight, bright drive for fast riffs.
        { "KICKFLIP", 2, { { "cabMic1Level", 1.7f }, { "ampBank", 1 }, { "ampBoost", 1 }, { "ampProfile", 6.608f }, { "irChoice", 3 }, { "fx1On", 0 },
                           { "fx2On", 0 }, { "input", 0 }, { "output", 0 }, { "p2Dist", 0.6f }, { "p2Tone", 0.6f },
                           { "p2Level", 0.6f }, { "tight", 0.45f }, { "eq_low", 1.0f }, { "eq_high", 1.5f } } },
        // Low amp gain, the big fuzz doing the work, mids forward.
        { "MID GAIN PUNK", 8, { { "cabMic1Level", -3.9f }, { "ampBank", 1 }, { "ampBoost", 1 }, { "ampProfile", 3.144f }, { "irChoice", 2 }, { "fx1On", 0 },
                                { "fx2On", 0 }, { "input", -0.25f }, { "output", 1.69f }, { "eq_mid", 4.0f }, { "eq_low", -1.0f },
                                { "presence", 1.0f }, { "tight", 0.3f } } },
        // A plain rhythm tone with the compressor-like sustainer.
        { "SIMPLE SONG", 7, { { "cabMic1Level", -1.65f }, { "ampBank", 1 }, { "ampBoost", 1 }, { "ampProfile", 6.128f }, { "irChoice", 1 }, { "fx1On", 0 },
                              { "fx2On", 0 }, { "input", 0 }, { "output", 0 }, { "p7Sustain", 0.6f }, { "p7Loudness", 0.6f },
                              { "eq_mid", 1.0f }, { "presence", 1.0f } } },
        // Scooped skate-punk crunch.
        { "SK8er", 5, { { "cabMic1Level", -1.9f }, { "ampBank", 1 }, { "ampBoost", 1 }, { "ampProfile", 6.504f }, { "irChoice", 1 }, { "fx1On", 0 },
                        { "fx2On", 0 }, { "input", 0 }, { "output", 1.54f }, { "p5Drive", 0.4f }, { "p5Level", 0.6f },
                        { "tight", 0.6f }, { "eq_mid", -2.0f }, { "eq_high", 2.0f } } },
        // Chorus and octave-up shimmer, echo and chamber.
        { "SPARKLE", 154, { { "cabMic1Level", -4.3f }, { "ampBank", 1 }, { "ampBoost", 0 }, { "ampProfile", 5.86f }, { "irChoice", 1 }, { "fx1On", 1 },
                            { "fx2On", 1 }, { "input", 0 }, { "output", 0 }, { "p10Intensity", 0.5f }, { "p10Rate", 0.35f },
                            { "p9Up", 0.45f }, { "p9Sub", 0.0f }, { "eq_high", 3.0f }, { "presence", 2.0f }, { "fx1Mix", 0.22f },
                            { "fx1Time", 0.4f }, { "fx2Blend", 0.35f }, { "fx2Decay", 0.6f }, { "fx2Type", 2 } } },
        // Slow chorus into long echoes and a hall.
        { "TIMBERWOLVES", 10, { { "cabMic1Level", -1.3f }, { "ampBank", 0 }, { "ampBoost", 0 }, { "ampProfile", 5.659f }, { "irChoice", 1 }, { "fx1On", 1 },
                                { "fx2On", 1 }, { "input", 0 }, { "output", 0 }, { "p10Rate", 0.15f }, { "p10Depth", 0.65f },
                                { "fx1Time", 0.55f }, { "fx1Feedback", 0.45f }, { "fx1Mix", 0.28f }, { "fx2Decay", 0.75f },
                                { "fx2Blend", 0.4f }, { "fx2Type", 2 }, { "eq_low", 2.0f }, { "eq_high", -1.0f } } },
    };
    return bank;
}

const char* const pedalSwitches[] { "p1On", "p2On", "p3On", "p4On", "p5On", "p6On", "p7On", "bigOrseOn", "p9On", "p10On" };
} // namespace

int numFactoryPresets()
{
    return static_cast<int> (records().size());
}

juce::String factoryPresetText (int index, const juce::AudioProcessor& processor)
{
    if (index < 0 || index >= numFactoryPresets())
        return {};
    const auto& record = records()[static_cast<size_t> (index)];

    std::vector<std::pair<juce::String, float>> values;
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            values.emplace_back (ranged->getParameterID(), ranged->convertFrom0to1 (ranged->getDefaultValue()));
    auto set = [&values] (const juce::String& id, float v)
    {
        for (auto& [name, value] : values)
            if (name == id)
                value = v;
    };

    const auto slots = decodePedalChain (record.pedalChain, 16);
    for (const auto* id : pedalSwitches)
        set (id, 0.0f);
    for (const int pedal : slots)
        if (pedal >= 0)
            set (pedalSwitches[pedal], 1.0f);
    set ("pedalChain", static_cast<float> (record.pedalChain));
    set ("pedalBoard", static_cast<float> (encodePedalBoard (slots)));
    set ("pedalSlots", static_cast<float> (encodePedalSlots (slots)));
    set ("pedalOrder", static_cast<float> (encodePedalOrder (slots)));
    for (const auto& s : record.settings)
        set (s.id, s.value);

    std::sort (values.begin(), values.end(), [] (const auto& a, const auto& b) { return a.first.compare (b.first) < 0; });

    juce::String text;
    text << "<PARAMS " << nameAttribute << "=\"" << record.name << "\">";
    for (const auto& [id, value] : values)
        text << "\n  <PARAM id=\"" << id << "\" value=\"" << juce::var (static_cast<double> (value)).toString() << "\"/>";
    text << "\n</PARAMS>";
    return text;
}

void loadFactoryPresets (FactoryBank& bank, const juce::AudioProcessor& processor)
{
    auto& group = bank["Factory"];
    for (int i = 0; i < numFactoryPresets(); ++i)
    {
        auto xml = juce::parseXML (factoryPresetText (i, processor));
        if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase ("PARAMS"))
            continue;
        group.push_back ({ records()[static_cast<size_t> (i)].name, juce::ValueTree::fromXml (*xml) });
    }
}
} // namespace korvex::presets
