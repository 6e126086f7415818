/*
 * Estimates the pitch of the input and publishes it as frequency, note and cents. `process` mixes
 * the channels to mono, low-passes and decimates them into a ring, and once a hop copies the ring
 * in time order to `work` for `detectPitch`. That method looks for the lag at which the window
 * best matches itself. `prepare` sizes the buffers and must come before `process`; clearing the
 * `running` flag makes the next block start from an empty ring.
 */
#include "dsp/TunerDetector.h"

#include <JuceHeader.h>

#include <algorithm>
#include <cmath>

void TunerDetector::prepare (double fs)
{
    // Rounded down, so the reduced rate does not fall below 12 kHz when the host's is above it:
    // 48000 gives 4 and 12000 Hz, 44100 gives 3 and 14700 Hz.
    decimation = std::max (1, static_cast<int> (fs / 12000.0));
    rate = fs / decimation;

    const double fc = std::min (0.2 * fs, 1800.0);
    const double K = 1.0 / std::tan (juce::MathConstants<double>::pi * fc / fs);
    // The damping terms (1/Q) of the two sections of a fourth-order Butterworth low-pass, which
    // keeps content above the reduced Nyquist frequency from folding into the pitch range.
    const double q[2] { 1.8477590655217213, 0.7653668441552379 };
    for (size_t s = 0; s < 2; ++s)
    {
        const double g = 1.0 / (K * K + q[s] * K + 1.0);
        auto& sec = lowPass[s];
        sec = { static_cast<float> (g), static_cast<float> (2 * g), static_cast<float> (g), static_cast<float> (2 * (1 - K * K) * g),
                static_cast<float> ((K * K - q[s] * K + 1) * g), 0.0f, 0.0f, true };
    }

    // At 12 kHz: lags 12 to 315, a window of 720 samples (more than 2 * 315 + 32) and a hop of
    // 240.
    minLag = std::max (2, static_cast<int> (rate * 0.001));
    maxLag = static_cast<int> (rate / 38.0);
    windowLength = std::max (2 * maxLag + 32, static_cast<int> (rate * 0.06));
    ring.assign (static_cast<size_t> (windowLength), 0.0f);
    work.assign (static_cast<size_t> (windowLength), 0.0f);
    difference.assign (static_cast<size_t> (maxLag + 2), 0.0f);
    writePosition = sampleCounter = decimationPhase = fillCount = 0;
    hopLength = std::max (1, static_cast<int> (rate * 0.02));
    running = false;
    frequency.exchange (0.0f);
    note.exchange (-1);
    cents.exchange (0.0f);
}

KORVEX_AUDIO_THREAD void TunerDetector::reset()
{
    // The ring and filter states are not touched here; `process` clears them when it finds this
    // flag false.
    running = false;
    frequency.exchange (0.0f);
    note.exchange (-1);
    cents.exchange (0.0f);
}

KORVEX_AUDIO_THREAD void TunerDetector::process (const float* const* channels, int numChannels, int n)
{
    // Zero before `prepare`, when the ring is empty and the modulo below would divide by zero.
    if (windowLength <= 0)
        return;
    if (! running)
    {
        std::fill (ring.begin(), ring.end(), 0.0f);
        writePosition = decimationPhase = fillCount = sampleCounter = 0;
        for (auto& s : lowPass)
            s.z1 = s.z2 = 0.0f;
        running = true;
    }

    const float scale = 1.0f / static_cast<float> (std::max (1, numChannels));
    for (int i = 0; i < n; ++i)
    {
        float x = 0.0f;
        for (int ch = 0; ch < numChannels; ++ch)
            x += channels[ch][i];
        x *= scale;
        // A single NaN or infinity would otherwise stay in the recursive filter states.
        if (! std::isfinite (x))
            x = 0.0f;
        for (auto& s : lowPass)
        {
            float y = s.b0 * x + s.z1;
            // Flushes a fading tail to zero before it turns into slow denormal numbers.
            if (std::abs (y) <= 1e-8f)
                y = 0.0f;
            s.z1 = s.b1 * x - s.a1 * y + s.z2;
            s.z2 = s.b2 * x - s.a2 * y;
            x = y;
        }
        if (++decimationPhase >= decimation)
        {
            decimationPhase = 0;
            ring[static_cast<size_t> (writePosition)] = x;
            writePosition = (writePosition + 1) % windowLength;
            fillCount = std::min (fillCount + 1, windowLength);
            ++sampleCounter;
        }
    }

    // At most one detection per call, however long the block.
    if (fillCount < windowLength || sampleCounter < hopLength)
        return;
    // The counter also ran while the ring was filling, so whole hops are dropped and only the
    // remainder is carried on.
    sampleCounter %= hopLength;
    // Without its mean: a DC offset on the input would keep the difference function from ever
    // crossing zero, and no period would be found.
    double mean = 0.0;
    for (const float v : ring)
        mean += v;
    mean /= windowLength;
    // In a full ring `writePosition` is the oldest sample, so reading starts there.
    for (int k = 0; k < windowLength; ++k)
        work[static_cast<size_t> (k)] = static_cast<float> (ring[static_cast<size_t> ((writePosition + k) % windowLength)] - mean);

    const float f = detectPitch (work.data(), windowLength);
    if (f > 0.0f)
    {
        // 450 Hz gives 69.39, rounded to note 69, and the offset below then comes to about +38.9
        // cents.
        const int midiNote = static_cast<int> (std::round (12.0f * std::log2 (f / 440.0f) + 69.0f));
        const float offset = 1200.0f * std::log2 (f / (440.0f * std::pow (2.0f, static_cast<float> (midiNote - 69) / 12.0f)));
        frequency.exchange (f);
        note.exchange (midiNote);
        cents.exchange (offset);
    }
    else
    {
        frequency.exchange (0.0f);
        note.exchange (-1);
        cents.exchange (0.0f);
    }
}

KORVEX_AUDIO_THREAD float TunerDetector::detectPitch (const float* x, int N)
{
    const int highest = std::min (N - 1, maxLag);
    const int lowest = std::max (2, minLag);
    // A peak test needs a neighbour on both sides, and `difference` must hold each lag up to
    // `highest`.
    if (highest < lowest + 2 || highest >= static_cast<int> (difference.size()))
        return 0.0f;

    double energy = 0.0;
    for (int k = 0; k < N; ++k)
        energy += static_cast<double> (x[k]) * x[k];
    // An RMS level under 0.003 counts as silence.
    if (std::sqrt (energy / std::max (N, 1)) < 0.003)
        return 0.0f;

    float* d = difference.data();
    double m = 2.0 * energy; // the two energies over the overlap, shrunk by one sample at each end per lag
    for (int tau = 0; tau <= highest; ++tau)
    {
        if (tau > 0)
            m -= static_cast<double> (x[N - tau]) * x[N - tau] + static_cast<double> (x[tau - 1]) * x[tau - 1];
        double r = 0.0;
        for (int k = 0; k < N - tau; ++k)
            r += static_cast<double> (x[k]) * x[k + tau];
        // Dividing by the energy makes the value independent of loudness: 1 is a perfect repeat,
        // -1 an inverted one.
        d[tau] = m > 1e-12 ? static_cast<float> (2.0 * r / m) : 0.0f;
    }

    // Only maxima after the first zero crossing count: the lobe around lag 0 is no period. Maxima
    // below the range are kept too, so a note above it is recognised and not reported an octave low.
    int start = 1;
    // If the curve never falls to zero, `start` reaches `highest`, no peak is examined and the
    // result is 0.
    while (start < highest && d[start] > 0.0f)
        ++start;
    // Strict on the left only, so a flat top counts once, at its first lag.
    auto isPeak = [d] (int t) { return d[t] > d[t - 1] && d[t] >= d[t + 1]; };

    float P = 0.0f;
    for (int t = std::max (start, 1); t < highest; ++t)
        if (isPeak (t))
            P = std::max (P, d[t]);
    if (P < 0.4f)
        return 0.0f;

    int tau = -1;
    // Multiples of the period peak about as high as the period itself. With 0.95 at lag 100 and
    // 0.97 at lag 200 the limit is 0.873, so lag 100 is taken and not the octave below.
    for (int t = std::max (start, 1); t < highest; ++t)
        if (isPeak (t) && d[t] >= 0.9f * P)
        {
            tau = t;
            break;
        }
    if (tau < 0)
        return 0.0f;

    // Whole lags are too coarse: at 12 kHz, lags 27 and 28 lie about 63 cents apart. A parabola
    // through the peak and its neighbours finds the position in between: 0.8, 1.0, 0.9 moves it by
    // +0.17. A nearly flat curve keeps the whole lag.
    double refined = tau;
    const double h = static_cast<double> (d[tau - 1]) - 2.0 * d[tau] + d[tau + 1];
    if (std::abs (h) > 1e-9)
    {
        const double delta = 0.5 * (static_cast<double> (d[tau - 1]) - d[tau + 1]) / h;
        if (delta > -1.0 && delta < 1.0)
            refined = tau + delta;
    }
    // Outside the range (above about 1 kHz or below 38 Hz): nothing.
    if (refined < lowest || refined > highest)
        return 0.0f;
    return static_cast<float> (rate / refined);
}
