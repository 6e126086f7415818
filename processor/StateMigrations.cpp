#include "processor/PluginProcessor.h"
#include "dsp/PedalChainCode.h"

#include <cmath>

namespace
{
juce::ValueTree findParamChild (const juce::ValueTree& tree, const juce::String& id)
{
    for (const auto& child : tree)
        if (child.hasType ("PARAM") && child.getProperty ("id").toString() == id)
            return child;
    return {};
}

bool hasParamValue (const juce::ValueTree& tree, const juce::String& id)
{
    const auto child = findParamChild (tree, id);
    return child.isValid() && child.hasProperty ("value");
}

float getParamValue (const juce::ValueTree& tree, const juce::String& id)
{
    const auto child = findParamChild (tree, id);
    if (! child.isValid() || ! child.hasProperty ("value"))
        return 0.0f;
    const auto v = static_cast<float> (static_cast<double> (child.getProperty ("value")));
    return std::isfinite (v) ? v : 0.0f;
}

bool isParamOn (const juce::ValueTree& tree, const juce::String& id)
{
    return hasParamValue (tree, id) && getParamValue (tree, id) > 0.5f;
}

juce::ValueTree findOrAppend (juce::ValueTree& tree, const juce::String& id)
{
    auto child = findParamChild (tree, id);
    if (! child.isValid())
    {
        child = juce::ValueTree ("PARAM");
        child.setProperty ("id", id, nullptr);
        tree.appendChild (child, nullptr);
    }
    return child;
}

void setParamValue (juce::ValueTree& tree, const juce::String& id, float value)
{
    findOrAppend (tree, id).setProperty ("value", value, nullptr);
}

void addParamDefault (juce::ValueTree& tree, const juce::String& id, float value)
{
    auto child = findOrAppend (tree, id);
    if (! child.hasProperty ("value"))
        child.setProperty ("value", value, nullptr);
}

// Nearest integer, halves away from zero, limited to 0..maximum.
int roundedCode (float value, int maximum)
{
    return static_cast<int> (juce::jlimit (0.0f, static_cast<float> (maximum), std::round (value)));
}
} // namespace

void KorvexAudioProcessor::addMissingParam (juce::ValueTree& state, const juce::String& id)
{
    addParamDefault (state, id, 0.0f);
}

void KorvexAudioProcessor::migratePedalBoard (juce::ValueTree& state)
{
    if (hasParamValue (state, "pedalChain"))
        return;

    int chain = 1;
    if (hasParamValue (state, "pedalBoard"))
        chain = encodePedalChain (decodePedalChain (roundedCode (getParamValue (state, "pedalBoard"), 2400), 7));
    else if (hasParamValue (state, "pedalSlots"))
        chain = encodePedalChain (decodePedalChain (roundedCode (getParamValue (state, "pedalSlots"), 624), 5));
    else
    {
        const bool on[4] { getParamValue (state, "p1On") > 0.5f, getParamValue (state, "p2On") > 0.5f,
                           getParamValue (state, "p3On") > 0.5f, getParamValue (state, "p4On") > 0.5f };
        const float order = getParamValue (state, "pedalOrder");
        chain = pedalOrderToChain (on, static_cast<int> (juce::jlimit (0.0f, 23.0f, std::round (order))));
    }

    setParamValue (state, "pedalChain", static_cast<float> (chain));

    const auto slots = decodePedalChain (juce::jlimit (0, 65535, chain), 16);
    setParamValue (state, "pedalBoard", static_cast<float> (encodePedalBoard (slots)));
    setParamValue (state, "pedalSlots", static_cast<float> (encodePedalSlots (slots)));
}

void KorvexAudioProcessor::migrateEffects (juce::ValueTree& state)
{
    addParamDefault (state, "fxStereo", 0.0f);
    const float s = getParamValue (state, "fxStereo") > 0.5f ? 1.0f : 0.0f;
    addParamDefault (state, "fxEchoStereo", s);
    addParamDefault (state, "fxChamberStereo", s);

    float shimmer = 0.0f;
    if (hasParamValue (state, "fx2Type") && getParamValue (state, "fx2Type") > 3.5f)
    {
        setParamValue (state, "fx2Type", 2.0f);
        shimmer = 1.0f;
    }
    addParamDefault (state, "fx2Shimmer", shimmer);

    struct Default { const char* id; float value; };
    static const Default pedalsAndEcho[] {
        { "fx1Sync", 0.0f }, { "fx1PingPong", 1.0f },
        { "p9On", 0.0f }, { "p9Sub", 0.5f }, { "p9Up", 0.5f }, { "p9Dry", 0.70710677f }, { "p9Tone", 0.5f },
        { "p10On", 0.0f }, { "p10Level", 1.0f }, { "p10Intensity", 0.4f }, { "p10Depth", 0.5f }, { "p10Rate", 0.3f },
        { "p10Vibrato", 0.0f }, { "p10High", 0.0f },
        { "fx1Width", 1.0f },
        { "bigOrseOn", 0.0f }, { "bigOrseGain", 0.5f }, { "bigOrseTreble", 0.5f }, { "bigOrseOutput", 0.5f },
        { "eqHighPass", 20.0f }, { "eqLowPass", 20000.0f },
    };
    for (const auto& d : pedalsAndEcho)
        addParamDefault (state, d.id, d.value);

    addParamDefault (state, "postBypass", isParamOn (state, "fxbypass") && isParamOn (state, "fx3On") ? 1.0f : 0.0f);

    static const Default postAndCabinet[] {
        { "fx1Mod", 0.0f }, { "fx1Lofi", 0.0f }, { "postBypass", 0.0f }, { "dechugOn", 0.0f }, { "dechugBand", 315.0f },
        { "dechugAmount", 0.0f }, { "deharshOn", 0.0f }, { "deharshBand", 4000.0f }, { "deharshAmount", 0.0f },
        { "fx2Dark", 0.0f }, { "fx2Reverse", 0.0f },
        { "cabMic1Type", 0.0f }, { "cabMic1Distance", 0.0f }, { "cabMic1Position", 0.9f }, { "cabMic1OffAxis", 0.0f },
        { "cabMic2Type", 2.0f }, { "cabMic2Distance", 0.0f }, { "cabMic2Position", 0.5f }, { "cabMic2OffAxis", 0.0f },
        { "cabMic2Enabled", 0.0f }, { "cabMicStereo", 0.0f }, { "cabMic1Level", 0.0f }, { "cabMic2Level", 0.0f },
        { "cabMic1Phase", 0.0f }, { "cabMic2Phase", 0.0f }, { "cabMic1Enabled", 1.0f },
    };
    for (const auto& d : postAndCabinet)
        addParamDefault (state, d.id, d.value);
}
