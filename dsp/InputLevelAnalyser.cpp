/*
 * Measures input level over a fixed window of samples and derives a suggested gain from it. The
 * request word starts a run when its lowest bit is set: process restarts on an armed word it has
 * not seen, adds up each block, and calls finish once the window is full. Plain fields carry the
 * run from block to block, while atomics bring the request in and take the results out.
 */
#include "dsp/InputLevelAnalyser.h"

#include <algorithm>
#include <cmath>

// Clears the two low bits and adds lowBits, so the bits above them advance by one on every call
// and bit 0 tells armed from disarmed. Starting at 0, arm gives 5, disarm then gives 8, and the
// next arm gives 13. A failed exchange reloads w, so next is worked out again from the current
// value.
int InputLevelAnalyser::exchangeGeneration (std::atomic<int>& word, int lowBits)
{
    int w = word.load();
    int next = 0;
    do
    {
        // Unsigned arithmetic: the generation count wraps instead of overflowing.
        next = static_cast<int> ((static_cast<unsigned> (w) & ~3u) + static_cast<unsigned> (lowBits));
    } while (! word.compare_exchange_weak (w, next));
    return next;
}

int InputLevelAnalyser::arm (std::atomic<int>& word)    { return exchangeGeneration (word, 5); }
int InputLevelAnalyser::disarm (std::atomic<int>& word) { return exchangeGeneration (word, 4); }

void InputLevelAnalyser::prepare (double sampleRate)
{
    disarm (requestWord);
    windowSamples = static_cast<std::uint64_t> (std::floor (std::max (sampleRate, 1000.0) * 5.0 + 0.5));
    // Armed words are odd, so 0 matches none of them and the next armed block starts a new run.
    currentGeneration = 0;
}

KORVEX_AUDIO_THREAD void InputLevelAnalyser::process (const float* const* channels, int numChannels, int numSamples)
{
    const int w = requestWord.load (std::memory_order_acquire);
    if ((w & 1) == 0)
        return;

    if (w != currentGeneration)
    {
        currentGeneration = w;
        samplesSeen = 0;
        sumSquares[0] = sumSquares[1] = 0.0;
        peak = 0.0;
        sawNonFinite = false;
        channelsSeen = 0;
        progress.store (0.0f, std::memory_order_relaxed);
        progressGeneration.store (w, std::memory_order_release);
    }

    if (samplesSeen >= windowSamples || numChannels <= 0 || numSamples <= 0 || channels == nullptr)
        return;

    const int c = std::min (numChannels, 2);
    channelsSeen = std::max (channelsSeen, c);
    // Cuts the last block at the end of the window: with 100 samples left, a block of 512 adds
    // only 100.
    const auto n = static_cast<int> (std::min<std::uint64_t> (static_cast<std::uint64_t> (numSamples), windowSamples - samplesSeen));

    for (int i = 0; i < c; ++i)
    {
        const float* x = channels[i];
        if (x == nullptr)
            continue;
        double sum = 0.0;
        for (int s = 0; s < n; ++s)
        {
            const float v = x[s];
            if (! std::isfinite (v))
            {
                sawNonFinite = true;
                continue;
            }
            peak = std::max (peak, static_cast<double> (std::abs (v)));
            sum += static_cast<double> (v) * v;
        }
        sumSquares[i] += sum;
    }

    samplesSeen += static_cast<std::uint64_t> (n);
    progress.store (static_cast<float> (static_cast<double> (samplesSeen) / static_cast<double> (windowSamples)), std::memory_order_relaxed);

    // A disarm or a new arm during the last block drops the run, because the word no longer
    // matches.
    if (samplesSeen < windowSamples || requestWord.load (std::memory_order_acquire) != currentGeneration)
        return;

    finish();
}

void InputLevelAnalyser::finish()
{
    double largest = 0.0;
    for (int i = 0; i < channelsSeen; ++i)
        largest = std::max (largest, sumSquares[i]);
    const double ms = samplesSeen > 0 ? largest / static_cast<double> (samplesSeen) : 0.0;

    const double rms = 10.0 * std::log10 (std::max (ms, 1e-24));
    const double pk = 20.0 * std::log10 (std::max (peak, 1e-12));
    // Gains that would bring the peak to -2 dB and the RMS to -18 dB; the smaller one wins. A peak
    // of -10 dB and an RMS of -30 dB give 8 and 12, so 8 is suggested and peakLimited is set.
    const double peakGain = -2.0 - pk;
    const double rmsGain = -18.0 - rms;
    const double g = std::min (peakGain, rmsGain);
    const double suggested = std::clamp (g, -24.0, 24.0);

    int result = 0;
    if (sawNonFinite)
        result = 3;
    else if (peak >= 0.9999)
        result = 2;
    else if (pk < -50.0 || rms < -60.0)
        result = 1;

    rmsDb.store (static_cast<float> (rms), std::memory_order_relaxed);
    peakDb.store (static_cast<float> (pk), std::memory_order_relaxed);
    suggestedGainDb.store (static_cast<float> (suggested), std::memory_order_relaxed);
    status.store (result, std::memory_order_relaxed);
    peakLimited.store (peakGain < rmsGain, std::memory_order_relaxed);
    gainClamped.store (g != suggested, std::memory_order_relaxed);
    // Must stay the last store: its release order lets a reader that acquires this generation see
    // the results written above.
    completedGeneration.store (currentGeneration, std::memory_order_release);
}
