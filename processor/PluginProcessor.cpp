#include "processor/PluginProcessor.h"
#include "processor/ParameterGroups.h"
#include "processor/StateChunk.h"
#include "ui/editor/PluginEditor.h"
#include "dsp/CabMicResponse.h"
#include "dsp/EffectTimes.h"

#include <cmath>
#include <filesystem>

namespace
{
// Caches the value pointer of each id of a group; null where the group or the layout has none.
template <typename Pointer, size_t N>
void bindValues (const ChainParameterValues& values, std::array<Pointer, N>& refs, const std::array<const char*, N>& ids)
{
    for (size_t i = 0; i < N; ++i)
        refs[i] = ids[i] != nullptr ? values.find (ids[i]) : nullptr;
}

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
    return korvex::groups::core;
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
    chainValues.attach (getParameters());

    using namespace korvex;
    bindValues (chainValues, postEffectRefs, groups::postEffects);

    for (auto* id : groups::stereoEffects)
        setOnNotifyingHost (id);

    bindValues (chainValues, effectSwitchRefs, groups::effectSwitches);
    bindValues (chainValues, moreEffectRefs, groups::moreEffects);

    midiLearn.initialise (getParameters(), rawValue (pid::pedalChain), &chainValues);

    bindValues (chainValues, coreRefs, groups::core);
    bindValues (chainValues, cabMicRefs.values, qarnamp::CabMicResponse::parameterIds());

    for (size_t pedal = 0; pedal < pedalParameterRefs.size(); ++pedal)
        bindValues (chainValues, pedalParameterRefs[pedal], groups::pedals[pedal]);
    bindValues (chainValues, echoParameterRefs, groups::echo);
    bindValues (chainValues, chamberParameterRefs, groups::chamber);
    bindValues (chainValues, contourParameterRefs, groups::contour);

    for (auto* id : groups::model)
        apvts.addParameterListener (id, this);
    cabinetLoader.setWakeHandler ([this] {
        if (timerRequested.exchange (false, std::memory_order_acquire))
            runTimer();
    });

    // Safe to process even before a first prepare (some hosts do).
    voicingEq.prepare();
    toneStack.prepare();
    noiseGate.prepare (currentBlockSize);
    cabinetLoader.setFeed (&cabIrDesigner);
}

KorvexAudioProcessor::~KorvexAudioProcessor()
{
    cabinetLoader.setWakeHandler ({});
    stopTimer();
    // The designer thread goes before anything it uses.
    stopCabIrWorker();
    cabinetLoader.setFeed (nullptr);
    for (auto* id : korvex::groups::model)
        apvts.removeParameterListener (id, this);
    cancelPendingUpdate();
}

KorvexAudioProcessor::ParameterValue KorvexAudioProcessor::rawValue (const char* id) const
{
    return chainValues.find (id);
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
    // The standalone takes the channels the device has active: JACK counts only connected ports, so
    // either side can have none or one for a while (while connecting, or when the user unplugs them).
    if (wrapperType == wrapperType_Standalone)
        return (in.isDisabled() || isMonoOrStereo (in)) && (out.isDisabled() || isMonoOrStereo (out));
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

    // What the rack's units ring for with these settings, as they read them.
    const auto rack = postFxControls (2);
    const double echoTail = Echo::tailSeconds (rack.echo);
    const double chamberTail = ChamberReverb::tailSeconds (rack.chamber);

    const double tail = cabinetTail + echoTail + chamberTail;
    return std::isfinite (tail) ? juce::jmin (tail, maxTail) : maxTail;
}

void KorvexAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = apvts.copyState();
    // Binding moves the message thread has not handed to the parameters yet.
    chainValues.applyPendingMoves (state);
    for (auto old = state.getChildWithName ("MidiMappings"); old.isValid(); old = state.getChildWithName ("MidiMappings"))
        state.removeChild (old, nullptr);
    state.appendChild (midiLearn.createState(), nullptr);

    juce::String path;
    {
        const juce::ScopedLock sl (cabIrLock);
        path = customIrPath;
    }
    state.setProperty ("customIrPath", path, nullptr);
    state.setProperty ("korvexCurrentPresetName", getCurrentPresetName(), nullptr);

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
    migrateParameterTree (tree, apvts);

    InputLevelAnalyser::disarm (inputAnalyser.requestWord);

    const auto mappings = tree.getChildWithName ("MidiMappings").createCopy();
    for (auto old = tree.getChildWithName ("MidiMappings"); old.isValid(); old = tree.getChildWithName ("MidiMappings"))
        tree.removeChild (old, nullptr);

    {
        const juce::ScopedLock sl (presetNameLock);
        currentPresetName = tree.getProperty ("korvexCurrentPresetName").toString();
    }
    apvts.replaceState (tree);
    chainValues.discardPendingMoves();
    midiLearn.restoreState (mappings);
    stateGeneration.fetch_add (1, std::memory_order_acq_rel);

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

void KorvexAudioProcessor::setCurrentPresetName (const juce::String& name)
{
    {
        const juce::ScopedLock sl (presetNameLock);
        if (currentPresetName == name)
            return;
        currentPresetName = name;
    }
    stateGeneration.fetch_add (1, std::memory_order_acq_rel);
}

juce::String KorvexAudioProcessor::getCurrentPresetName() const
{
    const juce::ScopedLock sl (presetNameLock);
    return currentPresetName;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new KorvexAudioProcessor();
}
