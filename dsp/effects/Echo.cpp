#include "dsp/effects/Echo.h"

#include "dsp/EffectTimes.h"

#include <algorithm>
#include <cmath>

using namespace effects;

namespace
{
constexpr double twoPi = 6.283185307179586;

// log(cosh x): its series below 0.25 (the first term left out is under 1e-13 there), the exact form above.
KORVEX_AUDIO_THREAD inline double logCosh (double x)
{
    const double u = x * x;
    if (u >= 0.0625)
        return tanhAntiderivative (std::abs (x));
    constexpr double c1 = 1.0 / 2, c2 = -1.0 / 12, c3 = 1.0 / 45, c4 = -17.0 / 2520, c5 = 31.0 / 14175, c6 = -691.0 / 155925,
                     c7 = 5461.0 / 6081075;
    return u * (c1 + u * (c2 + u * (c3 + u * (c4 + u * (c5 + u * (c6 + u * c7))))));
}
} // namespace

double Echo::tailSeconds (const Controls& c)
{
    if (! c.on || ! (clamp01 (finiteOr (c.mix, 0.3f)) > 0.0f))
        return 0.0;
    const double bpm = std::isfinite (c.bpm) && c.bpm > 1.0 ? c.bpm : 120.0;
    // The line holds six seconds.
    const double d = std::min (echoDelaySeconds (clamp01 (finiteOr (c.time, 0.35f)), c.sync, bpm), 6.0);
    const double g = clamp01 (finiteOr (c.feedback, 0.35f)) * 0.99;
    const double repeats = g > 1.0e-4 ? std::ceil (std::log (0.001) / std::log (g)) + 1.0 : 1.0;
    return repeats * d;
}

void Echo::prepare (double fs, int)
{
    sampleRate = fs;
    lineLength = 8 + static_cast<int> (std::floor (6.0 * fs));
    for (auto& line : lines)
        line.assign (static_cast<size_t> (lineLength), 0.0f);

    for (auto& d : dcBlocker)
        d.R = dcBlockerCoefficient (fs);

    modCoef = pingPongCoef = widthCoef = smoothingCoefficient (50.0, fs);
    lofiCoef = mixCoef = smoothingCoefficient (66.666664, fs);
    timeCoef = std::exp (-11.111111 / fs);
    feedbackCoef = smoothingCoefficient (40.0, fs);
    onCoef = smoothingCoefficient (125.0, fs);

    for (auto& f : lofiFilter)
        designLowPassBiquad (f.coefficients(), static_cast<float> (fs), std::min (0.49f * static_cast<float> (fs), 2350.0f), 0.707f);

    lastTone = -1.0f;
    setTone (0.5f);
    // Targets in samples belong to the rate they were computed for.
    delayTarget = std::clamp (echoDelaySeconds (0.35f, sync, bpm) * fs, 2.0, static_cast<double> (lineLength - 4));
    reset();
}

void Echo::reset()
{
    for (auto& line : lines)
        std::fill (line.begin(), line.end(), 0.0f);
    writePos = {};
    saturator = {};
    for (auto& d : dcBlocker)
        d.clear();
    for (auto* set : { &lofiFilter, &toneHighPass, &toneLowPass })
        for (auto& f : *set)
            f.clear();
    lfoPhase = 0.0;
    modAmount = lofiAmount = mixSmoothed = feedbackSmoothed = onFade = 0.0f;
    delaySmoothed = delayTarget;
    widthAmount = widthTarget;
    pingPongPrimed = false;
}

void Echo::snapToTargets()
{
    delaySmoothed = delayTarget;
    widthAmount = widthTarget;
}

void Echo::update (const Controls& c)
{
    enabled = c.on;
    modOn = c.mod;
    lofiOn = c.lofi;
    if (std::isfinite (c.bpm) && c.bpm > 1.0)
        bpm = std::clamp (c.bpm, 20.0, 400.0);
    sync = c.sync;
    pingPongOn = c.pingPong;
    stereo = c.stereoSwitch && c.numChannels == 2;
    pingPongTarget = stereo && pingPongOn ? 1.0f : 0.0f;
    if (! pingPongPrimed)
    {
        pingPongAmount = pingPongTarget;
        pingPongPrimed = true;
    }
    widthTarget = clamp01 (finiteOr (c.width, 1.0f));

    const double seconds = echoDelaySeconds (clamp01 (finiteOr (c.time, 0.35f)), sync, bpm);
    delayTarget = std::clamp (seconds * sampleRate, 2.0, static_cast<double> (lineLength - 4));
    feedbackTarget = clamp01 (finiteOr (c.feedback, 0.35f)) * 0.99f;
    mixTarget = std::min (clamp01 (finiteOr (c.mix, 0.3f)) * 1.25f, 1.0f);
    setTone (clamp01 (finiteOr (c.tone, 0.5f)));
}

void Echo::setTone (float t)
{
    if (std::abs (t - lastTone) < 1.0e-4f)
        return;
    lastTone = t;
    const auto fs = static_cast<float> (sampleRate);
    const float highPass = 100.0f * std::pow (2.5f, std::pow (t, 1.6f));
    const float lowPass = std::min (1450.0f * std::pow (12.0f, std::pow (t, 1.1f)), 0.45f * fs);
    designHighPassBiquad (toneHighPass[0].coefficients(), fs, highPass, 0.7071f);
    designLowPassBiquad (toneLowPass[0].coefficients(), fs, lowPass, 0.7071f);
    toneHighPass[1].copyCoefficients (toneHighPass[0]);
    toneLowPass[1].copyCoefficients (toneLowPass[0]);
}

float Echo::saturate (Saturator& s, double h)
{
    // Anti-aliased tanh (first-order antiderivative), in double: the difference quotient loses
    // too much in float when the feedback moves slowly.
    const double F = logCosh (h);
    double g;
    if (std::abs (h - s.x1) >= 1.0e-5)
        g = (F - s.F1) / (h - s.x1);
    else
    {
        // tanh of the midpoint; its series below 0.125 (error under 1e-11).
        const double m = 0.5 * (s.x1 + h), u = m * m;
        g = u < 0.015625 ? m * (1.0 + u * (-1.0 / 3 + u * (2.0 / 15 + u * (-17.0 / 315)))) : std::tanh (m);
    }
    s.x1 = h;
    s.F1 = F;
    return static_cast<float> (2.0 * g);
}

void Echo::process (float* const* channels, int numChannels, int numSamples)
{
    const int n = std::min (numChannels, 2);
    // Unprepared (no lines yet), or off and faded out: the block passes.
    if (n < 1 || lines[0].empty() || (! enabled && onFade <= 1.0e-5f))
        return;

    const double maxDelay = static_cast<double> (lineLength - 4);
    const double depth = sampleRate * 0.00165;
    const double lfoStep = twoPi * 0.85 / sampleRate;
    // The wobble's sine by rotation from the block's start phase.
    double lfoSin = std::sin (lfoPhase), lfoCos = std::cos (lfoPhase);
    const double stepSin = std::sin (lfoStep), stepCos = std::cos (lfoStep);
    const float onTarget = enabled ? 1.0f : 0.0f;
    const float pingPongGoal = n == 2 ? pingPongTarget : 0.0f;
    const float widthGoal = stereo ? widthTarget : 0.0f;

    for (int i = 0; i < numSamples; ++i)
    {
        modAmount = smooth (modAmount, modOn ? 1.0f : 0.0f, modCoef);
        lofiAmount = smooth (lofiAmount, lofiOn ? 1.0f : 0.0f, lofiCoef);

        const double m = modAmount > 0.0f ? lfoSin * depth * modAmount : 0.0;
        const double nextSin = lfoSin * stepCos + lfoCos * stepSin;
        lfoCos = lfoCos * stepCos - lfoSin * stepSin;
        lfoSin = nextSin;

        if (delaySmoothed != delayTarget)
        {
            const double next = (delaySmoothed - delayTarget) * timeCoef + delayTarget;
            delaySmoothed = std::abs (next - delaySmoothed) < 1.0e-5 ? delayTarget : next;
        }
        double d = delaySmoothed + m;
        if (! (d >= 2.0))
            d = 2.0;
        else if (! (d <= maxDelay))
            d = maxDelay;

        const float F = feedbackSmoothed = smooth (feedbackSmoothed, feedbackTarget, feedbackCoef);
        const float mix = mixSmoothed = smooth (mixSmoothed, mixTarget, mixCoef);
        onFade = smooth (onFade, onTarget, onCoef);
        const float P = pingPongAmount = smooth (pingPongAmount, pingPongGoal, pingPongCoef);
        const float W = widthAmount = smooth (widthAmount, widthGoal, widthCoef);
        const float L = lofiAmount;

        const int k = static_cast<int> (d);
        const auto frac = static_cast<float> (d - k);
        float wet[2] {};
        for (int c = 0; c < n; ++c)
        {
            const auto& line = lines[static_cast<size_t> (c)];
            int ia = writePos[static_cast<size_t> (c)] - k;
            if (ia < 0)
                ia += lineLength;
            const int ib = ia == 0 ? lineLength - 1 : ia - 1;
            const float a = line[static_cast<size_t> (ia)];
            const float b = line[static_cast<size_t> (ib)];
            const float v = a + (b - a) * frac;
            float z = toneLowPass[static_cast<size_t> (c)].process (toneHighPass[static_cast<size_t> (c)].process (v));
            if (c == 1)
                z += (v - z) * P;
            if (L > 0.0f)
            {
                const float y = lofiFilter[static_cast<size_t> (c)].process (z);
                // 11 bits, rounded half away from zero (|t| <= 2048 fits an int).
                const float t = std::tanh (1.45f * y) * 2048.0f;
                const float q = static_cast<float> (static_cast<int> (t + (t >= 0.0f ? 0.5f : -0.5f))) * 0.00033674567f;
                z += (q - z) * L;
            }
            wet[c] = z;
        }

        const float inL = finiteOrZero (channels[0][i]);
        const float inR = n == 2 ? finiteOrZero (channels[1][i]) : 0.0f;
        const float mono = 0.5f * (inL + inR);
        const float monoWet = 0.5f * (wet[0] + wet[1]);
        for (int c = 0; c < n; ++c)
        {
            float u;
            if (n == 1)
                u = inL;
            else if (! stereo)
                u = mono;
            else
                u = c == 0 ? inL + (mono - inL) * P : (1.0f - P) * inR;

            const float own = F * wet[c];
            float e = own;
            if (n == 2)
            {
                const float cross = c == 0 ? F * wet[1] : wet[0];
                e = own + (cross - own) * P;
            }
            const float sat = saturate (saturator[static_cast<size_t> (c)], 0.5 * static_cast<double> (e));
            const float y = dcBlocker[static_cast<size_t> (c)].process (sat);

            auto& pos = writePos[static_cast<size_t> (c)];
            lines[static_cast<size_t> (c)][static_cast<size_t> (pos)] = flush (y + u);
            if (++pos == lineLength)
                pos = 0;

            const float o = n == 2 ? monoWet + (wet[c] - monoWet) * W : wet[c];
            const float dry = c == 0 ? inL : inR;
            channels[c][i] = dry + onFade * mix * o;
        }
    }
    lfoPhase = std::fmod (lfoPhase + lfoStep * numSamples, twoPi);
    for (auto* set : { &lofiFilter, &toneHighPass, &toneLowPass })
        for (auto& f : *set)
            f.settle();
}
