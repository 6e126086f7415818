/*
 * Turns the loudness of the input into one gain per frame and publishes the curve to the attached
 * Gain stages. Process squares and smooths each channel and gives the loudest mean square to
 * advance, which moves the state machine and ramps the gain; the listeners then receive a pointer
 * to the curve, not a copy. measureTwo does the same work for two channels. Detector, state, hold
 * count and gain carry over between blocks, so a ramp or a hold can span several of them. Until
 * prepare has run, Process publishes no curve.
 */
#include "noisegate/Trigger.h"
#include "noisegate/Gain.h"

#include <algorithm>
#include <cmath>
#include <limits>

#if defined(__SSE2__) || defined(_M_X64)
 #define NOISEGATE_SSE2 1
 #include <emmintrin.h>
#else
 #define NOISEGATE_SSE2 0
#endif

namespace dsp::noise_gate
{
namespace
{
    constexpr double maxSeconds = 3600.0;
    // Below -300 dB the detector is silence; keeps the decay out of denormals.
    constexpr double silentPower = 1.0e-30;
    // +40 dB: a wild sample must not hold the gate open for seconds while the detector decays.
    constexpr double maxPower = 1.0e4;

    double keepOr (double value, double previous) noexcept
    {
        return std::isfinite (value) ? value : previous;
    }

    double seconds (double value, double previous) noexcept
    {
        return std::clamp (keepOr (value, previous), 0.0, maxSeconds);
    }

    // Gain change per sample for a full ramp between 0 and 1. 0.005 s at 48000 Hz is 240 samples,
    // so 1/240; a time of one sample or less gives 1, a jump within a single sample.
    double stepFor (double time, double rate) noexcept
    {
        const double samples = time * rate;
        return samples > 1.0 ? 1.0 / samples : 1.0;
    }
} // namespace

TriggerParams::TriggerParams (double time_, double threshold_, double ratio_,
                              double openTime_, double holdTime_, double closeTime_) noexcept
    : time (time_), threshold (threshold_), ratio (ratio_),
      openTime (openTime_), holdTime (holdTime_), closeTime (closeTime_)
{
}

Trigger::~Trigger()
{
    // Listeners may outlive the trigger. Clearing source keeps their destructors from calling back
    // into it, and dropping the points keeps them from reading the freed curve.
    for (size_t i = 0; i < numListeners; ++i)
    {
        listeners[i]->source = nullptr;
        listeners[i]->receive (nullptr, 1, 0);
    }
}

void Trigger::prepare (int maxChannels, int maxFrames)
{
    // Comes before the assign calls, which may move the storage the listeners still point into.
    dropCurves();
    const auto channels = static_cast<size_t> (std::max (1, maxChannels));
    frameCapacity = static_cast<size_t> (std::max (1, maxFrames));
    meanSquare.assign (channels, 0.0);
    curve.assign (frameCapacity + 1, 0.0f);
    updateCoefficients();
    reset();
}

void Trigger::reset() noexcept
{
    std::fill (meanSquare.begin(), meanSquare.end(), 0.0);
    // The gate starts closed at gain 0 and opens through the normal ramp once the level reaches
    // the threshold.
    state = State::closing;
    holdLeft = 0;
    gain = 0.0;
}

void Trigger::SetParams (const TriggerParams& p) noexcept
{
    params.time = seconds (p.time, params.time);
    // keepOr has to come before the clamp, because std::clamp passes a NaN through.
    params.threshold = std::clamp (keepOr (p.threshold, params.threshold), -200.0, 100.0);
    // The lower limit keeps 1 / ratio finite; at the upper limit of 1 the expansion exponent is 0
    // and the target gain is 1 at any level.
    params.ratio = std::clamp (keepOr (p.ratio, params.ratio), 1.0e-6, 1.0);
    params.openTime = seconds (p.openTime, params.openTime);
    params.holdTime = seconds (p.holdTime, params.holdTime);
    params.closeTime = seconds (p.closeTime, params.closeTime);
    updateCoefficients();
}

void Trigger::SetSampleRate (double rate) noexcept
{
    if (! (std::isfinite (rate) && rate > 0.0))
        return;
    sampleRate = rate;
    updateCoefficients();
}

void Trigger::updateCoefficients() noexcept
{
    const double timeSamples = params.time * sampleRate;
    // This is 1 - exp(-1 / n) for a time constant of n samples; expm1 keeps its precision when n
    // is large. 0.01 s at 48000 Hz is n = 480 and alpha about 0.00208. A time of 0 gives 1, so the
    // detector follows the power of each sample directly.
    alpha = timeSamples > 0.0 ? -std::expm1 (-1.0 / timeSamples) : 1.0;
    // Thresholds are compared as powers, which saves a logarithm per sample: -80 dB is 1e-8, and
    // the close level 2 dB lower is about 6.3e-9.
    openPower = std::pow (10.0, params.threshold / 10.0);
    closePower = openPower * std::pow (10.0, -hysteresisDb / 10.0);
    // Gain is a power of level/threshold; the level is a power, hence the half.
    expansionExponent = 0.5 * (1.0 / params.ratio - 1.0);
    const double halves = 2.0 * expansionExponent;
    // Ratio 0.1 gives the exponent 4.5 and 9 halves, which expand can do by multiplying. Ratio 0.3
    // gives no whole number, so -1 selects std::pow.
    expansionHalves = halves <= 64.0 && halves == std::floor (halves) ? static_cast<int> (halves) : -1;
    upStep = stepFor (params.openTime, sampleRate);
    downStep = stepFor (params.closeTime, sampleRate);
    holdSamples = std::llround (params.holdTime * sampleRate);
}

bool Trigger::AddListener (Gain* g) noexcept
{
    if (g == nullptr)
        return false;
    if (g->source == this)
        return true;
    // Checked before the gain leaves its old trigger, so a refused gain stays attached where it
    // was.
    if (numListeners == maxListeners)
        return false;
    if (g->source != nullptr)
        g->source->RemoveListener (g);
    listeners[numListeners++] = g;
    g->source = this;
    return true;
}

void Trigger::RemoveListener (Gain* g) noexcept
{
    for (size_t i = 0; i < numListeners; ++i)
    {
        if (listeners[i] != g)
            continue;
        // The last entry fills the gap, so the order of the listeners can change: removing A from
        // A, B, C leaves C, B.
        listeners[i] = listeners[--numListeners];
        listeners[numListeners] = nullptr;
        g->source = nullptr;
        g->receive (nullptr, 1, 0);
        return;
    }
}

void Trigger::dropCurves() noexcept
{
    for (size_t i = 0; i < numListeners; ++i)
        listeners[i]->receive (nullptr, 1, 0);
}

double Trigger::expand (double r) const noexcept
{
    if (expansionHalves < 0)
        return std::pow (r, expansionExponent);
    // r^(h/2), r >= 0: the whole powers by squaring, then a square root for an odd half.
    double p = 1.0, square = r;
    // With 9 halves k starts at 4 and square runs through r, r^2 and r^4; only r^4 is multiplied
    // in, and the odd half adds sqrt(r), giving r^4.5.
    for (int k = expansionHalves >> 1; k != 0; k >>= 1, square *= square)
        if ((k & 1) != 0)
            p *= square;
    return (expansionHalves & 1) != 0 ? p * std::sqrt (r) : p;
}

// Moves the gate on by one sample, so it must run once per frame, even for gains that are not
// stored. Opening needs openPower and leaving the open state needs a level below closePower;
// between the two the gate stays as it is, though a running hold goes on counting.
double Trigger::advance (double level) noexcept
{
    if (state == State::open && level < closePower)
    {
        state = State::holding;
        holdLeft = holdSamples;
    }
    else if (state != State::open && level >= openPower)
    {
        state = State::open;
    }

    if (state == State::holding)
    {
        // The sample that starts the hold is counted too: with holdSamples 480 that call and the
        // next 479 hold, and the one after starts closing. With 0 the gate starts closing in the
        // same call.
        if (holdLeft == 0)
            state = State::closing;
        else
            --holdLeft;
    }

    // While closing, the level is below openPower, or the gate would have opened above, so the
    // ratio is under 1 and the target never exceeds 1.
    const double target = state == State::closing ? expand (level / openPower) : 1.0;
    // The ramp is limited in both directions, and min and max stop it exactly on the target. The
    // rising step also applies while closing, when the level recovers without reaching the
    // threshold.
    if (target > gain)
        gain = std::min (target, gain + upStep);
    else
        gain = std::max (target, gain - downStep);
    return gain;
}

// Needs one curve point per frame and two entries in meanSquare; Process checks the step, the
// channel count and both pointers before calling it.
void Trigger::measureTwo (const float* left, const float* right, size_t numFrames) noexcept
{
    // The general loop's steps for both channels at once; open and loud enough to stay open, the
    // state machine leaves the target at 1.
    double g = gain;
    bool open = state == State::open;
    const double close = closePower, up = upStep, down = downStep;
    auto step = [&] (double level) {
        if (open && level >= close)
            g = 1.0 > g ? std::min (1.0, g + up) : std::max (1.0, g - down);
        else
        {
            // advance works on the member, so the local gain is stored before the call and taken
            // back after it; the cached open flag is refreshed for the same reason.
            gain = g;
            g = advance (level);
            open = state == State::open;
        }
        return g;
    };
    float* out = curve.data();
#if NOISEGATE_SSE2
    const __m128d a = _mm_set1_pd (alpha), most = _mm_set1_pd (maxPower), silent = _mm_set1_pd (silentPower);
    const __m128d infinite = _mm_set1_pd (std::numeric_limits<double>::infinity());
    __m128d ms = _mm_loadu_pd (meanSquare.data());
    for (size_t i = 0; i < numFrames; ++i)
    {
        // Left goes to the low lane and right to the high one, widened to double so that the
        // square of a finite float cannot overflow.
        const __m128d x = _mm_cvtps_pd (_mm_unpacklo_ps (_mm_load_ss (left + i), _mm_load_ss (right + i)));
        const __m128d square = _mm_mul_pd (x, x);
        // A finite sample's square is finite; a non-finite one's is infinite or NaN and counts as 0.
        const __m128d power = _mm_and_pd (_mm_min_pd (square, most), _mm_cmplt_pd (square, infinite));
        ms = _mm_add_pd (ms, _mm_mul_pd (a, _mm_sub_pd (power, ms)));
        ms = _mm_and_pd (ms, _mm_cmpge_pd (ms, silent));
        // The louder of the two lanes drives the gate.
        out[i] = static_cast<float> (step (_mm_cvtsd_f64 (_mm_max_sd (ms, _mm_unpackhi_pd (ms, ms)))));
    }
    _mm_storeu_pd (meanSquare.data(), ms);
#else
    double ms0 = meanSquare[0], ms1 = meanSquare[1];
    auto track = [] (double& ms, double x, double a) {
        const double power = std::isfinite (x) ? std::min (x * x, maxPower) : 0.0;
        ms += a * (power - ms);
        if (ms < silentPower)
            ms = 0.0;
    };
    for (size_t i = 0; i < numFrames; ++i)
    {
        track (ms0, static_cast<double> (left[i]), alpha);
        track (ms1, static_cast<double> (right[i]), alpha);
        out[i] = static_cast<float> (step (std::max (ms0, ms1)));
    }
    meanSquare[0] = ms0;
    meanSquare[1] = ms1;
#endif
    gain = g;
}

float** Trigger::Process (float** inputs, size_t numChannels, size_t numFrames) noexcept
{
    // With nothing to measure, the listeners lose any earlier curve and fall back to their held
    // gain.
    if (frameCapacity == 0 || numFrames == 0)
    {
        dropCurves();
        return inputs;
    }

    const size_t measured = inputs == nullptr ? 0 : std::min (numChannels, meanSquare.size());
    // A block longer than prepared keeps every stride-th gain and the last; the gain stage
    // interpolates between them (the gain's slope is bounded, so little is lost).
    const size_t step = (numFrames + frameCapacity - 1) / frameCapacity;
    size_t next = 0;

    if (step == 1 && measured == 2 && inputs[0] != nullptr && inputs[1] != nullptr)
    {
        measureTwo (inputs[0], inputs[1], numFrames);
        for (size_t i = 0; i < numListeners; ++i)
            listeners[i]->receive (curve.data(), 1, numFrames);
        return inputs;
    }

    for (size_t i = 0; i < numFrames; ++i)
    {
        double level = 0.0;
        for (size_t c = 0; c < measured; ++c)
        {
            const float* in = inputs[c];
            const double x = in != nullptr ? static_cast<double> (in[i]) : 0.0;
            const double power = std::isfinite (x) ? std::min (x * x, maxPower) : 0.0;
            double& ms = meanSquare[c];
            ms += alpha * (power - ms);
            if (ms < silentPower)
                ms = 0.0;
            level = std::max (level, ms);
        }

        // With no measured channel the level is 0, and the gate closes as it does for silence.
        const auto g = static_cast<float> (advance (level));
        if (step == 1)
            curve[i] = g;
        else if (i % step == 0 || i == numFrames - 1)
            curve[next++] = g;
    }

    // The listeners get the number of frames, not of stored points, and use the step to find the
    // point for a frame.
    for (size_t i = 0; i < numListeners; ++i)
        listeners[i]->receive (curve.data(), step, numFrames);
    return inputs;
}

} // namespace dsp::noise_gate
