/*
 * Checks the embedded cabinet data at three levels: the WAV images byte by byte, the curve tables
 * against numbers written out here, and the sound that designer() makes from both. The image tests
 * decode channel 0 and compare its spectrum or samples with the designer's result, so a mismatch
 * there can come from the data or from the design code. Responses are addressed as cabinet * 6 +
 * microphone type, curves by band 0 to 239. A deliberate change to a table or a response has to be
 * repeated in the literals below. The tests share nothing but the read-only designer and can run
 * in any order.
 */
#include <gtest/gtest.h>

#include "CabTestSupport.h"
#include "dsp/cabinet/CabinetData.h"
#include "resources/EmbeddedResources.h"

using namespace cabtest;
namespace data = qarnamp::cabinet;

namespace
{
// The order is that of the microphone type numbers: index t picks the file name here, the response
// row and the type given to oneMic, so the three must be reordered together.
const char* const kindStems[] { "dynamic", "large_dynamic", "ribbon", "hyper_ribbon", "large_condenser", "small_condenser" };

int framesOfCabinet (int cab) { return cab < 2 ? 3361 : 1536; }

// The path is fixed at build time, so the test that uses it needs the source tree present when it
// runs.
juce::File sourceFile (const juce::String& relative) { return juce::File (KORVEX_SOURCE_DIR).getChildFile (relative); }

// The top byte is widened before its shift because a byte promotes to int, where a value of 128 or
// more shifted by 24 would not fit. Bytes 80 BB 00 00 (hex) give 0xBB80 = 48000.
uint32_t le32 (const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | ((uint32_t) p[3] << 24); }
uint16_t le16 (const uint8_t* p) { return (uint16_t) (p[0] | (p[1] << 8)); }

// RIFF/WAVE, one PCM fmt chunk (2 channels, 48 kHz, 24-bit) and a data chunk of exactly `frames` frames.
void expectWavImage (const void* image, size_t size, int frames, const juce::String& name)
{
    // The fatal assertions below need a function returning void, and they leave this helper, not
    // the test that called it.
    SCOPED_TRACE (name.toStdString());
    const auto* p = static_cast<const uint8_t*> (image);
    // A frame is 2 channels of 3 bytes, and 104 bytes stand before the audio: 3361 frames give
    // 20166 + 104 = 20270 bytes.
    ASSERT_EQ (size, (size_t) frames * 6 + 104);
    ASSERT_EQ (std::memcmp (p, "RIFF", 4), 0);
    EXPECT_EQ (le32 (p + 4), size - 8);
    ASSERT_EQ (std::memcmp (p + 8, "WAVE", 4), 0);

    bool sawFormat = false, sawData = false;
    for (size_t at = 12; at + 8 <= size;)
    {
        const uint32_t length = le32 (p + at + 4);
        // Checked before the body is read, so a corrupt length cannot carry the walk past the
        // image.
        ASSERT_LE (at + 8 + length, size);
        const auto* body = p + at + 8;
        if (std::memcmp (p + at, "fmt ", 4) == 0)
        {
            sawFormat = true;
            EXPECT_EQ (le16 (body), 1);              // PCM
            EXPECT_EQ (le16 (body + 2), 2);          // channels
            EXPECT_EQ (le32 (body + 4), 48000u);
            EXPECT_EQ (le32 (body + 8), 48000u * 6); // bytes per second
            EXPECT_EQ (le16 (body + 12), 6);         // bytes per frame
            EXPECT_EQ (le16 (body + 14), 24);
        }
        else if (std::memcmp (p + at, "data", 4) == 0)
        {
            sawData = true;
            EXPECT_EQ (length, (uint32_t) frames * 6);
            // The audio must be the last thing in the image. With the two sizes checked above,
            // this also puts its first byte at offset 104.
            EXPECT_EQ (at + 8 + length, size);
        }
        // RIFF pads a chunk of odd length with one byte that its length field leaves out: a 5-byte
        // chunk advances by 8 + 5 + 1 = 14.
        at += 8 + length + (length & 1);
    }
    EXPECT_TRUE (sawFormat);
    EXPECT_TRUE (sawData);

    juce::WavAudioFormat wav;
    // The stream reads the image in place (false: no copy), so the image must outlive the reader,
    // which owns the stream.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::MemoryInputStream (image, size, false), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, frames);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->bitsPerSample, 24u);
    EXPECT_EQ (reader->sampleRate, 48000.0);
}

// Decodes the whole image to floats of full scale 1 and returns a copy of the left channel; the
// right one is dropped.
std::vector<float> channel0 (const void* image, size_t size)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::MemoryInputStream (image, size, false), true));
    juce::AudioBuffer<float> buffer (2, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
    return { buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples() };
}

// Mean level of a designer spectrum over a frequency range, read at the band centres in it.
double levelDb (const std::vector<float>& m, double fromHz, double toHz)
{
    // Rounding inwards keeps to bands whose centres lie inside the range: 200 Hz is band 79.83 and
    // 5 kHz band 191.44, so bands 80 to 191 are averaged. The mean is of decibels, not of power.
    const auto levels = bandLevelsDb (m, (int) std::ceil (bandOfHz (fromHz)), (int) std::floor (bandOfHz (toHz)));
    double sum = 0.0;
    for (double v : levels)
        sum += v;
    return sum / (double) levels.size();
}
} // namespace

TEST (CabinetData, ResponseImagesAreTheCommittedWavFiles)
{
    const float gains[] { 0.0456f, 0.2707f, -1.8792f, -1.8465f, -1.843f, -0.5903f,
                          -2.3755f, -2.7347f, -4.6001f, -2.8585f, -3.2803f, -2.5699f,
                          1.3163f, 0.7324f, -0.3037f, 0.7325f, -0.0851f, 1.1307f };
    for (int cab = 0; cab < 3; ++cab)
        for (int t = 0; t < 6; ++t)
        {
            // Cabinet 1, type 2 is row 8: gain -4.6001 dB, file cab2_ribbon.wav, since file names
            // count cabinets from 1.
            const auto& image = data::micResponses()[(size_t) (cab * 6 + t)];
            const auto name = "cab" + juce::String (cab + 1) + "_" + kindStems[t] + ".wav";
            expectWavImage (image.data, (size_t) image.size, framesOfCabinet (cab), name);
            EXPECT_EQ (image.gainDb, gains[cab * 6 + t]) << name;

            juce::MemoryBlock committed;
            ASSERT_TRUE (sourceFile ("dsp/cabinet/responses/" + name).loadFileAsData (committed)) << name;
            // Size and bytes must both agree, so a WAV changed without its embedded copy fails
            // here, and so does the reverse.
            EXPECT_TRUE (committed.matches (image.data, (size_t) image.size)) << name;
        }
}

TEST (CabinetData, CentredOnAxisMicrophoneIsTheStoredResponseScaledByItsLevel)
{
    // Position 0.5, on axis, distance 0: no curve and no compensation, only the row gain, the cabinet
    // correction and the level act on channel 0 of the stored response.
    const float level = -7.5f;
    for (int cab = 0; cab < 3; ++cab)
        for (int t = 0; t < 6; ++t)
        {
            const auto& image = data::micResponses()[(size_t) (cab * 6 + t)];
            const auto stored = channel0 (image.data, (size_t) image.size);
            const auto expected = magnitudes (stored.data(), (int) stored.size());
            const auto designed = designer().micMagnitude (cab, 0, oneMic (t, 0.5f, 0.0f, level));
            // The tolerance follows the spectrum's peak, not each bin, because rounding error in a
            // deep notch would be large next to the notch's own value.
            const double peak = *std::max_element (expected.begin(), expected.end());
            for (int k = 0; k < CabMicResponse::numBins; ++k)
            {
                // Decibels add up before the conversion to a factor. For cabinet 0, type 0 the
                // correction is 0, so 0.0456 - 7.5 = -7.4544 dB, a factor of about 0.424.
                const double scale = std::pow (10.0, (image.gainDb + level + rowAtBin (data::cabinetCorrection[(size_t) cab], k)) / 20.0);
                ASSERT_NEAR (designed[(size_t) k], expected[(size_t) k] * scale, 1.0e-5 * peak * scale) << cab << " " << t << " bin " << k;
            }
        }
}

TEST (CabinetData, LegacyCabinetFilesAreTheDefaultDesigns)
{
    const qarnamp::CabMicSettings defaults;
    for (int cab = 0; cab < 3; ++cab)
    {
        const auto entry = "legacy/CAB" + juce::String (cab + 1) + ".wav";
        const auto& block = getAssetArchiveEntry (entry);
        expectWavImage (block.getData(), block.getSize(), framesOfCabinet (cab), entry);
        // Repeats the helper's size check because a fatal failure in there returns here; this one
        // ends the test before the block is decoded.
        ASSERT_EQ (block.getSize(), (size_t) (cab < 2 ? 20270 : 9320));

        const auto stored = channel0 (block.getData(), block.getSize());
        // One 24-bit step is 1 / 2^23 = 1 / 8388608, so the limit below is one and a half steps.
        // Leaving out the last 256 frames compares 3105 frames for the first two cabinets and 1280
        // for the third.
        const auto ir = designer().designIr (cab, defaults, true);
        // Up to the 24-bit step, before the closing fade.
        for (int n = 0; n < framesOfCabinet (cab) - 256; ++n)
            ASSERT_NEAR (stored[(size_t) n], ir.getSample (0, n), 1.5f / 8388608.0f) << entry << " frame " << n;
    }
}

TEST (CabinetData, TablesHoldTheGivenValues)
{
    struct Value { const data::BandRow& row; int band; float db; };
    const Value values[] {
        { data::shapingCurves[6], 0, 1.0f }, { data::shapingCurves[6], 120, -0.22f }, { data::shapingCurves[6], 170, 2.12f },
        { data::shapingCurves[6], 190, 3.57f }, { data::shapingCurves[6], 239, 2.65f },
        { data::shapingCurves[7], 0, 0.95f }, { data::shapingCurves[7], 150, -1.0f }, { data::shapingCurves[7], 190, -3.68f },
        { data::shapingCurves[7], 239, -5.09f },
        { data::shapingCurves[44], 80, 0.99f }, { data::shapingCurves[44], 190, -7.26f }, { data::shapingCurves[44], 239, -5.85f },
        { data::distanceCurves[6], 0, -2.29f }, { data::distanceCurves[6], 80, -2.99f }, { data::distanceCurves[6], 190, 2.0f },
        { data::distanceCurves[6], 239, -0.53f },
        { data::cabinetCorrection[1], 149, 0.0f }, { data::cabinetCorrection[1], 195, 5.92f }, { data::cabinetCorrection[1], 210, 0.0f },
    };
    for (const auto& v : values)
        EXPECT_EQ (v.row[(size_t) v.band], v.db) << "band " << v.band;

    // Compared as a whole array further down, so entries not set here must be exactly 0. The six
    // off-axis values land in 44 to 49, one for each microphone type.
    std::array<float, 52> compensation {};
    compensation[6] = -0.775f;
    compensation[7] = 0.388f;
    const float offAxis[] { 0.655f, 0.655f, 0.508f, 0.576f, 0.604f, 0.576f };
    std::copy (std::begin (offAxis), std::end (offAxis), compensation.begin() + 44);
    EXPECT_EQ (data::curveCompensation, compensation);
    EXPECT_EQ (data::distancePoints, (std::array<float, 7> { 0.0f, 5.0f, 12.5f, 25.0f, 50.0f, 75.0f, 100.0f }));

    const data::BandRow zero {};
    EXPECT_EQ (data::distanceCurves[0], zero);
    EXPECT_EQ (data::cabinetCorrection[0], zero);
    EXPECT_EQ (data::cabinetCorrection[2], zero);
    for (int r = 0; r < 50; ++r)
    {
        // Rows 0 to 43 other than 6 and 7 must be all zero.
        if (r != 6 && r != 7 && (r < 44 || r > 49))
        {
            EXPECT_EQ (data::shapingCurves[(size_t) r], zero) << "row " << r;
        }
    }

    // Cabinet 2's correction: nothing below band 149 or above 210, one rise to 195 and one fall.
    const auto& corr = data::cabinetCorrection[1];
    for (int b = 0; b < 240; ++b)
    {
        // Band 0 takes this branch, so the b - 1 below never goes under 0. As band 149 is 0, the
        // rise has to start above 0 at band 150.
        if (b <= 149 || b >= 210)
        {
            EXPECT_EQ (corr[(size_t) b], 0.0f) << b;
        }
        else if (b <= 195)
        {
            EXPECT_GT (corr[(size_t) b], corr[(size_t) b - 1]) << b;
        }
        else
        {
            EXPECT_LT (corr[(size_t) b], corr[(size_t) b - 1]) << b;
        }
    }
}

TEST (CabinetData, CurvesAreSmoothAndTheirCompensationKeepsTheLevel)
{
    // The distance rows carry the ripple of the floor bounce, hence their looser bend limit.
    struct Row { const char* name; const data::BandRow& row; bool levelled; int index; double bend; };
    std::vector<Row> rows { { "cap", data::shapingCurves[6], true, 6, 0.15 }, { "edge", data::shapingCurves[7], true, 7, 0.15 } };
    for (int t = 0; t < 6; ++t)
        rows.push_back ({ "off-axis", data::shapingCurves[(size_t) (44 + t)], true, 44 + t, 0.15 });
    // Starts at 1 because distance row 0 is all zero.
    for (int i = 1; i < 7; ++i)
        rows.push_back ({ "distance", data::distanceCurves[(size_t) i], false, i, 0.5 });

    for (const auto& r : rows)
    {
        double steepest = 0.0, sharpest = 0.0, mean = 0.0;
        // A band is about 1/24 octave, so the 0.5 dB limit per band is a slope of roughly 12 dB
        // per octave.
        for (int b = 1; b < 240; ++b)
            steepest = std::max (steepest, (double) std::abs (r.row[(size_t) b] - r.row[(size_t) b - 1]));
        // The second difference measures the bend and needs both neighbours, hence bands 1 to 238.
        // Values 1.0, 1.1, 1.4 give 1.4 - 2.2 + 1.0 = 0.2, too sharp for a shaping curve but
        // allowed for a distance row.
        for (int b = 1; b < 239; ++b)
            sharpest = std::max (sharpest, (double) std::abs (r.row[(size_t) b + 1] - 2 * r.row[(size_t) b] + r.row[(size_t) b - 1]));
        EXPECT_LT (steepest, 0.5) << r.name << " " << r.index;
        EXPECT_LT (sharpest, r.bend) << r.name << " " << r.index;

        // Bands 80 ... 191 are about 200 Hz to 5 kHz.
        for (int b = 80; b <= 191; ++b)
            mean += r.row[(size_t) b] / 112.0;
        // Curve and compensation must cancel over these bands: row 6 has -0.775, so its mean must
        // be within 0.01 of +0.775. For distance rows the index counts distanceCurves and would
        // pick an unrelated compensation entry.
        if (r.levelled)
        {
            EXPECT_NEAR (mean, -data::curveCompensation[(size_t) r.index], 0.01) << r.name << " " << r.index;
        }
    }
}

TEST (CabinetData, ResponsesHaveTheCharacterOfTheirCabinetAndMicrophone)
{
    auto spectrum = [] (int cab, int type) { return designer().micMagnitude (cab, 0, oneMic (type)); };
    // Subtracting the 200 Hz to 5 kHz level takes out overall gain, so the limits below judge the
    // shape of a response.
    auto relative = [] (const std::vector<float>& m, double from, double to) { return levelDb (m, from, to) - levelDb (m, 200, 5000); };
    // Indexed by cabinet, in dB.
    const double passbandDb[] { 8.0, 5.5, 8.0 };

    for (int cab = 0; cab < 3; ++cab)
        for (int t = 0; t < 6; ++t)
        {
            const auto m = spectrum (cab, t);
            // A guitar speaker: little above 6 kHz and almost nothing at 10 kHz and up.
            EXPECT_LT (relative (m, 9000, 11000), -10.0) << cab << " " << t;
            EXPECT_LT (relative (m, 14000, 18000), -25.0) << cab << " " << t;
            // A cabinet's responses are levelled alike by their gains, at its passband gain.
            EXPECT_NEAR (levelDb (m, 200, 5000), passbandDb[cab], 0.05) << cab << " " << t;
        }

    for (int t = 0; t < 6; ++t)
    {
        // The open back cancels the lows; the closed boxes keep them.
        EXPECT_LT (relative (spectrum (2, t), 50, 90), relative (spectrum (0, t), 50, 90) - 3.0) << t;
        EXPECT_LT (relative (spectrum (2, t), 50, 90), relative (spectrum (1, t), 50, 90) - 3.0) << t;
        // The smaller closed box has the brighter top.
        EXPECT_GT (relative (spectrum (1, t), 3000, 6000), relative (spectrum (0, t), 3000, 6000) + 2.0) << t;
    }

    for (int cab = 0; cab < 3; ++cab)
    {
        // The ribbon is the darkest and has the strongest proximity bass; the dynamic has presence.
        for (int t : { 0, 1, 3, 4, 5 })
        {
            // Type 2 is missing from the list because it would be compared with itself. The top
            // must be darker by 2 dB, while the bass below just has to be stronger.
            EXPECT_LT (relative (spectrum (cab, 2), 4000, 8000), relative (spectrum (cab, t), 4000, 8000) - 2.0) << cab << " " << t;
            EXPECT_GT (relative (spectrum (cab, 2), 80, 250), relative (spectrum (cab, t), 80, 250)) << cab << " " << t;
        }
        EXPECT_GT (relative (spectrum (cab, 0), 4000, 6000), relative (spectrum (cab, 5), 4000, 6000)) << cab;
        // The large condenser has the most air.
        for (int t : { 0, 1, 2, 3, 5 })
            EXPECT_GT (relative (spectrum (cab, 4), 8000, 12000), relative (spectrum (cab, t), 8000, 12000)) << cab << " " << t;
    }
}
