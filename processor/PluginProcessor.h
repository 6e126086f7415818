#pragma once

#include <JuceHeader.h>

#include "dsp/AmpStage.h"
#include "dsp/BiquadCascade.h"
#include "dsp/BoostPath.h"
#include "dsp/BoostStage.h"
#include "dsp/CabIrDesigner.h"
#include "dsp/CabMicResponse.h"
#include "dsp/CabinetStage.h"
#include "dsp/CachedDecibelGain.h"
#include "dsp/DualAmpSwitch.h"
#include "dsp/GainRamp.h"
#include "dsp/GainStage.h"
#include "dsp/HandOver.h"
#include "dsp/InputLevelAnalyser.h"
#include "dsp/NoiseGateStage.h"
#include "dsp/PedalGate.h"
#include "dsp/ToneStack.h"
#include "dsp/TunerDetector.h"
#include "dsp/VoicingEq.h"
#include "dsp/pedals/PedalBoard.h"
#include "dsp/pedals/PedalStage.h"
#include "dsp/convolution/CabinetConvolution.h"
#include "dsp/effects/PostFxRack.h"
#include "dsp/pitch/Transposer.h"
#include "dsp/AmpModelWindow.h"
#include "processor/ChainParameterValues.h"
#include "processor/MidiLearnManager.h"
#include "processor/NeuralModelLoading.h"
#include "processor/LevelTables.h"
#include "processor/ParameterGroups.h"
#include "dsp/ModelRateAdapter.h"
#include "dsp/LatencyDelay.h"
#include "processor/UserIrEngine.h"
#include "processor/ToneStackWeights.h"
#include "processor/VoicingGainTable.h"

#include "noisegate/NoiseGate.h"

#include <array>
#include <atomic>
#include <cstdint>

// Words shared between the audio thread, the host's threads and the editor never take a lock.
static_assert (std::atomic<float>::is_always_lock_free);
static_assert (std::atomic<double>::is_always_lock_free);
static_assert (std::atomic<int>::is_always_lock_free);
static_assert (std::atomic<bool>::is_always_lock_free);
static_assert (std::atomic<std::uint32_t>::is_always_lock_free);
static_assert (std::atomic<std::uint64_t>::is_always_lock_free);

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
    // The timer runs while the message thread has work for it: hand-overs, reloads, learned moves.
    bool hasTimerWork() const;
    void runTimer(); // any thread but the audio thread
    // Audio thread: asks for the timer through the loader thread, without a lock.
    KORVEX_AUDIO_THREAD void requestTimer() noexcept;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    // The preset name saved with the state; safe from any thread (the parameter state's own lock is private).
    void setCurrentPresetName (const juce::String& name);
    juce::String getCurrentPresetName() const;
    // Counts restored states (host set-state, presets), so an open editor can follow them by polling.
    std::uint32_t getStateGeneration() const noexcept { return stateGeneration.load (std::memory_order_acquire); }

    using AmpModelWindow = ::AmpModelWindow;
    using RetiredAmpWindow = HandOver<AmpModelWindow>::Retired;

    // Amplifier-model windows: requests and building on the message thread, adoption and mixing on the audio thread.
    bool isStereoLayout() const;
    void ensureStereoModels();
    KORVEX_AUDIO_THREAD void noteAudioGeneration();
    // The signal chain: one sub-block of at most currentBlockSize samples on at most two channels.
    KORVEX_AUDIO_THREAD void processSubBlock (juce::AudioBuffer<float>& view);
    KORVEX_AUDIO_THREAD void updateUnitParameters();
    // The post rack's settings from the parameters, for `numChannels` channels of audio.
    KORVEX_AUDIO_THREAD PostFxRack::Controls postFxControls (int numChannels) const;
    // Reads the play head's tempo (never from prepare, where hosts don't allow it).
    KORVEX_AUDIO_THREAD void updateHostTempo();


    static void addMissingParam (juce::ValueTree& state, const juce::String& id);
    static void migratePedalBoard (juce::ValueTree& state);
    static void migrateEffects (juce::ValueTree& state);

    // Reads, levels and installs a user impulse response; false (and nothing changed) when it can't.
    bool loadCustomIr (const juce::String& path);
    // Builds and publishes an engine for customIrBuffer; the caller holds cabIrLock.
    void installCustomIr();
    // Takes the user IR away (the engine is retired, not freed here).
    void dropCustomIr();

    // Built-in cabinets: designed by the worker, handed through a four-slot FIFO to the engines' loader.
    using DesignedCabIr = ::DesignedCabIr;
    class CabIrWorker : public juce::Thread
    {
    public:
        explicit CabIrWorker (KorvexAudioProcessor& owner);
        ~CabIrWorker() override;
        void run() override;

    private:
        KorvexAudioProcessor& processor;
    };
    // The microphone settings, output layout and cabinet choice handed to the designer.
    void updateCabIrs (bool immediate);
    void stopCabIrWorker();
    // Prepare's cabinet steps: the designer, three new engines designed at once, then the worker.
    void prepareBuiltInCabinets (double sampleRate, int engineBlockSize);
    qarnamp::CabMicSettings cabMicSnapshot() const { return cabMicRefs.snapshot(); }

    static bool isOn (const std::atomic<float>* value) { return value != nullptr && value->load (std::memory_order_relaxed) > 0.5f; }
    static float valueOf (const std::atomic<float>* value) { return value != nullptr ? value->load (std::memory_order_relaxed) : 0.0f; }

    // Tuner results, the detector, and the flag the editor sets while the tuner is shown.
    std::atomic<float> tunerFrequency { 0.0f };
    std::atomic<int> tunerNote { -1 };
    std::atomic<float> tunerCents { 0.0f };
    std::vector<float> tunerRing, tunerWork, tunerDifference;
    int tunerWindowLength = 0, tunerWritePosition = 0, tunerMinLag = 0, tunerMaxLag = 0, tunerSampleCounter = 0, tunerHopLength = 0;
    double tunerRate = 48000.0;
    int tunerDecimation = 1, tunerDecimationPhase = 0, tunerFillCount = 0;
    bool tunerRunning = false;
    using TunerSection = TunerDetector::Section;
    std::array<TunerSection, 2> tunerLowPass {};
    TunerDetector tuner { tunerFrequency, tunerNote, tunerCents, tunerRing, tunerWork, tunerDifference, tunerWindowLength,
                          tunerWritePosition, tunerMinLag, tunerMaxLag, tunerSampleCounter, tunerHopLength, tunerRate,
                          tunerDecimation, tunerDecimationPhase, tunerFillCount, tunerRunning, tunerLowPass };
    std::atomic<bool> tunerShown { false };

    // Meter positions 0..1 and the held input peaks in dB.
    std::atomic<float> inputMeterLeft { 0.0f };
    std::atomic<float> inputPeakDbLeft { -120.0f };
    std::atomic<float> inputPeakDbRight { -120.0f };
    std::atomic<float> inputMeterRight { 0.0f };
    std::atomic<float> outputMeterLeft { 0.0f };
    std::atomic<float> outputMeterRight { 0.0f };

    // What the chain reads of every parameter; MIDI bindings move these on the audio thread.
    ChainParameterValues chainValues;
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

    WindowHandOver publishedAmpWindow;
    AmpModelWindowPtr currentAmpWindow;
    AmpModelWindowPtr pendingAmpWindow;
    std::array<float, 3> slotWeights { 0.0f, 1.0f, 0.0f };
    std::atomic<std::uint64_t> windowGeneration { 0 };
    std::atomic<std::uint64_t> audioWindowGeneration { 0 };
    juce::CriticalSection modelQueueLock;
    // Held while a window is built and handed over outside the audio thread: the host's prepare and
    // release and the message thread's reloads, which a host can run at the same time.
    juce::CriticalSection ampWindowBuildLock;
    std::vector<RetiredAmpWindow> retiredAmpWindows;
    HandOver<AmpModelWindow> windowHandOver { publishedAmpWindow, windowGeneration, audioWindowGeneration, modelQueueLock, retiredAmpWindows };

    InputLevelAnalyser inputAnalyser;
    std::unique_ptr<Transposer> transposer = std::make_unique<Transposer>();
    // "transpose" rounded; a non-finite value (a state can carry "nan") counts as the default, 0.
    int transposeSemitones() const
    {
        const float v = valueOf (coreRefs[cTranspose]);
        return std::isfinite (v) ? static_cast<int> (std::lround (juce::jlimit (-12.0f, 12.0f, v))) : 0;
    }

    // Echo, chamber, contour EQ, dechugger and deharsher; the editor reads `postFxRack.dynamics`.
    PostFxRack postFxRack;
    int postFxChannels = 2; // channels of the sub-block the rack runs on

    drovak::dsp::PedalBoard pedalBoard;
    PedalGate pedalGate;
    drovak::dsp::PedalStage pedalStage { pedalBoard, pedalGate };

    float inputGain = 1.0f, preGain = 1.0f, outputGain = 1.0f, modelLevelGain = 1.0f;
    CachedDecibelGain inputGainCache, preGainCache, outputGainCache, modelLevelCache, irLevelCache;
    // The ramps of the gains above (and of toneStackGain, irLevelGain), each at least GainRamp::minimumLength long.
    GainRamp inputGainRamp, preGainRamp, outputGainRamp, modelLevelGainRamp, toneStackGainRamp, irLevelGainRamp;
    GainStage inputStage { inputGain, inputGainCache, inputGainRamp };
    GainStage preStage { preGain, preGainCache, preGainRamp };
    GainStage outputStage { outputGain, outputGainCache, outputGainRamp };

    dsp::noise_gate::Trigger noiseGateTrigger;
    dsp::noise_gate::Gain noiseGateGain;
    float noiseGateLastThreshold = 1000.0f;
    double noiseGateLastRate = 0.0;

    double toneStackRate = 0.0;
    std::array<float, 7> toneStackValues { 1e9f, 1e9f, 1e9f, 1e9f, 1e9f, 1e9f, 1e9f }; // L, M, H, P, tight, tame, depth
    float toneStackGainCabOn = 1.0f, toneStackGainCabOff = 1.0f, toneStackGain = 1.0f;
    std::array<juce::dsp::IIR::Filter<float>, 12> toneStackFilters;
    std::array<std::array<juce::dsp::IIR::Filter<float>, 16>, 2> voicingEqFilters;
    // The filters above hold the coefficients; both channels' states run here.
    BiquadCascade<16> voicingEqState;
    BiquadCascade<6> toneStackState;
    ToneStack toneStack { toneStackFilters, toneStackValues, toneStackRate, toneStackGainCabOn, toneStackGainCabOff,
                          toneStackGain, toneStackState, toneStackGainRamp, toneStackWeightCab, toneStackWeightOpen };
    std::int64_t voicingLastVariant = -1, voicingLastRateClass = -1;
    float voicingLastProfile = -1.0f;
    VoicingEq voicingEq { voicingEqFilters, voicingEqState, voicingLastVariant, voicingLastRateClass, voicingLastProfile, voicingGainTable };
    juce::AudioBuffer<float> ampMixBuffer;

    std::array<BoostStage, 2> boostStages;
    juce::AudioBuffer<float> boostBuffer;
    float boostAmount = 0.0f, boostPathGain = 0.0f;
    BoostMixRamp boostMixRamp;
    BoostPath boostPath { boostStages, boostBuffer, boostAmount, boostPathGain, boostMixRamp };

    std::array<juce::AudioBuffer<float>, 3> slotBuffers;
    float latencyAlignment[2][10][4] {};
    std::array<std::array<ModelRateAdapter, 3>, 2> modelAdapters;
    std::array<std::int64_t, 3> slotPairIndex { 0, 1, 2 };
    std::array<nam::DSP*, 3> boundMonoModels {};
    std::array<nam::DSP*, 3> boundStereoModels {};

    bool ampBankFlag = false, ampBoostFlag = false;
    double currentSampleRate = 44100.0;
    int currentBlockSize = 512;

    float modelFadeGain = 1.0f;
    int modelFadeState = 0;
    int modelFadeRemaining = 0;
    int modelFadeLength = 512;
    // Window adoption, slot mixing and the switch fade, on the members above.
    AmpStage ampStage { currentAmpWindow, pendingAmpWindow, slotWeights, slotBuffers, latencyAlignment, modelAdapters,
                        slotPairIndex, boundMonoModels, boundStereoModels, modelFadeGain, modelFadeState, modelFadeRemaining,
                        modelFadeLength, modelLevelGain, modelLevelCache, &modelLevelDb };

    std::vector<float*> gateChannelPointers;
    NoiseGateStage noiseGate { noiseGateTrigger, noiseGateGain, noiseGateLastThreshold, noiseGateLastRate, gateChannelPointers };

    int dualAmpState = 0;
    bool rightModelStale = false;
    int identicalInputRun = 0, dualFadePosition = 0;
    int dualFadeDelay = 6720, dualFadeLength = 1920, monoReturnHold = 24000;
    // When the right channel's models run, on the words above.
    DualAmpSwitch dualAmp { dualAmpState, rightModelStale, identicalInputRun, dualFadePosition, dualFadeDelay, dualFadeLength, monoReturnHold };

    // Delays the paths that skip the models by the models' latency, so hosts' delay compensation holds.
    LatencyDelay dryPathDelay;

    juce::CriticalSection cabIrLock;
    qarnamp::CabMicParameterRefs cabMicRefs;
    qarnamp::CabMicResponsePtr cabMicResponse;
    // The built-in engines and the user IR's share one loader thread (declared first: it outlives them);
    // it takes the worker's designs from the FIFO itself (prepare, with the worker stopped, loads them
    // directly). The user IR's engine gets its IRs under cabIrLock.
    ConvolutionLoader cabinetLoader;
    std::atomic<bool> timerRequested { false }, timerActive { false };
    std::array<std::shared_ptr<CabinetConvolution>, 3> builtInCabEngines;
    qarnamp::CabMicSettings lastCabMicSettings;
    bool lastStereoOutput = true, hasCabIrDesign = false;
    std::atomic<bool> stereoOutput { true };
    juce::AbstractFifo cabIrFifo { 4 };
    std::array<DesignedCabIr, 4> designedCabIrs;
    std::unique_ptr<CabIrWorker> cabIrWorker;
    // The designs and the FIFO above, fed to cabinetLoader's thread.
    CabIrDesigner cabIrDesigner { cabIrLock, cabMicResponse, builtInCabEngines, lastCabMicSettings, lastStereoOutput,
                                  hasCabIrDesign, cabIrFifo, designedCabIrs, cabinetLoader };
    // Length of the loaded user IR, for the tail (read by the host on any thread).
    std::atomic<double> customIrSeconds { 0.0 };
    juce::AudioBuffer<float> customIrBuffer;
    double customIrSampleRate = 48000.0;
    juce::dsp::ProcessSpec convolutionSpec { 44100.0, 512, 2 };
    int convolutionMaxBlock = 512;
    SharedHandOver<UserIrEngine> customIrEngine;
    UserIrEnginePtr customIrEngineInUse;
    juce::String customIrPath;
    int activeIr = 1;
    bool irActive = true;
    float irLevelGain = 1.0f;
    int cabEngineBlockSize = 512;
    // Replaced user IR engines wait here until the audio thread has moved past them.
    std::atomic<std::uint64_t> irEngineGeneration { 0 }, audioIrEngineGeneration { 0 };
    std::vector<HandOver<UserIrEngine>::Retired> retiredIrEngines;
    HandOver<UserIrEngine> irEngineHandOver { customIrEngine, irEngineGeneration, audioIrEngineGeneration, modelQueueLock, retiredIrEngines };

    int irFadeBlocks = 2, irMinSilentBlocks = 1, irSilentBlocks = 0, irFadeState = 0;
    float irFadeGain = 1.0f;
    // The IR choice, its fade and level, on the members above.
    CabinetStage cabinetStage { builtInCabEngines, activeIr, irActive, irLevelGain, irLevelCache, irLevelGainRamp,
                                cabEngineBlockSize, irFadeBlocks, irMinSilentBlocks, irSilentBlocks, irFadeState, irFadeGain,
                                &irLevelTargetDb };

    // Indices into coreRefs, each computed from the id it names.
    enum Core : std::size_t
    {
#define KORVEX_CORE_INDEX(name, id) name = korvex::pid::indexIn (korvex::groups::core, korvex::pid::id),
        KORVEX_CORE_INDEX (cInput, input) KORVEX_CORE_INDEX (cPre, pre) KORVEX_CORE_INDEX (cGate, gate)
        KORVEX_CORE_INDEX (cOutput, output) KORVEX_CORE_INDEX (cIrEnable, irenable) KORVEX_CORE_INDEX (cBypass, bypass)
        KORVEX_CORE_INDEX (cStereo, stereo) KORVEX_CORE_INDEX (cAmpBypass, ampbypass) KORVEX_CORE_INDEX (cAmpBank, ampBank)
        KORVEX_CORE_INDEX (cAmpBoost, ampBoost) KORVEX_CORE_INDEX (cEqLow, eq_low) KORVEX_CORE_INDEX (cEqMid, eq_mid)
        KORVEX_CORE_INDEX (cEqHigh, eq_high) KORVEX_CORE_INDEX (cTight, tight) KORVEX_CORE_INDEX (cTame, tame)
        KORVEX_CORE_INDEX (cPresence, presence) KORVEX_CORE_INDEX (cDepth, depth) KORVEX_CORE_INDEX (cGateBypass, gatebypass)
        KORVEX_CORE_INDEX (cPedalBypass, pedalbypass) KORVEX_CORE_INDEX (cFxBypass, fxbypass)
        KORVEX_CORE_INDEX (cAmpProfile, ampProfile) KORVEX_CORE_INDEX (cIrChoice, irChoice)
        KORVEX_CORE_INDEX (cTranspose, transpose) KORVEX_CORE_INDEX (cTransposeOn, transposeon)
        KORVEX_CORE_INDEX (cPedalChain, pedalChain)
#undef KORVEX_CORE_INDEX
    };
    static const std::array<const char*, 25>& coreParameterIds();

private:
    juce::CriticalSection presetNameLock;
    juce::String currentPresetName;
    std::atomic<std::uint32_t> stateGeneration { 0 };

    KORVEX_AUDIO_THREAD void runAmplifierSection (juce::AudioBuffer<float>& view, int activeInputs, int bufCh, int n,
                                                  bool bank, bool boost, float P, bool& monoPath);
    void prepareAmpStage (double sampleRate, int blockSize, float profile);
    void releaseAmpStage();
    // Audio stopped: every window and its models go.
    void dropAllWindows();
    ParameterValue rawValue (const char* id) const;
    void restoreStateTree (juce::ValueTree tree);
    void setOnNotifyingHost (const char* id);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KorvexAudioProcessor)
};
