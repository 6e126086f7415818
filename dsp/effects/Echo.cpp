/*
 * Runs two circular delay lines whose output is filtered, optionally crushed, soft-saturated and
 * written back together with the new input, while the wet signal is added to the undiminished dry
 * one. prepare sizes the lines and must come before update and process; update only sets targets,
 * and nextStep moves the smoothed controls toward them one sample at a time. process chooses per
 * block between processGeneric, which takes one channel after the other, and processStereo, which
 * runs both in vector lanes. The two share the same member state and must keep the same
 * arithmetic, so a change to one belongs in the other too.
 */
#include "dsp/effects/Echo.h"

#include "dsp/EffectTimes.h"
#include "dsp/effects/EffectLanes.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

using namespace effects;

namespace
{
constexpr double twoPi = 6.283185307179586;

// log(cosh x): its series below 0.25 (the first term left out is under 1e-13 there), the exact form above.
KORVEX_AUDIO_THREAD inline double logCosh (double x)
{
    const double u = x * x;
    // The bound is 0.25 squared. processStereo tests its squared input against the same number, so
    // both paths change form at the same input.
    if (u >= 0.0625)
        return tanhAntiderivative (std::abs (x));
    constexpr double c1 = 1.0 / 2, c2 = -1.0 / 12, c3 = 1.0 / 45, c4 = -17.0 / 2520, c5 = 31.0 / 14175, c6 = -691.0 / 155925,
                     c7 = 5461.0 / 6081075;
    return u * (c1 + u * (c2 + u * (c3 + u * (c4 + u * (c5 + u * (c6 + u * c7))))));
}
} // namespace

double Echo::tailSeconds (const Controls& c)
{
    // The negated comparison treats a mix of zero like an echo that is off: nothing is heard, so
    // there is no tail.
    if (! c.on || ! (clamp01 (finiteOr (c.mix, 0.3f)) > 0.0f))
        return 0.0;
    const double bpm = std::isfinite (c.bpm) && c.bpm > 1.0 ? c.bpm : 120.0;
    // The line holds six seconds.
    const double d = std::min (echoDelaySeconds (clamp01 (finiteOr (c.time, 0.35f)), c.sync, bpm), 6.0);
    const double g = clamp01 (finiteOr (c.feedback, 0.35f)) * 0.99;
    // Solves g^n = 0.001 (-60 dB) for n, rounds up and adds one. The default feedback of 0.35
    // gives g = 0.3465 and n = 6.52, so 7 + 1 = 8 repeats; full feedback gives g = 0.99 and 689. A
    // g near zero skips the logarithm and counts the single first repeat.
    const double repeats = g > 1.0e-4 ? std::ceil (std::log (0.001) / std::log (g)) + 1.0 : 1.0;
    return repeats * d;
}

void Echo::prepare (double fs, int)
{
    sampleRate = fs;
    // Six seconds plus eight spare samples, 288008 at 48 kHz. Delays are capped at lineLength - 4,
    // and interpolation reads one sample further back, so a read never reaches round to the write
    // position.
    lineLength = 8 + static_cast<int> (std::floor (6.0 * fs));
    for (auto& line : lines)
        line.assign (static_cast<size_t> (lineLength), 0.0f);

    for (auto& d : dcBlocker)
        d.R = dcBlockerCoefficient (fs);

    modCoef = pingPongCoef = widthCoef = smoothingCoefficient (50.0, fs);
    lofiCoef = mixCoef = smoothingCoefficient (66.666664, fs);
    // The delay time keeps this share of its distance to the target on each sample, a time
    // constant of 1 / 11.111111 s or about 90 ms.
    timeCoef = std::exp (-11.111111 / fs);
    feedbackCoef = smoothingCoefficient (40.0, fs);
    onCoef = smoothingCoefficient (125.0, fs);

    for (auto& f : lofiFilter)
        designLowPassBiquad (f.coefficients(), static_cast<float> (fs), std::min (0.49f * static_cast<float> (fs), 2350.0f), 0.707f);

    // A tone no caller can pass, because update clamps to 0..1. It forces setTone past its early
    // return, so the filters are redesigned for the new sample rate even if the tone is unchanged.
    lastTone = -1.0f;
    setTone (0.5f);
    // Targets in samples belong to the rate they were computed for.
    delayTarget = std::clamp (echoDelaySeconds (0.35f, sync, bpm) * fs, 2.0, static_cast<double> (lineLength - 4));
    // Must come last: reset copies delayTarget into delaySmoothed, so the target has to fit the
    // new rate and line length first.
    reset();
}

// Clears the signal state but keeps targets and coefficients. The mix, feedback and on fade
// restart from zero and glide up, whereas the delay and width start at their targets, so the first
// repeats don't sweep in pitch.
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
    // Lets the next update set the ping-pong amount directly instead of gliding to it.
    pingPongPrimed = false;
}

// Ping-pong isn't handled here because the first update after a reset already jumps it to its
// target.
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
    // An unusable tempo leaves the previous one in force, so a synced delay doesn't jump when the
    // host briefly reports none.
    if (std::isfinite (c.bpm) && c.bpm > 1.0)
        bpm = std::clamp (c.bpm, 20.0, 400.0);
    sync = c.sync;
    pingPongOn = c.pingPong;
    // Width and ping-pong need two channels. With stereo false both lines are fed the mono sum and
    // the width goal is zero.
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
    // The factor 0.99 keeps the loop gain below one, so repeats still die away at full feedback.
    feedbackTarget = clamp01 (finiteOr (c.feedback, 0.35f)) * 0.99f;
    // Full wet level is reached at a mix of 0.8; the default of 0.3 gives 0.375.
    mixTarget = std::min (clamp01 (finiteOr (c.mix, 0.3f)) * 1.25f, 1.0f);
    setTone (clamp01 (finiteOr (c.tone, 0.5f)));
}

void Echo::setTone (float t)
{
    // lastTone is the tone last designed, not the one last asked for, so a slow drift of tiny
    // moves adds up until it passes the threshold.
    if (std::abs (t - lastTone) < 1.0e-4f)
        return;
    lastTone = t;
    const auto fs = static_cast<float> (sampleRate);
    // Both corners rise exponentially with the tone: the high-pass from 100 to 250 Hz, the
    // low-pass from 1450 to 17400 Hz. The default 0.5 gives about 135 and 4620 Hz. The cap at 0.45
    // of the rate keeps the low-pass below Nyquist at low rates.
    const float highPass = 100.0f * std::pow (2.5f, std::pow (t, 1.6f));
    const float lowPass = std::min (1450.0f * std::pow (12.0f, std::pow (t, 1.1f)), 0.45f * fs);
    designHighPassBiquad (toneHighPass[0].coefficients(), fs, highPass, 0.7071f);
    designLowPassBiquad (toneLowPass[0].coefficients(), fs, lowPass, 0.7071f);
    toneHighPass[1].copyCoefficients (toneHighPass[0]);
    toneLowPass[1].copyCoefficients (toneLowPass[0]);
}

// Takes half the feedback signal and returns twice the mean slope of log cosh between the last
// input and this one, so small signals pass at unit gain and the output stays within about 2. From
// a cleared state, h = 0.5 gives F = 0.1201, g = 0.2402 and a result of 0.4805. F1 must be the
// value of logCosh at x1, which is why the two are stored and reset as a pair.
float Echo::saturate (Saturator& s, double h)
{
    // Anti-aliased tanh (first-order antiderivative), in double: the difference quotient loses
    // too much in float when the feedback moves slowly.
    const double F = logCosh (h);
    double g;
    // For nearly equal inputs the quotient would be mostly rounding error, and for equal ones,
    // such as silence, 0 / 0.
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

namespace
{
// The logCosh series on both lanes (the caller takes the exact form where u >= 0.0625).
inline __m128d logCoshSeries (__m128d u)
{
    constexpr double c1 = 1.0 / 2, c2 = -1.0 / 12, c3 = 1.0 / 45, c4 = -17.0 / 2520, c5 = 31.0 / 14175, c6 = -691.0 / 155925,
                     c7 = 5461.0 / 6081075;
    // Innermost term first, in the same nesting as logCosh. Another order would round differently
    // and the two paths would no longer agree bit for bit.
    __m128d p = _mm_mul_pd (u, _mm_set1_pd (c7));
    p = _mm_mul_pd (u, _mm_add_pd (_mm_set1_pd (c6), p));
    p = _mm_mul_pd (u, _mm_add_pd (_mm_set1_pd (c5), p));
    p = _mm_mul_pd (u, _mm_add_pd (_mm_set1_pd (c4), p));
    p = _mm_mul_pd (u, _mm_add_pd (_mm_set1_pd (c3), p));
    p = _mm_mul_pd (u, _mm_add_pd (_mm_set1_pd (c2), p));
    return _mm_mul_pd (u, _mm_add_pd (_mm_set1_pd (c1), p));
}

} // namespace

// Exact comparison works because smooth() comes to rest on its goal. The delay is left out on
// purpose: nextStep glides it in both variants.
bool Echo::isSteady (const Goals& goals) const
{
    return modAmount == (modOn ? 1.0f : 0.0f) && lofiAmount == (lofiOn ? 1.0f : 0.0f) && feedbackSmoothed == feedbackTarget
           && mixSmoothed == mixTarget && onFade == goals.on && pingPongAmount == goals.pingPong && widthAmount == goals.width;
}

// Advances the controls by one sample and turns them into a read position. The steady variant
// skips the smoothers, so it is valid only after isSteady has returned true for the same goals.
template <bool steady>
__attribute__ ((always_inline)) inline Echo::Step Echo::nextStep (Oscillator& lfo, const Goals& goals)
{
    if (! steady)
    {
        modAmount = smooth (modAmount, modOn ? 1.0f : 0.0f, modCoef);
        lofiAmount = smooth (lofiAmount, lofiOn ? 1.0f : 0.0f, lofiCoef);
    }

    const double m = modAmount > 0.0f ? lfo.sin * goals.depth * modAmount : 0.0;
    // Steady without the wobble, it stays out for the rest of the block: its sine is never read.
    if (! steady || modAmount > 0.0f)
    {
        // Angle addition rotates the sine and cosine by one step. The new sine waits in a
        // temporary because the cosine's update still needs the old one.
        const double nextSin = lfo.sin * lfo.stepCos + lfo.cos * lfo.stepSin;
        lfo.cos = lfo.cos * lfo.stepCos - lfo.sin * lfo.stepSin;
        lfo.sin = nextSin;
    }

    if (delaySmoothed != delayTarget)
    {
        const double next = (delaySmoothed - delayTarget) * timeCoef + delayTarget;
        // Lands exactly on the target once a step is under 1e-5 samples, at 48 kHz within about
        // 0.04 samples of it. Otherwise the exponential glide would linger just short of the
        // target.
        delaySmoothed = std::abs (next - delaySmoothed) < 1.0e-5 ? delayTarget : next;
    }
    double d = delaySmoothed + m;
    // The wobble can push the delay past either end. The negated tests also catch NaN, which
    // becomes 2 here before it could reach the integer cast below.
    if (! (d >= 2.0))
        d = 2.0;
    else if (! (d <= goals.maxDelay))
        d = goals.maxDelay;

    Step st;
    if (! steady)
    {
        feedbackSmoothed = smooth (feedbackSmoothed, feedbackTarget, feedbackCoef);
        mixSmoothed = smooth (mixSmoothed, mixTarget, mixCoef);
        onFade = smooth (onFade, goals.on, onCoef);
        pingPongAmount = smooth (pingPongAmount, goals.pingPong, pingPongCoef);
        widthAmount = smooth (widthAmount, goals.width, widthCoef);
    }
    st.F = feedbackSmoothed;
    st.mix = mixSmoothed;
    st.onFade = onFade;
    st.P = pingPongAmount;
    st.W = widthAmount;
    st.L = lofiAmount;
    // The delay splits into whole samples and a remainder: 12000.25 reads 0.75 of the sample 12000
    // back and 0.25 of the one 12001 back.
    st.k = static_cast<int> (d);
    st.frac = static_cast<float> (d - st.k);
    return st;
}

void Echo::process (float* const* channels, int numChannels, int numSamples)
{
    const int n = std::min (numChannels, 2);
    // Unprepared (no lines yet), or off and faded out: the block passes.
    if (n < 1 || lines[0].empty() || (! enabled && onFade <= 1.0e-5f))
        return;

    const double lfoStep = twoPi * 0.85 / sampleRate;
    // The wobble's sine by rotation from the block's start phase.
    Oscillator lfo { std::sin (lfoPhase), std::cos (lfoPhase), std::sin (lfoStep), std::cos (lfoStep) };
    // The wobble's depth is 1.65 ms, 79.2 samples at 48 kHz. Switching off only moves the on goal
    // to zero, so process keeps running until the fade has finished.
    const Goals goals { static_cast<double> (lineLength - 4), sampleRate * 0.00165, enabled ? 1.0f : 0.0f,
                        n == 2 ? pingPongTarget : 0.0f, stereo ? widthTarget : 0.0f };

    // The lines advance together unless mono blocks came between.
    if (n == 2 && ! referencePath && writePos[0] == writePos[1])
        processStereo (channels, numSamples, lfo, goals);
    else
        processGeneric (channels, n, numSamples, lfo, goals);

    // Advanced from the block's start phase, not from the rotated oscillator, so rounding in the
    // rotation doesn't build up over blocks, and the phase runs on even where the steady steps
    // left the oscillator still.
    lfoPhase = std::fmod (lfoPhase + lfoStep * numSamples, twoPi);
    for (auto* set : { &lofiFilter, &toneHighPass, &toneLowPass })
        for (auto& f : *set)
            f.settle();
}

void Echo::processGeneric (float* const* channels, int n, int numSamples, Oscillator& lfo, const Goals& goals)
{
    for (int i = 0; i < numSamples; ++i)
    {
        const Step st = nextStep<false> (lfo, goals);
        const float F = st.F, P = st.P, W = st.W, L = st.L;
        float wet[2] {};
        // Both channels are read before either is written, because the ping-pong feedback below
        // needs both wet samples.
        for (int c = 0; c < n; ++c)
        {
            const auto& line = lines[static_cast<size_t> (c)];
            int ia = writePos[static_cast<size_t> (c)] - st.k;
            // One addition is enough, since k is less than the line length. At write position 3
            // with k = 5, ia is -2 and wraps to lineLength - 2.
            if (ia < 0)
                ia += lineLength;
            const int ib = ia == 0 ? lineLength - 1 : ia - 1;
            const float a = line[static_cast<size_t> (ia)];
            const float b = line[static_cast<size_t> (ib)];
            const float v = a + (b - a) * st.frac;
            float z = toneLowPass[static_cast<size_t> (c)].process (toneHighPass[static_cast<size_t> (c)].process (v));
            // With full ping-pong the right channel drops its tone filtering: its line is fed from
            // the left's filtered output, so a round trip is filtered once, not twice. The filter
            // still runs, so its state follows the signal when ping-pong is switched off.
            if (c == 1)
                z += (v - z) * P;
            if (L > 0.0f)
            {
                const float y = lofiFilter[static_cast<size_t> (c)].process (z);
                // 11 bits, rounded half away from zero (|t| <= 2048 fits an int).
                const float t = _mm_cvtss_f32 (tanhLanes (_mm_set_ss (1.45f * y))) * 2048.0f;
                // The factor is 1 / (1.45 * 2048), undoing the gain into the tanh and the step
                // scale. For y = 0.1, t is about 294.9, rounds to 295 and comes back as 0.0993.
                const float q = static_cast<float> (static_cast<int> (t + (t >= 0.0f ? 0.5f : -0.5f))) * 0.00033674567f;
                z += (q - z) * L;
            }
            wet[c] = z;
        }

        // One non-finite input sample written to a line would circulate in the feedback, so it is
        // replaced before use.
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
                // Only the crossing into the left line is scaled by the feedback, so a left-right
                // pair of repeats loses level once per round trip.
                const float cross = c == 0 ? F * wet[1] : wet[0];
                e = own + (cross - own) * P;
            }
            const float sat = saturate (saturator[static_cast<size_t> (c)], 0.5 * static_cast<double> (e));
            const float y = dcBlocker[static_cast<size_t> (c)].process (sat);

            auto& pos = writePos[static_cast<size_t> (c)];
            lines[static_cast<size_t> (c)][static_cast<size_t> (pos)] = flush (y + u);
            if (++pos == lineLength)
                pos = 0;

            // Width 0 puts the mean of both wet channels on each side; width 1 leaves each its
            // own.
            const float o = n == 2 ? monoWet + (wet[c] - monoWet) * W : wet[c];
            const float dry = c == 0 ? inL : inR;
            channels[c][i] = dry + st.onFade * st.mix * o;
        }
    }
}

// Filter, saturator and DC blocker state lives in vector locals during the block and goes back to
// the members at the end. A single position serves both lines, so process may come here only when
// the two write positions are equal.
void Echo::processStereo (float* const* channels, int numSamples, Oscillator& lfo, const Goals& goals)
{
    BiquadLanes highPass (toneHighPass[0], toneHighPass[1]), lowPass (toneLowPass[0], toneLowPass[1]), lofi (lofiFilter[0], lofiFilter[1]);
    __m128d x1 = _mm_setr_pd (saturator[0].x1, saturator[1].x1), F1 = _mm_setr_pd (saturator[0].F1, saturator[1].F1);
    __m128 dcX1 = lanes (dcBlocker[0].x1, dcBlocker[1].x1), dcY1 = lanes (dcBlocker[0].y1, dcBlocker[1].y1);
    const __m128 dcR = _mm_setr_ps (dcBlocker[0].R, dcBlocker[1].R, 0.0f, 0.0f);
    const __m128 rightLane = _mm_castsi128_ps (_mm_setr_epi32 (0, -1, 0, 0));
    float* left = lines[0].data();
    float* right = lines[1].data();
    int pos = writePos[0];

    // Stage by stage over a chunk, so no sample's tanh or antiderivative waits on the one before;
    // only the filters' own recursions run sample after sample.
    constexpr int chunk = 32;
    Step steps[chunk];
    __m128 z[chunk], u[chunk];
    __m128d h[chunk], F[chunk];
    float inL[chunk], inR[chunk], monoWet[chunk];

    for (int start = 0; start < numSamples; start += chunk)
    {
        const int len = std::min (chunk, numSamples - start);
        // Starts above any possible k, so the minimum always comes from the chunk's own steps.
        int shortest = lineLength;
        const auto next = [&] (auto steady) __attribute__ ((always_inline))
        {
            for (int j = 0; j < len; ++j)
            {
                steps[j] = nextStep<decltype (steady)::value> (lfo, goals);
                shortest = std::min (shortest, steps[j].k);
            }
        };
        // Smoothers at their goals stay there (smooth() returns them as they are).
        if (isSteady (goals))
            next (std::true_type {});
        else
            next (std::false_type {});
        // Repeats shorter than the chunk read what the chunk itself writes: one sample at a time then.
        const int piece = shortest >= len ? len : 1;
        for (int first = 0; first < len; first += piece)
        {
            const int end = first + piece;
            // A separate read cursor: pos itself moves only in the last stage, when the samples
            // are written.
            int p = pos;
            for (int j = first; j < end; ++j)
            {
                const Step& st = steps[j];
                int ia = p - st.k;
                if (ia < 0)
                    ia += lineLength;
                const int ib = ia == 0 ? lineLength - 1 : ia - 1;
                if (++p == lineLength)
                    p = 0;
                const __m128 a = lanes (left[ia], right[ia]), b = lanes (left[ib], right[ib]);
                const __m128 v = _mm_add_ps (a, _mm_mul_ps (_mm_sub_ps (b, a), _mm_set1_ps (st.frac)));
                const __m128 w = lowPass.process (highPass.process (v));
                z[j] = select (rightLane, _mm_add_ps (w, _mm_mul_ps (_mm_sub_ps (v, w), _mm_set1_ps (st.P))), w);
            }

            __m128 y[chunk];
            bool anyLofi = false;
            for (int j = first; j < end; ++j)
                if (steps[j].L > 0.0f)
                {
                    y[j] = _mm_mul_ps (_mm_set1_ps (1.45f), lofi.process (z[j]));
                    anyLofi = true;
                }
            if (anyLofi)
                for (int j = first; j < end; ++j)
                {
                    // y was filled only where the lo-fi amount is above zero, so the same test
                    // must guard its use.
                    if (! (steps[j].L > 0.0f))
                        continue;
                    const __m128 t = _mm_mul_ps (tanhLanes (y[j]), _mm_set1_ps (2048.0f));
                    // Rounded half away from zero: +0.5 where t >= 0, as the generic path.
                    const __m128 half = select (_mm_cmpge_ps (t, _mm_setzero_ps()), _mm_set1_ps (0.5f), _mm_set1_ps (-0.5f));
                    // The conversion truncates toward zero, like the integer cast in the generic
                    // path.
                    const __m128 q = _mm_mul_ps (_mm_cvtepi32_ps (_mm_cvttps_epi32 (_mm_add_ps (t, half))), _mm_set1_ps (0.00033674567f));
                    z[j] = _mm_add_ps (z[j], _mm_mul_ps (_mm_sub_ps (q, z[j]), _mm_set1_ps (steps[j].L)));
                }

            for (int j = first; j < end; ++j)
            {
                const Step& st = steps[j];
                const int i = start + j;
                const float wetL = _mm_cvtss_f32 (z[j]), wetR = lane1 (z[j]);
                inL[j] = finiteOrZero (channels[0][i]);
                inR[j] = finiteOrZero (channels[1][i]);
                const float mono = 0.5f * (inL[j] + inR[j]);
                monoWet[j] = 0.5f * (wetL + wetR);
                u[j] = stereo ? lanes (inL[j] + (mono - inL[j]) * st.P, (1.0f - st.P) * inR[j]) : _mm_set1_ps (mono);

                const __m128 own = _mm_mul_ps (_mm_set1_ps (st.F), z[j]);
                // The shuffle swaps left and right, and the factors scale only what crosses into
                // the left line.
                const __m128 cross = _mm_mul_ps (_mm_setr_ps (st.F, 1.0f, 0.0f, 0.0f), _mm_shuffle_ps (z[j], z[j], _MM_SHUFFLE (3, 2, 0, 1)));
                const __m128 e = _mm_add_ps (own, _mm_mul_ps (_mm_sub_ps (cross, own), _mm_set1_ps (st.P)));
                // The anti-aliased tanh of saturate(), both lanes in double.
                h[j] = _mm_mul_pd (_mm_set1_pd (0.5), _mm_cvtps_pd (e));
                const __m128d hh = _mm_mul_pd (h[j], h[j]);
                F[j] = logCoshSeries (hh);
                // One bit per lane. A lane at or above the bound is recomputed with the scalar
                // function logCosh uses, so its bits match the generic path.
                const int exact = _mm_movemask_pd (_mm_cmpge_pd (hh, _mm_set1_pd (0.0625)));
                if (exact != 0)
                {
                    alignas (16) double f[2], hv[2];
                    _mm_store_pd (f, F[j]);
                    _mm_store_pd (hv, h[j]);
                    for (int c = 0; c < 2; ++c)
                        if ((exact >> c) & 1)
                            f[c] = tanhAntiderivative (std::abs (hv[c]));
                    F[j] = _mm_load_pd (f);
                }
            }

            for (int j = first; j < end; ++j)
            {
                const Step& st = steps[j];
                const __m128d diff = _mm_sub_pd (h[j], x1);
                const __m128d quotientLanes = _mm_cmpge_pd (absolute (diff), _mm_set1_pd (1.0e-5));
                // Divides in both lanes even where the difference is zero; the select below
                // discards such a lane in favour of the midpoint value.
                __m128d g = _mm_div_pd (_mm_sub_pd (F[j], F1), diff);
                if (_mm_movemask_pd (quotientLanes) != 3)
                {
                    const __m128d m = _mm_mul_pd (_mm_set1_pd (0.5), _mm_add_pd (x1, h[j])), um = _mm_mul_pd (m, m);
                    __m128d c = _mm_mul_pd (um, _mm_set1_pd (-17.0 / 315));
                    c = _mm_mul_pd (um, _mm_add_pd (_mm_set1_pd (2.0 / 15), c));
                    c = _mm_mul_pd (um, _mm_add_pd (_mm_set1_pd (-1.0 / 3), c));
                    __m128d mid = _mm_mul_pd (m, _mm_add_pd (_mm_set1_pd (1.0), c));
                    const int wide = _mm_movemask_pd (_mm_cmpge_pd (um, _mm_set1_pd (0.015625)));
                    if (wide != 0)
                    {
                        alignas (16) double sv[2], mv[2];
                        _mm_store_pd (sv, mid);
                        _mm_store_pd (mv, m);
                        for (int k = 0; k < 2; ++k)
                            if ((wide >> k) & 1)
                                sv[k] = std::tanh (mv[k]);
                        mid = _mm_load_pd (sv);
                    }
                    g = select (quotientLanes, g, mid);
                }
                x1 = h[j];
                F1 = F[j];
                const __m128 sat = _mm_cvtpd_ps (_mm_mul_pd (_mm_set1_pd (2.0), g));

                const __m128 out = flushLanes (_mm_add_ps (_mm_sub_ps (sat, dcX1), _mm_mul_ps (dcR, dcY1)));
                dcX1 = finiteLanes (sat);
                dcY1 = out;

                const __m128 written = flushLanes (_mm_add_ps (out, u[j]));
                left[pos] = _mm_cvtss_f32 (written);
                right[pos] = lane1 (written);
                if (++pos == lineLength)
                    pos = 0;

                const int i = start + j;
                // The two gains are multiplied first, as in the generic path's left-to-right
                // product; another grouping could round differently.
                const float gain = st.onFade * st.mix;
                const float wetL = _mm_cvtss_f32 (z[j]), wetR = lane1 (z[j]);
                channels[0][i] = inL[j] + gain * (monoWet[j] + (wetL - monoWet[j]) * st.W);
                channels[1][i] = inR[j] + gain * (monoWet[j] + (wetR - monoWet[j]) * st.W);
            }
        }
    }

    // The state goes back to the members because the next block may take the generic path, which
    // works on them directly.
    writePos = { pos, pos };
    highPass.store (toneHighPass[0], toneHighPass[1]);
    lowPass.store (toneLowPass[0], toneLowPass[1]);
    lofi.store (lofiFilter[0], lofiFilter[1]);
    saturator[0] = { _mm_cvtsd_f64 (x1), _mm_cvtsd_f64 (F1) };
    saturator[1] = { lane1 (x1), lane1 (F1) };
    dcBlocker[0].x1 = _mm_cvtss_f32 (dcX1);
    dcBlocker[1].x1 = lane1 (dcX1);
    dcBlocker[0].y1 = _mm_cvtss_f32 (dcY1);
    dcBlocker[1].y1 = lane1 (dcY1);
}
