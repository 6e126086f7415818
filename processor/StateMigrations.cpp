/*
 * Brings a parameter tree saved by an older layout up to the current one, in place.
 * migrateParameterTree runs the steps in a fixed order: sanitise, two plain defaults, the pedal
 * chain, the effects, then the layout defaults. The steps share no state except the tree, which
 * they read and write through the small helpers at the top. Most writes fill a gap and leave a
 * stored value alone; the few that overwrite are guarded so that a second run does not reach them
 * with different results.
 */
#include "processor/PluginProcessor.h"
#include "processor/StateChunk.h"
#include "dsp/ParameterIds.h"
#include "dsp/PedalChainCode.h"

#include <cmath>

namespace pid = korvex::pid;

namespace
{
// The result is a handle on the node inside the tree, so setting a property on it changes the tree
// itself. With repeated ids the first one wins.
juce::ValueTree findParamChild (const juce::ValueTree& tree, const juce::String& id)
{
    for (const auto& child : tree)
        if (child.hasType ("PARAM") && child.getProperty ("id").toString() == id)
            return child;
    return {};
}

// A PARAM that has an id but lost its value in sanitising counts as missing here, so a default can
// still fill it.
bool hasParamValue (const juce::ValueTree& tree, const juce::String& id)
{
    const auto child = findParamChild (tree, id);
    return child.isValid() && child.hasProperty ("value");
}

// A missing value reads as 0, so a caller that must tell it from a stored 0 asks hasParamValue
// first.
float getParamValue (const juce::ValueTree& tree, const juce::String& id)
{
    const auto child = findParamChild (tree, id);
    if (! child.isValid() || ! child.hasProperty ("value"))
        return 0.0f;
    // The finite check follows the narrowing to float, because a finite double such as 1e300 does
    // not fit in one.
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

// Unlike setParamValue, this keeps any value already stored.
void addParamDefault (juce::ValueTree& tree, const juce::String& id, float value)
{
    auto child = findOrAppend (tree, id);
    if (! child.hasProperty ("value"))
        child.setProperty ("value", value, nullptr);
}

// Nearest integer, halves away from zero, limited to 0..maximum.
int roundedCode (float value, int maximum)
{
    // The limit is applied while the value is still a float, since converting an out-of-range
    // float to int is undefined. With a maximum of 624, 2.5 gives 3 and 9999 gives 624.
    return static_cast<int> (juce::jlimit (0.0f, static_cast<float> (maximum), std::round (value)));
}
} // namespace

void KorvexAudioProcessor::addMissingParam (juce::ValueTree& state, const juce::String& id)
{
    addParamDefault (state, id, 0.0f);
}

void KorvexAudioProcessor::migratePedalBoard (juce::ValueTree& state)
{
    // A stored chain takes precedence over the older codes and ends the migration, which also
    // makes a second run do nothing.
    if (hasParamValue (state, pid::pedalChain))
        return;

    int chain = 1;
    // The first code found decides, and the on switches with their order are the last resort. Each
    // limit is one below the fourth power of the decoder's second argument: 7^4 - 1 = 2400 and 5^4
    // - 1 = 624.
    if (hasParamValue (state, pid::pedalBoard))
        chain = encodePedalChain (decodePedalChain (roundedCode (getParamValue (state, pid::pedalBoard), 2400), 7));
    else if (hasParamValue (state, pid::pedalSlots))
        chain = encodePedalChain (decodePedalChain (roundedCode (getParamValue (state, pid::pedalSlots), 624), 5));
    else
    {
        // Switches the tree lacks read as 0 and so count as off.
        const bool on[4] { getParamValue (state, pid::p1On) > 0.5f, getParamValue (state, pid::p2On) > 0.5f,
                           getParamValue (state, pid::p3On) > 0.5f, getParamValue (state, pid::p4On) > 0.5f };
        const float order = getParamValue (state, pid::pedalOrder);
        chain = pedalOrderToChain (on, static_cast<int> (juce::jlimit (0.0f, 23.0f, std::round (order))));
    }

    setParamValue (state, pid::pedalChain, static_cast<float> (chain));

    // The two older codes are rewritten from the chain, so all three describe the same pedals
    // after a migration.
    const auto slots = decodePedalChain (juce::jlimit (0, 65535, chain), 16);
    setParamValue (state, pid::pedalBoard, static_cast<float> (encodePedalBoard (slots)));
    setParamValue (state, pid::pedalSlots, static_cast<float> (encodePedalSlots (slots)));
}

void KorvexAudioProcessor::migrateEffects (juce::ValueTree& state)
{
    addParamDefault (state, pid::fxStereo, 0.0f);
    // Both newer stereo switches inherit the single old one where they are missing: a stored
    // fxStereo of 1 gives 1 for each.
    const float s = getParamValue (state, pid::fxStereo) > 0.5f ? 1.0f : 0.0f;
    addParamDefault (state, pid::fxEchoStereo, s);
    addParamDefault (state, pid::fxChamberStereo, s);

    float shimmer = 0.0f;
    if (hasParamValue (state, pid::fx2Type) && getParamValue (state, pid::fx2Type) > 3.5f)
    {
        // A stored type of 4 becomes type 2 with shimmer on. Because the type is rewritten, the
        // next run skips this branch, and the shimmer stored by the first run stays.
        setParamValue (state, pid::fx2Type, 2.0f);
        shimmer = 1.0f;
    }
    addParamDefault (state, pid::fx2Shimmer, shimmer);

    struct Default { const char* id; float value; };
    static const Default pedalsAndEcho[] {
        { pid::fx1Sync, 0.0f }, { pid::fx1PingPong, 1.0f },
        { pid::p9On, 0.0f }, { pid::p9Sub, 0.5f }, { pid::p9Up, 0.5f }, { pid::p9Dry, 0.70710677f }, { pid::p9Tone, 0.5f },
        { pid::p10On, 0.0f }, { pid::p10Level, 1.0f }, { pid::p10Intensity, 0.4f }, { pid::p10Depth, 0.5f }, { pid::p10Rate, 0.3f },
        { pid::p10Vibrato, 0.0f }, { pid::p10High, 0.0f },
        { pid::fx1Width, 1.0f },
        { pid::bigOrseOn, 0.0f }, { pid::bigOrseGain, 0.5f }, { pid::bigOrseTreble, 0.5f }, { pid::bigOrseOutput, 0.5f },
        { pid::eqHighPass, 20.0f }, { pid::eqLowPass, 20000.0f },
    };
    for (const auto& d : pedalsAndEcho)
        addParamDefault (state, d.id, d.value);

    // This has to come before the next table, whose postBypass row would otherwise store 0 and
    // lose the derived value.
    addParamDefault (state, pid::postBypass, isParamOn (state, pid::fxbypass) && isParamOn (state, pid::fx3On) ? 1.0f : 0.0f);

    static const Default postAndCabinet[] {
        { pid::fx1Mod, 0.0f }, { pid::fx1Lofi, 0.0f }, { pid::postBypass, 0.0f }, { pid::dechugOn, 0.0f }, { pid::dechugBand, 315.0f },
        { pid::dechugAmount, 0.0f }, { pid::deharshOn, 0.0f }, { pid::deharshBand, 4000.0f }, { pid::deharshAmount, 0.0f },
        { pid::fx2Dark, 0.0f }, { pid::fx2Reverse, 0.0f },
        { pid::cabMic1Type, 0.0f }, { pid::cabMic1Distance, 0.0f }, { pid::cabMic1Position, 0.9f }, { pid::cabMic1OffAxis, 0.0f },
        { pid::cabMic2Type, 2.0f }, { pid::cabMic2Distance, 0.0f }, { pid::cabMic2Position, 0.5f }, { pid::cabMic2OffAxis, 0.0f },
        { pid::cabMic2Enabled, 0.0f }, { pid::cabMicStereo, 0.0f }, { pid::cabMic1Level, 0.0f }, { pid::cabMic2Level, 0.0f },
        { pid::cabMic1Phase, 0.0f }, { pid::cabMic2Phase, 0.0f }, { pid::cabMic1Enabled, 1.0f },
    };
    for (const auto& d : postAndCabinet)
        addParamDefault (state, d.id, d.value);
}

void migrateParameterTree (juce::ValueTree& tree, juce::AudioProcessorValueTreeState& state)
{
    // Comes first because the helpers read the first PARAM of an id and rely on its value being
    // usable.
    sanitiseParameterTree (tree);
    KorvexAudioProcessor::addMissingParam (tree, pid::ampBoost);
    KorvexAudioProcessor::addMissingParam (tree, pid::transposeon);
    KorvexAudioProcessor::migratePedalBoard (tree);
    KorvexAudioProcessor::migrateEffects (tree);
    // Comes last: a layout default for pedalChain set any earlier would make migratePedalBoard
    // return before it had read the older codes.
    addLayoutDefaults (tree, state);
}
