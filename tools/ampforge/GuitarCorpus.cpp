/*
 * Synthesises guitar-like test audio from a seed, so no recordings are needed. A random sequence
 * of phrases, chords, muted riffs, bends, sweeps and noise bursts is added into one buffer, then
 * filtered like a pickup and scaled. The tones part is built separately from steady sines, stepped
 * sweeps and quiet stretches of the same guitar. All random choices come from one generator in
 * sequence, so adding, removing or reordering a draw changes everything after it.
 */
#include "GuitarCorpus.h"

#include "AmpFilters.h"

#include <algorithm>
#include <cmath>

namespace ampforge
{
namespace
{
constexpr double fs = GuitarCorpus::sampleRate;
constexpr double pi = 3.14159265358979323846;

// Open strings E2 A2 D3 G3 B3 E4 as MIDI notes.
constexpr int openStrings[6] = { 40, 45, 50, 55, 59, 64 };

// Note 69 is 440 Hz, and 12 notes double it. The low E, note 40, comes to 82.4 Hz.
double midiToHz (double m) { return 440.0 * std::pow (2.0, (m - 69.0) / 12.0); }

// The first four fields are filled by position at the call sites, so their order matters.
struct Pluck
{
    double note;       // MIDI note
    double velocity;   // 0..1
    double start;      // seconds
    double length;     // seconds until damped
    double bend = 0;   // semitones reached at the bend's top
    double bendAt = 0; // seconds after start
    bool muted = false;
    double pickPos = 0.2, pickupPos = 0.12;
};

// Extended Karplus-Strong string with fractional, time-varying delay.
void renderPluck (const Pluck& p, Random& rng, std::vector<double>& out)
{
    const size_t start = (size_t) (p.start * fs);
    // This test must precede the subtraction below, which is unsigned and would wrap for a start
    // past the end.
    if (start >= out.size())
        return;
    const double f0 = midiToHz (p.note);
    // The string is followed a little past its damping point so that it fades instead of stopping
    // dead.
    const size_t ringSamples = std::min (out.size() - start, (size_t) ((p.length + (p.muted ? 0.05 : 0.25)) * fs));
    const size_t damp = (size_t) (p.length * fs);

    // Room for a period down to 30 Hz. The lowest note used is 82 Hz and bends only go up, so the
    // line is long enough.
    const size_t maxDelay = (size_t) (fs / 30.0) + 4;
    std::vector<double> line (maxDelay, 0.0);
    size_t w = 0;

    // Excitation: a noise burst one period long, brighter for harder picks,
    // combed by the pick position.
    const size_t period = (size_t) (fs / f0);
    std::vector<double> burst (period);
    const double brightness = 0.25 + 0.7 * p.velocity;
    double lp = 0;
    for (auto& b : burst)
    {
        lp += brightness * (rng.bipolar() - lp);
        b = lp;
    }
    const size_t pickOffset = std::max<size_t> (1, (size_t) (p.pickPos * (double) period));
    // Runs backwards so that the subtracted sample has not been combed yet. Forwards, the comb
    // would feed on its own output.
    for (size_t i = burst.size(); i-- > pickOffset;)
        burst[i] -= burst[i - pickOffset];

    const double decaySeconds = p.muted ? 0.12 : 2.5 + 2.0 * rng.uniform() - p.note * 0.02;
    // Gain for one trip round the loop that leaves 0.001, or -60 dB, after decaySeconds, with f0
    // trips a second. For 2 s at 100 Hz it is 0.001 to the power 1 / 200, about 0.966. The loop's
    // low-pass makes high harmonics die sooner.
    const double loopGain = std::pow (0.001, 1.0 / (std::max (0.1, decaySeconds) * f0));
    const double loopBright = p.muted ? 0.25 : 0.45 + 0.4 * p.velocity;
    double loopState = 0;

    const size_t pickupOffset = std::max<size_t> (1, (size_t) (p.pickupPos * (double) period));
    std::vector<double> pickupHistory (pickupOffset + 1, 0.0);
    size_t ph = 0;
    const double amp = 0.08 + 0.92 * p.velocity * p.velocity;

    for (size_t n = 0; n < ringSamples; ++n)
    {
        const double t = (double) n / fs;
        double semis = 0;
        // The bend climbs in a straight line over 0.15 s and then holds.
        if (p.bend != 0 && t > p.bendAt)
            semis = p.bend * std::min (1.0, (t - p.bendAt) / 0.15);
        // A higher pitch means a shorter delay. The clamp keeps the read point at least two
        // samples behind the write point and inside the line.
        const double delay = std::clamp (fs / (f0 * std::pow (2.0, semis / 12.0)) - 0.5, 2.0, (double) maxDelay - 2);
        // Adding maxDelay keeps the position positive before it is cast to an unsigned type.
        const double rp = (double) w + (double) maxDelay - delay;
        const size_t i0 = (size_t) rp % maxDelay, i1 = (i0 + 1) % maxDelay;
        const double frac = rp - std::floor (rp);
        double y = line[i0] * (1 - frac) + line[i1] * frac;

        double g = loopGain;
        // This loss applies once per trip round the loop, not once per second, so high notes stop
        // faster than low ones.
        if (n > damp)
            g *= 0.985; // fret hand lets go
        loopState += loopBright * (y - loopState);
        double fed = g * loopState;
        // The burst enters during the first period only; after that the string lives on its own
        // feedback.
        if (n < burst.size())
            fed += amp * burst[n];
        line[w] = fed;
        w = (w + 1) % maxDelay;

        // Pickup sees the string at its position: difference of two taps.
        pickupHistory[ph] = y;
        // In a ring of pickupOffset + 1 entries, the slot after the newest is the oldest, exactly
        // pickupOffset samples back.
        const double older = pickupHistory[(ph + 1) % pickupHistory.size()];
        ph = (ph + 1) % pickupHistory.size();
        out[start + n] += y - 0.7 * older;
    }
}

void renderSweep (double start, double length, double level, std::vector<double>& out)
{
    const size_t s0 = (size_t) (start * fs);
    // The inner minimum makes the room zero when the start lies past the end, where a plain
    // unsigned subtraction would wrap.
    const size_t n = std::min (out.size() - std::min (out.size(), s0), (size_t) (length * fs));
    const double f1 = 40.0, f2 = 12000.0, k = std::log (f2 / f1);
    for (size_t i = 0; i < n; ++i)
    {
        const double t = (double) i / fs;
        // Integral of a frequency rising exponentially from f1 to f2, so each octave takes the
        // same time. The fade below gives 20 ms ramps that avoid clicks at both ends.
        const double phase = 2 * pi * f1 * length / k * (std::exp (t / length * k) - 1.0);
        const double fade = std::min ({ 1.0, t / 0.02, (length - t) / 0.02 });
        out[s0 + i] += level * fade * std::sin (phase);
    }
}

void renderNoise (double start, double length, double level, Random& rng, std::vector<double>& out)
{
    const size_t s0 = (size_t) (start * fs);
    const size_t n = std::min (out.size() - std::min (out.size(), s0), (size_t) (length * fs));
    double b0 = 0, b1 = 0, b2 = 0;
    for (size_t i = 0; i < n; ++i)
    {
        const double white = rng.bipolar();
        // Pinkish noise from three leaky integrators.
        b0 = 0.99765 * b0 + white * 0.0990460;
        b1 = 0.96300 * b1 + white * 0.2965164;
        b2 = 0.57000 * b2 + white * 1.0526913;
        const double t = (double) i / fs;
        // A fast 5 ms attack and a slower 50 ms release.
        const double env = std::min ({ 1.0, t / 0.005, (length - t) / 0.05 });
        out[s0 + i] += level * env * 0.25 * (b0 + b1 + b2 + white * 0.1848);
    }
}

int fretted (Random& rng, int string, int lowFret, int highFret) { return openStrings[string] + rng.integer (lowFret, highFret); }

} // namespace

double GuitarCorpus::seconds (Part part)
{
    switch (part)
    {
        case Part::training: return 150.0;
        case Part::validation: return 20.0;
        case Part::check: return 3.0;
        case Part::reference: return 10.0;
        case Part::tones: return 120.0;
    }
    // Reached only for a value outside the cases above.
    return 0.0;
}

std::vector<float> GuitarCorpus::generate (uint64_t seed, Part part)
{
    // Each part draws from its own stream, so the parts never share material.
    const uint64_t stream = seed * 1000003ull + (uint64_t) part * 7919ull + 17ull;
    // The mixed stream number is passed on, not the seed, so calling generateTones directly with
    // the same seed gives different audio.
    if (part == Part::tones)
        return generateTones (stream);
    return generate (stream, seconds (part));
}

std::vector<float> GuitarCorpus::generateTones (uint64_t seed, std::vector<Tone>* tones)
{
    // 62 s of steady sines (50 Hz - 12 kHz, -42 ... -3 dBFS peak), 28 s of slow sweeps at
    // several levels, 30 s of the guitar played softly (-12 and -22 dB).
    Random rng (seed);
    const size_t total = (size_t) (seconds (Part::tones) * fs);
    std::vector<float> out (total, 0.0f);
    size_t at = 0;
    const size_t toneLength = (size_t) (0.62 * fs), fade = (size_t) (0.01 * fs), gap = (size_t) (0.03 * fs);
    // A slot takes 0.65 s, so 95 tones fit and end at 61.75 s. With the sweeps and guitar the
    // parts reach about 119.75 s, and the rest of the buffer stays silent.
    while (at + toneLength + gap < (size_t) (62.0 * fs))
    {
        // Spreads the tones evenly over octaves: a draw of 0.5 gives 50 * sqrt (240), about 775
        // Hz.
        const double hz = 50.0 * std::pow (240.0, rng.uniform());
        const double peak = std::pow (10.0, rng.uniform (-42.0, -3.0) / 20.0);
        const double phase0 = 2 * pi * rng.uniform();
        for (size_t i = 0; i < toneLength; ++i)
        {
            const double env = std::min ({ 1.0, (double) i / (double) fade, (double) (toneLength - 1 - i) / (double) fade });
            out[at + i] = (float) (peak * env * std::sin (phase0 + 2 * pi * hz * (double) i / fs));
        }
        // Records only the steady middle, without the two fades, so a measurement over that span
        // sees constant amplitude.
        if (tones != nullptr)
            tones->push_back ({ at + fade, toneLength - 2 * fade, hz });
        at += toneLength + gap;
    }
    std::vector<double> sweeps ((size_t) (28.0 * fs) + 1, 0.0);
    // Eight sweeps start 3.5 s apart and last 3.4 s, leaving a short gap, with levels from -40 to
    // -5 dB in 5 dB steps.
    for (int k = 0; k < 8; ++k)
        renderSweep (k * 3.5, 3.4, std::pow (10.0, (-40.0 + 5.0 * k) / 20.0), sweeps);
    for (size_t i = 0; i < sweeps.size() && at + i < total; ++i)
        out[at + i] = (float) sweeps[i];
    at += sweeps.size();
    for (double db : { -12.0, -22.0 })
    {
        // The 15.0 selects the overload that takes a length, and each stretch gets its own seed,
        // so the two are different performances.
        const auto soft = generate (rng.next(), 15.0);
        for (size_t i = 0; i < soft.size() && at + i < total; ++i)
            out[at + i] = (float) (std::pow (10.0, db / 20.0) * soft[i]);
        at += soft.size();
    }
    return out;
}

std::vector<float> GuitarCorpus::generate (uint64_t seed, double length)
{
    Random rng (seed);
    std::vector<double> mix ((size_t) (length * fs) + 1, 0.0);
    double t = 0.05;
    // No event starts in the last 0.3 s. One that runs over the end is cut by its renderer.
    while (t < length - 0.3)
    {
        const double kind = rng.uniform();
        // An exponent below 1 favours harder playing: a draw of 0.5 becomes 0.62.
        const double velocity = std::pow (rng.uniform(), 0.7);
        if (kind < 0.30) // single notes, a short phrase
        {
            const int notes = rng.integer (2, 6);
            for (int i = 0; i < notes; ++i)
            {
                Pluck p { (double) fretted (rng, rng.integer (0, 5), 0, 15), std::clamp (velocity + 0.2 * rng.bipolar(), 0.05, 1.0), t,
                          rng.uniform (0.12, 0.6) };
                p.pickPos = rng.uniform (0.08, 0.3);
                renderPluck (p, rng, mix);
                // Moves on by 60 to 100 percent of the note, so neighbours often overlap as on a
                // real instrument.
                t += p.length * rng.uniform (0.6, 1.0);
            }
        }
        else if (kind < 0.55) // chord, strummed down or up
        {
            const int root = rng.integer (0, 10);
            const bool power = rng.uniform() < 0.5;
            // Semitones above the root on the low E string. A root of 3 gives notes 43, 50 and 55
            // for a power chord; the full chord adds the major third at 16.
            const int shape[6] = { 0, 7, 12, power ? 12 : 16, power ? 19 : 19, power ? 24 : 24 };
            const int strings = power ? rng.integer (2, 3) : rng.integer (4, 6);
            const double strum = rng.uniform (0.004, 0.03);
            const double hold = rng.uniform (0.3, 1.6);
            const bool up = rng.uniform() < 0.3;
            for (int s = 0; s < strings; ++s)
            {
                // An upstroke starts from the highest string. The strum time then staggers the
                // strings in this order.
                const int idx = up ? strings - 1 - s : s;
                Pluck p { (double) (openStrings[0] + root + shape[idx]), std::clamp (velocity * rng.uniform (0.8, 1.0), 0.05, 1.0),
                          t + s * strum, hold };
                p.pickPos = rng.uniform (0.1, 0.25);
                renderPluck (p, rng, mix);
            }
            t += hold + rng.uniform (0.0, 0.2);
        }
        else if (kind < 0.72) // palm-muted riff
        {
            const int root = fretted (rng, rng.integer (0, 1), 0, 7);
            const int hits = rng.integer (4, 12);
            const double step = rng.uniform (0.09, 0.2);
            for (int i = 0; i < hits; ++i)
            {
                // Damping starts at nine tenths of the step, just before the next hit. About a
                // fifth of the hits jump up seven semitones.
                Pluck p { (double) (root + (rng.uniform() < 0.2 ? 7 : 0)), std::clamp (velocity + 0.15 * rng.bipolar(), 0.1, 1.0), t, step * 0.9 };
                p.muted = true;
                p.pickPos = rng.uniform (0.05, 0.12);
                renderPluck (p, rng, mix);
                t += step;
            }
        }
        else if (kind < 0.85) // bend
        {
            Pluck p { (double) fretted (rng, rng.integer (2, 5), 5, 15), std::clamp (velocity, 0.2, 1.0), t, rng.uniform (0.6, 1.5) };
            p.bend = rng.uniform() < 0.6 ? 2.0 : 1.0;
            // The latest bend starts at 0.3 s and tops out at 0.45 s, before the shortest note is
            // damped at 0.6 s.
            p.bendAt = rng.uniform (0.05, 0.3);
            renderPluck (p, rng, mix);
            t += p.length + 0.1;
        }
        else if (kind < 0.93) // sweep
        {
            const double len = rng.uniform (0.8, 2.0);
            renderSweep (t, len, std::pow (10.0, rng.uniform (-30.0, -8.0) / 20.0), mix);
            t += len + 0.05;
        }
        else // noise burst
        {
            const double len = rng.uniform (0.1, 0.6);
            renderNoise (t, len, std::pow (10.0, rng.uniform (-36.0, -10.0) / 20.0), rng, mix);
            t += len + 0.05;
        }
        t += rng.uniform (0.0, 0.15);
    }

    // Pickup resonance and the cable's load, then a typical DI level.
    Biquad resonance = Biquad::lowPass (fs, 4200.0, 1.8);
    OnePole hum = OnePole::highPass (fs, 30.0);
    std::vector<float> out (mix.size());
    for (size_t i = 0; i < mix.size(); ++i)
        out[i] = (float) (0.22 * resonance.process (hum.process (mix[i])));
    // Dense passages can exceed the range after scaling; they are flattened at 0.98 to stay below
    // full scale.
    for (auto& v : out)
        v = std::clamp (v, -0.98f, 0.98f);
    return out;
}

} // namespace ampforge
