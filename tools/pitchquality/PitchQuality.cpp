// Measures the pitch-shift engine on synthetic plucked notes and chords: the share of the wanted
// (shifted) partials against everything else after the pick, the time until the tracker locks on
// the note's period, octave errors, and the aliases of up-shifted high tones.
//   korvex_pitchquality [output.md]
// Deterministic: the same build gives the same table.
#include "PluckedCases.h"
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
using namespace korvex::pitchquality;

// One table cell's worth of findings for a case at one sample rate and shift; measure() fills it,
// cell() prints it and main() folds it into the summary.
struct Result
{
    double snrDb = 0.0;
    double lockMs = -1.0; // -1: never locked on a multiple of the period
    // Set by a lock further than 1 % from every whole multiple of the period, not just by octaves.
    // A lock on two periods doesn't set it, one on half a period does. Chords never set it.
    bool octaveError = false;
};

// Wanted partials against the rest, in Blackman-Harris frames after the pick.
double wantedShare (const std::vector<float>& y, double rate, const Case& c, double ratio, double from, double to)
{
    const double lowest = *std::min_element (c.notes.begin(), c.notes.end()) * ratio;
    // Twelve periods of the lowest shifted note put its harmonics at least 12/frameSeconds Hz
    // apart, while each wanted band is 9/frameSeconds wide. The remaining gap is where noise
    // between harmonics can be counted.
    const double frameSeconds = std::max (0.1, 12.0 / lowest);
    int order = 1;
    while ((1 << order) < frameSeconds * rate)
        ++order;
    // The FFT size is the next power of two, the window only spans length samples. At 48 kHz a 0.1
    // s frame is 4800 samples in an 8192-point transform, the rest being zero padding.
    const int size = 1 << order;
    const auto length = static_cast<int> (frameSeconds * rate);
    juce::dsp::FFT fft (order);
    // JUCE's frequency-only transform works in place and needs room for twice the FFT size.
    std::vector<float> buffer (static_cast<size_t> (2 * size));
    // A Blackman-Harris main lobe reaches 4 bins of the unpadded frame to each side, so 4.5 takes
    // it in with a little slack: 45 Hz for a 0.1 s frame. It has to follow length, not size,
    // because padding doesn't narrow the lobe.
    const double binHz = rate / size, halfWidth = 4.5 * rate / length;

    // The 6 kHz limit applies to the partial before shifting, the Nyquist limit after it. Energy
    // at a shifted partial left out here counts as unwanted unless it falls in another partial's
    // band.
    std::vector<double> partials;
    for (const double f : c.notes)
        for (int k = 1; k * f < std::min (6000.0, 0.45 * rate); ++k)
            if (k * f * ratio < 0.5 * rate)
                partials.push_back (k * f * ratio);
    // The binary search per bin below relies on this order; for chords the notes' series are
    // interleaved.
    std::sort (partials.begin(), partials.end());

    double wanted = 0.0, other = 0.0;
    // Frames overlap by half and must fit wholly inside the range. If none fits, both sums stay
    // zero and the result is minus infinity, so callers have to pass a range at least one frame
    // long.
    for (auto start = static_cast<size_t> (from * rate); start + static_cast<size_t> (length) <= std::min (y.size(), static_cast<size_t> (to * rate));
         start += static_cast<size_t> (length / 2))
    {
        // The previous frame's magnitudes are still in the buffer; clearing also supplies the zero
        // padding.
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
            // Finds the lowest partial not below the band's lower edge; if that one is also under
            // the upper edge, the bin is wanted. With a 45 Hz half width, a partial at 220 Hz
            // claims the bins from 175 to 265 Hz.
            const auto near = std::lower_bound (partials.begin(), partials.end(), f - halfWidth);
            (near != partials.end() && *near <= f + halfWidth ? wanted : other) += e;
        }
    }
    // Both sums carry the same FFT and window scaling, which cancels here. The floor avoids a
    // division by zero.
    return 10.0 * std::log10 (wanted / std::max (other, 1e-30));
}

Result measure (const Case& c, double rate, int semitones)
{
    const auto x = render (c, rate);
    PitchShiftEngine engine;
    engine.prepare (rate, 1);
    std::vector<float> y (x.size());
    Result r;
    // In samples, like the engine's period it is compared with: 110 Hz at 48 kHz gives about
    // 436.4.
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
            // For a true period of 436.4, a reading of 870 rounds to m = 2 and lies within 1 % of
            // 872.7, so it counts. A reading of 218.2 rounds to m = 1 and misses by half, so it
            // doesn't. The m >= 1 test rejects still shorter periods.
            const double m = std::round (engine.getPeriod() / period);
            const bool onMultiple = m >= 1.0 && std::abs (engine.getPeriod() - m * period) <= 0.01 * m * period;
            if (onMultiple && r.lockMs < 0.0)
                r.lockMs = 1000.0 * static_cast<double> (i - pick) / rate;
            // A lock off the period's multiples once the new note has been heard for a while.
            if (! onMultiple && ! c.chord && i > pick + static_cast<size_t> (0.1 * rate))
                r.octaveError = true;
        }
    }
    // The first 30 ms are left out so the change of note doesn't weigh on the share.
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
        // Only tones whose shifted frequency passes Nyquist are tested, as then any output is
        // unwanted. Up 7 semitones (ratio 1.498), 0.30 lands at 0.449 and is skipped, 0.35 lands
        // at 0.524 and is measured.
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
            // Skips the first 0.1 s of the 0.5 s tone, so the start-up isn't measured.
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
        // Taken before the sample is processed, so that comparing afterwards shows what this very
        // sample changed.
        const bool wasCrossfading = engine.isCrossfading(), wasLocked = engine.isLocked();
        const auto onsets = engine.getOnsetCount(), levelOnsets = engine.getLevelOnsetCount();
        engine.processSample (semitones, in, out);
        y[i] = out[0];
        // Both indices are converted before subtracting, since the time is negative during the
        // lead-in and an unsigned difference would wrap.
        const double ms = 1000.0 * (static_cast<double> (i) - static_cast<double> (pick)) / rate;
        const bool onset = engine.getOnsetCount() != onsets || engine.getLevelOnsetCount() != levelOnsets;
        // Besides the regular 5 ms grid, a line is printed at once for a starting crossfade, a
        // lock gained or lost, or an onset, so short events between grid points still show.
        if (i % static_cast<size_t> (0.005 * rate) == 0 || (engine.isCrossfading() && ! wasCrossfading) || engine.isLocked() != wasLocked || onset)
            std::printf ("%8.1f ms %s period/T %.4f candidate/T %.4f head %.0f%s%s%s\n", ms, engine.isLocked() ? "locked" : "free  ",
                         engine.getPeriod() / period, engine.getCandidatePeriod() / period, engine.headDistance (engine.getActiveHead()),
                         engine.isCrossfading() && ! wasCrossfading ? " JUMP" : "", engine.getOnsetCount() != onsets ? " ONSET" : "",
                         engine.getLevelOnsetCount() != levelOnsets ? " LEVEL-ONSET" : "");
    }
    // The range passed on runs past the printed 0.1 s by 12 shifted periods of the first note,
    // because low notes need a frame longer than 0.1 s. Neighbouring figures therefore share some
    // signal.
    for (double t = pickTime + 0.03; t + 0.1 <= pickTime + noteLength; t += 0.1)
        std::printf ("share %.2f..%.2f s: %.1f dB\n", t - pickTime, t - pickTime + 0.1,
                     wantedShare (y, rate, c, std::pow (2.0, semitones / 12.0), t, t + 0.1 + 12.0 / (c.notes[0] * std::pow (2.0, semitones / 12.0))));
    return 0;
}

int main (int argc, char** argv)
{
    // Trace mode takes the case index, rate and semitones. With any other argument count the full
    // table is made and the first argument, if present, is the output path.
    if (argc == 5 && std::string (argv[1]) == "--trace")
        return trace (static_cast<size_t> (std::atoi (argv[2])), std::atof (argv[3]), std::atoi (argv[4]));
    const int shifts[] { -12, -5, -1, 1, 7, 12 };
    std::ostringstream md;
    md << "# Pitch-shift quality\n\nMade by `korvex_pitchquality` (tools/pitchquality). Each case is a synthetic plucked note or chord "
          "picked 0.4 s after a lead-in a whole tone lower. A cell is the wanted partials' share in dB (shifted partials of the note "
          "against everything else, from 30 ms after the pick to the end of the note) / the time in ms from the pick until the tracker "
          "locks on a multiple of the note's period (chords: of the lowest note's); — never locked; ✗ a lock off the period.\n";

    // Starting values lie beyond any expected reading, so the first measurement replaces them.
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
                // Chords appear in the table but stay out of the summary, whose figures are for
                // single notes.
                if (! c.chord)
                {
                    worstNoteSnr = std::min (worstNoteSnr, r.snrDb);
                    // Notes that never locked are counted apart, as their -1 is no time and would
                    // hide in the maximum.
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
                // Down-shifts don't push tones past Nyquist; the empty cell keeps the columns
                // aligned.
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
