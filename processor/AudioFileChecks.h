#pragma once

#include <JuceHeader.h>

#include <cstddef>
#include <cstdint>

// Checks that keep the framework's audio readers away from files they mishandle.

// JUCE 7.0.5's WAV reader trusts the counts in "cue " and "smpl" chunks and reads that many
// records past the chunk (millions of entries, reads beyond the data), allocates a metadata
// chunk's declared length before reading it (4 GiB from a 200-byte file), gives an extensible
// format chunk's channel types past the end of the channel type range when it declares more than
// 128, and parses "iXML" and "axml" chunks with an XML parser that reads past the end of a string
// ending inside a UTF-8 sequence and never finishes some malformed text. False for a WAV file with
// any of them, with a format chunk of more than 8 channels (more than a loader takes) or with an
// XML chunk that isn't a well-formed UTF-8 document; true for anything else.
bool wavChunksFit (const std::uint8_t* data, size_t size);

// Its AIFF reader allocates an "INST" chunk's declared length before reading it, reads past the
// end of a "cate" chunk (Apple Loops categories), and reads as many marker and comment records as
// their chunks claim. False for an AIFF file with a chunk (other than the sound data) longer than
// the file, with a "cate" chunk, or with a "MARK" or "COMT" chunk too short for its records; true
// for anything else.
bool aiffChunksFit (const std::uint8_t* data, size_t size);

// Both checks: what a loader runs on a whole file before handing it to the readers.
bool audioFileChunksFit (const std::uint8_t* data, size_t size);

// A reader whose format a loader can read safely: 1 to 8 channels, samples, a positive rate, and a
// bit depth the readers handle (the AIFF reader never finishes other depths).
bool readerLooksSane (const juce::AudioFormatReader& reader);
