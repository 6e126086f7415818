#include "UnitRegistry.h"

#include "dsp/CabinetStage.h"

namespace
{
float flatLevel (int, bool, bool, bool, float) { return -3.0f; }

// Cabinet 1 with a decaying stereo impulse response of its own, on a stereo output; the control moves
// the choice between cabinet 1 and none (the stage fades across).
struct CabinetOnItsOwn
{
    std::array<std::shared_ptr<CabinetConvolution>, 3> engines;
    int activeIr = 1, engineBlockSize = 512, fadeBlocks = 2, minSilentBlocks = 1, silentBlocks = 0, fadeState = 0;
    bool irActive = true;
    float levelGain = 1.0f, fadeGain = 1.0f;
    CachedDecibelGain levelCache;
    GainRamp levelRamp;
    CabinetStage stage { engines, activeIr, irActive, levelGain, levelCache, levelRamp, engineBlockSize, fadeBlocks,
                         minSilentBlocks, silentBlocks, fadeState, fadeGain, &flatLevel };
    CabinetStage::Settings settings;

    void prepare (double rate, int maxBlock)
    {
        juce::AudioBuffer<float> ir (2, 2048);
        juce::Random random (3);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < ir.getNumSamples(); ++i)
                ir.setSample (ch, i, (i == 0 ? 0.5f : 0.0f) + 0.3f * (random.nextFloat() - 0.5f) * std::exp (-0.004f * static_cast<float> (i)));
        engines[0] = std::make_shared<CabinetConvolution>();
        engines[0]->loadImpulseResponse (std::move (ir), 48000.0, juce::dsp::Convolution::Stereo::yes, juce::dsp::Convolution::Trim::no,
                                         juce::dsp::Convolution::Normalise::no);
        engineBlockSize = maxBlock;
        engines[0]->prepare ({ rate, static_cast<juce::uint32> (maxBlock), 2 });
        levelRamp.reset();
        stage.prepare (settings);
    }
    void reset()
    {
        engines[0]->reset();
        stage.prepare (settings);
    }
    KORVEX_AUDIO_THREAD void process (float* const* channels, int numChannels, int n)
    {
        juce::AudioBuffer<float> view (channels, numChannels, n);
        stage.process (view, numChannels, n, false, settings);
    }
};
} // namespace

KORVEX_PROPERTY_UNIT (CabinetStage,
    korvex::test::unit<CabinetOnItsOwn> ("CabinetStage")
        .control ("choice", [] (CabinetOnItsOwn& u, float v) { u.settings.enabled = v >= 0.5f; })
        .settleSeconds (0.2)
        // A convolution keeps what it is given for the IR's length; the chain cleans its input.
        .knownFault (korvex::test::nonFiniteInputFault));
