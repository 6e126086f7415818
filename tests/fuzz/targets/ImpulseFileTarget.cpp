#include "FuzzTarget.h"

#include <JuceHeader.h>

#include <cstring>

namespace
{
std::uint32_t le32 (const std::uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t> (p[3]) << 24); }

// JUCE 7.0.5's WAV reader trusts the counts in "cue " and "smpl" chunks and reads that many
// records past the chunk (millions of entries, reads beyond the data): a loader checks them first.
bool wavChunksFit (const std::uint8_t* data, size_t size)
{
    if (size < 12 || (std::memcmp (data, "RIFF", 4) != 0 && std::memcmp (data, "RF64", 4) != 0) || std::memcmp (data + 8, "WAVE", 4) != 0)
        return true; // not a WAV file: nothing to check here
    for (size_t at = 12; at + 8 <= size;)
    {
        const auto* chunk = data + at;
        const std::uint64_t length = le32 (chunk + 4);
        const std::uint64_t available = std::min<std::uint64_t> (length, size - at - 8);
        if (std::memcmp (chunk, "cue ", 4) == 0 && (available < 4 || 4 + 24ull * le32 (chunk + 8) > available))
            return false;
        if (std::memcmp (chunk, "smpl", 4) == 0 && (available < 36 || 36 + 24ull * le32 (chunk + 8 + 28) > available))
            return false;
        at += 8 + static_cast<size_t> (length) + (length & 1);
        if (at < 8 + static_cast<size_t> (length)) // wrapped
            break;
    }
    return true;
}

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
        if (! wavChunksFit (data, size))
            return;
        for (int i = 0; i < formats.getNumKnownFormats(); ++i)
        {
            auto stream = std::make_unique<juce::MemoryInputStream> (data, size, false);
            std::unique_ptr<juce::AudioFormatReader> reader (formats.getKnownFormat (i)->createReaderFor (stream.release(), true));
            if (reader == nullptr)
                continue;
            // A loader rejects these before reading. JUCE's AIFF reader never finishes a read at a bit
            // depth whose frame is larger than its scratch buffer.
            const auto bits = reader->bitsPerSample;
            if (reader->numChannels <= 0 || reader->numChannels > 8 || reader->lengthInSamples <= 0 || ! (reader->sampleRate > 0.0)
                || (bits != 8 && bits != 16 && bits != 24 && bits != 32))
                continue;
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
