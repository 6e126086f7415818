#include "processor/PluginProcessor.h"
#include "dsp/AmpProfile.h"
#include "processor/LevelTables.h"

void KorvexAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // Our own work runs with denormals flushed; the host thread's mode is restored on return.
    juce::ScopedNoDenormals noDenormals;

    if (! (sampleRate > 0.0))
        sampleRate = 48000.0;
    const int b = juce::jmax (1, maximumExpectedSamplesPerBlock);
    currentSampleRate = sampleRate;
    currentBlockSize = b;

    dualAmp.prepare (sampleRate);

    const float profile = korvex::clampAmpProfile (valueOf (coreRefs[cAmpProfile]));
    prepareAmpStage (sampleRate, b, profile);

    noiseGate.prepare (b);
    noiseGate.update (valueOf (coreRefs[cGate]), currentSampleRate);
    pedalStage.prepare (sampleRate, b);
    boostPath.prepare (sampleRate, b);

    const int irChoice = juce::jlimit (1, 4, static_cast<int> (valueOf (coreRefs[cIrChoice]) + 0.5f));
    cabEngineBlockSize = sampleRate >= 88200.0 && b == 128 ? 256 : b;
    prepareBuiltInCabinets (sampleRate, cabEngineBlockSize);
    {
        const juce::ScopedLock sl (cabIrLock);
        convolutionSpec = { sampleRate, static_cast<juce::uint32> (cabEngineBlockSize), 2 };
        convolutionMaxBlock = b;
        // A fresh engine for the new rate and block, with no history and nothing to fade from.
        irEngineHandOver.withdraw();
        if (customIrBuffer.getNumSamples() > 0)
            installCustomIr();
        else if (customIrPath.isNotEmpty())
            loadCustomIr (customIrPath);
    }
    // Audio is stopped: engines replaced before now can go.
    irEngineHandOver.clearRetired();

    voicingEq.prepare();
    toneStack.prepare();
    voicingEq.update (currentSampleRate, (ampBankFlag ? 1 : 0) + (ampBoostFlag ? 2 : 0), profile, true);
    toneStack.update (currentSampleRate, valueOf (coreRefs[cEqLow]), valueOf (coreRefs[cEqMid]), valueOf (coreRefs[cEqHigh]),
                      valueOf (coreRefs[cTight]), valueOf (coreRefs[cTame]), valueOf (coreRefs[cPresence]), valueOf (coreRefs[cDepth]));
    toneStack.reset();
    voicingEq.reset();
    voicingLastProfile = profile;

    ampMixBuffer.setSize (1, b, false, true, false);
    dryPathDelay.prepare (2, getLatencySamples());

    inputStage.prepare (valueOf (coreRefs[cInput]));
    inputAnalyser.prepare (sampleRate); // disarms input learning
    preStage.prepare (valueOf (coreRefs[cPre]));
    outputStage.prepare (valueOf (coreRefs[cOutput]) + 4.667f);
    toneStack.startMakeUp (isOn (coreRefs[cIrEnable]) || coreRefs[cIrEnable] == nullptr);
    for (auto* ramp : { &modelLevelGainRamp, &irLevelGainRamp })
        ramp->reset();

    customIrEngineInUse = irEngineHandOver.load();
    irEngineHandOver.reach (customIrEngineInUse != nullptr ? customIrEngineInUse->generation : irEngineHandOver.latest());
    CabinetStage::Settings cabinet;
    cabinet.choice = irChoice;
    cabinet.enabled = coreRefs[cIrEnable] == nullptr || isOn (coreRefs[cIrEnable]);
    cabinet.user = customIrEngineInUse != nullptr ? &customIrEngineInUse->convolution : nullptr;
    cabinet.ampSection = ! isOn (coreRefs[cAmpBypass]) && currentAmpWindow != nullptr;
    cabinet.bank = ampBankFlag;
    cabinet.boost = ampBoostFlag;
    cabinet.profile = profile;
    cabinetStage.prepare (cabinet);

    tuner.prepare (sampleRate);
    postFxRack.prepare (sampleRate, b);
    postFxChannels = juce::jlimit (1, 2, getTotalNumOutputChannels());
    updateUnitParameters();
    // Read at once, not glided to from what the rack held before.
    postFxRack.snapToTargets();
    transposer->setSemitones (transposeSemitones());
    transposer->setEnabled (isOn (coreRefs[cTransposeOn]));
    transposer->prepare (sampleRate, b, 2);
}

void KorvexAudioProcessor::releaseResources()
{
    stopCabIrWorker();
    cabIrDesigner.reset();
    releaseAmpStage();
    // The timer has stopped: binding moves of the last blocks reach the parameters now.
    chainValues.publishPendingMoves();
    {
        const juce::ScopedLock sl (cabIrLock); // the loader's feed reads them
        for (auto& engine : builtInCabEngines)
            engine.reset();
    }
    ampMixBuffer.setSize (0, 0);
    postFxRack.reset();
    pedalStage.reset();
}
