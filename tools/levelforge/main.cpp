// levelforge REPO [THREADS]: measures the chain on the guitar corpus and writes the tone-stack weight
// curves (processor/ToneStackWeights.h) and the cabinet level rows (processor/LevelTableData.h).
#include <JuceHeader.h>

#include "ParallelFor.h"

#include "CabinetLevels.h"
#include "ChainSpectra.h"
#include "CurveShaping.h"

#include "ForgeModels.h"
#include "ModelLevels.h"
#include "ModelTableMaker.h"
#include "ModelTrims.h"
#include "processor/LevelTables.h"
#include "processor/ModelLoudnessTable.h"
#include "GuitarCorpus.h"
#include "Measure.h"

#include "dsp/CabMicResponse.h"
#include "dsp/ToneStack.h"
#include "processor/NeuralModelLoading.h"
#include "dsp/VoicingEq.h"
#include "processor/PluginProcessor.h"
#include "processor/ToneStackWeights.h"
#include "processor/VoicingGainTable.h"

#include "nam/activations.h"
#include "nam/dsp.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <tuple>
#include <thread>

using namespace levelforge;

namespace
{
constexpr int numPoints = 65;
constexpr int numWeights = 96;

double weightFrequency (int i) { return 30.0 * std::pow (533.33333, i / 95.0); }

using ampforge::parallelFor;

// Peak (dBFS) of the processor's output at its defaults without a cabinet, model index variant * 9 +
// profile - 1, for a mono clip.
double processorPeakDb (size_t m, const std::vector<float>& clip)
{
    KorvexAudioProcessor p;
    const auto set = [&p] (const char* id, float plain) {
        auto* parameter = p.apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
    };
    const int v = (int) m / 9;
    set ("ampBank", (v & 1) != 0 ? 1.0f : 0.0f);
    set ("ampBoost", (v & 2) != 0 ? 1.0f : 0.0f);
    set ("ampProfile", (float) (m % 9 + 1));
    set ("irenable", 0.0f);
    constexpr int block = 512;
    p.prepareToPlay (sampleRate, block);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    float peak = 0.0f;
    for (size_t pos = 0; pos < clip.size(); pos += block)
    {
        const int n = (int) std::min<size_t> (block, clip.size() - pos);
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, 0, n);
        for (int ch = 0; ch < 2; ++ch)
            view.copyFrom (ch, 0, clip.data() + pos, n);
        p.processBlock (view, midi);
        peak = std::max (peak, view.getMagnitude (0, 0, n));
    }
    p.releaseResources();
    return 20.0 * std::log10 (std::max (peak, 1e-9f));
}

// File name without ".nam" of model index variant * 9 + profile - 1.
std::string modelName (size_t m)
{
    const int v = (int) m / 9;
    return ampModelFileName ((int) m % 9 + 1, (v & 1) != 0, (v & 2) != 0).dropLastCharacters (4).toStdString();
}

std::vector<float> runModel (const juce::String& name, const std::vector<float>& input)
{
    NeuralModel mono, stereo;
    if (! loadModelPair (name, sampleRate, 512, mono, stereo, false) || mono == nullptr)
        throw std::runtime_error (("cannot load " + name).toStdString());
    mono->prewarm();
    std::vector<float> y (input);
    const int block = std::max (1, std::min (512, modelMaxBlock (*mono)));
    for (size_t pos = 0; pos < y.size(); pos += (size_t) block)
        runModelInPlace (*mono, y.data() + pos, (int) std::min ((size_t) block, y.size() - pos));
    return y;
}

std::vector<Biquad> sectionsOf (const std::vector<juce::dsp::IIR::Filter<float>*>& filters)
{
    std::vector<Biquad> out;
    for (const auto* f : filters)
    {
        const auto* c = f->coefficients->getRawCoefficients();
        out.push_back ({ c[0], c[1], c[2], c[3], c[4] });
    }
    return out;
}

// The voicing EQ's sections as the chain's own unit designs them.
std::vector<Biquad> voicingSections (int variant, float profile)
{
    std::array<std::array<juce::dsp::IIR::Filter<float>, 16>, 2> filters;
    BiquadCascade<16> state;
    std::int64_t lastVariant = -1, lastRateClass = -1;
    float lastProfile = -1.0f;
    VoicingEq eq { filters, state, lastVariant, lastRateClass, lastProfile, voicingGainTable };
    eq.prepare();
    eq.update (sampleRate, variant, profile, true);
    std::vector<juce::dsp::IIR::Filter<float>*> bands;
    for (size_t b = 0; b < voicing::bandCount; ++b)
        bands.push_back (&filters[0][b]);
    return sectionsOf (bands);
}

// Low shelf, mid peak, presence peak and high shelf: the filters the make-up answers for, designed
// by the chain's own tone-stack unit.
std::vector<Biquad> toneSections (float low, float mid, float high, float presence)
{
    std::array<juce::dsp::IIR::Filter<float>, 12> filters;
    std::array<float, 7> lastValues {};
    double lastRate = 0.0;
    float gainWithCabinet = 1.0f, gainWithoutCabinet = 1.0f, gain = 1.0f;
    BiquadCascade<6> state;
    GainRamp ramp;
    ToneStack toneStack { filters, lastValues, lastRate, gainWithCabinet, gainWithoutCabinet, gain, state, ramp,
                          toneStackWeightCab, toneStackWeightOpen };
    toneStack.prepare();
    toneStack.update (sampleRate, low, mid, high, 0.0f, 0.0f, presence, 0.5f);
    return sectionsOf ({ &filters[ToneStack::lowShelf], &filters[ToneStack::midPeak], &filters[ToneStack::presencePeak],
                         &filters[ToneStack::highShelf] });
}

double sectionPowerAt (const std::vector<Biquad>& sections, double hz)
{
    const auto z1 = std::polar (1.0, -juce::MathConstants<double>::twoPi * hz / sampleRate), z2 = z1 * z1;
    double p = 1;
    for (const auto& c : sections)
        p *= std::norm ((double) c[0] + (double) c[1] * z1 + (double) c[2] * z2) / std::norm (1.0 + (double) c[3] * z1 + (double) c[4] * z2);
    return p;
}

double makeUpGain (const std::vector<double>& weights, const std::vector<Biquad>& tone)
{
    double sum = 0, total = 0;
    for (int i = 0; i < numWeights; ++i)
    {
        sum += weights[(size_t) i] * sectionPowerAt (tone, weightFrequency (i));
        total += weights[(size_t) i];
    }
    const double mean = sum / total;
    return mean <= 1e-20 ? 1.0 : std::pow (mean, -0.265);
}

// Weighted power density around each point: the band's power over its width (which is in proportion to
// the point's frequency).
std::vector<double> bandDensities (const Power& power)
{
    const auto& kw = loudnessWeighting();
    const double half = std::sqrt (std::pow (533.33333, 1.0 / 95.0));
    std::vector<double> w ((size_t) numWeights);
    for (int i = 0; i < numWeights; ++i)
    {
        const auto [first, last] = binRange (weightFrequency (i) / half, weightFrequency (i) * half);
        for (int k = first; k < last; ++k)
            w[(size_t) i] += power[(size_t) k] * kw[(size_t) k];
        w[(size_t) i] /= weightFrequency (i); // power per hertz, sampled at the point
    }
    return w;
}

std::string weightsSource (const std::vector<double>& cab, const std::vector<double>& open)
{
    std::string s = "#pragma once\n\n"
                    "// Generated by tools/levelforge from the chain's measured output spectrum; do not edit.\n\n"
                    "// Loudness weights of the tone-stack make-up at 96 points from 30 Hz to 16 kHz: with a cabinet and without.\n";
    char buf[32];
    for (auto [name, values] : { std::pair { "toneStackWeightCab", &cab }, std::pair { "toneStackWeightOpen", &open } })
    {
        s += std::string ("inline constexpr double ") + name + "[96] {\n";
        for (int i = 0; i < numWeights; ++i)
        {
            std::snprintf (buf, sizeof buf, "%.7g", (*values)[(size_t) i]);
            s += (i % 8 == 0 ? "    " : " ") + std::string (buf) + (i % 8 == 7 ? ",\n" : ",");
        }
        s += "};\n";
    }
    return s;
}

bool writeFile (const juce::File& file, const std::string& text)
{
    std::ofstream f (file.getFullPathName().toStdString());
    f << text;
    return (bool) f;
}

// Time-domain check of the spectral measure on one model and cabinet.
void checkAgainstTimeDomain (const std::vector<float>& modelOutput, const std::vector<Biquad>& voicing, const juce::AudioBuffer<float>& ir,
                             double spectralOpen, double spectralCab)
{
    std::vector<float> x (modelOutput);
    for (const auto& c : voicing)
    {
        double s1 = 0, s2 = 0;
        for (auto& v : x)
        {
            const double in = v, out = c[0] * in + s1;
            s1 = c[1] * in - c[3] * out + s2;
            s2 = c[2] * in - c[4] * out;
            v = (float) out;
        }
    }
    const float* h = ir.getReadPointer (0);
    const size_t taps = (size_t) ir.getNumSamples();
    std::vector<float> y (x.size() + taps - 1, 0.0f);
    for (size_t n = 0; n < x.size(); ++n)
        if (x[n] != 0.0f)
            for (size_t k = 0; k < taps; ++k)
                y[n + k] += x[n] * h[k];
    const double open = ampforge::loudnessDb (x);
    const double cab = ampforge::loudnessDb (y) + 10.0 * std::log10 ((double) y.size() / (double) x.size());
    std::printf ("time-domain check (amp05, cabinet 1): without %.3f dB (spectral %.3f), with %.3f dB (spectral %.3f)\n", open,
                 spectralOpen, cab, spectralCab);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: levelforge REPO [THREADS]\n");
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI juce;
    const juce::File repo = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    const int threads = argc > 2 ? juce::jlimit (1, 6, std::atoi (argv[2])) : 6;

    try
    {
        // The model library in the mode the chain plays it in.
        nam::activations::enableFastTanh();

        std::vector<std::vector<Biquad>> voicing ((size_t) 4 * numPoints);
        for (int v = 0; v < 4; ++v)
            for (int i = 0; i < numPoints; ++i)
                voicing[(size_t) (v * numPoints + i)] = voicingSections (v, 1.0f + (float) i / 8.0f);

        const auto corpus = ampforge::GuitarCorpus::generate (1, ampforge::GuitarCorpus::Part::reference);
        std::printf ("corpus: %.1f s reference clip\n", (double) corpus.size() / sampleRate);

        // The level rows use the reference clip, as the model loudness table does; the weight curves the
        // long training part, for a long-term spectrum.
        const auto longCorpus = ampforge::GuitarCorpus::generate (1, ampforge::GuitarCorpus::Part::training);
        std::vector<Spectrum> models (36);
        std::vector<Power> longTerm (36);
        std::vector<float> amp05;
        std::vector<std::vector<float>> outputs (36);
        parallelFor (36, threads, [&] (size_t m) {
            const int v = (int) m / 9, profile = (int) m % 9 + 1;
            const auto name = ampModelFileName (profile, (v & 1) != 0, (v & 2) != 0);
            const auto y = runModel (name, corpus);
            models[m] = transform (y);
            outputs[m] = y;
            if (m == 4)
                amp05 = y;
            longTerm[m] = longTermPower (runModel (name, longCorpus));
        });
        std::printf ("models: 36 run on %.0f s and %.0f s\n", (double) corpus.size() / sampleRate, (double) longCorpus.size() / sampleRate);

        qarnamp::CabMicResponse designer;
        std::array<juce::AudioBuffer<float>, 3> irs;
        std::array<Power, 3> cabinets;
        for (int c = 0; c < 3; ++c)
        {
            irs[(size_t) c] = designer.designIr (c, qarnamp::CabMicSettings {}, false);
            std::vector<float> h (irs[(size_t) c].getReadPointer (0), irs[(size_t) c].getReadPointer (0) + irs[(size_t) c].getNumSamples());
            const auto H = transform (h);
            cabinets[(size_t) c].resize (H.size());
            for (size_t k = 0; k < H.size(); ++k)
                cabinets[(size_t) c][k] = std::norm (std::complex<double> (H[k]));
        }

        // Loudness with each cabinet minus without, and loudness without, at every variant and point, for
        // the models at the given trims (dB, index variant * 9 + profile - 1) on top of their files.
        const auto measure = [&] (const std::array<double, 36>& trimDb, CabinetRows& difference, VariantRows& openLoudness) {
            parallelFor ((size_t) 4 * numPoints, threads, [&] (size_t job) {
                const int v = (int) job / numPoints, i = (int) job % numPoints;
                const bool bank = (v & 1) != 0, boost = (v & 2) != 0;
                const int h = 1 + i / 8, next = std::min (h + 1, 9);
                const double f = next == h ? 0.0 : (i % 8) / 8.0;
                const auto scaled = [&] (int profile) {
                    const auto m = (size_t) (v * 9 + profile - 1);
                    Spectrum x (models[m]);
                    const auto g = (float) std::pow (10.0, trimDb[m] / 20.0);
                    for (auto& c : x)
                        c *= g;
                    return x;
                };
                auto power = blendPower (scaled (h), ampforge::alignmentDelay (bank, boost, h), scaled (next),
                                         ampforge::alignmentDelay (bank, boost, next), f);
                const auto eq = cascadePower (voicing[job]);
                for (size_t k = 0; k < power.size(); ++k)
                    power[k] *= eq[k];
                const double open = weightedSum (power);
                openLoudness[(size_t) v][(size_t) i] = loudnessDb (power, corpus.size());
                for (int c = 0; c < 3; ++c)
                    difference[(size_t) c][(size_t) v][(size_t) i] = 10.0 * std::log10 (weightedSum (power, &cabinets[(size_t) c]) / open);
            });
        };
        CabinetRows difference {};
        VariantRows openLoudness {};
        measure ({}, difference, openLoudness);

        // Long-term spectra of every model after its voicing, each at unit loudness, summed without
        // and with the default cabinet.
        Power sumOpen ((size_t) numBins, 0.0), sumCab ((size_t) numBins, 0.0);
        for (size_t m = 0; m < 36; ++m)
        {
            auto power = longTerm[m];
            const auto eq = cascadePower (voicing[(m / 9) * numPoints + (m % 9) * 8]);
            for (size_t k = 0; k < power.size(); ++k)
                power[k] *= eq[k];
            const double open = weightedSum (power);
            for (size_t k = 0; k < power.size(); ++k)
            {
                sumOpen[k] += power[k] / open;
                sumCab[k] += power[k] * cabinets[0][k] / open;
            }
        }

        checkAgainstTimeDomain (amp05, voicing[32], irs[0], openLoudness[0][32],
                                openLoudness[0][32] + difference[0][0][32]);

        // Weight curves.
        // Smoothed over a fifth of an octave: the single notes of the corpus are no part of a long-term spectrum.
        const auto rawCab = smoothInLog (bandDensities (sumCab), 2.0), rawOpen = smoothInLog (bandDensities (sumOpen), 2.0);
        const std::vector<CurveAnchor> cabAnchors { { 0, 0.0001 }, { 23, 3.3574 }, { 46, 0.42 }, { 71, 1.92 }, { 81, 0.0187 }, { 95, 0.044 } };
        const std::vector<CurveAnchor> openAnchors { { 0, 0.012 }, { 20, 2.2902 }, { 43, 0.5186 }, { 65, 2.1114 }, { 93, 0.0296 }, { 95, 0.0338 } };
        if (std::getenv ("LEVELFORGE_RAW") != nullptr)
            for (int i = 0; i < numWeights; ++i)
                std::printf ("raw %d %.0f Hz open %.4g cab %.4g\n", i, weightFrequency (i), rawOpen[(size_t) i], rawCab[(size_t) i]);
        const auto cab = shapeThroughAnchors (rawCab, cabAnchors);
        const auto open = shapeThroughAnchors (rawOpen, openAnchors);
        for (auto [name, shaped, anchors] : { std::tuple { "W_cab", &cab, &cabAnchors }, std::tuple { "W_open", &open, &openAnchors } })
        {
            std::printf ("%s: correction at the anchors (dB):", name);
            for (size_t j = 0; j < anchors->size(); ++j)
                std::printf (" i%d %+.2f", (*anchors)[j].index, shaped->anchorCorrectionDb[j]);
            std::printf ("; lean on the plain curve per stretch:");
            for (double lean : shaped->lean)
                std::printf (" %.2f", lean);
            std::printf ("\n");
        }

        // A tone-knob sweep: the loudness change with the make-up over the change without it, with the
        // measured curves alone (scaled) and with the shaped ones; about half is the aim.
        std::vector<double> measuredOpen (rawOpen), measuredCab (rawCab);
        for (auto& v : measuredOpen)
            v *= std::exp (open.scale);
        for (auto& v : measuredCab)
            v *= std::exp (cab.scale);
        std::printf ("tone sweep, made-up over raw loudness change at -12, -6, +6, +12 dB (mean):\n"
                     "  knob       raw change at +12 | open: measured  shaped | cabinet: measured  shaped\n");
        const char* knobs[] { "eq_low", "eq_mid", "eq_high", "presence" };
        for (int knob = 0; knob < 4; ++knob)
        {
            std::array<double, 4> ratio {};
            double changeAtTop = 0;
            for (float value : { -12.0f, -6.0f, 6.0f, 12.0f })
            {
                std::array<float, 4> settings {};
                settings[(size_t) knob] = value;
                const auto tone = toneSections (settings[0], settings[1], settings[2], settings[3]);
                const auto T = cascadePower (tone);
                int column = 0;
                for (auto [spectrum, measured, shaped] : { std::tuple { &sumOpen, static_cast<const std::vector<double>*> (&measuredOpen), &open.values },
                                                           std::tuple { &sumCab, static_cast<const std::vector<double>*> (&measuredCab), &cab.values } })
                {
                    const double change = 10.0 * std::log10 (weightedSum (*spectrum, &T) / weightedSum (*spectrum));
                    if (value > 11.0f && column == 0)
                        changeAtTop = change;
                    for (const auto* weights : { measured, shaped })
                        ratio[(size_t) column++] += 0.25 * (change + 20.0 * std::log10 (makeUpGain (*weights, tone))) / change;
                }
            }
            std::printf ("  %-8s   %+6.2f dB          | %13.2f %7.2f | %16.2f %7.2f\n", knobs[knob], changeAtTop, ratio[0], ratio[1],
                         ratio[2], ratio[3]);
        }

        // Cabinet level rows, from the files as they are (their whole profiles do not move with the trims).
        const auto single = makeLevelTable (difference, true);
        const auto first = makeLevelTable (difference);

        // Model trims and the model level table: with cabinet 1, loudness after the voicing EQ + make-up +
        // (with cabinet - without) + level row is one constant everywhere.
        const auto targetOf = [] (const CabinetRows& diff, const LevelTable& t) {
            VariantRows target {};
            for (int v = 0; v < 4; ++v)
                for (int i = 0; i < numPoints; ++i)
                    target[(size_t) v][(size_t) i] = -diff[0][(size_t) v][(size_t) i] - t.rows[0][(size_t) v][(size_t) i];
            return target;
        };
        auto trims = modelTrims (openLoudness, targetOf (difference, first));
        // One shift for all: the loudest model without a cabinet peaks at `openPeakDb` on the reference clip
        // (the processor plays it at make-up - 2.3 - 6.5 dB).
        constexpr double openPeakDb = -1.5;
        double loudestPeak = -1000.0;
        std::string loudestName;
        size_t loudestIndex = 0;
        for (size_t m = 0; m < 36; ++m)
        {
            const int v = (int) m / 9, i = (int) (m % 9) * 8;
            std::vector<float> x (outputs[m]);
            for (const auto& c : voicing[(size_t) (v * numPoints + i)])
            {
                double s1 = 0, s2 = 0;
                for (auto& value : x)
                {
                    const double in = value, out = c[0] * in + s1;
                    s1 = c[1] * in - c[3] * out + s2;
                    s2 = c[2] * in - c[4] * out;
                    value = (float) out;
                }
            }
            float peak = 0.0f;
            for (float value : x)
                peak = std::max (peak, std::abs (value));
            const double db = 20.0 * std::log10 (std::max (peak, 1e-9f)) + trims[m] + wholeProfileMakeup (v, i) - 2.3 - 6.5;
            if (db > loudestPeak)
                loudestPeak = db, loudestName = modelName (m), loudestIndex = m;
        }
        // The processor's own gains at its defaults (tone stack, its make-up) on top: play the loudest model
        // through it as it is now and compare with the same estimate at the compiled table.
        const int loudestVariant = (int) loudestIndex / 9, loudestPoint = (int) (loudestIndex % 9) * 8;
        const double asCompiled = loudestPeak - trims[loudestIndex] - wholeProfileMakeup (loudestVariant, loudestPoint)
                                  + modelLoudnessTable[loudestVariant][loudestPoint];
        const double gainsDb = processorPeakDb (loudestIndex, corpus) - asCompiled;
        const double shift = openPeakDb - loudestPeak - gainsDb;
        std::printf ("loudest without a cabinet before the shift: %s, peak %+.2f dBFS; the processor's defaults add %+.2f dB\n",
                     loudestName.c_str(), loudestPeak, gainsDb);
        for (auto& t : trims)
            t += shift;

        CabinetRows trimmedDifference {};
        VariantRows trimmedOpen {};
        measure (trims, trimmedDifference, trimmedOpen);
        const auto table = makeLevelTable (trimmedDifference);
        const auto makeup = modelMakeup (trimmedOpen, targetOf (trimmedDifference, table), shift);

        for (int c = 0; c < 3; ++c)
            for (int v = 0; v < 4; ++v)
            {
                const auto& d = trimmedDifference[(size_t) c][(size_t) v];
                std::printf ("cabinet %d variant %d: loudness with - without %+.2f (profile 1) %+.2f (5) %+.2f (9) dB\n", c + 1, v, d[0],
                             d[32], d[64]);
            }
        for (const auto* t : { &single, &table })
        {
            std::printf ("level table, %s: K = %.3f %.3f %.3f dB; anchor residuals (given - measured):", t == &single ? "one K" : "K per cabinet",
                         t->reference[0], t->reference[1], t->reference[2]);
            for (size_t j = 0; j < levelAnchors().size(); ++j)
                std::printf ("%s ir%d v%d p%d %+.2f", j % 3 == 0 ? "\n " : "", levelAnchors()[j].ir, levelAnchors()[j].variant,
                             1 + levelAnchors()[j].point / 8, t->anchorResidualDb[j]);
            std::printf ("\n  offsets from cabinet 1 %+.2f %+.2f dB; %d points held at the bounds\n", t->offsetDb[1], t->offsetDb[2],
                         t->clippedPoints);
        }

        // What the processor will play, by cabinet: loudness of every point (blends included).
        std::printf ("trims (dB, on top of the files; shift %+.2f for a peak of %.1f dBFS without a cabinet):\n", shift, openPeakDb);
        for (int v = 0; v < 4; ++v)
        {
            std::printf (" ");
            for (int p = 0; p < 9; ++p)
                std::printf (" %+6.2f", trims[(size_t) (v * 9 + p)]);
            std::printf ("\n");
        }
        for (int c = 0; c <= 3; ++c)
        {
            double lo = 1000.0, hi = -1000.0;
            for (int v = 0; v < 4; ++v)
                for (int i = 0; i < numPoints; ++i)
                {
                    const double out = trimmedOpen[(size_t) v][(size_t) i] + makeup[(size_t) v][(size_t) i] - 2.3 + gainsDb
                                       + (c == 0 ? -6.5
                                                 : trimmedDifference[(size_t) c - 1][(size_t) v][(size_t) i]
                                                       + table.rows[(size_t) c - 1][(size_t) v][(size_t) i] + cabinetOffsetDb[c - 1] - 6.6);
                    lo = std::min (lo, out);
                    hi = std::max (hi, out);
                }
            std::printf ("predicted loudness, %s: %.2f ... %.2f dB (spread %.2f)\n", c == 0 ? "no cabinet" : ("cabinet " + std::to_string (c)).c_str(),
                         lo, hi, hi - lo);
        }

        std::array<double, 36> totalTrims {};
        for (size_t m = 0; m < 36; ++m)
            totalTrims[m] = modelOutputTrimDb[m / 9][m % 9] + trims[m];
        ampforge::LoudnessTable loudnessTable;
        loudnessTable.makeup = makeup;
        {
            std::ofstream f (repo.getChildFile ("build/levelforge-trims.json").getFullPathName().toStdString());
            f << "{";
            for (size_t m = 0; m < 36; ++m)
                f << (m ? ", " : "") << "\"" << modelName (m) << "\": " << trims[m];
            f << "}\n";
        }
        if (! writeFile (repo.getChildFile ("processor/ModelLoudnessTable.h"), ampforge::loudnessTableSource (loudnessTable))
            || ! writeFile (repo.getChildFile ("tools/ampforge/ModelTrims.h"), modelTrimsSource (totalTrims)))
            throw std::runtime_error ("cannot write the model tables under " + repo.getFullPathName().toStdString());
        std::printf ("wrote processor/ModelLoudnessTable.h, tools/ampforge/ModelTrims.h and build/levelforge-trims.json "
                     "(apply with tools/ampforge/trainer/retrim.py resources/assets/main/legacy --trims build/levelforge-trims.json)\n");

        if (! writeFile (repo.getChildFile ("processor/ToneStackWeights.h"), weightsSource (cab.values, open.values))
            || ! writeFile (repo.getChildFile ("processor/LevelTableData.h"), levelTableSource (table)))
            throw std::runtime_error ("cannot write the tables under " + repo.getFullPathName().toStdString());
        std::printf ("wrote processor/ToneStackWeights.h and processor/LevelTableData.h\n");
    }
    catch (const std::exception& e)
    {
        std::fprintf (stderr, "levelforge: %s\n", e.what());
        return 1;
    }
    return 0;
}
