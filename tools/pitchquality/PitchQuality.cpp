// Measures the pitch-shift engine on synthetic plucked notes and chords: the share of the wanted
// (shifted) partials against everything else after the pick, the time until the tracker locks on
// the note's period, octave errors, and the aliases of up-shifted high tones.
//   korvex_pitchquality [output.md]
// Deterministic: the same build gives the same table.
#include "dsp/pitch/PitchShiftEngine.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;

struct Case
{
    const char* name;
    std::vector<double> notes; // fundamentals in Hz
    bool chord;
};

double midi (int note) { return 440.0 * std::pow (2.0, (note - 69) / 12.0); }

std::vector<Case> cases()
{
    return {
        { "B1 (low B)", { midi (35) }, false },
        { "E2 (low E)", { midi (40) }, false },
        { "A2", { midi (45) }, false },
        { "D3", { midi (50) }, false },
        { "G3", { midi (55) }, false },
        { "B3", { midi (59) }, false },
        { "E4 (high E)", { midi (64) }, false },
        { "E5 (12th fret)", { midi (76) }, false },
        { "E5 power chord", { midi (40), midi (47), midi (52) }, true },
        { "A5 power chord", { midi (45), midi (52), midi (57) }, true },
        { "E major open", { midi (40), midi (47), midi (52), midi (56), midi (59), midi (64) }, true },
        { "C major open", { midi (48), midi (52), midi (55), midi (60), midi (64) }, true },
    };
}

constexpr double leadStart = 0.05, pickTime = 0.45, noteLength = 1.2;
constexpr float peak = 0.3f;

// One plucked string: decaying harmonics with a pickup roll-off and the comb of the pick position.
void addString (std::vector<float>& out, double rate, double f0, double start, double end, std::mt19937& rng, double gain)
{
    std::uniform_real_distribution<double> phase (0.0, 2.0 * pi);
    const double top = std::min (6000.0, 0.45 * rate);
    const auto first = static_cast<size_t> (start * rate), last = std::min (out.size(), static_cast<size_t> (end * rate));
    for (int k = 1; k * f0 < top; ++k)
    {
        const double f = k * f0;
        const double a = gain / k * std::abs (std::sin (pi * k * 0.13)) / std::sqrt (1.0 + std::pow (f / 2500.0, 4.0));
        const double tau = 1.6 / (1.0 + f / 1200.0);
        const double ph = phase (rng);
        for (size_t i = first; i < last; ++i)
        {
            const double t = static_cast<double> (i) / rate - start;
            const double attack = t < 0.001 ? 0.5 - 0.5 * std::cos (pi * t / 0.001) : 1.0;
            const double release = end - t - start < 0.005 ? std::max (0.0, (end - start - t) / 0.005) : 1.0;
            out[i] += static_cast<float> (a * attack * release * std::exp (-t / tau) * std::sin (2.0 * pi * f * t + ph));
        }
    }
}

std::vector<float> render (const Case& c, double rate)
{
    std::vector<float> x (static_cast<size_t> ((pickTime + noteLength) * rate), 0.0f);
    std::mt19937 rng (7);
    const double gain = 1.0 / std::sqrt (static_cast<double> (c.notes.size()));
    for (const double f : c.notes) // the lead-in: the same shape a whole tone lower, damped at the pick
        addString (x, rate, f * std::pow (2.0, -2.0 / 12.0), leadStart, pickTime, rng, gain);
    for (const double f : c.notes)
        addString (x, rate, f, pickTime, pickTime + noteLength, rng, gain);
    // The pick's scrape: 3 ms of decaying, differentiated noise at each pick.
    std::uniform_real_distribution<double> noise (-1.0, 1.0);
    for (const double at : { leadStart, pickTime })
    {
        double previous = 0.0;
        for (size_t i = 0; i < static_cast<size_t> (0.003 * rate); ++i)
        {
            const double v = noise (rng);
            x[static_cast<size_t> (at * rate) + i] += static_cast<float> (0.15 * (v - previous) * std::exp (-static_cast<double> (i) / (0.0008 * rate)));
            previous = v;
        }
    }
    float top = 0.0f;
    for (const float v : x)
        top = std::max (top, std::abs (v));
    for (auto& v : x)
        v *= peak / top;
    return x;
}

struct Result
{
    double snrDb = 0.0;
    double lockMs = -1.0; // -1: never locked on a multiple of the period
    bool octaveError = false;
};

// Wanted partials against the rest, in Blackman-Harris frames after the pick.
double wantedShare (const std::vector<float>& y, double rate, const Case& c, double ratio, double from, double to)
{
    const double lowest = *std::min_element (c.notes.begin(), c.notes.end()) * ratio;
    const double frameSeconds = std::max (0.1, 12.0 / lowest);
    int order = 1;
    while ((1 << order) < frameSeconds * rate)
        ++order;
    const int size = 1 << order;
    const auto length = static_cast<int> (frameSeconds * rate);
    juce::dsp::FFT fft (order);
    std::vector<float> buffer (static_cast<size_t> (2 * size));
    const double binHz = rate / size, halfWidth = 4.5 * rate / length;

    std::vector<double> partials;
    for (const double f : c.notes)
        for (int k = 1; k * f < std::min (6000.0, 0.45 * rate); ++k)
            if (k * f * ratio < 0.5 * rate)
                partials.push_back (k * f * ratio);
    std::sort (partials.begin(), partials.end());

    double wanted = 0.0, other = 0.0;
    for (auto start = static_cast<size_t> (from * rate); start + static_cast<size_t> (length) <= std::min (y.size(), static_cast<size_t> (to * rate));
         start += static_cast<size_t> (length / 2))
    {
        std::fill (buffer.begin(), buffer.end(), 0.0f);
        for (int i = 0; i < length; ++i)
        {
            const double p = 2.0 * pi * i / (length - 1);
            const double w = 0.35875 - 0.48829 * std::cos (p) + 0.14128 * std::cos (2 * p) - 0.01168 * std::cos (3 * p);
            buffer[static_cast<size_t> (i)] = static_cast<float> (w * y[start + static_cast<size_t> (i)]);
        }
        fft.performFrequencyOnlyForwardTransform (buffer.data(), true);
        for (int k = 0; k <= size / 2; ++k)
        {
            const double f = k * binHz;
            const double e = static_cast<double> (buffer[static_cast<size_t> (k)]) * buffer[static_cast<size_t> (k)];
            const auto near = std::lower_bound (partials.begin(), partials.end(), f - halfWidth);
            (near != partials.end() && *near <= f + halfWidth ? wanted : other) += e;
        }
    }
    return 10.0 * std::log10 (wanted / std::max (other, 1e-30));
}

Result measure (const Case& c, double rate, int semitones)
{
    const auto x = render (c, rate);
    PitchShiftEngine engine;
    engine.prepare (rate, 1);
    std::vector<float> y (x.size());
    Result r;
    const double period = rate / *std::min_element (c.notes.begin(), c.notes.end());
    const auto pick = static_cast<size_t> (pickTime * rate);
    for (size_t i = 0; i < x.size(); ++i)
    {
        const float in[2] { x[i], 0.0f };
        float out[2];
        engine.processSample (semitones, in, out);
        y[i] = out[0];
        if (i >= pick && engine.isLocked())
        {
            const double m = std::round (engine.getPeriod() / period);
            const bool onMultiple = m >= 1.0 && std::abs (engine.getPeriod() - m * period) <= 0.01 * m * period;
            if (onMultiple && r.lockMs < 0.0)
                r.lockMs = 1000.0 * static_cast<double> (i - pick) / rate;
            // A lock off the period's multiples once the new note has been heard for a while.
            if (! onMultiple && ! c.chord && i > pick + static_cast<size_t> (0.1 * rate))
                r.octaveError = true;
        }
    }
    r.snrDb = wantedShare (y, rate, c, std::pow (2.0, semitones / 12.0), pickTime + 0.03, pickTime + noteLength);
    return r;
}

// Output power of high sines that fold when shifted up, relative to the input's, in dB.
double aliasDb (double rate, int semitones)
{
    const double ratio = std::pow (2.0, semitones / 12.0);
    double worst = -300.0;
    for (const double share : { 0.30, 0.35, 0.40, 0.45, 0.48 })
    {
        const double f = share * rate;
        if (f * ratio <= 0.5 * rate)
            continue;
        PitchShiftEngine engine;
        engine.prepare (rate, 1);
        const auto n = static_cast<size_t> (0.5 * rate);
        double in2 = 0.0, out2 = 0.0;
        for (size_t i = 0; i < n; ++i)
        {
            const float in[2] { static_cast<float> (peak * std::sin (2.0 * pi * f * static_cast<double> (i) / rate)), 0.0f };
            float out[2];
            engine.processSample (semitones, in, out);
            if (i > n / 5)
            {
                in2 += static_cast<double> (in[0]) * in[0];
                out2 += static_cast<double> (out[0]) * out[0];
            }
        }
        worst = std::max (worst, 10.0 * std::log10 (std::max (out2, 1e-30) / in2));
    }
    return worst;
}

std::string cell (const Result& r)
{
    char text[64];
    if (r.lockMs < 0.0)
        std::snprintf (text, sizeof text, "%.1f / — ", r.snrDb);
    else
        std::snprintf (text, sizeof text, "%.1f / %.0f", r.snrDb, r.lockMs);
    return std::string (text) + (r.octaveError ? " ✗" : "");
}
} // namespace

// Prints the tracker's state every 5 ms and the wanted share per 100 ms after the pick, for one case.
int trace (size_t index, double rate, int semitones)
{
    const auto c = cases().at (index);
    const auto x = render (c, rate);
    PitchShiftEngine engine;
    engine.prepare (rate, 1);
    std::vector<float> y (x.size());
    const double period = rate / *std::min_element (c.notes.begin(), c.notes.end());
    const auto pick = static_cast<size_t> (pickTime * rate);
    for (size_t i = 0; i < x.size(); ++i)
    {
        const float in[2] { x[i], 0.0f };
        float out[2];
        const bool wasCrossfading = engine.isCrossfading(), wasLocked = engine.isLocked();
        const auto onsets = engine.getOnsetCount(), levelOnsets = engine.getLevelOnsetCount();
        engine.processSample (semitones, in, out);
        y[i] = out[0];
        const double ms = 1000.0 * (static_cast<double> (i) - static_cast<double> (pick)) / rate;
        const bool onset = engine.getOnsetCount() != onsets || engine.getLevelOnsetCount() != levelOnsets;
        if (i % static_cast<size_t> (0.005 * rate) == 0 || (engine.isCrossfading() && ! wasCrossfading) || engine.isLocked() != wasLocked || onset)
            std::printf ("%8.1f ms %s period/T %.4f candidate/T %.4f head %.0f%s%s%s\n", ms, engine.isLocked() ? "locked" : "free  ",
                         engine.getPeriod() / period, engine.getCandidatePeriod() / period, engine.headDistance (engine.getActiveHead()),
                         engine.isCrossfading() && ! wasCrossfading ? " JUMP" : "", engine.getOnsetCount() != onsets ? " ONSET" : "",
                         engine.getLevelOnsetCount() != levelOnsets ? " LEVEL-ONSET" : "");
    }
    for (double t = pickTime + 0.03; t + 0.1 <= pickTime + noteLength; t += 0.1)
        std::printf ("share %.2f..%.2f s: %.1f dB\n", t - pickTime, t - pickTime + 0.1,
                     wantedShare (y, rate, c, std::pow (2.0, semitones / 12.0), t, t + 0.1 + 12.0 / (c.notes[0] * std::pow (2.0, semitones / 12.0))));
    return 0;
}

int main (int argc, char** argv)
{
    if (argc == 5 && std::string (argv[1]) == "--trace")
        return trace (static_cast<size_t> (std::atoi (argv[2])), std::atof (argv[3]), std::atoi (argv[4]));
    const int shifts[] { -12, -5, -1, 1, 7, 12 };
    std::ostringstream md;
    md << "# Pitch-shift quality\n\nMade by `korvex_pitchquality` (tools/pitchquality). Each case is a synthetic plucked note or chord "
          "picked 0.4 s after a lead-in a whole tone lower. A cell is the wanted partials' share in dB (shifted partials of the note "
          "against everything else, from 30 ms after the pick to the end of the note) / the time in ms from the pick until the tracker "
          "locks on a multiple of the note's period (chords: of the lowest note's); — never locked; ✗ a lock off the period.\n";

    double worstNoteSnr = 1e9, worstLock = 0.0, worstAlias = -300.0;
    int octaveErrors = 0, unlockedNotes = 0;
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        md << "\n## " << rate / 1000.0 << " kHz\n\n| case |";
        for (const int s : shifts)
            md << ' ' << (s > 0 ? "+" : "") << s << " st |";
        md << "\n|---|";
        for (size_t i = 0; i < std::size (shifts); ++i)
            md << "---|";
        md << '\n';
        for (const auto& c : cases())
        {
            md << "| " << c.name << " |";
            for (const int s : shifts)
            {
                const auto r = measure (c, rate, s);
                md << ' ' << cell (r) << " |";
                if (! c.chord)
                {
                    worstNoteSnr = std::min (worstNoteSnr, r.snrDb);
                    if (r.lockMs < 0.0)
                        ++unlockedNotes;
                    else
                        worstLock = std::max (worstLock, r.lockMs);
                    octaveErrors += r.octaveError ? 1 : 0;
                }
            }
            md << '\n';
        }
        md << "| aliases of high sines (dB) |";
        for (const int s : shifts)
        {
            if (s > 0)
            {
                const double a = aliasDb (rate, s);
                worstAlias = std::max (worstAlias, a);
                char text[32];
                std::snprintf (text, sizeof text, " %.1f |", a);
                md << text;
            }
            else
            {
                md << " |";
            }
        }
        md << '\n';
    }
    char summary[400];
    std::snprintf (summary, sizeof summary,
                   "\nSingle notes: worst wanted share %.1f dB, slowest lock %.0f ms, %d never locked, %d octave errors. "
                   "Worst up-shift alias %.1f dB.\n",
                   worstNoteSnr, worstLock, unlockedNotes, octaveErrors, worstAlias);
    md << summary;

    std::fputs (md.str().c_str(), stdout);
    if (argc > 1)
        std::ofstream (argv[1]) << md.str();
    return 0;
}
