// korvex_voicing [--out FILE] [--threads N] [--seconds S] [--takes N] [--seed N] [--cache FILE] [--reuse] [--explain CLASS VARIANT PROFILE]
// Measures the embedded amplifier models at every rate class and writes the voicing EQ gain table.
// See tools/voicing/README.md.
#include <JuceHeader.h>

#include "ParallelFor.h"

#include "GuitarCorpus.h"
#include "Spectrum.h"
#include "VoicingFit.h"

#include "nam/activations.h"
#include "nam/dsp.h"
#include "dsp/AmpModelWindow.h"
#include "dsp/ModelRateAdapter.h"
#include "processor/NeuralModelLoading.h"
#include "dsp/VoicingEqDesign.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <thread>

using namespace voicingtool;

namespace
{
constexpr int classCount = 6, variantCount = 4, profileCount = 9;
constexpr int classOf48k = 1;
constexpr int hostBlock = 256;
constexpr double probeLevel = 0.25;    // probe rms against the guitar's
constexpr double bandOctaves = 1.0 / 3.0; // smoothing of the measured responses

// The fixed rows of the 48 kHz class: variant, profile, gains.
struct GivenRow { int variant, profile; Gains gains; };
const GivenRow givenRows[] {
    { 0, 1, { 1.132, 0.244, -7.601, -5.227, -6.405, -4.314, -3.957, -4.634, -1.435, 3.803, 2.065, 9.621, 19.2 } },
    { 0, 9, { 0.409, 1.179, -7.306, -4.33, -6.137, -3.442, -3.215, -2.751, -0.538, 2.946, 3.325, 7.323, 13.512 } },
    { 1, 1, { -3.981, -1.38, -9.316, -6.371, -8.015, -5.211, -4.596, -4.237, -1.033, 3.394, 4.688, 11.295, 24.83 } },
    { 2, 1, { -1.419, -0.449, -8.348, -5.744, -7.08, -5.384, -5.874, -6.388, -2.834, 3.307, 1.536, 10.416, 27.681 } },
    { 3, 1, { 9.253, 4.769, -5.435, -3.045, -5.391, -3.471, -3.602, -4.828, -4.228, -1.709, -1.232, 2.006, 6.758 } },
    { 3, 9, { 5.069, 1.644, -5.121, -4.404, -5.014, -2.197, -2.034, -2.24, -1.766, -0.415, -0.407, 1.595, 7.277 } },
};
// A variant with only its first profile fixed follows the profile trend of the base variant (bank 2 and
// boost are each one step from it). The variants sharing their channel would ask for corrections
// beyond the table's range at the top profiles.
constexpr int trendFrom[variantCount] { 0, 0, 0, 3 };
// The boosted variant at its first profile sits at the top of the range at the high rate classes.
constexpr int boostedVariant = 2, firstHighClass = 2, topBand = 12;

const GivenRow* given (int variant, int profile)
{
    for (auto& r : givenRows)
        if (r.variant == variant && r.profile == profile)
            return &r;
    return nullptr;
}

using Curve = std::vector<double>;
using Measurements = std::vector<Curve>; // [class][variant][profile - 1] flattened
size_t index (int c, int v, int p) { return (size_t) ((c * variantCount + v) * profileCount + p - 1); }

struct Options
{
    juce::File out { juce::File (KORVEX_SOURCE_DIR).getChildFile ("processor/VoicingGainTable.h") };
    juce::File cache;
    int threads = 6;
    double seconds = 60.0; // per take
    int takes = 3;
    bool reuse = false;
    uint64_t seed = 20261231;
    int explain[3] { -1, -1, -1 }; // class, variant, profile
};

using ampforge::parallelFor;

// The model's output for the input at the host rate, as the processor plays it: straight at
// 48 kHz, through the rate adapter elsewhere. Returns the adapter's latency in host samples.
int playModel (nam::DSP& model, double rate, std::vector<float>& samples)
{
    ModelRateAdapter adapter;
    adapter.prepare (rate, hostBlock);
    for (size_t start = 0; start < samples.size(); start += hostBlock)
        adapter.process (model, samples.data() + start, (int) std::min<size_t> (hostBlock, samples.size() - start));
    return adapter.getLatencySamples();
}

// Pink-ish Gaussian noise (about -3 dB per octave from 30 Hz to 20 kHz): three pole-zero pairs
// half a decade apart on white noise.
std::vector<float> probeNoise (size_t length, double rms, uint64_t seed)
{
    ampforge::Random random (seed);
    std::vector<double> x (length);
    for (auto& v : x)
    {
        const double u1 = std::max (1e-300, random.uniform()), u2 = random.uniform();
        v = std::sqrt (-2.0 * std::log (u1)) * std::cos (2.0 * juce::MathConstants<double>::pi * u2);
    }
    const double fs = ampforge::GuitarCorpus::sampleRate;
    for (double pole : { 30.0, 300.0, 3000.0 })
    {
        // Bilinear one-pole, one-zero shelf with its zero half a decade above the pole.
        const double kp = std::tan (juce::MathConstants<double>::pi * pole / fs), kz = std::tan (juce::MathConstants<double>::pi * pole * std::sqrt (10.0) / fs);
        const double b0 = (kp / kz) * (1.0 + kz) / (1.0 + kp), b1 = (kp / kz) * (kz - 1.0) / (1.0 + kp), a1 = (kp - 1.0) / (1.0 + kp);
        double x1 = 0.0, y1 = 0.0;
        for (auto& v : x)
        {
            const double y = b0 * v + b1 * x1 - a1 * y1;
            x1 = v;
            y1 = y;
            v = y;
        }
    }
    double sum = 0.0;
    for (double v : x)
        sum += v * v;
    const double scale = rms / std::sqrt (sum / (double) length);
    std::vector<float> out (length);
    for (size_t i = 0; i < length; ++i)
        out[i] = (float) (x[i] * scale);
    return out;
}

double rmsOf (const std::vector<float>& x)
{
    double sum = 0.0;
    for (float v : x)
        sum += (double) v * v;
    return std::sqrt (sum / (double) std::max<size_t> (1, x.size()));
}

Measurements measureTake (const Options& options, uint64_t seed, const std::vector<double>& grid)
{
    // The models play guitar at its usual level; a quieter noise probe riding on it measures their
    // response in that state. The output of the guitar alone is taken away and what is left is
    // compared with the probe, so the notes, their coherent harmonics and the distortion they
    // make neither bias the estimate nor add noise to it.
    const auto corpus = ampforge::GuitarCorpus::generate (seed, options.seconds);
    const auto probe48 = probeNoise (corpus.size(), rmsOf (corpus) * probeLevel, seed + 1);
    std::vector<std::vector<float>> guitars, probes, mixes;
    for (double rate : voicing::rateClasses)
    {
        probes.push_back (resample (probe48, ampforge::GuitarCorpus::sampleRate, rate));
        guitars.push_back (resample (corpus, ampforge::GuitarCorpus::sampleRate, rate));
        auto mix = guitars.back();
        for (size_t i = 0; i < mix.size(); ++i)
            mix[i] += probes.back()[i];
        mixes.push_back (std::move (mix));
    }
    std::printf ("guitar %.1f dBFS rms, probe %.1f dBFS rms\n", 20.0 * std::log10 (rmsOf (corpus)), 20.0 * std::log10 (rmsOf (probe48)));

    Measurements result ((size_t) (classCount * variantCount * profileCount));
    std::mutex loading;
    auto load = [&] (int v, int p, bool twin) {
        NeuralModel model, second;
        {
            const std::lock_guard<std::mutex> lock (loading);
            loadModelPair (ampModelFileName (p, (v & 1) != 0, (v & 2) != 0), ModelRateAdapter::modelRateHz, hostBlock, model, second, twin);
        }
        if (model == nullptr || (twin && second == nullptr))
        {
            std::fprintf (stderr, "no model for variant %d profile %d\n", v, p);
            std::exit (1);
        }
        return std::make_pair (model, second);
    };

    std::atomic<int> done { 0 };
    parallelFor ((size_t) (variantCount * profileCount), options.threads, [&] (size_t job) {
        const int v = (int) job / profileCount, p = (int) job % profileCount + 1;
        const double base = ModelRateAdapter::modelRateHz;

        // At 48 kHz the models run directly.
        auto [model, twin] = load (v, p, true);
        auto output48 = mixes[classOf48k];
        playModel (*model, base, output48);
        auto alone = guitars[classOf48k];
        playModel (*twin, base, alone);
        for (size_t i = 0; i < alone.size(); ++i)
            alone[i] = output48[i] - alone[i];
        const auto response48 = magnitudeResponseDb (probes[classOf48k], alone, base, 0, grid, bandOctaves);
        result[index (classOf48k, v, p)] = response48;

        // Elsewhere the same playing goes through the adapter. The difference it makes is measured
        // against the 48 kHz output (nearly identical, so the estimate is tight), and added on.
        for (int c = 0; c < classCount; ++c)
        {
            if (c == classOf48k)
                continue;
            const double rate = voicing::rateClasses[c];
            auto fresh = load (v, p, false).first;
            auto output = mixes[(size_t) c];
            const int latency = playModel (*fresh, rate, output);
            const auto difference = magnitudeResponseDb (resample (output48, base, rate), output, rate, latency, grid, bandOctaves);
            auto& r = result[index (c, v, p)];
            r.resize (grid.size());
            for (size_t i = 0; i < grid.size(); ++i)
                r[i] = response48[i] + difference[i];
        }
        const int n = ++done;
        if (n % 6 == 0)
            std::fprintf (stderr, "measured %d of %d models\n", n, variantCount * profileCount);
    });
    return result;
}

// High-gain models answer differently to different playing: several takes, averaged in power.
Measurements measure (const Options& options, const std::vector<double>& grid)
{
    Measurements sum;
    for (int take = 0; take < options.takes; ++take)
    {
        const auto m = measureTake (options, options.seed + 1000 * (uint64_t) take, grid);
        if (sum.empty())
            sum.assign (m.size(), Curve (grid.size(), 0.0));
        for (size_t j = 0; j < m.size(); ++j)
            for (size_t i = 0; i < grid.size(); ++i)
                sum[j][i] += std::pow (10.0, m[j][i] / 10.0) / options.takes;
    }
    for (auto& curve : sum)
        for (auto& x : curve)
            x = 10.0 * std::log10 (std::max (x, 1e-30));
    return sum;
}

void writeCache (const juce::File& file, const std::vector<double>& grid, const Measurements& m)
{
    std::ofstream f (file.getFullPathName().toStdString());
    f.precision (17);
    f << grid.size() << ' ' << m.size() << '\n';
    for (double x : grid)
        f << x << ' ';
    f << '\n';
    for (auto& curve : m)
    {
        for (double x : curve)
            f << x << ' ';
        f << '\n';
    }
}

bool readCache (const juce::File& file, const std::vector<double>& grid, Measurements& m)
{
    std::ifstream f (file.getFullPathName().toStdString());
    size_t points = 0, curves = 0;
    if (! (f >> points >> curves) || points != grid.size() || curves != m.size())
        return false;
    for (double& x : std::vector<double> (points))
        if (! (f >> x))
            return false;
    for (auto& curve : m)
    {
        curve.resize (points);
        for (double& x : curve)
            if (! (f >> x))
                return false;
    }
    return true;
}

Curve plus (const Curve& a, const Curve& b, double sign = 1.0)
{
    Curve r (a.size());
    for (size_t i = 0; i < a.size(); ++i)
        r[i] = a[i] + sign * b[i];
    return r;
}

Gains rounded (const Gains& g)
{
    Gains r;
    for (size_t b = 0; b < g.size(); ++b)
        r[b] = std::round (g[b] * 1000.0) / 1000.0;
    return r;
}

// Weight 1 inside the band that matters, a little on either side of it, none beyond `top`.
Curve weights (const std::vector<double>& grid, double low, double high, double top)
{
    Curve w (grid.size());
    for (size_t i = 0; i < grid.size(); ++i)
        w[i] = grid[i] > top ? 0.0 : grid[i] < low ? 0.1 : grid[i] > high ? 0.25 : 1.0;
    return w;
}

void explainRow (const std::vector<double>& grid, const Curve& measured, const Curve& target, const Curve& eq, const Gains& g)
{
    const auto level = compare (plus (measured, eq), target, grid, 60.0, 10000.0, true).level;
    std::printf ("level %.3f dB, gains:", level);
    for (double x : g)
        std::printf (" %.3f", x);
    std::printf ("\n%9s %9s %9s %9s %9s %9s\n", "Hz", "measured", "target", "wanted", "eq", "error");
    for (size_t i = 0; i < grid.size(); i += 4)
        std::printf ("%9.1f %9.3f %9.3f %9.3f %9.3f %9.3f\n", grid[i], measured[i], target[i], target[i] - measured[i], eq[i],
                     measured[i] + eq[i] - target[i] - level);
}

struct RowReport { int c, v, p; CurveError error, classMatch; };

std::string tableSource (const std::array<std::array<std::array<Gains, profileCount>, variantCount>, classCount>& table)
{
    std::ostringstream s;
    s << "#pragma once\n\n"
         "// Generated by tools/voicing (korvex_voicing) from the embedded models' measured responses; do not edit.\n\n"
         "// Voicing EQ gains in dB: [rate class 44.1, 48, 88.2, 96, 176.4, 192 kHz][variant][profile - 1][band].\n"
         "inline constexpr float voicingGainTable[6][4][9][13] {\n";
    char buf[32];
    for (auto& perClass : table)
    {
        s << "  {\n";
        for (auto& perVariant : perClass)
        {
            s << "    {\n";
            for (auto& row : perVariant)
            {
                s << "      {";
                for (size_t b = 0; b < row.size(); ++b)
                {
                    std::snprintf (buf, sizeof buf, "%.3f", row[b]);
                    std::string text = buf;
                    if (text == "-0.000")
                        text = "0.000";
                    s << ' ' << text << 'f' << (b + 1 < row.size() ? "," : "");
                }
                s << " },\n";
            }
            s << "    },\n";
        }
        s << "  },\n";
    }
    s << "};\n";
    return s.str();
}

int run (const Options& options)
{
    nam::activations::enableFastTanh(); // as the processor plays the models
    const auto grid = logGrid (30.0, 20000.0, 240);
    Measurements measured ((size_t) (classCount * variantCount * profileCount));
    if (! (options.reuse && options.cache.existsAsFile() && readCache (options.cache, grid, measured)))
    {
        measured = measure (options, grid);
        if (options.cache != juce::File())
            writeCache (options.cache, grid, measured);
    }

    // Targets: the fixed rows define the voicing the chain should have at their profiles.
    std::array<std::array<Curve, profileCount>, variantCount> target;
    const EqResponse eq48 (voicing::rateClasses[classOf48k], grid);
    for (auto& r : givenRows)
        target[(size_t) r.variant][(size_t) r.profile - 1] = plus (measured[index (classOf48k, r.variant, r.profile)], eq48.totalDb (r.gains));
    for (int v : { 0, 3 })
        for (int p = 2; p < profileCount; ++p)
        {
            const double t = (p - 1) / 8.0;
            auto& first = target[(size_t) v][0];
            auto& last = target[(size_t) v][profileCount - 1];
            Curve c (grid.size());
            for (size_t i = 0; i < grid.size(); ++i)
                c[i] = first[i] + t * (last[i] - first[i]);
            target[(size_t) v][(size_t) p - 1] = c;
        }
    for (int v : { 1, 2 })
        for (int p = 2; p <= profileCount; ++p)
        {
            const auto& trend = target[(size_t) trendFrom[v]];
            target[(size_t) v][(size_t) p - 1] = plus (target[(size_t) v][0], plus (trend[(size_t) p - 1], trend[0], -1.0));
        }

    // The prior: the fixed rows carried across the profiles the same way.
    auto prior = [&] (int v, int p) {
        Gains g {};
        const int from = given (v, profileCount) != nullptr ? v : trendFrom[v];
        const auto& a = given (from, 1)->gains;
        const auto& b = given (from, profileCount)->gains;
        const auto& first = given (v, 1)->gains;
        const double t = (p - 1) / 8.0;
        for (size_t k = 0; k < g.size(); ++k)
            g[k] = first[k] + t * (b[k] - a[k]);
        return g;
    };

    std::array<std::array<std::array<Gains, profileCount>, variantCount>, classCount> table {};
    std::vector<RowReport> reports;
    std::array<std::array<Curve, profileCount>, variantCount> chain48;
    const double priorWeight = 0.1;

    // The largest boost of a class stays in the boosted variant's top band at its low profiles:
    // every band of every other row is held below that of the boosted variant's profile 1.
    auto belowTheLargest = [] (FitProblem& pb, int v, int p, double largest) {
        if (! (v == boostedVariant && p <= 3))
            for (auto& h : pb.highest)
                h = std::min (h, largest - 0.001);
    };

    // 48 kHz: the fixed rows as given, every other row fitted to its target.
    const auto w48 = weights (grid, 50.0, 16000.0, 20000.0);
    const double largest48 = given (boostedVariant, 1)->gains[topBand];
    for (int v = 0; v < variantCount; ++v)
        for (int p = 1; p <= profileCount; ++p)
        {
            const auto& m = measured[index (classOf48k, v, p)];
            Gains g;
            if (const auto* r = given (v, p))
            {
                g = r->gains;
            }
            else
            {
                FitProblem pb;
                pb.desiredDb = plus (target[(size_t) v][(size_t) p - 1], m, -1.0);
                pb.weight = w48;
                pb.prior = pb.start = prior (v, p);
                pb.priorWeight = priorWeight;
                pb.freeLevel = true;
                belowTheLargest (pb, v, p, largest48);
                g = rounded (fitGains (eq48, pb));
            }
            table[classOf48k][(size_t) v][(size_t) p - 1] = g;
            if (classOf48k == options.explain[0] && v == options.explain[1] && p == options.explain[2])
                explainRow (grid, m, target[(size_t) v][(size_t) p - 1], eq48.totalDb (g), g);
            chain48[(size_t) v][(size_t) p - 1] = plus (m, eq48.totalDb (g));
            reports.push_back ({ classOf48k, v, p, compare (chain48[(size_t) v][(size_t) p - 1], target[(size_t) v][(size_t) p - 1], grid, 60.0, 10000.0, true), {} });
        }

    // Other classes: the chain at that rate should sound as the 48 kHz class does.
    for (int c = 0; c < classCount; ++c)
    {
        if (c == classOf48k)
            continue;
        const double rate = voicing::rateClasses[c];
        const EqResponse eq (rate, grid);
        const double high = std::min (16000.0, 0.45 * rate);
        const auto w = weights (grid, 60.0, high, high);
        // The boosted variant's profile 1 first: its top band bounds the others'.
        std::vector<std::pair<int, int>> rows { { boostedVariant, 1 } };
        for (int v = 0; v < variantCount; ++v)
            for (int p = 1; p <= profileCount; ++p)
                if (! (v == boostedVariant && p == 1))
                    rows.emplace_back (v, p);
        double largest = voicing::highestGainDb + 1.0;
        for (const auto& [v, p] : rows)
        {
            const auto& m = measured[index (c, v, p)];
            const auto& g48 = table[classOf48k][(size_t) v][(size_t) p - 1];
            const auto reference = plus (measured[index (classOf48k, v, p)], eq48.totalDb (g48));
            FitProblem pb;
            pb.desiredDb = plus (reference, m, -1.0);
            pb.weight = w;
            pb.prior = pb.start = g48;
            pb.priorWeight = priorWeight;
            belowTheLargest (pb, v, p, largest);
            auto g = fitGains (eq, pb);
            if (v == boostedVariant && p == 1 && c >= firstHighClass)
            {
                if (g[topBand] < voicing::highestGainDb - 1e-3)
                    std::printf ("class %.1f kHz, variant %d, profile 1: band %d fitted to %.3f dB, held at the top of the range\n",
                                 rate / 1000.0, v, topBand, g[topBand]);
                pb.start = g;
                pb.start[topBand] = voicing::highestGainDb;
                pb.fixed[topBand] = true;
                g = fitGains (eq, pb);
            }
            g = rounded (g);
            if (v == boostedVariant && p == 1)
                largest = g[topBand];
            table[(size_t) c][(size_t) v][(size_t) p - 1] = g;
            if (c == options.explain[0] && v == options.explain[1] && p == options.explain[2])
                explainRow (grid, m, target[(size_t) v][(size_t) p - 1], eq.totalDb (g), g);
            const auto chain = plus (m, eq.totalDb (g));
            reports.push_back ({ c, v, p, compare (chain, target[(size_t) v][(size_t) p - 1], grid, 60.0, 10000.0, true),
                                 compare (chain, reference, grid, 60.0, std::min (10000.0, high), false) });
        }
    }

    // Validation: the chain (model, adapter, voicing EQ) against the target voicing, 60 Hz to 10 kHz.
    std::printf ("chain response (model, adapter, voicing EQ) against the target voicing, 60 Hz - 10 kHz, level aside;\n"
                 "and against the 48 kHz class's chain (dB):\n");
    for (int c = 0; c < classCount; ++c)
    {
        double worst = 0.0, rms = 0.0, matchWorst = 0.0, matchRms = 0.0;
        int n = 0;
        for (auto& r : reports)
            if (r.c == c)
            {
                worst = std::max (worst, r.error.worst);
                rms += r.error.rms * r.error.rms;
                matchWorst = std::max (matchWorst, r.classMatch.worst);
                matchRms += r.classMatch.rms * r.classMatch.rms;
                ++n;
            }
        std::printf ("  %6.1f kHz: target rms %.3f, worst %.3f", voicing::rateClasses[c] / 1000.0, std::sqrt (rms / std::max (1, n)), worst);
        if (c != classOf48k)
            std::printf ("; 48 kHz class rms %.3f, worst %.3f", std::sqrt (matchRms / std::max (1, n)), matchWorst);
        std::printf ("\n");
    }
    std::sort (reports.begin(), reports.end(), [] (const RowReport& a, const RowReport& b) { return a.error.worst > b.error.worst; });
    std::printf ("worst rows:\n");
    for (size_t i = 0; i < std::min<size_t> (8, reports.size()); ++i)
    {
        const auto& r = reports[i];
        std::printf ("  %6.1f kHz variant %d profile %d: worst %.3f at %.0f Hz, rms %.3f\n", voicing::rateClasses[r.c] / 1000.0, r.v, r.p,
                     r.error.worst, r.error.worstHz, r.error.rms);
    }
    std::sort (reports.begin(), reports.end(), [] (const RowReport& a, const RowReport& b) { return a.classMatch.worst > b.classMatch.worst; });
    std::printf ("worst matches of the 48 kHz class:\n");
    for (size_t i = 0; i < std::min<size_t> (5, reports.size()); ++i)
    {
        const auto& r = reports[i];
        std::printf ("  %6.1f kHz variant %d profile %d: worst %.3f at %.0f Hz, rms %.3f\n", voicing::rateClasses[r.c] / 1000.0, r.v, r.p,
                     r.classMatch.worst, r.classMatch.worstHz, r.classMatch.rms);
    }

    double lo = 1e9, hi = -1e9;
    for (auto& perClass : table)
        for (auto& perVariant : perClass)
            for (auto& row : perVariant)
                for (double g : row)
                {
                    lo = std::min (lo, g);
                    hi = std::max (hi, g);
                }
    std::printf ("gains from %.3f to %.3f dB\n", lo, hi);

    std::ofstream f (options.out.getFullPathName().toStdString());
    f << tableSource (table);
    if (! f)
    {
        std::fprintf (stderr, "can't write %s\n", options.out.getFullPathName().toRawUTF8());
        return 1;
    }
    std::printf ("wrote %s\n", options.out.getFullPathName().toRawUTF8());
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    Options options;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String a (argv[i]);
        const juce::String next = i + 1 < argc ? juce::String (argv[i + 1]) : juce::String();
        auto file = [&] { ++i; return juce::File::getCurrentWorkingDirectory().getChildFile (next); };
        if (a == "--out") options.out = file();
        else if (a == "--cache") options.cache = file();
        else if (a == "--reuse") options.reuse = true;
        else if (a == "--seed") { options.seed = (uint64_t) next.getLargeIntValue(); ++i; }
        else if (a == "--takes") { options.takes = juce::jlimit (1, 20, next.getIntValue()); ++i; }
        else if (a == "--explain" && i + 3 < argc)
        {
            for (int k = 0; k < 3; ++k)
                options.explain[k] = juce::String (argv[i + 1 + k]).getIntValue();
            i += 3;
        }
        else if (a == "--threads") { options.threads = juce::jlimit (1, 64, next.getIntValue()); ++i; }
        else if (a == "--seconds") { options.seconds = juce::jlimit (2.0, 600.0, next.getDoubleValue()); ++i; }
        else
        {
            std::fprintf (stderr, "usage: korvex_voicing [--out FILE] [--threads N] [--seconds S] [--takes N] [--seed N] [--cache FILE] [--reuse]\n"
                                 "                      [--explain CLASS VARIANT PROFILE]\n");
            return 2;
        }
    }
    return run (options);
}
