#include "UnitRegistry.h"

#include "processor/PluginProcessor.h"

namespace
{
// The whole processor as hosts drive it: stereo in place, MIDI buffer empty.
struct ProcessorUnit
{
    KorvexAudioProcessor processor;
    juce::MidiBuffer midi;

    void prepare (double rate, int maxBlock)
    {
        processor.setRateAndBufferSizeDetails (rate, maxBlock);
        processor.prepareToPlay (rate, maxBlock);
    }

    KORVEX_AUDIO_THREAD void process (float* const* channels, int numChannels, int numSamples)
    {
        juce::AudioBuffer<float> buffer (channels, numChannels, numSamples);
        processor.processBlock (buffer, midi);
    }

    void set (const char* id, float v) { processor.apvts.getParameter (id)->setValueNotifyingHost (v); }
};

auto processorSpec()
{
    // The amplifier models keep a tiny DC offset at silence (about -77 dBFS), as their training left it.
    auto spec = korvex::test::unit<ProcessorUnit> ("KorvexAudioProcessor").settlesToConstant();
    for (const char* id : { "input", "pre", "gate", "eq_low", "eq_mid", "eq_high", "tight", "tame", "presence", "depth",
                            "output", "ampProfile", "eqHighPass", "eqLowPass" })
        spec.control (id, [id] (ProcessorUnit& u, float v) { u.set (id, v); });
    return spec;
}
} // namespace

KORVEX_PROPERTY_UNIT (KorvexAudioProcessor, processorSpec());
