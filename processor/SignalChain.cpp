/*
 * Turns each host buffer into the finished guitar sound, in place. processBlock cuts the buffer at
 * learned MIDI messages and at the prepared block size, and processSubBlock takes each piece
 * through input gain, transposer, gate, pedals, amplifier, cabinet, post effects and output gain.
 * Parameters are read afresh for each piece, so a cut is also the point where a changed value
 * takes hold. processBlockBypassed serves the host's own bypass and shares the dry delay with the
 * normal path. prepareToPlay must have run first, since the block size, scratch buffer and stages
 * used here are set up there.
 */
#include "processor/PluginProcessor.h"
#include "dsp/AmpProfile.h"
#include "processor/LevelTables.h"
#include "dsp/Meters.h"
#include "dsp/FloatLanes.h"

#include <algorithm>
#include <cmath>

namespace
{
// Hosts do send NaN and infinity; one would stay in the models' and filters' state for good.
KORVEX_AUDIO_THREAD void cleanNonFinite (juce::AudioBuffer<float>& view, int channels, int n)
{
    for (int ch = 0; ch < channels; ++ch)
    {
        float* x = view.getWritePointer (ch);
        int i = 0;
        // Unaligned loads and stores are needed because a view can start at any sample of the
        // host's buffer. With n = 10, this loop takes samples 0 to 7 and the scalar loop below
        // takes 8 and 9.
        for (; i + 4 <= n; i += 4)
            _mm_storeu_ps (x + i, float_lanes::finiteLanes (_mm_loadu_ps (x + i)));
        for (; i < n; ++i)
            if (! std::isfinite (x[i]))
                x[i] = 0.0f;
    }
}
} // namespace

// Audio is rendered up to a learned message before the message is handled, so its change starts at
// its own sample. In a 512-sample buffer with such messages at 100 and 300, the stretches are 0 to
// 100, 100 to 300 and 300 to 512.
KORVEX_AUDIO_THREAD void KorvexAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const int hostChannels = buffer.getNumChannels();
    const int total = buffer.getNumSamples();
    const int analysed = juce::jmin (getTotalNumInputChannels(), hostChannels, 2);
    // Has to come before any rendering: the chain writes over the same memory, and the analyser is
    // meant to get the input as the host delivered it.
    inputAnalyser.process (buffer.getArrayOfReadPointers(), analysed, total);

    const int viewChannels = juce::jmin (2, hostChannels);
    int renderPosition = 0;
    auto renderUntil = [&] (int end)
    {
        while (renderPosition < end)
        {
            // No piece exceeds the prepared size, which is also the length of ampMixBuffer. With a
            // block size of 512, a stretch of 1000 samples becomes 512 and 488. The lower bound of
            // 1 keeps the loop advancing if the block size is still 0.
            const int n = juce::jmin (end - renderPosition, juce::jmax (1, currentBlockSize));
            // The view points into the host's memory and copies nothing, so what processSubBlock
            // writes is already the output.
            juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), viewChannels, renderPosition, n);
            processSubBlock (view);
            renderPosition += n;
        }
    };

    bool handledMidi = false;
    for (const auto event : midi)
    {
        // Skipped before a MidiMessage is built, because a long message such as SysEx would make
        // that object allocate memory on the audio thread.
        if (event.numBytes > 3)
            continue;
        const juce::MidiMessage message (event.data, event.numBytes, event.samplePosition);
        if (! midiLearn.wantsMessage (midiMessageKey (message)))
            continue;
        // The target never moves backwards or past the end. A message stamped 600 in a 512-sample
        // buffer is handled after sample 512, so it is first heard in the next buffer.
        renderUntil (event.samplePosition < renderPosition ? renderPosition : juce::jmin (event.samplePosition, total));
        midiLearn.handleMidiMessage (message);
        handledMidi = true;
    }
    // Renders what follows the last learned message, or the whole buffer when there was none.
    renderUntil (total);
    // The host reads this same buffer as the plug-in's MIDI output, so incoming events are not
    // passed on. Clearing must wait until the loop over the events has ended.
    midi.clear();
    if (handledMidi && chainValues.hasPendingMoves())
        requestTimer(); // the moves reach the parameters from the message thread
}

KORVEX_AUDIO_THREAD void KorvexAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // Only the main input bus counts as signal to pass through. Output channels beyond it may hold
    // leftovers or another bus's input, so they are silenced; without an input bus that means all
    // outputs.
    const int mainInputs = getBus (true, 0) != nullptr ? getBus (true, 0)->getNumberOfChannels() : 0;
    for (int ch = mainInputs; ch < juce::jmin (getTotalNumOutputChannels(), buffer.getNumChannels()); ++ch)
        buffer.clear (ch, 0, buffer.getNumSamples());
    // Must be worked out before cleanNonFinite, whose getWritePointer call takes away the buffer's
    // cleared mark.
    const bool monoToStereo = getTotalNumInputChannels() == 1 && buffer.getNumChannels() >= 2 && buffer.getNumSamples() >= 1
                              && ! buffer.hasBeenCleared();

    // The host bypass keeps the reported latency, so a bypassed track stays aligned. A mono input
    // has one line (the chain feeds no other), copied to the second output after the delay.
    const int lines = monoToStereo ? 1 : juce::jmin (2, buffer.getNumChannels());
    cleanNonFinite (buffer, lines, buffer.getNumSamples());
    for (int ch = 0; ch < lines; ++ch)
        dryPathDelay.process (ch, buffer.getWritePointer (ch), buffer.getNumSamples());
    if (monoToStereo)
        buffer.copyFrom (1, 0, buffer, 0, 0, buffer.getNumSamples());
}

// The play head, its position and the tempo may each be missing, in which case the last good tempo
// stays. NaN fails the comparison and is not stored; infinity passes here and is stopped in
// updateUnitParameters.
KORVEX_AUDIO_THREAD void KorvexAudioProcessor::updateHostTempo()
{
    if (auto* head = getPlayHead())
        if (const auto position = head->getPosition())
            if (const auto bpm = position->getBpm())
                if (*bpm > 1.0)
                    hostTempo = *bpm;
}

// Called for each sub-block, and by prepareToPlay before the rack snaps to its targets.
// postFxChannels must be set beforehand, because the rack's controls are built from it.
KORVEX_AUDIO_THREAD void KorvexAudioProcessor::updateUnitParameters()
{
    // The rounded code is held to 0 to 65535, so the -1 used when the parameter does not exist can
    // never be mistaken for a real code.
    const int chainCode = coreRefs[cPedalChain] != nullptr
                              ? static_cast<int> (juce::jlimit (0L, 65535L, std::lroundf (valueOf (coreRefs[cPedalChain]))))
                              : -1;
    pedalStage.update (chainCode, [this] (size_t pedal, size_t slot) { return valueOf (pedalParameterRefs[pedal][slot]); });

    const double tempo = hostTempo.load();
    // An unusable tempo leaves echoTempo as it was. A usable one is clamped: 500 becomes 400 and
    // 10 becomes 20.
    if (tempo > 1.0 && std::isfinite (tempo))
        echoTempo = static_cast<float> (juce::jlimit (20.0, 400.0, tempo));
    postFxRack.update (postFxControls (postFxChannels));
}

// Gathers the settings into one value, so the rack gets a complete set per update. The two bypass
// switches cover different units: one turns off echo and chamber, the other the contour EQ and,
// through its own field, the dynamics.
KORVEX_AUDIO_THREAD PostFxRack::Controls KorvexAudioProcessor::postFxControls (int numChannels) const
{
    namespace groups = korvex::groups;
    PostFxRack::Controls c;
    const bool fxBypass = isOn (coreRefs[cFxBypass]);
    const bool postBypass = isOn (postEffectRefs[groups::postRackBypass]);

    auto& e = c.echo;
    e.on = isOn (echoParameterRefs[groups::echoOn]) && ! fxBypass;
    e.time = valueOf (echoParameterRefs[groups::echoTime]);
    e.feedback = valueOf (echoParameterRefs[groups::echoFeedback]);
    e.tone = valueOf (echoParameterRefs[groups::echoTone]);
    e.mix = valueOf (echoParameterRefs[groups::echoMix]);
    e.width = valueOf (moreEffectRefs[groups::echoWidth]);
    e.stereoSwitch = isOn (effectSwitchRefs[groups::echoStereo]);
    e.sync = isOn (effectSwitchRefs[groups::echoSync]);
    e.pingPong = isOn (effectSwitchRefs[groups::echoPingPong]);
    e.mod = isOn (postEffectRefs[groups::echoModulation]);
    e.lofi = isOn (postEffectRefs[groups::echoLofi]);
    e.numChannels = numChannels;
    e.bpm = echoTempo.load (std::memory_order_relaxed);

    auto& r = c.chamber;
    r.on = isOn (chamberParameterRefs[groups::chamberOn]) && ! fxBypass;
    r.decay = valueOf (chamberParameterRefs[groups::chamberDecay]);
    r.tone = valueOf (chamberParameterRefs[groups::chamberTone]);
    r.blend = valueOf (chamberParameterRefs[groups::chamberBlend]);
    r.type = valueOf (chamberParameterRefs[groups::chamberType]);
    r.shimmer = valueOf (moreEffectRefs[groups::chamberShimmer]);
    r.dark = isOn (postEffectRefs[groups::chamberDark]);
    r.reverse = isOn (postEffectRefs[groups::chamberReverse]);
    r.stereoSwitch = isOn (effectSwitchRefs[groups::chamberStereo]);
    r.numChannels = numChannels;

    auto& q = c.contourEq;
    q.on = isOn (contourParameterRefs[groups::contourOn]) && ! postBypass;
    q.highPass = valueOf (moreEffectRefs[groups::contourHighPass]);
    q.lowPass = valueOf (moreEffectRefs[groups::contourLowPass]);
    // A missing cabinet switch counts as on, the same rule prepareToPlay and the cabinet settings
    // in processSubBlock follow.
    q.irEnabled = coreRefs[cIrEnable] == nullptr || isOn (coreRefs[cIrEnable]);
    // The band parameters must stay consecutive and in the order of the gains, since they are
    // addressed by offset from the first band.
    for (size_t j = 0; j < q.gains.size(); ++j)
        q.gains[j] = valueOf (contourParameterRefs[groups::contourFirstBand + j]);

    auto& d = c.dynamics;
    d.postBypass = postBypass;
    d.dechugOn = isOn (postEffectRefs[groups::dechuggerOn]);
    d.dechugBand = valueOf (postEffectRefs[groups::dechuggerBand]);
    d.dechugAmount = valueOf (postEffectRefs[groups::dechuggerAmount]);
    d.deharshOn = isOn (postEffectRefs[groups::deharsherOn]);
    d.deharshBand = valueOf (postEffectRefs[groups::deharsherBand]);
    d.deharshAmount = valueOf (postEffectRefs[groups::deharsherAmount]);
    return c;
}

// Needs a non-null currentAmpWindow, which the caller guarantees through ampRuns. It sets monoPath
// when the result exists once only, and the caller then treats channel 0 as the whole signal.
KORVEX_AUDIO_THREAD void KorvexAudioProcessor::runAmplifierSection (juce::AudioBuffer<float>& view, int activeInputs, int bufCh,
                                                                   int n, bool bank, bool boost, float P, bool& monoPath)
{
    // Bank adds 1 and boost adds 2, so both together give 3. prepareToPlay numbers the variants
    // the same way for the voicing EQ, and the two must agree.
    const int variant = (bank ? 1 : 0) + (boost ? 2 : 0);
    preStage.process (valueOf (coreRefs[cPre]), view.getArrayOfWritePointers(), activeInputs, n);

    // A single slot without a stereo instance sends the whole block down the mono branch, since
    // the slots are blended and each must be able to serve both channels.
    const bool dual = isStereoLayout() && activeInputs == 2 && bufCh == 2
                      && std::all_of (currentAmpWindow->slots.begin(), currentAmpWindow->slots.end(),
                                      [] (const AmpModelSlot& s) { return s.stereo != nullptr; });

    const bool boostRan = boostPath.processPre (view.getArrayOfWritePointers(), activeInputs, n, dual, bank && boost, currentSampleRate);
    const auto weights = computeSlotWeights (*currentAmpWindow, P);
    if (dual)
    {
        float* left = view.getWritePointer (0);
        float* right = view.getWritePointer (1);
        const bool rightRuns = dualAmp.begin (left, right, n, [&] { return ampStage.syncStereo (*currentAmpWindow); });
        // slotWeights still holds the previous block's weights here. Left and right must get the
        // same old and new pair, so it is replaced only after both have run.
        ampStage.process (left, left, 0, slotWeights, weights, n, bank, boost);
        if (rightRuns)
            ampStage.process (right, right, 1, slotWeights, weights, n, bank, boost);
        dualAmp.finish (left, right, n);
    }
    else
    {
        float* mix = ampMixBuffer.getWritePointer (0);
        std::fill (mix, mix + n, 0.0f);
        // Averages the inputs instead of summing them: two channels both at 0.4 give 0.4, not 0.8,
        // so the models are driven at the same level as by one channel.
        const float scale = 1.0f / static_cast<float> (juce::jmax (1, activeInputs));
        for (int ch = 0; ch < activeInputs; ++ch)
            juce::FloatVectorOperations::addWithMultiply (mix, view.getReadPointer (ch), scale, n);
        ampStage.process (mix, view.getWritePointer (0), 0, slotWeights, weights, n, bank, boost);
        for (int ch = 1; ch < bufCh; ++ch)
            view.copyFrom (ch, 0, view, 0, 0, n);
        monoPath = true;
    }
    slotWeights = weights;
    if (boostRan)
        boostPath.processPost (view.getArrayOfWritePointers(), view.getNumChannels(), n, dual, monoPath);

    // Updated ahead of processThen, which is handed the tone stack and runs it together with the
    // voicing EQ on this very block.
    toneStack.update (currentSampleRate, valueOf (coreRefs[cEqLow]), valueOf (coreRefs[cEqMid]), valueOf (coreRefs[cEqHigh]),
                      valueOf (coreRefs[cTight]), valueOf (coreRefs[cTame]), valueOf (coreRefs[cPresence]), valueOf (coreRefs[cDepth]));

    // On the mono path only channel 0 is worked on from here, and channel 1 goes stale until the
    // cabinet or the copy in processSubBlock rewrites it.
    const int eqChannels = (! monoPath && bufCh == 2) ? 2 : 1;
    voicingEq.processThen (toneStack, currentSampleRate, variant, P, view.getWritePointer (0), eqChannels == 2 ? view.getWritePointer (1) : nullptr, n);

    const int gainChannels = monoPath ? 1 : bufCh;
    const bool cabinetOn = coreRefs[cIrEnable] == nullptr || isOn (coreRefs[cIrEnable]);
    const float level = modelLevelCache.get (modelLevelDb (bank, boost, P) - 2.3f);
    toneStack.applyMakeUp (cabinetOn, view.getArrayOfWritePointers(), gainChannels, n);
    modelLevelGainRamp.process (modelLevelGain, level, view.getArrayOfWritePointers(), gainChannels, n);
}

// Expects at most two channels and no more samples than the prepared block size. It leaves early
// for the tuner and for the bypass parameter; otherwise the whole chain runs. The order of the
// stages matters, as later ones rely on monoPath, the dry delay and the amp window settled
// earlier.
KORVEX_AUDIO_THREAD void KorvexAudioProcessor::processSubBlock (juce::AudioBuffer<float>& view)
{
    juce::ScopedNoDenormals noDenormals;
    const int n = view.getNumSamples();
    const int bufCh = view.getNumChannels();
    if (n <= 0)
        return;
    // The editor's meters work on the words it polls.
    Meters meters { inputPeakDbLeft, inputPeakDbRight, inputMeterLeft, inputMeterRight, outputMeterLeft, outputMeterRight };

    // A layout without inputs treats the buffer's own channels as the input.
    int activeInputs = getTotalNumInputChannels() == 0 ? bufCh : juce::jmin (getTotalNumInputChannels(), bufCh);
    for (int ch = activeInputs; ch < juce::jmin (getTotalNumOutputChannels(), bufCh); ++ch)
        view.clear (ch, 0, n);
    if (wrapperType == wrapperType_Standalone && getMainBusNumInputChannels() >= 2 && getMainBusNumOutputChannels() >= 2
        && activeInputs == 1 && getTotalNumOutputChannels() >= 2 && bufCh == 2)
    {
        view.copyFrom (1, 0, view, 0, 0, n);
        activeInputs = 2;
    }
    // Only a view without channels gets here, and the code below needs channel 0 to exist.
    if (activeInputs == 0)
    {
        view.clear();
        inputMeterLeft = inputMeterRight = outputMeterLeft = outputMeterRight = 0.0f;
        return;
    }
    cleanNonFinite (view, activeInputs, n);

    const bool bypass = isOn (coreRefs[cBypass]);
    const bool ampBypass = isOn (coreRefs[cAmpBypass]);
    const float profile = korvex::clampAmpProfile (valueOf (coreRefs[cAmpProfile]));
    // A waiting window is taken once per sub-block and ahead of the reads below, so bank, boost
    // and P all describe the same window.
    ampStage.adopt (windowHandOver.take(), profile, ampBypass || bypass || tunerShown.load (std::memory_order_relaxed));

    const bool haveWindow = currentAmpWindow != nullptr;
    // The window's own flags win over the parameters, which can change before matching models
    // arrive. Otherwise the EQ and level of one variant would be applied to the models of another.
    const bool bank = haveWindow ? currentAmpWindow->bank : isOn (coreRefs[cAmpBank]);
    const bool boost = haveWindow ? currentAmpWindow->boost : isOn (coreRefs[cAmpBoost]);
    // Holds the profile within the range the loaded slots cover. If they sat at 2, 3 and 4 and the
    // control at 5.5, P would be 4 until another window is adopted. The slots must be in ascending
    // order.
    const float P = haveWindow ? juce::jlimit (static_cast<float> (currentAmpWindow->slots[0].profile),
                                               static_cast<float> (currentAmpWindow->slots[2].profile), profile)
                               : profile;

    const float inputDb = valueOf (coreRefs[cInput]);
    // prepareToPlay adds the same offset when it prepares the output stage, so change both
    // together.
    const float outputDb = valueOf (coreRefs[cOutput]) + 4.667f;
    const bool gateOn = ! (valueOf (coreRefs[cGateBypass]) >= 0.5f);

    // Tempo comes first, then the channel count, then the update that reads both. Running them
    // before the tuner and bypass branches keeps the units' settings current there too.
    updateHostTempo();
    postFxChannels = juce::jmin (bufCh, 2);
    updateUnitParameters();

    if (tunerShown.load (std::memory_order_relaxed))
    {
        if (! tunerRunning)
        {
            // The output falls silent here: nothing the chain holds (the dry delay, the models, the
            // EQs, the cabinets, the user IR, the echo and reverb tails) may play once the tuner closes.
            dryPathDelay.reset();
            ampStage.startFlush (currentSampleRate, getLatencySamples());
            voicingEqState.reset();
            toneStack.reset();
            for (auto& engine : builtInCabEngines)
                if (engine != nullptr)
                    engine->reset();
            if (customIrEngineInUse != nullptr)
                customIrEngineInUse->convolution.reset();
            postFxRack.echo.reset();
            postFxRack.chamber.reset();
        }
        ampStage.flush (n);
        // The transposer is not fed while the tuner runs: it restarts afresh when the tuner closes.
        transposer->suspend();
        // The tuner and the input meter read the view, so both must come before it is cleared. The
        // tuner gets the signal ahead of input gain and transposer.
        tuner.process (view.getArrayOfReadPointers(), activeInputs, n);
        meters.measureInput (view.getArrayOfReadPointers(), activeInputs, n, currentSampleRate);
        meters.fallOutput();
        view.clear();
        noteAudioGeneration();
        return;
    }
    // Finishes the flush in one go so that no old sound is left in the models. It must stand
    // before tuner.reset, because it depends on the running state the tuner left behind.
    while (tunerRunning && ampStage.flushRemaining > 0)
        ampStage.flush (currentBlockSize); // the tuner closed before the models emptied
    tuner.reset();

    inputStage.process (inputDb, view.getArrayOfWritePointers(), activeInputs, n);

    transposer->setSemitones (transposeSemitones());
    transposer->setEnabled (isOn (coreRefs[cTransposeOn]));
    {
        float* channels[2] { view.getWritePointer (0), bufCh > 1 ? view.getWritePointer (1) : nullptr };
        // With a mono input in a stereo view only channel 0 is shifted; the second channel is
        // filled later from the finished signal.
        transposer->process (channels, juce::jmin (bufCh, activeInputs), n);
    }
    // Measured after input gain and transposer but before the gate, so the meter also shows signal
    // the gate is about to cut.
    meters.measureInput (view.getArrayOfReadPointers(), activeInputs, n, currentSampleRate);

    if (gateOn)
    {
        noiseGate.update (valueOf (coreRefs[cGate]), currentSampleRate);
        noiseGate.process (view.getArrayOfWritePointers(), activeInputs, n);
    }

    // The bypass parameter takes effect from here on: input gain, transposer and gate have already
    // been applied.
    if (! bypass)
        pedalStage.process (view.getArrayOfWritePointers(), activeInputs, n, gateOn, isOn (coreRefs[cPedalBypass]), valueOf (coreRefs[cGate]));

    bool monoPath = activeInputs == 1 && bufCh == 2;
    const bool ampRuns = ! bypass && ! ampBypass && haveWindow;

    // Paths that skip the models take the models' latency through the dry delay, which is kept fed.
    const int delayChannels = monoPath ? 1 : juce::jmin (bufCh, 2);
    // Each channel in use is fed exactly once per sub-block, by push when the models run and by
    // process otherwise. The delay's history therefore has no gap when the path changes between
    // blocks.
    for (int ch = 0; ch < delayChannels; ++ch)
    {
        if (ampRuns)
            dryPathDelay.push (ch, view.getReadPointer (ch), n);
        else
            dryPathDelay.process (ch, view.getWritePointer (ch), n);
    }

    if (bypass)
    {
        if (activeInputs == 1 && bufCh == 2)
            view.copyFrom (1, 0, view, 0, 0, n);
        meters.measureOutput (view.getArrayOfReadPointers(), view.getNumChannels(), n);
        noteAudioGeneration();
        return;
    }

    if (ampRuns)
        runAmplifierSection (view, activeInputs, bufCh, n, bank, boost, P, monoPath);
    // monoPath is read after the amplifier section may have set it, so a mono result is faded on
    // channel 0 alone.
    if (modelFadeState != 0 && ! ampBypass && haveWindow)
        ampStage.fade (view, monoPath ? 1 : bufCh, n, profile);

    // Read before take on purpose. If an engine is published between the two calls, reading
    // afterwards could report a generation this thread has not picked up.
    const auto latest = irEngineHandOver.latest();
    customIrEngineInUse = irEngineHandOver.take();
    irEngineHandOver.reach (customIrEngineInUse != nullptr ? customIrEngineInUse->generation : latest);
    CabinetStage::Settings cabinet;
    // Rounds to the nearest choice, then clamps: 2.6 gives 3, and 0.2 rounds to 0 and becomes 1.
    cabinet.choice = juce::jlimit (1, 4, static_cast<int> (std::floor (valueOf (coreRefs[cIrChoice]) + 0.5f)));
    cabinet.enabled = coreRefs[cIrEnable] == nullptr || isOn (coreRefs[cIrEnable]);
    if (bufCh == 2 && stereoOutput.load (std::memory_order_relaxed))
    {
        const auto mics = cabMicSnapshot();
        cabinet.stereoMics = mics.mic2Enabled && mics.stereo;
    }
    cabinet.user = customIrEngineInUse != nullptr ? &customIrEngineInUse->convolution : nullptr;
    cabinet.ampSection = ampRuns;
    cabinet.bank = bank;
    cabinet.boost = boost;
    cabinet.profile = P;
    const bool stereoCabinet = cabinetStage.process (view, bufCh, n, monoPath, cabinet);
    if (! ampRuns)
        ampStage.reset();

    // Fills the second output unless the cabinet has already made the signal stereo. It must
    // precede the post effects, which take both channels.
    if (monoPath && bufCh == 2 && ! stereoCabinet)
        view.copyFrom (1, 0, view, 0, 0, n);

    postFxRack.process (view.getArrayOfWritePointers(), juce::jmin (bufCh, 2), n);

    outputStage.process (outputDb, view.getArrayOfWritePointers(), bufCh, n);

    // Comes after the output gain, so the meter shows the level that leaves the plug-in.
    meters.measureOutput (view.getArrayOfReadPointers(), view.getNumChannels(), n);
    noteAudioGeneration();
}
