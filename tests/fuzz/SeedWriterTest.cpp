/*
 * Saves plug-in states and short audio files as seeds under tests/fuzz/corpus, in one folder per
 * fuzz target. One processor is saved untouched and again after edits, and the edited state also
 * supplies both XML seeds. An ordinary test run skips this, as the test is disabled.
 */
#include <gtest/gtest.h>

#include "processor/PluginProcessor.h"

// Writes the generated part of the seed corpus. Run by hand when the state layout changes:
//   fuzz_tests --gtest_also_run_disabled_tests --gtest_filter='SeedWriter.*'
namespace
{
juce::File corpus (const char* target)
{
    auto dir = juce::File (KORVEX_SOURCE_DIR "/tests/fuzz/corpus").getChildFile (target);
    dir.createDirectory();
    return dir;
}

// Puts a mode byte before the data. StateChunkTarget takes it off again: 0 passes the rest on as a
// finished chunk, 1 has it wrapped in a header as XML text.
void writeWithMode (const char* target, const char* name, std::uint8_t mode, const void* data, size_t size)
{
    juce::MemoryBlock block (&mode, 1);
    block.append (data, size);
    ASSERT_TRUE (corpus (target).getChildFile (name).replaceWithData (block.getData(), block.getSize()));
}

void writeAudio (juce::AudioFormat& format, const char* name, int channels, int bits, double rate, int length)
{
    juce::MemoryBlock block;
    {
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (new juce::MemoryOutputStream (block, false), rate, static_cast<unsigned> (channels), bits, {}, 0));
        ASSERT_NE (writer, nullptr) << name;
        juce::AudioBuffer<float> ir (channels, length);
        // The sine adds at most 0.1 to the 0.9 impulse, so no sample passes full scale: channel 1
        // starts at 0.9 + 0.1 * sin (0.3), about 0.93.
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < length; ++i)
                ir.setSample (ch, i, (i == 0 ? 0.9f : 0.0f) + 0.1f * std::sin (0.3f * static_cast<float> (i + ch)) * std::exp (-0.05f * static_cast<float> (i)));
        writer->writeFromAudioSampleBuffer (ir, 0, length);
    }
    // The block is complete only after the scope above has destroyed the writer, which finishes
    // the header and deletes the stream it owns.
    ASSERT_TRUE (corpus ("impulse_file").getChildFile (name).replaceWithData (block.getData(), block.getSize()));
}
} // namespace

TEST (SeedWriter, DISABLED_WriteGeneratedSeeds)
{
    KorvexAudioProcessor p;
    juce::MemoryBlock state;
    p.getStateInformation (state);
    writeWithMode ("state_chunk", "default-chunk.bin", 0, state.getData(), state.getSize());

    p.midiLearn.entry (p.midiLearn.indexOfId ("gate")).key = 0x0115;
    p.midiLearn.entry (p.midiLearn.firstSlotEntry() + 2).key = 0x1000 | 0x2000 | 40;
    p.apvts.getParameter ("pedalChain")->setValueNotifyingHost (0.3f);
    p.apvts.getParameter ("fx1On")->setValueNotifyingHost (1.0f);
    juce::MemoryBlock learned;
    p.getStateInformation (learned);
    writeWithMode ("state_chunk", "learned-chunk.bin", 0, learned.getData(), learned.getSize());

    auto xml = juce::AudioProcessor::getXmlFromBinary (learned.getData(), static_cast<int> (learned.getSize()));
    ASSERT_NE (xml, nullptr);
    const auto text = xml->toString();
    writeWithMode ("state_chunk", "learned-xml.bin", 1, text.toRawUTF8(), text.getNumBytesAsUTF8());
    // No mode byte here: the preset target reads its input as text from the first byte.
    ASSERT_TRUE (corpus ("preset_xml").getChildFile ("learned.xml").replaceWithText (text));

    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    writeAudio (wav, "mono16.wav", 1, 16, 48000.0, 64);
    writeAudio (wav, "stereo24.wav", 2, 24, 44100.0, 48);
    writeAudio (wav, "mono32.wav", 1, 32, 96000.0, 32);
    writeAudio (aiff, "stereo16.aiff", 2, 16, 48000.0, 40);
    writeAudio (flac, "mono16.flac", 1, 16, 48000.0, 64);
}
