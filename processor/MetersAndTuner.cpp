/*
 * Finds the pitch of the input and publishes it as frequency, note and cents through atomics.
 * Audio is mixed to mono, low-passed, decimated into a ring, and once per hop the full ring is
 * unrolled and searched for its period by normalised autocorrelation. prepareTuner sizes the
 * buffers and must run before runTuner; clearing tunerRunning makes the next runTuner start from
 * an empty window.
 */
#include "processor/PluginProcessor.h"
#include "dsp/Meters.h"

#include <cmath>

void KorvexAudioProcessor::prepareTuner (double fs)
{
    // Decimates to 12 kHz or a little above: 48000 Hz gives a factor of 4 and 12000 Hz, 44100 Hz a
    // factor of 3 and 14700 Hz.
    tunerDecimation = std::max (1, static_cast<int> (fs / 12000.0));
    tunerRate = fs / tunerDecimation;

    const double fc = std::min (0.2 * fs, 1800.0);
    const double K = 1.0 / std::tan (juce::MathConstants<double>::pi * fc / fs);
    // The damping terms of a fourth-order Butterworth low-pass split into two biquads. It has to
    // run before the decimation, or content above half the tuner rate would fold down into the
    // pitch range.
    const double q[2] { 1.8477590655217213, 0.7653668441552379 };
    for (size_t s = 0; s < 2; ++s)
    {
        const double g = 1.0 / (K * K + q[s] * K + 1.0);
        auto& sec = tunerLowPass[s];
        sec = { static_cast<float> (g), static_cast<float> (2 * g), static_cast<float> (g), static_cast<float> (2 * (1 - K * K) * g),
                static_cast<float> ((K * K - q[s] * K + 1) * g), 0.0f, 0.0f, true };
    }

    // At 12000 Hz the lags run from 12 to 315 and the window is 720 samples, so even the longest
    // period fits more than twice.
    tunerMinLag = std::max (2, static_cast<int> (tunerRate * 0.001));
    tunerMaxLag = static_cast<int> (tunerRate / 38.0);
    tunerWindowLength = std::max (2 * tunerMaxLag + 32, static_cast<int> (tunerRate * 0.06));
    tunerRing.assign (static_cast<size_t> (tunerWindowLength), 0.0f);
    tunerWork.assign (static_cast<size_t> (tunerWindowLength), 0.0f);
    tunerDifference.assign (static_cast<size_t> (tunerMaxLag + 2), 0.0f);
    tunerWritePosition = tunerSampleCounter = tunerDecimationPhase = tunerFillCount = 0;
    tunerHopLength = std::max (1, static_cast<int> (tunerRate * 0.02));
    tunerRunning = false;
    tunerFrequency.exchange (0.0f);
    tunerNote.exchange (-1);
    tunerCents.exchange (0.0f);
}

// Publishes "no note" (0 Hz, note -1) and makes the next runTuner drop the audio collected so far,
// so old and new signal never share a window.
KORVEX_AUDIO_THREAD void KorvexAudioProcessor::resetTunerResults()
{
    tunerRunning = false;
    tunerFrequency.exchange (0.0f);
    tunerNote.exchange (-1);
    tunerCents.exchange (0.0f);
}

KORVEX_AUDIO_THREAD void KorvexAudioProcessor::runTuner (const juce::AudioBuffer<float>& view, int channels, int n)
{
    if (tunerWindowLength <= 0)
        return;
    if (! tunerRunning)
    {
        std::fill (tunerRing.begin(), tunerRing.end(), 0.0f);
        tunerWritePosition = tunerDecimationPhase = tunerFillCount = tunerSampleCounter = 0;
        for (auto& s : tunerLowPass)
            s.z1 = s.z2 = 0.0f;
        tunerRunning = true;
    }

    const float scale = 1.0f / static_cast<float> (std::max (1, channels));
    for (int i = 0; i < n; ++i)
    {
        float x = 0.0f;
        for (int ch = 0; ch < channels; ++ch)
            x += view.getSample (ch, i);
        x *= scale;
        // A single NaN or infinity would otherwise stay in the filter's feedback state and spoil
        // all later samples.
        if (! std::isfinite (x))
            x = 0.0f;
        for (auto& s : tunerLowPass)
        {
            float y = s.b0 * x + s.z1;
            if (std::abs (y) <= 1e-8f)
                y = 0.0f;
            s.z1 = s.b1 * x - s.a1 * y + s.z2;
            s.z2 = s.b2 * x - s.a2 * y;
            x = y;
        }
        // The phase carries over between calls, so block lengths need not be multiples of the
        // decimation factor.
        if (++tunerDecimationPhase >= tunerDecimation)
        {
            tunerDecimationPhase = 0;
            tunerRing[static_cast<size_t> (tunerWritePosition)] = x;
            tunerWritePosition = (tunerWritePosition + 1) % tunerWindowLength;
            tunerFillCount = std::min (tunerFillCount + 1, tunerWindowLength);
            ++tunerSampleCounter;
        }
    }

    // At 12000 Hz the first analysis waits for 720 samples (60 ms), later ones for 240 (20 ms).
    // There is at most one per call; the modulo below keeps the remainder.
    if (tunerFillCount < tunerWindowLength || tunerSampleCounter < tunerHopLength)
        return;
    tunerSampleCounter %= tunerHopLength;
    // Without its mean: a DC offset on the input would keep the difference function from ever
    // crossing zero, and no period would be found.
    double mean = 0.0;
    for (const float v : tunerRing)
        mean += v;
    mean /= tunerWindowLength;
    // With the ring full, the write position is the oldest sample, so this copy is in time order.
    for (int k = 0; k < tunerWindowLength; ++k)
        tunerWork[static_cast<size_t> (k)] = static_cast<float> (tunerRing[static_cast<size_t> ((tunerWritePosition + k) % tunerWindowLength)] - mean);

    const float f = detectPitch (tunerWork.data(), tunerWindowLength);
    if (f > 0.0f)
    {
        // MIDI numbering with A4 = 69: 450 Hz is 0.389 semitones above 440 Hz, which gives note 69
        // and +38.9 cents.
        const int note = static_cast<int> (std::round (12.0f * std::log2 (f / 440.0f) + 69.0f));
        const float cents = 1200.0f * std::log2 (f / (440.0f * std::pow (2.0f, static_cast<float> (note - 69) / 12.0f)));
        tunerFrequency.exchange (f);
        tunerNote.exchange (note);
        tunerCents.exchange (cents);
    }
    else
    {
        tunerFrequency.exchange (0.0f);
        tunerNote.exchange (-1);
        tunerCents.exchange (0.0f);
    }
}

// Returns the frequency in Hz, or 0 when the window is too quiet, not periodic enough or out of
// range. Each lag is scored between about -1 and 1, and the first strong peak is taken as the
// period.
KORVEX_AUDIO_THREAD float KorvexAudioProcessor::detectPitch (const float* x, int N)
{
    const int maxLag = std::min (N - 1, tunerMaxLag);
    const int minLag = std::max (2, tunerMinLag);
    // Also keeps the writes to d[0..maxLag] inside tunerDifference.
    if (maxLag < minLag + 2 || maxLag >= static_cast<int> (tunerDifference.size()))
        return 0.0f;

    double energy = 0.0;
    for (int k = 0; k < N; ++k)
        energy += static_cast<double> (x[k]) * x[k];
    if (std::sqrt (energy / std::max (N, 1)) < 0.003)
        return 0.0f;

    float* d = tunerDifference.data();
    double m = 2.0 * energy; // the two energies over the overlap, shrunk by one sample at each end per lag
    for (int tau = 0; tau <= maxLag; ++tau)
    {
        if (tau > 0)
            m -= static_cast<double> (x[N - tau]) * x[N - tau] + static_cast<double> (x[tau - 1]) * x[tau - 1];
        double r = 0.0;
        for (int k = 0; k < N - tau; ++k)
            r += static_cast<double> (x[k]) * x[k + tau];
        d[tau] = m > 1e-12 ? static_cast<float> (2.0 * r / m) : 0.0f;
    }

    // Only maxima after the first zero crossing count: the lobe around lag 0 is no period. Maxima
    // below the range are kept too, so a note above it is recognised and not reported an octave low.
    int start = 1;
    while (start < maxLag && d[start] > 0.0f)
        ++start;
    // The uneven comparison counts a flat top once, at its left edge. Callers stay within
    // 1..maxLag - 1 so that both neighbours have been computed.
    auto isPeak = [d] (int t) { return d[t] > d[t - 1] && d[t] >= d[t + 1]; };

    float P = 0.0f;
    for (int t = std::max (start, 1); t < maxLag; ++t)
        if (isPeak (t))
            P = std::max (P, d[t]);
    if (P < 0.4f)
        return 0.0f;

    // Multiples of the period score almost as high as the period itself: with peaks at lags 100,
    // 200 and 300, the first within 90% of the best is 100, even if 200 is slightly higher.
    int tau = -1;
    for (int t = std::max (start, 1); t < maxLag; ++t)
        if (isPeak (t) && d[t] >= 0.9f * P)
        {
            tau = t;
            break;
        }
    if (tau < 0)
        return 0.0f;

    // Whole lags are too coarse for a tuner: at 12000 Hz, lags 12 and 13 are 1000 and 923 Hz. A
    // parabola through the three points refines it: 0.90, 0.98, 0.94 around lag 100 give h =
    // -0.12, delta = 0.167 and 119.8 Hz.
    double refined = tau;
    const double h = static_cast<double> (d[tau - 1]) - 2.0 * d[tau] + d[tau + 1];
    if (std::abs (h) > 1e-9)
    {
        const double delta = 0.5 * (static_cast<double> (d[tau - 1]) - d[tau + 1]) / h;
        if (delta > -1.0 && delta < 1.0)
            refined = tau + delta;
    }
    // Outside the range (above about 1 kHz or below 38 Hz): nothing.
    if (refined < minLag || refined > maxLag)
        return 0.0f;
    return static_cast<float> (tunerRate / refined);
}
