#include "processor/AudioFileChecks.h"

#include "processor/XmlDepthCheck.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr unsigned maxChannels = 8;
constexpr int maxXmlDepth = 32;

std::uint32_t le16 (const std::uint8_t* p) { return p[0] | (p[1] << 8); }

std::uint32_t be16 (const std::uint8_t* p) { return (p[0] << 8) | p[1]; }

std::uint32_t le32 (const std::uint8_t* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t> (p[3]) << 24);
}

std::uint32_t be32 (const std::uint8_t* p)
{
    return (static_cast<std::uint32_t> (p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

// Walks the chunks after the 12-byte file header: false for one longer than the file, unless it
// is the sound data (recordings cut short), or for one `check (chunk, available)` refuses. The
// readers allocate a metadata chunk's declared length up front (up to 4 GiB from a few bytes).
template <typename Check>
bool chunksFit (const std::uint8_t* data, size_t size, std::uint32_t (*length32) (const std::uint8_t*), const char* soundId, Check&& check)
{
    for (size_t at = 12; at + 8 <= size;)
    {
        const auto* chunk = data + at;
        const std::uint64_t length = length32 (chunk + 4);
        const std::uint64_t available = std::min<std::uint64_t> (length, size - at - 8);
        if ((length > available && std::memcmp (chunk, soundId, 4) != 0) || ! check (chunk, available))
            return false;
        const std::uint64_t next = at + 8 + length + (length & 1);
        if (next >= size)
            break;
        at = static_cast<size_t> (next);
    }
    return true;
}

// Whether an AIFF marker ("MARK") or comment ("COMT") chunk holds the records its count claims: the
// readers read that many whatever the chunk's length (65535 of them from an 18-byte chunk, seconds of
// work per chunk).
bool aiffRecordsFit (const std::uint8_t* body, std::uint64_t available, bool markers)
{
    if (available < 2)
        return false;
    const auto count = be16 (body);
    std::uint64_t at = 2;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        if (markers)
        {
            // identifier, position, then a Pascal string padded to an even size with its length byte
            if (at + 7 > available)
                return false;
            const unsigned length = body[at + 6];
            at += 7 + length + ((length & 1) == 0 ? 1 : 0);
        }
        else
        {
            // time stamp, marker, text length, then the text padded to an even size
            if (at + 8 > available)
                return false;
            const auto length = be16 (body + at + 6);
            at += 8 + length + (length & 1);
        }
        if (at > available)
            return false;
    }
    return true;
}
} // namespace

bool wavChunksFit (const std::uint8_t* data, size_t size)
{
    if (size < 12 || (std::memcmp (data, "RIFF", 4) != 0 && std::memcmp (data, "RF64", 4) != 0) || std::memcmp (data + 8, "WAVE", 4) != 0)
        return true; // not a WAV file: nothing to check here
    return chunksFit (data, size, le32, "data", [] (const std::uint8_t* chunk, std::uint64_t available)
    {
        if (std::memcmp (chunk, "cue ", 4) == 0)
            return available >= 4 && 4 + 24ull * le32 (chunk + 8) <= available;
        if (std::memcmp (chunk, "smpl", 4) == 0)
            return available >= 36 && 36 + 24ull * le32 (chunk + 8 + 28) <= available;
        if (std::memcmp (chunk, "fmt ", 4) == 0)
            return available >= 4 && le16 (chunk + 8 + 2) <= maxChannels;
        if (std::memcmp (chunk, "iXML", 4) == 0 || std::memcmp (chunk, "axml", 4) == 0)
        {
            // The reader parses these as XML: a string that ends inside a UTF-8 sequence makes the
            // parser read past it, and some malformed text makes it loop.
            const auto* bytes = reinterpret_cast<const char*> (chunk + 8);
            if (! juce::CharPointer_UTF8::isValidString (bytes, static_cast<int> (available)))
                return false;
            const auto text = juce::MemoryBlock (bytes, static_cast<size_t> (available)).toString();
            return text.trim().isEmpty() || xmlParsesWithinDepth (text, maxXmlDepth);
        }
        return true;
    });
}

bool aiffChunksFit (const std::uint8_t* data, size_t size)
{
    if (size < 12 || std::memcmp (data, "FORM", 4) != 0 || (std::memcmp (data + 8, "AIFF", 4) != 0 && std::memcmp (data + 8, "AIFC", 4) != 0))
        return true; // not an AIFF file
    // Its category chunk reader looks three bytes into each 50-byte field whether they are there or
    // not, and reads on to the end of the file when the chunk is shorter than 4 bytes; no impulse
    // response needs the categories.
    return chunksFit (data, size, be32, "SSND", [] (const std::uint8_t* chunk, std::uint64_t available)
    {
        if (std::memcmp (chunk, "MARK", 4) == 0 || std::memcmp (chunk, "COMT", 4) == 0)
            return aiffRecordsFit (chunk + 8, available, chunk[0] == 'M');
        return std::memcmp (chunk, "cate", 4) != 0;
    });
}

bool audioFileChunksFit (const std::uint8_t* data, size_t size) { return wavChunksFit (data, size) && aiffChunksFit (data, size); }

bool readerLooksSane (const juce::AudioFormatReader& reader)
{
    const auto bits = reader.bitsPerSample;
    return reader.numChannels >= 1 && reader.numChannels <= maxChannels && reader.lengthInSamples > 0 && reader.sampleRate > 0.0
           && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
}
