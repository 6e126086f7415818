/*
 * Adds a reverb to one or two channels in place. prepare sizes the buffers and update turns the
 * controls into targets; process then cuts the samples into chunks of at most maxBlock and these
 * into shorter spans. For each span it filters and delays the mono input, adds the shimmer
 * feedback, runs the network and shapes its two sides into the output. The stages hand samples on
 * through the arrays in span. After each chunk runShimmer pitches the network's output up and
 * queues it in a ring that the input stage reads later, which closes the shimmer loop.
 */
#include "dsp/effects/ChamberReverb.h"

#include "dsp/EffectTimes.h"
#include "dsp/effects/EffectLanes.h"

#include <algorithm>
#include <cmath>

using namespace effects;

namespace
{
constexpr double twoPi = 6.283185307179586;

// size scales the line and diffuser delays in setType, and hfDecayConstant sets the high-frequency
// damping in updateDecay.
struct RoomType { float size, hfDecayConstant, predelayMs; };
constexpr RoomType roomTypes[4] { { 0.45f, 5.0f, 0.5f }, { 0.75f, 12.0f, 0.5f }, { 1.0f, 7.7f, 10.0f }, { 0.35f, 4.0f, 0.5f } };

// Delays in seconds at size 1. At 48 kHz and size 0.45 the first line gets floor (48000 * 0.0317 *
// 0.45) = 684 samples.
constexpr double lineBase[8] { 0.0317, 0.0379, 0.0433, 0.0509, 0.0593, 0.0671, 0.0797, 0.0973 };
constexpr double diffuserBase[4] { 0.00471, 0.00637, 0.00913, 0.01271 };
} // namespace

// Decodes shimmer, type and decay as update() does, and stretches the decay as updateDecay() does;
// a change there belongs here too. The result has a floor of 12 s, or 20 s with shimmer above 0.5:
// a 10 s decay at full shimmer gives 14.5 s and so reports 20.
double ChamberReverb::tailSeconds (const Controls& c)
{
    if (! c.on || ! (clamp01 (finiteOr (c.blend, 0.5f)) > 0.0f))
        return 0.0;
    const float shimmer = clamp01 (finiteOr (c.shimmer, 0.0f));
    // lround has no defined result for NaN or infinity, so these take type 1 before rounding. A
    // type of 1.6 rounds to 2.
    const int t = std::isfinite (c.type) ? static_cast<int> (std::clamp (std::lround (c.type), 0L, 3L)) : 1;
    const double T = (1.0 + 0.45 * shimmer) * chamberDecaySeconds (clamp01 (finiteOr (c.decay, 0.5f)), t);
    // The reverse heads read up to two windows (0.6 s) back.
    return std::max (shimmer > 0.5f ? 20.0 : 12.0, T) + (c.reverse ? 0.6 : 0.0);
}

// Order matters here: setType limits the delays by the buffer lengths, and reset places the
// shimmer ring's positions by its length, so both come after the sizing.
void ChamberReverb::prepare (double fs, int block)
{
    sampleRate = fs;
    // process steps by maxBlock, so a value of 0 would never get through the samples.
    maxBlock = std::max (block, 1);
    const auto rate = static_cast<float> (fs);

    for (int k = 0; k < numLines; ++k)
    {
        // A quarter of a second, well over the longest base delay of 0.0973 s, plus a few spare
        // samples.
        lineLength[static_cast<size_t> (k)] = 8 + static_cast<int> (std::floor (0.25 * fs));
        lines[static_cast<size_t> (k)].assign (static_cast<size_t> (lineLength[static_cast<size_t> (k)]), 0.0f);
    }
    for (int k = 0; k < numDiffusers; ++k)
    {
        diffuserLength[static_cast<size_t> (k)] = 4 + static_cast<int> (std::floor (0.03 * fs));
        diffusers[static_cast<size_t> (k)].assign (static_cast<size_t> (diffuserLength[static_cast<size_t> (k)]), 0.0f);
    }
    predelayLine.assign (static_cast<size_t> (std::floor (0.12 * fs)) + 4, 0.0f);

    designHighPassBiquad (inputHighPass.coefficients(), rate, 100.0f, 0.7071f);
    designHighPassBiquad (shimmerHighPass.coefficients(), rate, 180.0f, 0.7071f);
    // Below a quarter of the rate, so the octave up doesn't fold back.
    designLowPassBiquad (shimmerLowPass.coefficients(), rate, std::min (9000.0f, 0.23f * rate), 0.7071f);
    // One-pole coefficient 1 - exp (-2 pi f / fs): at 48 kHz and 3200 Hz about 0.34. The cap at
    // 0.49 * fs keeps the corner below half the rate.
    for (auto& lp : outputLowPass)
        lp.coefficient = static_cast<float> (1.0 - std::exp (-twoPi * std::min (0.49 * fs, 3200.0) / fs));
    for (auto& dc : outputDcBlocker)
        dc.R = dcBlockerCoefficient (fs);

    shimmerBuffer.assign (static_cast<size_t> (maxBlock), 0.0f);
    // Holds the loop delay and whole blocks on top; resetShimmer keeps two blocks of it free.
    shimmerRingLength = 4 * maxBlock + static_cast<int> (std::floor (0.6 * fs)) + 16;
    shimmerRing.assign (static_cast<size_t> (shimmerRingLength), 0.0f);
    shimmerShifter.prepare (fs, maxBlock, 1);
    shimmerShifter.setSemitones (12);

    // Two times a rounded half, so N is even and the reverse heads sit exactly half a window
    // apart. At 48 kHz N is 14400, or 0.3 s.
    const int N = std::max (2 * static_cast<int> (std::lround (0.15 * fs)), 4);
    reverseWindow.resize (static_cast<size_t> (N));
    // Dividing by N, not N - 1, makes the values half a window apart add up to 1, so the crossfade
    // in readReversed keeps its level.
    for (int k = 0; k < N; ++k)
        reverseWindow[static_cast<size_t> (k)] = static_cast<float> (0.5 - 0.5 * std::cos (twoPi * k / N));
    // The heads reach back at most 2 * (N - 1) + 1 = 2N - 1 samples, which this length covers.
    reverseLength = 2 * N + 1;
    for (auto& b : reverseBuffers)
        b.assign (static_cast<size_t> (reverseLength), 0.0f);

    // Phase per sample of a 0.7 Hz wobble. The second one runs 1.37 times as fast, about 0.96 Hz.
    const double step = twoPi * 0.7 / fs;
    wobbleStep = { std::sin (step), std::cos (step), std::sin (1.37 * step), std::cos (1.37 * step) };
    darkLowPassCoef = static_cast<float> (1.0 - std::exp (-twoPi * 2100.0 / fs));
    darkCoef = stereoCoef = smoothingCoefficient (50.0, fs);
    reverseCoef = shimmerCoef = smoothingCoefficient (33.33, fs);
    blendCoef = smoothingCoefficient (66.67, fs);
    onCoef = smoothingCoefficient (125.0, fs);

    // The current type's delays at the new rate (a re-prepare keeps the type it plays).
    setType (type);
    // No tone lies near -1, so setTone can't skip the design and the filters get coefficients for
    // the new rate.
    lastTone = -1.0f;
    setTone (0.5f);
    reset();
}

// Sets the room's delays for the current rate, then the gains, which depend on those delays. The
// buffers keep their contents and lengths.
void ChamberReverb::setType (int t)
{
    type = std::clamp (t, 0, 3);
    const auto& room = roomTypes[type];
    size = room.size;
    hfDecayConstant = room.hfDecayConstant;
    predelayMs = room.predelayMs;
    const double fs = sampleRate;
    for (int k = 0; k < numLines; ++k)
    {
        // Leaves 1 ms and 8 samples of the buffer free beyond the delay, more than the 0.6 ms
        // wobble depth that process uses.
        const int longest = lineLength[static_cast<size_t> (k)] - static_cast<int> (std::floor (0.001 * fs)) - 8;
        lineDelay[static_cast<size_t> (k)] = std::min (std::max (static_cast<int> (std::floor (fs * lineBase[k] * size)), 8), longest);
    }
    for (int k = 0; k < numDiffusers; ++k)
    {
        const int longest = diffuserLength[static_cast<size_t> (k)] - 2;
        // The room size moves the diffusers less than the lines: size 0.35 scales them by 0.74.
        diffuserDelay[static_cast<size_t> (k)] = std::min (std::max (static_cast<int> (std::floor (fs * diffuserBase[k] * (0.4 * size + 0.6))), 1), longest);
    }
    outputGain = 0.353f;
    updateDecay();
}

// Works out each line's gain and damping from its delay. Must run again whenever the delays, the
// decay time or the shimmer target change, as setType and update see to.
void ChamberReverb::updateDecay()
{
    // Shimmer lengthens the decay by up to 45 %. The floor of 0.05 s keeps the division below away
    // from zero.
    const double T = std::max ((1.0 + 0.45 * shimmerTarget) * decaySeconds, 0.05);
    const double fs = sampleRate;
    const double g = 2.0 / std::max (static_cast<double> (hfDecayConstant), 0.1);
    const double e = std::cos (twoPi * std::min (0.4 * fs, 8000.0) / fs);
    for (int k = 0; k < numLines; ++k)
    {
        const double D = lineDelay[static_cast<size_t> (k)];
        // Loses 60 dB in T seconds however long the line is: 4800 samples at 48 kHz with T = 2
        // give 10^-0.15 = 0.708 per pass, and twenty passes make 0.001.
        lineGain[static_cast<size_t> (k)] = static_cast<float> (std::pow (10.0, -3.0 * D / (T * fs)));
        // l is the power that the damping filter should let through per pass at the frequency
        // behind e, 8 kHz or 0.4 * fs if lower. With g = 2 / hfDecayConstant, the damping alone
        // takes 60 dB there in hfDecayConstant seconds.
        const double l = std::pow (10.0, -3.0 * g * D / fs);
        const double m = 1.0 - l;
        float damping = 0.0f;
        // Next to no loss asked for means no damping, and m would be too small to divide by.
        if (m > 1.0e-9)
        {
            const double u = 1.0 - e * l;
            // Solves (1 - p)^2 = l * (1 - 2 * e * p + p^2) for the one-pole low-pass with feedback
            // p. The two roots multiply to 1, so the minus sign takes the one below 1, the stable
            // filter. With D = 4670 at 48 kHz and a constant of 7.7, l is about 0.84 and p about
            // 0.14.
            const double p = (u - std::sqrt (std::max (u * u - m * m, 0.0))) / m;
            damping = static_cast<float> (std::clamp (p, 0.0, 0.99));
        }
        lineDamping[static_cast<size_t> (k)] = damping;
    }
}

// Corner from 1 to 10 kHz, at most 0.45 * fs; both sides share the coefficients. lastTone moves
// only on a redesign, so a slow drift in tiny steps still adds up to one.
void ChamberReverb::setTone (float t)
{
    if (std::abs (t - lastTone) < 1.0e-4f)
        return;
    lastTone = t;
    const auto fs = static_cast<float> (sampleRate);
    designLowPassBiquad (toneLowPass[0].coefficients(), fs, std::min (1000.0f + 9000.0f * t, 0.45f * fs), 0.7071f);
    toneLowPass[1].copyCoefficients (toneLowPass[0]);
}

// Empties the loop and starts it with b samples of silence: reading begins at 0, writing at b, and
// shimmerAvailable counts what lies between. process reads and runShimmer writes the same number
// per chunk, which holds that distance and so the delay.
void ChamberReverb::resetShimmer()
{
    std::fill (shimmerRing.begin(), shimmerRing.end(), 0.0f);
    int b = maxBlock;
    if (shimmerRingLength > 0)
    {
        const auto c = (shimmerShifter.isPrepared() ? shimmerShifter.getLatencySamples() : 0) - std::lround (0.005833 * sampleRate);
        // The loop's delay is the same at every host block size; it stays at least one block, so
        // the ring never runs dry while the chunk it waits for is being made.
        const auto f = static_cast<long> (std::floor (static_cast<double> (shimmerDelaySeconds) * sampleRate)) - c;
        // The upper bound leaves two blocks of the ring unused, so a chunk fits without being cut.
        b = static_cast<int> (std::min<long> (std::max<long> (maxBlock, f), shimmerRingLength - 2 * maxBlock));
        shimmerReadPos = 0;
        shimmerWritePos = b % shimmerRingLength;
        shimmerAvailable = b;
    }
    shimmerLoopDelay = b;
    shimmerShifter.reset();
    shimmerHighPass.clear();
    shimmerLowPass.clear();
}

// Silences the buffers and filters but keeps the controls. Dark, reverse and shimmer jump to their
// settings, while blend and the on fade start from 0, so the reverb fades in.
void ChamberReverb::reset()
{
    for (auto& line : lines)
        std::fill (line.begin(), line.end(), 0.0f);
    lineWritePos = 0;
    lineDampState = {};
    for (auto& d : diffusers)
        std::fill (d.begin(), d.end(), 0.0f);
    diffuserWritePos = {};
    std::fill (predelayLine.begin(), predelayLine.end(), 0.0f);
    predelayWritePos = 0;
    inputHighPass.clear();
    for (auto& f : toneLowPass)
        f.clear();
    for (auto& lp : outputLowPass)
        lp.state = 0.0f;
    for (auto& dc : outputDcBlocker)
        dc.clear();
    resetShimmer();
    for (auto& b : reverseBuffers)
        std::fill (b.begin(), b.end(), 0.0f);
    reverseWritePos = reverseWindowPos = 0;
    reverseLowPassState = {};
    darkAmount = dark ? 1.0f : 0.0f;
    reverseAmount = reverse ? 1.0f : 0.0f;
    shimmerAmount = shimmerTarget;
    blendSmoothed = 0.0f;
    onFade = 0.0f;
    // Lets the next update() set the stereo width at once, without a glide.
    stereoPrimed = false;
    lfoPhase = lfoPhase5 = 0.0;
    wobble = {};
    // Needs the phases cleared just above.
    anchorWobble();
    lastWobble = {};
}

void ChamberReverb::anchorWobble()
{
    // Each sample's phase is one step on from the last; line 5's is a radian ahead.
    const double step = twoPi * 0.7 / sampleRate;
    wobble.sin1 = std::sin (lfoPhase + step);
    wobble.cos1 = std::cos (lfoPhase + step);
    wobble.sin5 = std::sin (lfoPhase5 + 1.37 * step + 1.0);
    wobble.cos5 = std::cos (lfoPhase5 + 1.37 * step + 1.0);
    wobble.count = 0;
}

// Writes n values of each wobble by turning a sine and cosine pair one step per sample, which
// saves a sine call per sample. Rounding errors would pile up in such a recursion; setting it
// again from the phases bounds them.
void ChamberReverb::fillWobble (int n)
{
    // Both wobbles in the lanes of one rotation (line 1 in lane 0).
    __m128d sine = _mm_setr_pd (wobble.sin1, wobble.sin5), cosine = _mm_setr_pd (wobble.cos1, wobble.cos5);
    const __m128d stepSin = _mm_setr_pd (wobbleStep.sin1, wobbleStep.sin5), stepCos = _mm_setr_pd (wobbleStep.cos1, wobbleStep.cos5);
    for (int j = 0; j < n; ++j)
    {
        span.wobble1[j] = _mm_cvtsd_f64 (sine);
        span.wobble5[j] = lane1 (sine);
        // Set again from the phases every 256 samples of the unit's own count, so no host block size
        // changes a bit; each phase wraps on its own (1.37 times a wrapped phase would jump).
        if (++wobble.count == 256)
        {
            const double step = twoPi * 0.7 / sampleRate;
            // The anchored samples took the phases 1 to 256 steps on, so the next one, a step
            // after the new phase, follows without a jump or a repeat.
            lfoPhase = std::fmod (lfoPhase + 256.0 * step, twoPi);
            lfoPhase5 = std::fmod (lfoPhase5 + 256.0 * 1.37 * step, twoPi);
            anchorWobble();
            sine = _mm_setr_pd (wobble.sin1, wobble.sin5);
            cosine = _mm_setr_pd (wobble.cos1, wobble.cos5);
            // anchorWobble has already set the values for the next sample; turning them again
            // would skip one.
            continue;
        }
        // Angle addition: sin (a + s) = sin a cos s + cos a sin s. The new sine waits in next
        // because the cosine's line still needs the old one.
        const __m128d next = _mm_add_pd (_mm_mul_pd (sine, stepCos), _mm_mul_pd (cosine, stepSin));
        cosine = _mm_sub_pd (_mm_mul_pd (cosine, stepCos), _mm_mul_pd (sine, stepSin));
        sine = next;
    }
    wobble.sin1 = _mm_cvtsd_f64 (sine);
    wobble.sin5 = lane1 (sine);
    wobble.cos1 = _mm_cvtsd_f64 (cosine);
    wobble.cos5 = lane1 (cosine);
    // An empty span has no last value, so the earlier one stays.
    if (n > 0)
    {
        wobble.lastSin1 = span.wobble1[n - 1];
        wobble.lastSin5 = span.wobble5[n - 1];
    }
}

// Ends the glides of these four amounts at once; blend and the on fade keep theirs.
void ChamberReverb::snapToTargets()
{
    darkAmount = dark ? 1.0f : 0.0f;
    reverseAmount = reverse ? 1.0f : 0.0f;
    shimmerAmount = shimmerTarget;
    stereoAmount = stereoTarget;
}

// Sets targets and redesigns what changed; process does the gliding. The type comes before the
// decay, because the decay time depends on it.
void ChamberReverb::update (const Controls& c)
{
    enabled = c.on;
    const float shimmer = clamp01 (finiteOr (c.shimmer, 0.0f));
    if (shimmer != shimmerTarget)
    {
        shimmerTarget = shimmer;
        updateDecay();
    }
    dark = c.dark;
    reverse = c.reverse;
    const int t = std::isfinite (c.type) ? static_cast<int> (std::clamp (std::lround (c.type), 0L, 3L)) : 1;
    if (t != type)
        setType (t);
    const auto d = static_cast<float> (chamberDecaySeconds (clamp01 (finiteOr (c.decay, 0.5f)), type));
    // Compared with the last value taken, so small changes are put off until they add up, and the
    // powers in updateDecay aren't worked out on each call.
    if (std::abs (d - decaySeconds) > 1.0e-4f)
    {
        decaySeconds = d;
        updateDecay();
    }
    // Full wet level is reached at a blend of 0.75; 0.5 gives 0.667.
    blendTarget = std::min (clamp01 (finiteOr (c.blend, 0.5f)) * 1.3333334f, 1.0f);
    setTone (clamp01 (finiteOr (c.tone, 0.5f)));
    stereoTarget = c.stereoSwitch && c.numChannels == 2 ? 1.0f : 0.0f;
    if (! stereoPrimed)
    {
        stereoAmount = stereoTarget;
        stereoPrimed = true;
    }
}

// At least 1, because process reads the delay line before writing it: with 0 it would read the
// oldest sample, a whole buffer late. 0.5 ms at 48 kHz is 24 samples.
int ChamberReverb::getPredelaySamples() const
{
    const int S = std::min (static_cast<int> (std::floor (predelayMs * sampleRate / 1000.0)), static_cast<int> (predelayLine.size()) - 2);
    return S <= 0 ? 1 : S;
}

// Plays the recent past backwards with two crossfaded heads. The write position goes up by 1 per
// sample and the offset by 2, so a head moves back by 1: write 100 and d = 0 read index 99, write
// 101 and d = 1 read 98.
float ChamberReverb::readReversed (int side) const
{
    const auto& buffer = reverseBuffers[static_cast<size_t> (side)];
    const int N = static_cast<int> (reverseWindow.size());
    const int Lr = reverseLength;
    const int d = reverseWindowPos;
    const int j = (d + N / 2) % N;
    // Adding Lr keeps the index from going negative, since the offset is at most 2N - 1.
    const float a = buffer[static_cast<size_t> ((reverseWritePos + Lr - 2 * d - 1) % Lr)];
    const float b = buffer[static_cast<size_t> ((reverseWritePos + Lr - 2 * j - 1) % Lr)];
    // The window is 0 where head a jumps back to the newest samples and 1 where head b does, so
    // neither jump is heard.
    return b + (a - b) * reverseWindow[static_cast<size_t> (d)];
}

// Filters, shifts and soft-clips one chunk of shimmerBuffer in place, then queues it. What doesn't
// fit in the ring is dropped, so unread samples are never overwritten.
void ChamberReverb::runShimmer (int length)
{
    float* s = shimmerBuffer.data();
    for (int i = 0; i < length; ++i)
        s[i] = shimmerLowPass.process (shimmerHighPass.process (s[i]));
    shimmerHighPass.settle();
    shimmerLowPass.settle();
    shimmerShifter.processMono (s, length);
    int k = 0;
    for (; k + 2 <= length; k += 2)
        storeFrame (s + k, tanhLanes (finiteLanes (loadFrame (s + k))));
    // An odd length leaves one sample for a single lane.
    if (k < length)
        s[k] = _mm_cvtss_f32 (tanhLanes (_mm_set_ss (finiteOrZero (s[k]))));
    // Into the ring as far as it has room, across its end.
    const int count = std::max (std::min (length, shimmerRingLength - shimmerAvailable), 0);
    // With a ring of 10, a write position of 7 and 5 samples, 3 go to the end and 2 to the start,
    // and the position becomes 2. With 3 samples it reaches 10 and wraps to 0.
    const int first = std::min (count, shimmerRingLength - shimmerWritePos);
    std::copy (s, s + first, shimmerRing.data() + shimmerWritePos);
    std::copy (s + first, s + count, shimmerRing.data());
    shimmerWritePos = count > first ? count - first : shimmerWritePos + first;
    if (shimmerWritePos == shimmerRingLength)
        shimmerWritePos = 0;
    shimmerAvailable += count;
}

// Works on the first two channels at most and leaves others as they are. Filter states live in
// local lanes during the loop and return to the members at the end.
void ChamberReverb::process (float* const* channels, int numChannels, int numSamples)
{
    const int n = std::min (numChannels, 2);
    if (n < 1)
        return;
    // Switched off and faded out: the channels pass unchanged, and the shimmer loop is cleared
    // once so that no old sound returns later.
    if (! enabled && onFade <= 1.0e-5f)
    {
        if (shimmerActive)
        {
            resetShimmer();
            shimmerActive = false;
        }
        return;
    }

    const int S = getPredelaySamples();
    // The amount has to fade out too before the loop stops, or the shimmer would be cut off.
    if (shimmerTarget <= 1.0e-4f && shimmerAmount <= 1.0e-4f)
    {
        if (shimmerActive)
        {
            resetShimmer();
            shimmerActive = false;
        }
    }
    else if (! shimmerActive)
    {
        resetShimmer();
        shimmerActive = true;
    }

    // Switching off only changes this goal; the reverb goes on until the fade has run down.
    const float onTarget = enabled ? 1.0f : 0.0f;
    const float stereoGoal = n == 2 ? stereoTarget : 0.0f;
    const double depth = 0.0006 * sampleRate;
    const int predelayLength = static_cast<int> (predelayLine.size());
    const int N = static_cast<int> (reverseWindow.size());
    const int limit = spanLimit (depth);
    BiquadLanes tone (toneLowPass[0], toneLowPass[1]);
    __m128 lowPassState = lanes (outputLowPass[0].state, outputLowPass[1].state);
    const __m128 lowPassCoef = _mm_set1_ps (outputLowPass[0].coefficient);
    __m128 dcX1 = lanes (outputDcBlocker[0].x1, outputDcBlocker[1].x1), dcY1 = lanes (outputDcBlocker[0].y1, outputDcBlocker[1].y1);
    const __m128 dcR = _mm_set1_ps (outputDcBlocker[0].R);
    const __m128 gain = _mm_set1_ps (outputGain);
    __m128 darkState = lanes (reverseLowPassState[0], reverseLowPassState[1]);
    const __m128 darkLowPass = _mm_set1_ps (darkLowPassCoef);

    // shimmerBuffer holds maxBlock samples, so a longer call goes through in chunks.
    for (int start = 0; start < numSamples; start += maxBlock)
    {
        const int length = std::min (maxBlock, numSamples - start);
        for (int at = 0; at < length;)
        {
            const int count = std::min (limit, length - at);
            {
                // The stage's state in locals: the buffers it writes can't alias them.
                Biquad highPass = inputHighPass;
                float shimmer = shimmerAmount;
                int writePre = predelayWritePos, readRing = shimmerReadPos, available = shimmerAvailable;
                float* predelay = predelayLine.data();
                const float* ring = shimmerRing.data();
                const float* in0s = channels[0] + start + at;
                const float* in1s = channels[n == 2 ? 1 : 0] + start + at;
                // A smoother at its goal stays there (smooth() returns it as it is).
                const bool shimmerSteady = shimmer == shimmerTarget;
                // Input stage: mono mix, high-pass, predelay and shimmer feedback into span.input.
                for (int j = 0; j < count; ++j)
                {
                    if (! shimmerSteady)
                        shimmer = smooth (shimmer, shimmerTarget, shimmerCoef);
                    const float in0 = finiteOrZero (in0s[j]);
                    const float in1 = n == 2 ? finiteOrZero (in1s[j]) : 0.0f;
                    const float x = n == 2 ? 0.5f * (in0 + in1) : in0;
                    const float h = highPass.process (x);
                    // Reads S samples back, then writes, so the value read is from before this
                    // sample.
                    int readPre = writePre - S;
                    if (readPre < 0)
                        readPre += predelayLength;
                    const float v = predelay[readPre];
                    predelay[writePre] = h;
                    if (++writePre == predelayLength)
                        writePre = 0;

                    float r = 0.0f;
                    if (shimmerActive && available > 0)
                    {
                        r = ring[readRing] * shimmerFeedback * shimmer;
                        if (++readRing == shimmerRingLength)
                            readRing = 0;
                        --available;
                    }
                    span.input[j] = r + v;
                }
                inputHighPass = highPass;
                shimmerAmount = shimmer;
                predelayWritePos = writePre;
                shimmerReadPos = readRing;
                shimmerAvailable = available;
            }
            // Comes before the network run, so the span's wobble values are ready.
            fillWobble (count);

            if (referencePath)
                runNetworkBySample (count, depth);
            else
                runNetwork (count, depth);

            {
                float blend = blendSmoothed, fade = onFade, stereoShare = stereoAmount, darkShare = darkAmount, reverseShare = reverseAmount;
                int writeReverse = reverseWritePos, windowReverse = reverseWindowPos;
                const float darkGoal = dark ? 1.0f : 0.0f, reverseGoal = reverse ? 1.0f : 0.0f;
                float* reversed0 = reverseBuffers[0].data();
                float* reversed1 = reverseBuffers[1].data();
                float* shimmerIn = shimmerBuffer.data() + at;
                float* out0 = channels[0] + start + at;
                float* out1 = channels[n == 2 ? 1 : 0] + start + at;
                // Exact compares work because smooth() returns its goal unchanged once there. One
                // amount still moving sends the whole span through the sample loop below.
                const bool steady = blend == blendTarget && fade == onTarget && stereoShare == stereoGoal && darkShare == darkGoal
                                    && reverseShare == reverseGoal;
                // Steady and not reversed: what has no recursion four samples at a time with one side per
                // vector, the filters sample after sample on the sides' frames (the same arithmetic).
                const bool grouped = steady && reverseShare == 0.0f && ! referencePath;
                if (grouped)
                {
                    if (shimmerActive)
                        for (int j = 0; j < count; ++j)
                            shimmerIn[j] = 0.5f * (span.left[j] + span.right[j]);
                    float* frames = span.scratch; // two of them per sample: the filters' input, then the reverse heads'
                    float* darkened = span.frames;
                    const __m128 cross = _mm_set1_ps (0.127f), half = _mm_set1_ps (0.5f);
                    // Loads and stores whole groups of four, so the span arrays must be 16-byte
                    // aligned and have room up to the next multiple of 4.
                    for (int j = 0; j < count; j += 4)
                    {
                        const __m128 L = _mm_load_ps (span.left + j), R = _mm_load_ps (span.right + j);
                        const __m128 a = _mm_add_ps (L, _mm_mul_ps (cross, R)), b = _mm_add_ps (R, _mm_mul_ps (cross, L));
                        // Interleaves the sides into frames a0 b0 a1 b1, so that one load gives a
                        // filter step both sides.
                        _mm_store_ps (frames + 2 * j, _mm_unpacklo_ps (a, b));
                        _mm_store_ps (frames + 2 * j + 4, _mm_unpackhi_ps (a, b));
                    }
                    const __m128 darkBy = _mm_set1_ps (darkShare);
                    for (int j = 0; j < count; ++j)
                    {
                        const __m128 y = tone.process (loadFrame (frames + 2 * j));
                        lowPassState = flushLanes (_mm_add_ps (lowPassState, _mm_mul_ps (lowPassCoef, _mm_sub_ps (y, lowPassState))));
                        // DC blocker: y = x - x1 + R * y1.
                        const __m128 dcOut = flushLanes (_mm_add_ps (_mm_sub_ps (lowPassState, dcX1), _mm_mul_ps (dcR, dcY1)));
                        dcX1 = finiteLanes (lowPassState);
                        dcY1 = dcOut;
                        const __m128 rd = _mm_mul_ps (dcOut, gain);
                        // Kept apart from the darkened copy, because the reverse buffers take the
                        // signal before the dark filter, as in the sample loop.
                        storeFrame (frames + 2 * j, rd);
                        darkState = flushLanes (_mm_add_ps (darkState, _mm_mul_ps (darkLowPass, _mm_sub_ps (rd, darkState))));
                        storeFrame (darkened + 2 * j, _mm_add_ps (rd, _mm_mul_ps (_mm_sub_ps (darkState, rd), darkBy)));
                    }
                    const __m128 wet = _mm_set1_ps (fade * blend), width = _mm_set1_ps (stereoShare);
                    const auto sides = [] (const float* f, __m128& l, __m128& r) __attribute__ ((always_inline))
                    {
                        const __m128 p = _mm_load_ps (f), q = _mm_load_ps (f + 4);
                        // Undoes the interleaving: l0 r0 l1 r1 and l2 r2 l3 r3 become l0 l1 l2 l3
                        // and, below, r0 r1 r2 r3.
                        l = _mm_shuffle_ps (p, q, _MM_SHUFFLE (2, 0, 2, 0));
                        r = _mm_shuffle_ps (p, q, _MM_SHUFFLE (3, 1, 3, 1));
                    };
                    for (int j = 0; j < count; j += 4)
                    {
                        __m128 w0, w1, r0, r1;
                        sides (darkened + 2 * j, w0, w1);
                        sides (frames + 2 * j, r0, r1);
                        const __m128 mid = _mm_mul_ps (half, _mm_add_ps (w0, w1));
                        // A width of 0 leaves both sides at mid, and 1 leaves them as they were.
                        const __m128 s0 = _mm_add_ps (mid, _mm_mul_ps (_mm_sub_ps (w0, mid), width));
                        const __m128 s1 = _mm_add_ps (mid, _mm_mul_ps (_mm_sub_ps (w1, mid), width));
                        // Four at once must fit both the span and the reverse buffer, or the
                        // stores would run past an end. With a count of 10 the last two samples go
                        // one by one, as does a group that crosses the buffer's end.
                        if (j + 4 <= count && writeReverse + 4 <= reverseLength)
                        {
                            _mm_storeu_ps (out0 + j, _mm_add_ps (finiteLanes (_mm_loadu_ps (out0 + j)), _mm_mul_ps (wet, s0)));
                            if (n == 2)
                                _mm_storeu_ps (out1 + j, _mm_add_ps (finiteLanes (_mm_loadu_ps (out1 + j)), _mm_mul_ps (wet, s1)));
                            // The history is recorded even with reverse off, so the heads have
                            // sound to play when it is turned on.
                            _mm_storeu_ps (reversed0 + writeReverse, r0);
                            _mm_storeu_ps (reversed1 + writeReverse, r1);
                            writeReverse += 4;
                            if (writeReverse == reverseLength)
                                writeReverse = 0;
                            continue;
                        }
                        alignas (16) float v[4][4];
                        _mm_store_ps (v[0], _mm_mul_ps (wet, s0));
                        _mm_store_ps (v[1], _mm_mul_ps (wet, s1));
                        _mm_store_ps (v[2], r0);
                        _mm_store_ps (v[3], r1);
                        for (int q = 0; q < std::min (4, count - j); ++q)
                        {
                            out0[j + q] = finiteOrZero (out0[j + q]) + v[0][q];
                            if (n == 2)
                                out1[j + q] = finiteOrZero (out1[j + q]) + v[1][q];
                            reversed0[writeReverse] = v[2][q];
                            reversed1[writeReverse] = v[3][q];
                            if (++writeReverse == reverseLength)
                                writeReverse = 0;
                        }
                    }
                    // Keeps the window in step, as if the samples had gone through the loop below.
                    windowReverse = (windowReverse + count) % N;
                }
                const int oneByOne = grouped ? 0 : count;
                for (int j = 0; j < oneByOne; ++j)
                {
                    if (! steady)
                    {
                        blend = smooth (blend, blendTarget, blendCoef);
                        fade = smooth (fade, onTarget, onCoef);
                        stereoShare = smooth (stereoShare, stereoGoal, stereoCoef);
                        darkShare = smooth (darkShare, darkGoal, darkCoef);
                        reverseShare = smooth (reverseShare, reverseGoal, reverseCoef);
                    }
                    // Both inputs are read before an output is written; with one channel out1 is
                    // the same pointer as out0.
                    const float in0 = finiteOrZero (out0[j]);
                    const float in1 = n == 2 ? finiteOrZero (out1[j]) : 0.0f;
                    const float L = span.left[j], R = span.right[j];
                    if (shimmerActive)
                        shimmerIn[j] = 0.5f * (L + R);

                    // Both sides in lanes: tone, output low-pass, DC blocker, reverse and dark.
                    const __m128 y = tone.process (lanes (L + 0.127f * R, R + 0.127f * L));
                    lowPassState = flushLanes (_mm_add_ps (lowPassState, _mm_mul_ps (lowPassCoef, _mm_sub_ps (y, lowPassState))));
                    const __m128 dcOut = flushLanes (_mm_add_ps (_mm_sub_ps (lowPassState, dcX1), _mm_mul_ps (dcR, dcY1)));
                    dcX1 = finiteLanes (lowPassState);
                    dcY1 = dcOut;
                    __m128 rd = _mm_mul_ps (dcOut, gain);
                    float w[2] { _mm_cvtss_f32 (rd), lane1 (rd) };
                    reversed0[writeReverse] = w[0];
                    reversed1[writeReverse] = w[1];
                    if (reverseShare > 0.0f)
                    {
                        // readReversed reads the members, not the locals, so they must be brought
                        // up to date first.
                        reverseWritePos = writeReverse;
                        reverseWindowPos = windowReverse;
                        for (int side = 0; side < 2; ++side)
                            w[side] += (readReversed (side) - w[side]) * reverseShare;
                        rd = lanes (w[0], w[1]);
                    }
                    // The dark filter follows the reverse crossfade, so it darkens the reversed
                    // sound too.
                    darkState = flushLanes (_mm_add_ps (darkState, _mm_mul_ps (darkLowPass, _mm_sub_ps (rd, darkState))));
                    rd = _mm_add_ps (rd, _mm_mul_ps (_mm_sub_ps (darkState, rd), _mm_set1_ps (darkShare)));
                    w[0] = _mm_cvtss_f32 (rd);
                    w[1] = lane1 (rd);
                    const float mid = 0.5f * (w[0] + w[1]);
                    w[0] = mid + (w[0] - mid) * stereoShare;
                    w[1] = mid + (w[1] - mid) * stereoShare;

                    const float wet = fade * blend;
                    out0[j] = in0 + wet * w[0];
                    if (n == 2)
                        out1[j] = in1 + wet * w[1];

                    if (++writeReverse == reverseLength)
                        writeReverse = 0;
                    if (++windowReverse == N)
                        windowReverse = 0;
                }
                // Back to the members for the next span, whichever branch ran.
                blendSmoothed = blend;
                onFade = fade;
                stereoAmount = stereoShare;
                darkAmount = darkShare;
                reverseAmount = reverseShare;
                reverseWritePos = writeReverse;
                reverseWindowPos = windowReverse;
            }
            at += count;
        }
        // The last wobble in samples of delay rather than as a bare sine.
        lastWobble = { wobble.lastSin1 * depth, wobble.lastSin5 * depth };
        // Runs after the chunk's last span, when shimmerBuffer is full up to length. The loop
        // delay of at least one block covers the wait.
        if (shimmerActive)
            runShimmer (length);
    }
    // Without these the next call would start its filters from old states and click.
    tone.store (toneLowPass[0], toneLowPass[1]);
    outputLowPass[0].state = _mm_cvtss_f32 (lowPassState);
    outputLowPass[1].state = lane1 (lowPassState);
    outputDcBlocker[0].x1 = _mm_cvtss_f32 (dcX1);
    outputDcBlocker[1].x1 = lane1 (dcX1);
    outputDcBlocker[0].y1 = _mm_cvtss_f32 (dcY1);
    outputDcBlocker[1].y1 = lane1 (dcY1);
    reverseLowPassState = { _mm_cvtss_f32 (darkState), lane1 (darkState) };
    inputHighPass.settle();
    for (auto& f : toneLowPass)
        f.settle();
}
