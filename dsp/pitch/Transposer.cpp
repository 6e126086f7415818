/*
 * Mixes the input with its pitch-shifted copy in place, driven by a small state machine. The
 * setters store a target; process acts on it, starting the engine, counting down the start delay
 * and then moving wetFade towards 1 or 0. Switching off lets the fade reach 0 before the engine
 * stops, while suspend cuts at once. An unprepared engine leaves the audio untouched.
 */
#include "dsp/pitch/Transposer.h"

#include <algorithm>
#include <cmath>

Transposer::Transposer() : record (std::make_unique<TransposerEngine>()) {}

double Transposer::clampSampleRate (double rate)
{
    // The finite test comes first because std::clamp would hand a NaN straight back.
    return std::isfinite (rate) ? std::clamp (rate, 8000.0, 768000.0) : 48000.0;
}

void Transposer::prepare (double sampleRate, int, int channels)
{
    auto& t = *record;
    t.engine.prepare (sampleRate, channels); // an invalid rate leaves it reset and not prepared
    const double rate = clampSampleRate (sampleRate);
    t.wetFadeStep = 1.0f / static_cast<float> (std::max (1L, std::lround (0.02 * rate)));
    // At 48000 Hz this is 1920 + 4 = 1924 samples of dry signal before the fade begins.
    t.startDelay = static_cast<int> (std::lround (0.04 * rate)) + 4;
    settleAfterPrepare();
}

void Transposer::reset()
{
    record->engine.reset();
    settleAfterPrepare();
}

void Transposer::settleAfterPrepare()
{
    auto& t = *record;
    t.running = t.engine.isPrepared() && t.enabled;
    t.heardSemitones = t.semitones;
    // The engine was just emptied: a transposer that is on starts as at a switch-on (dry while the
    // ring fills, then the fade), so a re-prepare while playing neither drops out nor steps.
    t.startCountdown = t.running && t.semitones != 0 ? t.startDelay : 0;
    t.wetFade = 0.0f;
    t.active = t.running;
}

void Transposer::setSemitones (int semitones)
{
    record->semitones = std::clamp (semitones, -12, 12);
}

void Transposer::setEnabled (bool shouldBeOn)
{
    record->enabled = shouldBeOn;
}

void Transposer::suspend()
{
    // The shift and the switch keep their values; clearing running is what makes process reset the
    // engine on its next enabled block.
    auto& t = *record;
    t.running = t.active = false;
    t.wetFade = 0.0f;
    t.startCountdown = 0;
}

double Transposer::getShiftedDelaySamples() const
{
    const auto& e = record->engine;
    return e.isPrepared() ? e.headDistance (e.getActiveHead()) : 0.0;
}

void Transposer::process (float* const* channels, int numChannels, int numSamples)
{
    auto& t = *record;
    if (channels == nullptr || numChannels < 1 || numSamples < 1 || ! t.engine.isPrepared())
        return;
    const int n = std::min (numChannels, 2);

    if (t.enabled && ! t.running)
    {
        t.engine.reset();
        t.running = true;
        t.startCountdown = t.startDelay;
        t.wetFade = 0.0f;
    }
    if (! t.running)
    {
        t.active = false;
        return;
    }
    if (t.semitones != 0)
        t.heardSemitones = t.semitones;

    float* ch[2] { channels[0], n > 1 ? channels[1] : nullptr };
    // Settled case: no fade or countdown to track, so the engine output replaces the input
    // directly. A null channel takes the general loop below.
    if (t.enabled && t.semitones != 0 && t.startCountdown == 0 && t.wetFade == 1.0f && ch[0] != nullptr && (n == 1 || ch[1] != nullptr))
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const float in[2] { ch[0][i], n > 1 ? ch[1][i] : 0.0f };
            float out[2];
            t.engine.processSample (t.semitones, in, out);
            ch[0][i] = out[0];
            if (n > 1)
                ch[1][i] = out[1];
        }
        t.active = t.running;
        return;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        // While running, a non-finite sample leaves as silence, as it enters the engine.
        float dry[2] { 0.0f, 0.0f };
        for (int c = 0; c < n; ++c)
            if (ch[c] != nullptr)
                dry[c] = std::isfinite (ch[c][i]) ? ch[c][i] : 0.0f;
        float wet[2];
        // A move to 0 fades the shifted signal out at the shift it had.
        const int heard = t.semitones == 0 && t.wetFade > 0.0f ? t.heardSemitones : t.semitones;
        // The engine is fed at 0 semitones and during the countdown too, so its past signal is
        // current when a fade-in begins.
        t.engine.processSample (heard, dry, wet);
        if (t.startCountdown > 0)
            --t.startCountdown;

        const bool wantWet = t.enabled && t.semitones != 0 && t.startCountdown == 0;
        // A reversed switch turns the fade round from its present value, without a jump. The min
        // and max land it on exactly 1 or 0, which the equality tests rely on despite rounding in
        // the steps.
        t.wetFade = wantWet ? std::min (1.0f, t.wetFade + t.wetFadeStep) : std::max (0.0f, t.wetFade - t.wetFadeStep);

        // At fade 0 a finite sample is not rewritten and passes bit for bit. Otherwise dry 0.2,
        // wet 0.6 and fade 0.25 give 0.3.
        for (int c = 0; c < n; ++c)
            if (ch[c] != nullptr && (t.wetFade > 0.0f || ! std::isfinite (ch[c][i])))
                ch[c][i] = t.wetFade == 1.0f ? wet[c] : dry[c] + (wet[c] - dry[c]) * t.wetFade;

        // Leaving early keeps the rest of the block as the dry input, which continues the finished
        // fade-out.
        if (! t.enabled && t.wetFade == 0.0f)
        {
            t.running = false;
            break;
        }
    }
    t.active = t.running;
}

void Transposer::processMono (float* samples, int numSamples)
{
    float* channels[1] { samples };
    process (channels, 1, numSamples);
}
