#pragma once

#include <JuceHeader.h>

#include "dsp/InputLevelAnalyser.h"
#include "processor/MidiLearnManager.h"

#include <array>
#include <atomic>

class KorvexAudioProcessor : public juce::AudioProcessor,
                             public juce::AudioProcessorValueTreeState::Listener,
                             public juce::AsyncUpdater,
                             public juce::Timer
{
public:
    using ParameterValue = std::atomic<float>*;

    KorvexAudioProcessor();
    ~KorvexAudioProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void handleAsyncUpdate() override;
    void timerCallback() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    static void addMissingParam (juce::ValueTree& state, const juce::String& id);
    static void migratePedalBoard (juce::ValueTree& state);
    static void migrateEffects (juce::ValueTree& state);

    // Loads a user impulse response; false when nothing was loaded.
    bool loadCustomIr (const juce::String& path);

    static bool isOn (const std::atomic<float>* value) { return value != nullptr && value->load (std::memory_order_relaxed) > 0.5f; }
    static float valueOf (const std::atomic<float>* value) { return value != nullptr ? value->load (std::memory_order_relaxed) : 0.0f; }

    // Tuner results and the flag the editor sets while the tuner is shown.
    std::atomic<float> tunerFrequency { 0.0f };
    std::atomic<int> tunerNote { -1 };
    std::atomic<float> tunerCents { 0.0f };
    std::atomic<bool> tunerShown { false };

    // Meter positions 0..1 and the held input peaks in dB.
    std::atomic<float> inputMeterLeft { 0.0f };
    std::atomic<float> inputPeakDbLeft { -120.0f };
    std::atomic<float> inputPeakDbRight { -120.0f };
    std::atomic<float> inputMeterRight { 0.0f };
    std::atomic<float> outputMeterLeft { 0.0f };
    std::atomic<float> outputMeterRight { 0.0f };

    MidiLearnManager midiLearn;

    std::array<ParameterValue, 4> effectSwitchRefs {};   // fxEchoStereo, fxChamberStereo, fx1Sync, fx1PingPong
    std::array<ParameterValue, 11> postEffectRefs {};    // fx1Mod .. fx2Reverse
    std::array<ParameterValue, 4> moreEffectRefs {};     // fx1Width, eqHighPass, eqLowPass, fx2Shimmer

    std::atomic<double> hostTempo { 120.0 };
    std::atomic<float> echoTempo { 120.0f };
    std::atomic<bool> ampReloadPending { false };
    std::atomic<int> ampProfileIndex { 0 };
    std::atomic<bool> stereoCheckPending { false };

    juce::AudioProcessorValueTreeState apvts;

    // In the order of coreParameterIds().
    std::array<ParameterValue, 25> coreRefs {};
    std::array<std::array<ParameterValue, 8>, 10> pedalParameterRefs {};
    std::array<ParameterValue, 5> echoParameterRefs {};
    std::array<ParameterValue, 5> chamberParameterRefs {};
    std::array<ParameterValue, 11> contourParameterRefs {};

    InputLevelAnalyser inputAnalyser;

    juce::CriticalSection cabIrLock;
    juce::String customIrPath;

    double currentSampleRate = 44100.0;
    int currentBlockSize = 512;

    enum Core
    {
        cInput, cPre, cGate, cOutput, cIrEnable, cBypass, cStereo, cAmpBypass, cAmpBank, cAmpBoost,
        cEqLow, cEqMid, cEqHigh, cTight, cTame, cPresence, cDepth, cGateBypass, cPedalBypass, cFxBypass,
        cAmpProfile, cIrChoice, cTranspose, cTransposeOn, cPedalChain
    };
    static const std::array<const char*, 25>& coreParameterIds();

private:
    ParameterValue rawValue (const char* id) const;
    void restoreStateTree (juce::ValueTree tree);
    void setOnNotifyingHost (const char* id);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KorvexAudioProcessor)
};
