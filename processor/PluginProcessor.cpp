#include "processor/PluginProcessor.h"
#include "processor/StateChunk.h"
#include "ui/editor/PluginEditor.h"
#include "dsp/CabMicResponse.h"
#include "dsp/EffectTimes.h"

#include <cmath>
#include <filesystem>

namespace
{
const char* const pedalGroupIds[10][8] {
    { "p1On", "p1Drive", "p1Tone", "p1Level", nullptr, "p1Mix", "p1Mode", nullptr },
    { "p2On", "p2Dist", "p2Tone", "p2Level", nullptr, "p2Mix", "p2Mode", nullptr },
    { "p3On", "p3Fuzz", "p3Tone", "p3Burn", nullptr, "p3Mix", "p3Mode", nullptr },
    { "p4On", "p4Dist", "p4Low", "p4High", "p4Level", "p4Mix", "p4Mode", nullptr },
    { "p5On", "p5Drive", "p5Tone", "p5Level", nullptr, nullptr, nullptr, nullptr },
    { "p6On", "p6Drive", "p6Tone", "p6Level", "p6Bass", nullptr, "p6Push", nullptr },
    { "p7On", "p7Sustain", "p7Filter", "p7Loudness", nullptr, "p7Mix", "p7Crunch", "p7Scoop" },
    { "bigOrseOn", "bigOrseGain", "bigOrseTreble", "bigOrseOutput", nullptr, nullptr, nullptr, nullptr },
    { "p9On", "p9Sub", "p9Up", "p9Dry", "p9Tone", nullptr, nullptr, nullptr },
    { "p10On", "p10Level", "p10Intensity", "p10Depth", "p10Rate", nullptr, "p10Vibrato", "p10High" },
};

const char* const postEffectIds[11] { "fx1Mod", "fx1Lofi", "postBypass", "dechugOn", "dechugBand", "dechugAmount",
                                      "deharshOn", "deharshBand", "deharshAmount", "fx2Dark", "fx2Reverse" };
const char* const echoIds[5] { "fx1On", "fx1Time", "fx1Feedback", "fx1Tone", "fx1Mix" };
const char* const chamberIds[5] { "fx2On", "fx2Decay", "fx2Tone", "fx2Blend", "fx2Type" };
const char* const contourIds[11] { "fx3On", "fx3b31", "fx3b62", "fx3b125", "fx3b250", "fx3b500",
                                   "fx3b1k", "fx3b2k", "fx3b4k", "fx3b8k", "fx3b16k" };
const char* const modelParameterIds[4] { "ampProfile", "ampBank", "ampBoost", "stereo" };

bool isMonoOrStereo (const juce::AudioChannelSet& set)
{
    return set == juce::AudioChannelSet::mono() || set == juce::AudioChannelSet::stereo();
}
// Two paths name the same file when they are the same path once "." and ".." are resolved
// (compared case-insensitively), or when both lead to one existing file.
bool namesSameFile (const juce::String& a, const juce::String& b)
{
    namespace fs = std::filesystem;
    const fs::path pa (a.toStdString()), pb (b.toStdString());
    std::error_code error;
    if (fs::equivalent (pa, pb, error))
        return true;
    return juce::String (pa.lexically_normal().string()).equalsIgnoreCase (juce::String (pb.lexically_normal().string()));
}
} // namespace

const std::array<const char*, 25>& KorvexAudioProcessor::coreParameterIds()
{
    static const std::array<const char*, 25> ids { "input", "pre", "gate", "output", "irenable", "bypass", "stereo",
                                                   "ampbypass", "ampBank", "ampBoost", "eq_low", "eq_mid", "eq_high",
                                                   "tight", "tame", "presence", "depth", "gatebypass", "pedalbypass",
                                                   "fxbypass", "ampProfile", "irChoice", "transpose", "transposeon",
                                                   "pedalChain" };
    return ids;
}

KorvexAudioProcessor::KorvexAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "PARAMS", createParameterLayout())
{
    // The tree lists its parameters in layout order, as hosts and states see them.
    juce::ValueTree ordered ("PARAMS");
    for (auto* parameter : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            ordered.appendChild (juce::ValueTree ("PARAM", { { "id", ranged->getParameterID() },
                                                             { "value", ranged->convertFrom0to1 (ranged->getDefaultValue()) } }),
                                 nullptr);
    apvts.replaceState (ordered);

    for (size_t i = 0; i < postEffectRefs.size(); ++i)
        postEffectRefs[i] = rawValue (postEffectIds[i]);

    setOnNotifyingHost ("fxStereo");
    setOnNotifyingHost ("fxEchoStereo");
    setOnNotifyingHost ("fxChamberStereo");

    effectSwitchRefs = { rawValue ("fxEchoStereo"), rawValue ("fxChamberStereo"), rawValue ("fx1Sync"), rawValue ("fx1PingPong") };
    moreEffectRefs = { rawValue ("fx1Width"), rawValue ("eqHighPass"), rawValue ("eqLowPass"), rawValue ("fx2Shimmer") };

    midiLearn.initialise (getParameters(), rawValue ("pedalChain"));

    for (size_t i = 0; i < coreRefs.size(); ++i)
        coreRefs[i] = rawValue (coreParameterIds()[i]);
    for (size_t i = 0; i < cabMicRefs.values.size(); ++i)
        cabMicRefs.values[i] = rawValue (qarnamp::CabMicResponse::parameterIds()[i]);

    for (size_t pedal = 0; pedal < 10; ++pedal)
        for (size_t slot = 0; slot < 8; ++slot)
            pedalParameterRefs[pedal][slot] = pedalGroupIds[pedal][slot] != nullptr ? rawValue (pedalGroupIds[pedal][slot]) : nullptr;
    for (size_t i = 0; i < 5; ++i)
    {
        echoParameterRefs[i] = rawValue (echoIds[i]);
        chamberParameterRefs[i] = rawValue (chamberIds[i]);
    }
    for (size_t i = 0; i < 11; ++i)
        contourParameterRefs[i] = rawValue (contourIds[i]);

    for (auto* id : modelParameterIds)
        apvts.addParameterListener (id, this);

    // Safe to process even before a first prepare (some hosts do).
    prepareToneStack();
    gateChannelPointers.resize (2, nullptr);
    noiseGateTrigger.prepare (2, currentBlockSize);
    noiseGateGain.prepare (2, currentBlockSize);
    noiseGateTrigger.AddListener (&noiseGateGain);
}

KorvexAudioProcessor::~KorvexAudioProcessor()
{
    stopTimer();
    // The designer thread goes before anything it uses.
    stopCabIrWorker();
    for (auto* id : modelParameterIds)
        apvts.removeParameterListener (id, this);
    cancelPendingUpdate();
}

KorvexAudioProcessor::ParameterValue KorvexAudioProcessor::rawValue (const char* id) const
{
    return apvts.getRawParameterValue (id);
}

void KorvexAudioProcessor::setOnNotifyingHost (const char* id)
{
    auto* parameter = apvts.getParameter (id);
    jassert (parameter != nullptr);
    if (parameter != nullptr)
        parameter->setValueNotifyingHost (1.0f);
}

const juce::String KorvexAudioProcessor::getName() const { return "Korvex"; }
bool KorvexAudioProcessor::acceptsMidi() const { return true; }
bool KorvexAudioProcessor::producesMidi() const { return false; }
bool KorvexAudioProcessor::isMidiEffect() const { return false; }
bool KorvexAudioProcessor::hasEditor() const { return true; }
int KorvexAudioProcessor::getNumPrograms() { return 1; }
int KorvexAudioProcessor::getCurrentProgram() { return 0; }
void KorvexAudioProcessor::setCurrentProgram (int) {}
const juce::String KorvexAudioProcessor::getProgramName (int) { return {}; }
void KorvexAudioProcessor::changeProgramName (int, const juce::String&) {}

juce::AudioProcessorEditor* KorvexAudioProcessor::createEditor()
{
    return new KorvexAudioProcessorEditor (*this);
}

bool KorvexAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();
    const auto in = layouts.getMainInputChannelSet();
    if (! isMonoOrStereo (out) || ! isMonoOrStereo (in))
        return false;
    return ! (in == juce::AudioChannelSet::stereo() && out == juce::AudioChannelSet::mono());
}

double KorvexAudioProcessor::getTailLengthSeconds() const
{
    // The cabinet's ring, then echo and chamber in series: their tails add up.
    constexpr double baseTail = 0.15, maxTail = 240.0;
    // A long user IR rings longer than the built-in cabinets.
    const bool userIr = (coreRefs[cIrEnable] == nullptr || isOn (coreRefs[cIrEnable])) && valueOf (coreRefs[cIrChoice]) >= 3.5f;
    const double cabinetTail = baseTail + (userIr ? customIrSeconds.load() : 0.0);
    if (isOn (coreRefs[cFxBypass]))
        return cabinetTail;

    double echoTail = 0.0;
    if (isOn (echoParameterRefs[0]) && valueOf (echoParameterRefs[4]) > 0.0f)
    {
        const double d = echoDelaySeconds (valueOf (echoParameterRefs[1]), isOn (effectSwitchRefs[2]), echoTempo.load());
        const float feedback = valueOf (echoParameterRefs[2]);
        const double g = feedback >= 0.0f ? static_cast<double> (juce::jmin (feedback, 1.0f)) * 0.99 : 0.0;
        const double repeats = g > 0.0001 ? std::ceil (std::log (0.001) / std::log (g)) + 1.0 : 1.0;
        echoTail = repeats * d;
    }

    double chamberTail = 0.0;
    if (isOn (chamberParameterRefs[0]) && valueOf (chamberParameterRefs[3]) > 0.0f)
    {
        const float shimmer = juce::jlimit (0.0f, 1.0f, valueOf (moreEffectRefs[3]));
        const double decay = (1.0 + 0.45 * shimmer) * chamberDecaySeconds (valueOf (chamberParameterRefs[1]),
                                                                           static_cast<int> (std::lround (valueOf (chamberParameterRefs[4]))));
        chamberTail = juce::jmax (shimmer > 0.5f ? 20.0 : 12.0, decay);
    }

    const double tail = cabinetTail + echoTail + chamberTail;
    return std::isfinite (tail) ? juce::jmin (tail, maxTail) : maxTail;
}

void KorvexAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = apvts.copyState();
    for (auto old = state.getChildWithName ("MidiMappings"); old.isValid(); old = state.getChildWithName ("MidiMappings"))
        state.removeChild (old, nullptr);
    state.appendChild (midiLearn.createState(), nullptr);

    juce::String path;
    {
        const juce::ScopedLock sl (cabIrLock);
        path = customIrPath;
    }
    state.setProperty ("customIrPath", path, nullptr);

    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void KorvexAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto tree = readStateChunk (data, sizeInBytes);
    if (! tree.isValid())
        return;
    restoreStateTree (std::move (tree));
}

void KorvexAudioProcessor::restoreStateTree (juce::ValueTree tree)
{
    sanitiseParameterTree (tree);
    addMissingParam (tree, "ampBoost");
    addMissingParam (tree, "transposeon");
    migratePedalBoard (tree);
    migrateEffects (tree);
    addLayoutDefaults (tree, apvts);

    InputLevelAnalyser::disarm (inputAnalyser.requestWord);

    const auto mappings = tree.getChildWithName ("MidiMappings").createCopy();
    for (auto old = tree.getChildWithName ("MidiMappings"); old.isValid(); old = tree.getChildWithName ("MidiMappings"))
        tree.removeChild (old, nullptr);

    apvts.replaceState (tree);
    midiLearn.restoreState (mappings);

    ampBankFlag = isOn (coreRefs[cAmpBank]);
    ampBoostFlag = isOn (coreRefs[cAmpBoost]);
    ampReloadPending = true;
    triggerAsyncUpdate();

    const auto path = tree.getProperty ("customIrPath").toString();
    if (path.isEmpty() || loadCustomIr (path))
        return;

    // A path that no longer loads is kept (saved again, retried by the next prepare); another
    // file's IR stops playing.
    const juce::ScopedLock sl (cabIrLock);
    if (! namesSameFile (customIrPath, path))
        dropCustomIr();
    customIrPath = path;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new KorvexAudioProcessor();
}
