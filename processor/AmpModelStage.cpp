#include "processor/PluginProcessor.h"
#include "dsp/AmpProfile.h"
#include "processor/LevelTables.h"

#include "nam/activations.h"
#include "nam/dsp.h"

#include <cmath>

namespace
{
// Per variant (bank + 2 * boost) and profile: samples by which a slot's output is delayed so
// that all profiles line up before they are mixed.
constexpr int latencyAlignmentTable[4][10] {
    { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 },
    { 0, 0, 0, 0, 0, 1, 1, 1, 1, 1 },
    { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 },
    { 0, 0, 0, 1, 1, 1, 1, 1, 1, 1 },
};
constexpr float weightThreshold = 0.000001f;
} // namespace

int profileIndexForValue (float x)
{
    const float c = korvex::clampAmpProfile (x);
    return juce::jlimit (1, 9, static_cast<int> (std::floor (c + 0.5f)));
}

std::array<int, 3> ampWindowForProfile (int profile)
{
    const int first = profile <= 0 ? 1 : juce::jlimit (1, 7, profile - 1);
    return { first, first + 1, first + 2 };
}

std::array<float, 3> computeSlotWeights (const AmpModelWindow& window, float x)
{
    const int lo = window.slots[0].profile, hi = window.slots[2].profile;
    const float c = (std::isnan (x) || x < static_cast<float> (lo)) ? static_cast<float> (lo) : juce::jmin (static_cast<float> (hi), x);
    const int h = juce::jlimit (lo, hi, static_cast<int> (std::floor (c)));
    const int next = juce::jmin (h + 1, hi);
    const float f = next == h ? 0.0f : c - static_cast<float> (h);

    std::array<float, 3> w {};
    for (size_t i = 0; i < 3; ++i)
    {
        const int p = window.slots[i].profile;
        w[i] = (p == h ? 1.0f - f : 0.0f) + (next != h && p == next ? f : 0.0f);
    }
    return w;
}

juce::String ampModelFileName (int profile, bool bank, bool boost)
{
    return juce::String (bank ? "bamp" : "amp") + (boost ? "b" : "") + juce::String (profile).paddedLeft ('0', 2) + ".nam";
}

void KorvexAudioProcessor::parameterChanged (const juce::String& id, float value)
{
    if (id == "ampProfile")
    {
        const int index = profileIndexForValue (value);
        if (ampProfileIndex.exchange (index) == index)
            return;
        ampReloadPending = true;
    }
    else if (id == "ampBank" || id == "ampBoost")
    {
        ampReloadPending = true;
    }
    else if (id == "stereo")
    {
        stereoCheckPending = true;
    }
    else
    {
        return;
    }

    // Posting a message may lock or allocate: from the audio thread (MIDI learn, host automation)
    // only the flags are set, and the timer acts on them.
    if (juce::MessageManager::existsAndIsCurrentThread())
        triggerAsyncUpdate();
}

void KorvexAudioProcessor::handleAsyncUpdate()
{
    if (ampReloadPending.exchange (false))
    {
        const bool bank = isOn (coreRefs[cAmpBank]);
        const bool boost = isOn (coreRefs[cAmpBoost]);
        const int profile = profileIndexForValue (valueOf (coreRefs[cAmpProfile]));
        ampBankFlag = bank;
        ampBoostFlag = boost;

        const auto published = windowHandOver.load();
        bool needStereo = false;
        if (isStereoLayout() && published != nullptr)
            for (const auto& slot : published->slots)
                needStereo = needStereo || slot.stereo == nullptr;

        if (published == nullptr || published->bank != bank || published->boost != boost
            || published->centreProfile != profile || needStereo)
            if (auto next = loadAmpWindow (profile, bank, boost, isStereoLayout(), published))
                windowHandOver.publish (std::move (next));
    }

    if (stereoCheckPending.exchange (false) && isOn (coreRefs[cStereo]))
        ensureStereoModels();
}

void KorvexAudioProcessor::timerCallback()
{
    if (ampReloadPending.load() || stereoCheckPending.load())
        handleAsyncUpdate();
    windowHandOver.collect();
    irEngineHandOver.collect();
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
    const auto published = windowHandOver.load();
    if (published == nullptr)
        return;
    bool missing = false;
    for (const auto& slot : published->slots)
        missing = missing || slot.stereo == nullptr;
    if (missing)
        if (auto next = loadAmpWindow (published->centreProfile, published->bank, published->boost, true, published))
            windowHandOver.publish (std::move (next));
}

AmpModelWindowPtr KorvexAudioProcessor::loadAmpWindow (int profile, bool bank, bool boost, bool withStereo,
                                                      const AmpModelWindowPtr& reuseFrom)
{
    auto window = std::make_shared<AmpModelWindow>();
    window->centreProfile = juce::jlimit (1, 9, profile);
    window->bank = bank;
    window->boost = boost;
    const auto profiles = ampWindowForProfile (window->centreProfile);

    for (size_t i = 0; i < 3; ++i)
    {
        auto& slot = window->slots[i];
        slot.profile = profiles[i];

        if (reuseFrom != nullptr && reuseFrom->bank == bank && reuseFrom->boost == boost)
            for (const auto& old : reuseFrom->slots)
                if (old.profile == slot.profile)
                {
                    slot.mono = old.mono;
                    slot.stereo = old.stereo;
                    break;
                }

        const auto name = ampModelFileName (slot.profile, bank, boost);
        if (slot.mono == nullptr)
        {
            loadModelPair (name, currentSampleRate, currentBlockSize, slot.mono, slot.stereo, withStereo);
            if (slot.mono != nullptr)
                slot.mono->prewarm();
            if (slot.stereo != nullptr)
                slot.stereo->prewarm();
        }
        else if (withStereo && slot.stereo == nullptr)
        {
            slot.stereo = loadStereoModel (name, currentSampleRate, currentBlockSize);
            if (slot.stereo != nullptr)
                slot.stereo->prewarm();
        }

        if (slot.mono == nullptr || (withStereo && slot.stereo == nullptr))
        {
            juce::Logger::writeToLog ("Korvex amp window load failed for " + name);
            return {};
        }
    }
    return window;
}

KORVEX_AUDIO_THREAD void KorvexAudioProcessor::takePublishedAmpWindow (float profile, bool immediate)
{
    const auto w = windowHandOver.take();
    if (w == nullptr)
        return;
    if (currentAmpWindow == nullptr)
    {
        installAmpWindow (w, profile);
        return;
    }
    if (w->generation == currentAmpWindow->generation || (pendingAmpWindow != nullptr && w->generation == pendingAmpWindow->generation))
        return;

    if (immediate)
    {
        installAmpWindow (w, profile);
        pendingAmpWindow.reset();
        modelFadeRemaining = 0;
        modelFadeState = 0;
        modelFadeGain = 1.0f;
        return;
    }

    const bool sameSet = w->bank == currentAmpWindow->bank && w->boost == currentAmpWindow->boost;
    if (modelFadeState == 1)
    {
        if (sameSet && tryReuseAmpWindow (w))
        {
            pendingAmpWindow.reset();
            modelFadeState = 2;
            modelFadeRemaining = juce::jmax (1, static_cast<int> (std::ceil ((1.0f - modelFadeGain) * static_cast<float> (modelFadeLength))));
        }
        else
        {
            pendingAmpWindow = w;
        }
        return;
    }

    if (sameSet && tryReuseAmpWindow (w))
    {
        pendingAmpWindow.reset();
        return;
    }
    pendingAmpWindow = w;
    modelFadeState = 1;
    modelFadeRemaining = juce::jmax (1, static_cast<int> (std::ceil (static_cast<float> (modelFadeLength) * modelFadeGain)));
}

KORVEX_AUDIO_THREAD void KorvexAudioProcessor::installAmpWindow (const AmpModelWindowPtr& w, float profile)
{
    assignWindowToSlots (*w);
    currentAmpWindow = w;
    slotWeights = computeSlotWeights (*w, profile);
    const float p = juce::jlimit (static_cast<float> (w->slots[0].profile), static_cast<float> (w->slots[2].profile),
                                  std::isnan (profile) ? 1.0f : profile);
    modelLevelGain = modelLevelCache.get (modelLevelDb (w->bank, w->boost, p) - 2.3f);
}

KORVEX_AUDIO_THREAD bool KorvexAudioProcessor::tryReuseAmpWindow (const AmpModelWindowPtr& w)
{
    if (currentAmpWindow == nullptr || w->bank != currentAmpWindow->bank || w->boost != currentAmpWindow->boost)
        return false;

    std::array<float, 3> carried {};
    float sum = 0.0f;
    for (size_t i = 0; i < 3; ++i)
        for (size_t j = 0; j < 3; ++j)
            if (currentAmpWindow->slots[j].profile == w->slots[i].profile)
            {
                const float weight = slotWeights[j];
                if (weight > weightThreshold
                    && (currentAmpWindow->slots[j].mono != w->slots[i].mono || currentAmpWindow->slots[j].stereo != w->slots[i].stereo))
                    return false;
                carried[i] = weight;
                sum += weight;
                break;
            }

    if (sum < 0.999f)
        return false;
    for (auto& c : carried)
        c *= 1.0f / sum;

    assignWindowToSlots (*w);
    currentAmpWindow = w;
    slotWeights = carried;
    return true;
}

KORVEX_AUDIO_THREAD void KorvexAudioProcessor::assignWindowToSlots (const AmpModelWindow& w)
{
    std::array<bool, 3> used {};
    std::array<int, 3> pairOf { -1, -1, -1 };

    for (size_t i = 0; i < 3; ++i)
        for (size_t k = 0; k < 3; ++k)
            if (! used[k] && w.slots[i].mono != nullptr && boundMonoModels[k] == w.slots[i].mono.get())
            {
                used[k] = true;
                pairOf[i] = static_cast<int> (k);
                break;
            }

    for (size_t i = 0; i < 3; ++i)
    {
        if (pairOf[i] < 0)
            for (size_t k = 0; k < 3; ++k)
                if (! used[k])
                {
                    used[k] = true;
                    pairOf[i] = static_cast<int> (k);
                    modelAdapters[0][k].reset();
                    modelAdapters[1][k].reset();
                    break;
                }

        const auto k = static_cast<size_t> (pairOf[i]);
        if (w.slots[i].stereo.get() != boundStereoModels[k])
            modelAdapters[1][k].reset();
        boundMonoModels[k] = w.slots[i].mono.get();
        boundStereoModels[k] = w.slots[i].stereo.get();
        slotPairIndex[i] = pairOf[i];
    }
}

KORVEX_AUDIO_THREAD void KorvexAudioProcessor::runAmpModels (const float* input, float* output, int side,
                                                            const std::array<float, 3>& start, const std::array<float, 3>& end,
                                                            int n, bool bank, bool boost)
{
    if (currentAmpWindow == nullptr || n <= 0)
        return;
    const int variant = (bank ? 1 : 0) + (boost ? 2 : 0);
    std::array<bool, 3> active {};

    for (size_t i = 0; i < 3; ++i)
    {
        const auto& slot = currentAmpWindow->slots[i];
        nam::DSP* model = side == 0 ? slot.mono.get() : slot.stereo.get();
        if (juce::jmax (start[i], end[i]) <= weightThreshold || model == nullptr)
            continue;

        float* scratch = slotBuffers[i].getWritePointer (0);
        std::copy (input, input + n, scratch);
        modelAdapters[static_cast<size_t> (side)][static_cast<size_t> (slotPairIndex[i])].process (*model, scratch, n);

        const int profile = slot.profile;
        const int d = profile >= 1 && profile <= 9 ? latencyAlignmentTable[variant][profile] : 0;
        if (d > 0)
        {
            float* history = latencyAlignment[side][profile];
            if (n > d)
            {
                float last[4];
                std::copy (scratch + n - d, scratch + n, last);
                std::copy_backward (scratch, scratch + n - d, scratch + n);
                std::copy (history, history + d, scratch);
                std::copy (last, last + d, history);
            }
            else
            {
                float block[4];
                std::copy (scratch, scratch + n, block);
                std::copy (history, history + n, scratch);
                std::copy (history + n, history + d, history);
                std::copy (block, block + n, history + d - n);
            }
        }
        active[i] = true;
    }

    std::fill (output, output + n, 0.0f);
    for (size_t i = 0; i < 3; ++i)
    {
        if (! active[i])
            continue;
        const float* scratch = slotBuffers[i].getReadPointer (0);
        const float step = (end[i] - start[i]) / static_cast<float> (n);
        float g = start[i];
        for (int s = 0; s < n; ++s)
        {
            output[s] += scratch[s] * g;
            g += step;
        }
    }
}

KORVEX_AUDIO_THREAD bool KorvexAudioProcessor::syncStereoAdapters (const AmpModelWindow& w)
{
    for (const auto& slot : w.slots)
        if (slot.mono != nullptr && slot.stereo != nullptr && ! slot.stereo->CopyStateFrom (*slot.mono))
            return false;
    for (size_t k = 0; k < 3; ++k)
        if (! modelAdapters[1][k].copyStateFrom (modelAdapters[0][k]))
            return false;
    std::copy (&latencyAlignment[0][0][0], &latencyAlignment[0][0][0] + 40, &latencyAlignment[1][0][0]);
    return true;
}

KORVEX_AUDIO_THREAD void KorvexAudioProcessor::noteAudioGeneration()
{
    if (currentAmpWindow != nullptr)
        windowHandOver.reach (currentAmpWindow->generation);
}

KORVEX_AUDIO_THREAD void KorvexAudioProcessor::clearLatencyAlignment()
{
    std::fill (&latencyAlignment[0][0][0], &latencyAlignment[0][0][0] + 80, 0.0f);
}

KORVEX_AUDIO_THREAD void KorvexAudioProcessor::applyModelFade (juce::AudioBuffer<float>& view, int numChannels, int n, float profile)
{
    if (modelFadeState == 0 || n <= 0)
        return;

    const float g0 = modelFadeGain;
    const int k = juce::jmin (juce::jmax (modelFadeRemaining, 1), n);
    const float s = 1.0f / static_cast<float> (juce::jmax (modelFadeLength, 1));
    const bool fadingOut = modelFadeState == 1;
    const float g1 = juce::jlimit (0.0f, 1.0f, fadingOut ? g0 - static_cast<float> (k) * s : g0 + static_cast<float> (k) * s);

    for (int ch = 0; ch < numChannels; ++ch)
    {
        view.applyGainRamp (ch, 0, k, g0, g1);
        if (k < n)
            view.applyGain (ch, k, n - k, fadingOut ? 0.0f : g1);
    }

    modelFadeGain = g1;
    modelFadeRemaining -= k;
    if (modelFadeRemaining > 0)
        return;

    if (fadingOut)
    {
        if (pendingAmpWindow != nullptr)
        {
            assignWindowToSlots (*pendingAmpWindow);
            currentAmpWindow = pendingAmpWindow;
            slotWeights = computeSlotWeights (*currentAmpWindow, profile);
            const float p = juce::jlimit (static_cast<float> (currentAmpWindow->slots[0].profile),
                                          static_cast<float> (currentAmpWindow->slots[2].profile), profile);
            modelLevelGain = modelLevelCache.get (modelLevelDb (currentAmpWindow->bank, currentAmpWindow->boost, p) - 2.3f);
        }
        pendingAmpWindow.reset();
        modelFadeState = 2;
        modelFadeRemaining = juce::jmax (1, modelFadeLength);
        modelFadeGain = 0.0f;
    }
    else
    {
        modelFadeState = 0;
        modelFadeRemaining = 0;
        modelFadeGain = 1.0f;
    }
}

void KorvexAudioProcessor::dropAllWindows()
{
    windowHandOver.dropAll();
    currentAmpWindow.reset();
    pendingAmpWindow.reset();
}

void KorvexAudioProcessor::prepareAmpStage (double sampleRate, int blockSize, float profile)
{
    for (auto& side : modelAdapters)
        for (auto& adapter : side)
            adapter.prepare (sampleRate, blockSize);
    slotPairIndex = { 0, 1, 2 };
    boundMonoModels = {};
    boundStereoModels = {};

    const int latency = modelAdapters[0][0].getLatencySamples();
    if (latency != getLatencySamples())
        setLatencySamples (latency);

    ampProfileIndex = profileIndexForValue (profile);
    if (coreRefs[cAmpBank] != nullptr)
        ampBankFlag = isOn (coreRefs[cAmpBank]);
    if (coreRefs[cAmpBoost] != nullptr)
        ampBoostFlag = isOn (coreRefs[cAmpBoost]);

    stopTimer();
    dropAllWindows();
    windowGeneration = 0;
    audioWindowGeneration = 0;

    // Every model of every window runs with the same tanh.
    nam::activations::enableFastTanh();

    for (auto& b : slotBuffers)
        b.setSize (1, blockSize, false, false, false);
    clearLatencyAlignment();
    modelFadeLength = juce::jmax (64, static_cast<int> (0.012 * sampleRate));
    modelFadeGain = 1.0f;
    modelFadeState = 0;
    modelFadeRemaining = 0;

    const bool stereo = getMainBusNumInputChannels() >= 2 && getMainBusNumOutputChannels() >= 2;
    if (auto w = loadAmpWindow (ampProfileIndex, ampBankFlag, ampBoostFlag, stereo, {}))
    {
        windowHandOver.install (w);
        currentAmpWindow = w;
        assignWindowToSlots (*w);
        slotWeights = computeSlotWeights (*w, profile);
    }
    modelLevelGain = modelLevelCache.get (modelLevelDb (ampBankFlag, ampBoostFlag, profile) - 2.3f);

    startTimer (25);
}

void KorvexAudioProcessor::releaseAmpStage()
{
    stopTimer();
    dropAllWindows();
    for (auto& b : slotBuffers)
        b.setSize (0, 0);
    clearLatencyAlignment();
}
