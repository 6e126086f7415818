#pragma once

// Synthetic plucked notes and chords for measuring the pitch-shift engine: each case is picked
// after a lead-in a whole tone lower that is damped at the pick, with a short scrape at each pick.
// Deterministic (a fixed seed).
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace korvex::pitchquality
{
inline constexpr double pi = 3.14159265358979323846;

struct Case
{
    const char* name;
    std::vector<double> notes; // fundamentals in Hz
    bool chord;
};

inline double midi (int note) { return 440.0 * std::pow (2.0, (note - 69) / 12.0); }

inline std::vector<Case> cases()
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

inline constexpr double leadStart = 0.05, pickTime = 0.45, noteLength = 1.2;
inline constexpr float peak = 0.3f;

// One plucked string: decaying harmonics with a pickup roll-off and the comb of the pick position.
inline void addString (std::vector<float>& out, double rate, double f0, double start, double end, std::mt19937& rng, double gain)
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

inline std::vector<float> render (const Case& c, double rate)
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
} // namespace korvex::pitchquality
