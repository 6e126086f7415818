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

// The contour EQ's pass filters only play with the EQ on.
void addControls (korvex::test::UnitSpec<ProcessorUnit>& spec, std::initializer_list<const char*> ids)
{
    for (const char* id : ids)
        spec.control (id, [id] (ProcessorUnit& u, float v)
        {
            if (juce::String (id).startsWith ("eq") && juce::String (id).endsWith ("Pass"))
                u.set ("fx3On", 1.0f);
            u.set (id, v);
        });
}

auto processorSpec()
{
    // The amplifier models keep a tiny DC offset at silence (about -77 dBFS), as their training left it.
    // Sweeps add at most 3e-4 to the output's own step; a stepped output gain adds 7e-3.
    auto spec = korvex::test::unit<ProcessorUnit> ("KorvexAudioProcessor").settlesToConstant().maxSweepStep (0.002f);
    addControls (spec, { "input", "pre", "gate", "eq_low", "eq_mid", "eq_high", "tight", "tame", "presence", "depth",
                         "output", "ampProfile", "eqHighPass", "eqLowPass" });
    return spec;
}

// Amplifier, cabinet and gate off: the chain is linear, so a swept gain or filter may add no more
// than a small step to the sine's own (a gain stepped between blocks adds 0.036).
auto linearProcessorSpec()
{
    auto spec = korvex::test::unit<ProcessorUnit> ("KorvexAudioProcessorLinear")
                    .make ([]
                    {
                        auto u = std::make_unique<ProcessorUnit>();
                        u->set ("ampbypass", 1.0f);
                        u->set ("irenable", 0.0f);
                        u->set ("gatebypass", 1.0f);
                        return u;
                    })
                    .maxSweepStep (0.002f);
    addControls (spec, { "input", "output", "eqHighPass", "eqLowPass" });
    return spec;
}
} // namespace

KORVEX_PROPERTY_UNIT (KorvexAudioProcessor, processorSpec());
KORVEX_PROPERTY_UNIT (KorvexAudioProcessorLinear, linearProcessorSpec());
