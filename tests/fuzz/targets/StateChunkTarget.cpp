#include "FuzzTarget.h"

#include "processor/PluginProcessor.h"

#include <cmath>

namespace
{
// setStateInformation with any bytes. Odd first byte: the rest is wrapped in a valid header, so
// the XML reader and the migrations get most of the inputs. Every parameter must stay finite, and
// whatever loads must save and load back to the same chunk, and play finite audio.
class StateChunkTarget : public korvex::fuzz::Target
{
public:
    void run (const std::uint8_t* data, size_t size) override
    {
        if (size == 0)
            return;
        juce::MemoryBlock chunk;
        if ((data[0] & 1) != 0)
        {
            const auto length = static_cast<juce::uint32> (size - 1);
            chunk.append ("VC2!", 4);
            const auto le = juce::ByteOrder::swapIfBigEndian (length);
            chunk.append (&le, 4);
            chunk.append (data + 1, size - 1);
            chunk.append ("", 1);
        }
        else
        {
            chunk.append (data + 1, size - 1);
        }

        processor.setStateInformation (chunk.getData(), static_cast<int> (chunk.getSize()));
        for (auto* p : processor.getParameters())
            if (! std::isfinite (p->getValue()))
                korvex::fuzz::fail ("a parameter is not finite after loading a state");
        juce::MemoryBlock first, second;
        processor.getStateInformation (first);
        processor.setStateInformation (first.getData(), static_cast<int> (first.getSize()));
        processor.getStateInformation (second);
        if (first != second)
            korvex::fuzz::fail ("a saved state does not restore to itself");

        // The restored state plays: a prepared processor gives finite output for a sine.
        juce::AudioBuffer<float> buffer (2, 64);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 64; ++i)
                buffer.setSample (ch, i, 0.3f * std::sin (0.07f * static_cast<float> (i + 64 * ch)));
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 64; ++i)
                if (! std::isfinite (buffer.getSample (ch, i)))
                    korvex::fuzz::fail ("a restored state gives non-finite output");
    }

private:
    struct Prepared : KorvexAudioProcessor
    {
        Prepared() { prepareToPlay (48000.0, 64); }
    };
    Prepared processor;
};
} // namespace

KORVEX_FUZZ_TARGET (stateChunk, { "state_chunk", [] { return std::make_unique<StateChunkTarget>(); },
                                  { "VC2!", "<PARAMS", "</PARAMS>", "<PARAM id=\"", "\" value=\"", "\"/>", "<MidiMappings>",
                                    "<Binding parameter=\"", "key=\"", "customIrPath=\"", "nan", "inf", "-1e39", "1e309",
                                    "pedalChain", "ampProfile", "<!--", "-->", "&amp;", "&#0;", "<![CDATA[", "]]>" }, {} });
