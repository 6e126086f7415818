/*
 * Keeps the amp models the audio thread plays in step with the profile, bank, boost and stereo
 * parameters. A parameter change only sets flags; the message thread, reached through an async
 * update or a 25 ms timer, takes them, builds a new window and publishes it through
 * windowHandOver. The timer also hands on pending parameter moves and collects retired objects,
 * then sleeps once no work is left. Windows are built, published and dropped under
 * ampWindowBuildLock.
 */
#include "processor/PluginProcessor.h"
#include "dsp/AmpProfile.h"
#include "processor/LevelTables.h"
#include "processor/NeuralModelLoading.h"

#include "nam/activations.h"
#include "nam/dsp.h"

#include <cmath>

namespace
{
// A window of the embedded (or the tests' own) model files for the prepared rate and block size.
AmpModelWindowPtr loadAmpWindow (double rate, int block, int profile, bool bank, bool boost, bool withStereo,
                                 const AmpModelWindowPtr& reuseFrom)
{
    // The rate and block size reach the models only through these two loaders, so a window passed
    // as reuseFrom has to be built for the same pair.
    return buildAmpWindow (
        profile, bank, boost, withStereo, reuseFrom,
        [rate, block] (const juce::String& name, NeuralModel& mono, NeuralModel& stereo, bool both) {
            return loadModelPair (name, rate, block, mono, stereo, both);
        },
        [rate, block] (const juce::String& name) { return loadStereoModel (name, rate, block); });
}
} // namespace

void KorvexAudioProcessor::parameterChanged (const juce::String& id, float value)
{
    if (id == korvex::pid::ampProfile)
    {
        // Moves that stay within one profile index end here; the exchange stores the new index and
        // yields the old one in a single step.
        const int index = profileIndexForValue (value);
        if (ampProfileIndex.exchange (index) == index)
            return;
        ampReloadPending = true;
    }
    else if (id == korvex::pid::ampBank || id == korvex::pid::ampBoost)
    {
        ampReloadPending = true;
    }
    else if (id == korvex::pid::stereo)
    {
        stereoCheckPending = true;
    }
    else
    {
        return;
    }

    // Posting a message may lock or allocate: from the audio thread (host automation) only the
    // flags are set, and the timer, woken through the loader thread, acts on them.
    if (juce::MessageManager::existsAndIsCurrentThread())
        triggerAsyncUpdate();
    else
        requestTimer();
}

void KorvexAudioProcessor::handleAsyncUpdate()
{
    // Prepare and release hold the same lock, so no window is published while they drop them. It
    // is re-entrant: ensureStereoModels takes it again below.
    const juce::ScopedLock built (ampWindowBuildLock);
    // The flag is cleared before the parameters are read, so a change arriving during the build
    // sets it again and is not lost.
    if (ampReloadPending.exchange (false))
    {
        const bool bank = isOn (coreRefs[cAmpBank]);
        const bool boost = isOn (coreRefs[cAmpBoost]);
        const int profile = profileIndexForValue (valueOf (coreRefs[cAmpProfile]));
        ampBankFlag = bank;
        ampBoostFlag = boost;

        // A window built for a mono layout has slots without a stereo model; in a stereo layout
        // that alone calls for a new one.
        const auto published = windowHandOver.load();
        bool needStereo = false;
        if (isStereoLayout() && published != nullptr)
            for (const auto& slot : published->slots)
                needStereo = needStereo || slot.stereo == nullptr;

        // A switch flipped and flipped back before this runs costs no build. When the build yields
        // null, the published window stays.
        if (published == nullptr || published->bank != bank || published->boost != boost
            || published->centreProfile != profile || needStereo)
            if (auto next = loadAmpWindow (currentSampleRate, currentBlockSize, profile, bank, boost, isStereoLayout(), published))
                windowHandOver.publish (std::move (next));
    }

    // The request is taken even when the stereo parameter is off, and is then simply dropped.
    if (stereoCheckPending.exchange (false) && isOn (coreRefs[cStereo]))
        ensureStereoModels();
    if (hasTimerWork())
        runTimer();
}

void KorvexAudioProcessor::timerCallback()
{
    // Handing over a move can notify parameterChanged, so this comes before the flags are tested
    // and the same tick can act on them.
    chainValues.publishPendingMoves();
    if (ampReloadPending.load() || stereoCheckPending.load())
        handleAsyncUpdate();
    windowHandOver.collect();
    irEngineHandOver.collect();

    // Idle: the timer sleeps until work comes. Stopped before the flag clears, so a request made
    // meanwhile either sees the timer active (and this check finds its work) or starts it again.
    if (hasTimerWork())
        return;
    stopTimer();
    timerActive.store (false);
    if (hasTimerWork())
        runTimer();
}

bool KorvexAudioProcessor::hasTimerWork() const
{
    return chainValues.hasPendingMoves() || ampReloadPending.load() || stereoCheckPending.load() || windowHandOver.hasRetired()
           || irEngineHandOver.hasRetired();
}

void KorvexAudioProcessor::runTimer()
{
    // The exchange lets one caller start the timer; starting it again while it runs would restart
    // its countdown.
    if (! timerActive.exchange (true))
        startTimer (25);
}

KORVEX_AUDIO_THREAD void KorvexAudioProcessor::requestTimer() noexcept
{
    // Stored before the wake, so that the woken thread can find the request.
    timerRequested.store (true, std::memory_order_release);
    cabinetLoader.wake();
}

bool KorvexAudioProcessor::isStereoLayout() const
{
    const auto* in = getBus (true, 0);
    const auto* out = getBus (false, 0);
    return in != nullptr && out != nullptr && in->getNumberOfChannels() > 1 && out->getNumberOfChannels() > 1;
}

void KorvexAudioProcessor::ensureStereoModels()
{
    if (! isStereoLayout())
        return;
    const juce::ScopedLock built (ampWindowBuildLock);
    const auto published = windowHandOver.load();
    if (published == nullptr)
        return;
    bool missing = false;
    for (const auto& slot : published->slots)
        missing = missing || slot.stereo == nullptr;
    // Keeps the published window's own profile, bank and boost, so only the missing stereo models
    // are at issue here.
    if (missing)
        if (auto next = loadAmpWindow (currentSampleRate, currentBlockSize, published->centreProfile, published->bank, published->boost, true, published))
            windowHandOver.publish (std::move (next));
}

KORVEX_AUDIO_THREAD void KorvexAudioProcessor::noteAudioGeneration()
{
    if (currentAmpWindow != nullptr)
        windowHandOver.reach (currentAmpWindow->generation);
}

void KorvexAudioProcessor::dropAllWindows()
{
    // Resets the audio side's own references too, so the audio callback must not be running.
    windowHandOver.dropAll();
    currentAmpWindow.reset();
    pendingAmpWindow.reset();
}

void KorvexAudioProcessor::prepareAmpStage (double sampleRate, int blockSize, float profile)
{
    ampStage.prepare (sampleRate, blockSize);

    const int latency = modelAdapters[0][0].getLatencySamples();
    if (latency != getLatencySamples())
        setLatencySamples (latency);

    const juce::ScopedLock built (ampWindowBuildLock);
    ampProfileIndex = profileIndexForValue (profile);
    // Without the parameter reference the flag keeps its earlier value.
    if (coreRefs[cAmpBank] != nullptr)
        ampBankFlag = isOn (coreRefs[cAmpBank]);
    if (coreRefs[cAmpBoost] != nullptr)
        ampBoostFlag = isOn (coreRefs[cAmpBoost]);

    // The timer stays off until the new window is installed.
    stopTimer();
    timerActive.store (false);
    dropAllWindows();
    windowGeneration = 0;
    audioWindowGeneration = 0;

    // Every model of every window runs with the same tanh.
    nam::activations::enableFastTanh();

    const bool stereo = getMainBusNumInputChannels() >= 2 && getMainBusNumOutputChannels() >= 2;
    // Uses currentSampleRate and currentBlockSize, not the arguments, so both must be set before
    // this call. Nothing is reused, as older models may be for another rate.
    if (auto w = loadAmpWindow (currentSampleRate, currentBlockSize, ampProfileIndex, ampBankFlag, ampBoostFlag, stereo, {}))
    {
        windowHandOver.install (w);
        // The audio side starts out holding this window and needs no hand-over for it.
        currentAmpWindow = w;
        ampStage.assignSlots (*w);
        slotWeights = computeSlotWeights (*w, profile);
    }
    modelLevelGain = modelLevelCache.get (modelLevelDb (ampBankFlag, ampBoostFlag, profile) - 2.3f);

    // Set directly because it was cleared above; the first tick puts the timer to sleep if it
    // finds no work.
    timerActive.store (true);
    startTimer (25);
}

void KorvexAudioProcessor::releaseAmpStage()
{
    const juce::ScopedLock built (ampWindowBuildLock);
    stopTimer();
    timerActive.store (false);
    dropAllWindows();
    ampStage.release();
}
