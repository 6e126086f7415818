/*
 * Offers the same bytes to the WAV, AIFF and FLAC readers in turn, whatever their header says, and
 * decodes the start of whatever opens. A chunk check on the raw bytes comes before any reader is
 * made, and a check on each reader comes before its samples are read.
 */
#include "FuzzTarget.h"

#include <JuceHeader.h>

#include "processor/AudioFileChecks.h"

#include <cstring>

namespace
{
// User impulse-response files: the WAV, AIFF and FLAC readers on any bytes, read the way a loader
// would (a bounded number of channels and samples).
class ImpulseFileTarget : public korvex::fuzz::Target
{
public:
    ImpulseFileTarget()
    {
        formats.registerFormat (new juce::WavAudioFormat(), true);
        formats.registerFormat (new juce::AiffAudioFormat(), false);
        formats.registerFormat (new juce::FlacAudioFormat(), false);
        scratch.setSize (8, 4096);
    }

    void run (const std::uint8_t* data, size_t size) override
    {
        if (! audioFileChunksFit (data, size))
            return;
        for (int i = 0; i < formats.getNumKnownFormats(); ++i)
        {
            auto stream = std::make_unique<juce::MemoryInputStream> (data, size, false);
            // The stream refers to the input without copying it. The reader owns the stream once
            // it opens; the true argument has it deleted if opening fails.
            std::unique_ptr<juce::AudioFormatReader> reader (formats.getKnownFormat (i)->createReaderFor (stream.release(), true));
            if (reader == nullptr)
                continue;
            // Must come before the read, which passes numChannels along with only eight scratch
            // pointers.
            if (! readerLooksSane (*reader))
                continue;
            // Caps the work at 65536 samples. A 10000-sample file is read from 0, 4096 and 8192,
            // the last block being 1808 long; a length of zero or less reads nothing.
            const auto length = std::min<juce::int64> (reader->lengthInSamples, 1 << 16);
            for (juce::int64 start = 0; start < length; start += 4096)
                reader->read (scratch.getArrayOfWritePointers(), static_cast<int> (reader->numChannels), start,
                              static_cast<int> (std::min<juce::int64> (4096, length - start)));
        }
    }

private:
    juce::AudioFormatManager formats;
    juce::AudioBuffer<float> scratch;
};
} // namespace

KORVEX_FUZZ_TARGET (impulseFile, { "impulse_file", [] { return std::make_unique<ImpulseFileTarget>(); },
                                   { "RIFF", "RIFX", "RF64", "WAVE", "fmt ", "data", "fact", "LIST", "smpl", "cue ", "ds64", "bext",
                                     "FORM", "AIFF", "AIFC", "COMM", "SSND", "MARK", "INST", "fLaC", std::string ("\x01\x00", 2), std::string ("\x03\x00", 2),
                                     "\xfe\xff", "\xff\xff\xff\xff", std::string ("\x00\x00\x00\x80", 4) }, {} });
