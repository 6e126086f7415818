// cabforge: writes the cabinet designer's embedded data and the three legacy cabinet files.
//   cabforge responses ROOT   the 18 microphone responses and the curve tables, from the models
//   cabforge legacy ROOT      CAB1.wav ... CAB3.wav, designed by the built designer at its default settings
//   cabforge report           levels of the built designer's responses at a few frequencies
#include "CurveTables.h"
#include "ResponseModels.h"

#include "dsp/CabMicResponse.h"
#include "dsp/cabinet/CabinetData.h"

#include <JuceHeader.h>

#include <cstdio>
#include <iostream>

namespace
{
using namespace cabforge;
using qarnamp::CabMicResponse;

constexpr double sampleRate = 48000.0;
// Cone to capsule, about 2.5 cm.
constexpr int acousticDelay = 3;

juce::MemoryBlock wavImage (const std::vector<float>& left, const std::vector<float>& right)
{
    juce::MemoryBlock block;
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::MemoryOutputStream (block, false), sampleRate, 2, 24, {}, 0));
        const float* channels[] { left.data(), right.data() };
        writer->writeFromFloatArrays (channels, 2, (int) left.size());
    }
    return block;
}

bool writeIfChanged (const juce::File& file, const void* data, size_t size)
{
    juce::MemoryBlock existing;
    if (file.loadFileAsData (existing) && existing.getSize() == size && std::memcmp (existing.getData(), data, size) == 0)
        return true;
    file.getParentDirectory().createDirectory();
    return file.replaceWithData (data, size);
}

// Mean dB over bands 80 ... 191 of a stored response as the designer sees it.
double designerMidbandDb (const std::vector<float>& samples, double gainDb, const Row& correction)
{
    juce::dsp::FFT fft (CabMicResponse::fftOrder);
    std::vector<juce::dsp::Complex<float>> x ((size_t) CabMicResponse::fftSize), spectrum (x.size());
    for (size_t n = 0; n < samples.size(); ++n)
        x[n] = samples[n];
    fft.perform (x.data(), spectrum.data(), false);
    double sum = 0.0;
    for (int b = midbandFirst; b <= midbandLast; ++b)
    {
        const auto bin = (size_t) std::lround (bandToHz (b) * CabMicResponse::fftSize / sampleRate);
        sum += 20.0 * std::log10 (std::abs (spectrum[bin])) + gainDb + correction[(size_t) b];
    }
    return sum / (midbandLast - midbandFirst + 1);
}

std::vector<float> designResponse (const CabMicResponse& designer, int cab, int kind)
{
    std::vector<float> magnitudes ((size_t) CabMicResponse::numBins);
    for (size_t k = 0; k < magnitudes.size(); ++k)
    {
        const double f = (double) k * sampleRate / CabMicResponse::fftSize;
        magnitudes[k] = (float) std::abs (speakerInCabinet (cab, f) * microphone (kind, f));
    }
    std::vector<float> minimumPhase ((size_t) CabMicResponse::irLength);
    designer.minimumPhaseIr (magnitudes, minimumPhase.data(), nullptr, nullptr, 0.0f);

    // Delayed by the air gap, cut to the stored length with a half-cosine fade over its last eighth.
    const int frames = cabinetInfo (cab).frames, fade = frames / 8;
    std::vector<float> out ((size_t) frames, 0.0f);
    for (int n = acousticDelay; n < frames; ++n)
    {
        const int tail = n - (frames - fade);
        const double w = tail < 0 ? 1.0 : 0.5 * (1.0 + std::cos (3.141592653589793 * tail / fade));
        out[(size_t) n] = (float) (w * minimumPhase[(size_t) (n - acousticDelay)]);
    }

    const auto& image = qarnamp::cabinet::micResponses()[(size_t) (cab * numKinds + kind)];
    const double scale = std::pow (10.0, (cabinetInfo (cab).midbandDb - designerMidbandDb (out, image.gainDb, cabinetCorrection (cab))) / 20.0);
    for (auto& v : out)
        v = (float) (v * scale);
    return out;
}

void appendRow (juce::String& text, const Row& row)
{
    bool zero = std::all_of (row.begin(), row.end(), [] (double v) { return v == 0.0; });
    if (zero)
    {
        text << "    {},\n";
        return;
    }
    text << "    { {";
    for (int b = 0; b < numBands; ++b)
    {
        char number[32];
        std::snprintf (number, sizeof (number), "%.7g", (double) (float) row[(size_t) b]);
        juce::String value (number);
        if (! value.containsAnyOf (".e"))
            value << ".0";
        text << (b % 10 == 0 ? "\n        " : " ") << value << "f" << (b + 1 < numBands ? "," : "");
    }
    text << " } },\n";
}

juce::String tablesSource()
{
    juce::String text;
    text << "// Written by tools/cabforge (cabforge responses); do not edit.\n"
            "#include \"dsp/cabinet/CabinetData.h\"\n\n"
            "namespace qarnamp::cabinet\n{\n";

    text << "const std::array<BandRow, numCabinets> cabinetCorrection { {\n";
    for (int c = 0; c < 3; ++c)
        appendRow (text, cabinetCorrection (c));
    text << "} };\n\n";

    text << "const std::array<BandRow, numShapingRows> shapingCurves { {\n";
    for (int r = 0; r < qarnamp::cabinet::numShapingRows; ++r)
    {
        Row row {};
        if (r == 6 || r == 7)
            row = positionRow (r == 6);
        else if (r >= 44 && r < 44 + numKinds)
            row = offAxisRow (r - 44);
        appendRow (text, row);
    }
    text << "} };\n\n";

    text << "const std::array<float, numCompensations> curveCompensation {";
    for (int r = 0; r < qarnamp::cabinet::numCompensations; ++r)
        text << (r % 10 == 0 ? "\n    " : " ") << juce::String (compensationOf (r), 3) << "f" << (r + 1 < qarnamp::cabinet::numCompensations ? "," : "");
    text << "\n};\n\n";

    text << "const std::array<float, numDistancePoints> distancePoints { ";
    for (size_t i = 0; i < distancePoints.size(); ++i)
        text << juce::String (distancePoints[i], 1) << "f" << (i + 1 < distancePoints.size() ? ", " : " ");
    text << "};\n\n";

    text << "const std::array<BandRow, numDistancePoints> distanceCurves { {\n";
    for (int i = 0; i < 7; ++i)
        appendRow (text, distanceRow (i));
    text << "} };\n} // namespace qarnamp::cabinet\n";
    return text;
}

int writeResponses (const juce::File& root)
{
    const CabMicResponse designer;
    const auto folder = root.getChildFile ("dsp/cabinet/responses");
    for (int cab = 0; cab < 3; ++cab)
        for (int kind = 0; kind < numKinds; ++kind)
        {
            const auto samples = designResponse (designer, cab, kind);
            const auto image = wavImage (samples, samples);
            const auto name = juce::String (cabinetInfo (cab).fileStem) + "_" + micKindStem (kind) + ".wav";
            const auto range = juce::FloatVectorOperations::findMinAndMax (samples.data(), (int) samples.size());
            const float peak = std::max (-range.getStart(), range.getEnd());
            std::cout << name << ": " << image.getSize() << " bytes, peak " << peak << "\n";
            if (peak >= 1.0f || ! writeIfChanged (folder.getChildFile (name), image.getData(), image.getSize()))
                return 1;
        }

    const auto tables = tablesSource().toStdString();
    return writeIfChanged (root.getChildFile ("dsp/cabinet/CabinetTables.cpp"), tables.data(), tables.size()) ? 0 : 1;
}

int writeLegacy (const juce::File& root)
{
    const CabMicResponse designer;
    const qarnamp::CabMicSettings defaults;
    for (int cab = 0; cab < 3; ++cab)
    {
        const auto ir = designer.designIr (cab, defaults, true);
        const int frames = cabinetInfo (cab).frames, fade = 256;
        std::vector<float> left ((size_t) frames), right ((size_t) frames);
        for (int n = 0; n < frames; ++n)
        {
            const int tail = n - (frames - fade);
            const float w = tail < 0 ? 1.0f : (float) (0.5 * (1.0 + std::cos (3.141592653589793 * tail / fade)));
            left[(size_t) n] = w * ir.getSample (0, n);
            right[(size_t) n] = w * ir.getSample (1, n);
        }
        const auto image = wavImage (left, right);
        const auto file = root.getChildFile ("resources/assets/main/legacy/CAB" + juce::String (cab + 1) + ".wav");
        std::cout << file.getFileName() << ": " << image.getSize() << " bytes, peak " << ir.getMagnitude (0, frames) << "\n";
        if (ir.getMagnitude (0, frames) >= 1.0f || ! writeIfChanged (file, image.getData(), image.getSize()))
            return 1;
    }
    return 0;
}
int report()
{
    const CabMicResponse designer;
    const double freqs[] { 63, 125, 250, 500, 1000, 2000, 3000, 4000, 5000, 6000, 8000, 10000, 16000 };
    std::printf ("%-22s", "Hz");
    for (double f : freqs)
        std::printf ("%7.0f", f);
    std::printf ("\n");
    for (int cab = 0; cab < 3; ++cab)
        for (int kind = 0; kind < numKinds; ++kind)
        {
            qarnamp::CabMicSettings s;
            s.micType[0] = kind;
            s.position[0] = 0.5f;
            const auto m = designer.micMagnitude (cab, 0, s);
            std::printf ("%s %-17s", cabinetInfo (cab).fileStem, micKindStem (kind));
            for (double f : freqs)
                std::printf ("%7.1f", 20.0 * std::log10 (m[(size_t) std::lround (f * CabMicResponse::fftSize / sampleRate)]));
            std::printf ("\n");
        }
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const juce::String command = argc > 1 ? argv[1] : "";
    if (command == "report")
        return report();
    if (argc != 3 || (command != "responses" && command != "legacy"))
    {
        std::cerr << "usage: cabforge responses|legacy REPOSITORY_ROOT, or cabforge report\n";
        return 2;
    }
    const auto root = juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]);
    try
    {
        return command == "responses" ? writeResponses (root) : writeLegacy (root);
    }
    catch (const std::exception& e)
    {
        std::cerr << "cabforge: " << e.what() << "\n";
        return 1;
    }
}
