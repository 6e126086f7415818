/*
 * Turns the level entering the pedal board into a smoothed gain per sample and multiplies the
 * board's output by it. For each block detect() must run before apply(), because the curve between
 * them is shared state. The curve first holds levels, which measure() then overwrites with gains.
 * Envelope, gain, target and hold counter carry over from block to block, so block boundaries
 * cause no jump. prepare() must come first, as it sizes the curve and derives the times from the
 * sample rate.
 */
#include "dsp/PedalGate.h"

#include "dsp/FloatLanes.h"

#include <algorithm>
#include <cmath>

namespace
{
// In float the one-pole stops some 36 ulps short of 1; within 1e-5 it takes the target.
float settle (float gain, float target)
{
    // Landing exactly on the target matters: detect() compares the gain with 1 to find its
    // shortcut.
    if (std::abs (gain - target) < 1.0e-5f)
        return target;
    return std::abs (gain) < 1.0e-20f ? 0.0f : gain;
}
} // namespace

void EnvelopeFollower::prepare (double rate)
{
    sampleRate = static_cast<float> (rate);
    attackCoefficient = std::exp (-1.0f / (0.001f * sampleRate));
    releaseCoefficient = std::exp (-1.0f / (0.12f * sampleRate));
    value = 0.0f;
}

void EnvelopeFollower::setTimes (float attackMs, float releaseMs)
{
    attackCoefficient = std::exp (-1.0f / (std::max (attackMs, 0.01f) * 0.001f * sampleRate));
    releaseCoefficient = std::exp (-1.0f / (std::max (releaseMs, 0.01f) * 0.001f * sampleRate));
}

void PedalGate::prepare (double rate, int maxBlock)
{
    sampleRate = static_cast<float> (rate);
    envelope.prepare (rate);
    envelope.setTimes (0.8f, 40.0f);
    // After 1.5 ms the remaining distance to the target has shrunk to 1/e. At 48 kHz that is 72
    // samples, and the hold below is 2400.
    openCoefficient = std::exp (-1.0f / (0.0015f * sampleRate));
    closeCoefficient = std::exp (-1.0f / (0.11f * sampleRate));
    holdSamples = static_cast<int> (0.05f * sampleRate);
    gainCurve.assign (static_cast<size_t> (std::max (1, maxBlock)), 1.0f);
    unityFrames = static_cast<int> (gainCurve.size());
    unity = false;
    reset();
}

// Thresholds, coefficients and the curve are left as they are, so the gate setting survives a
// reset.
void PedalGate::reset()
{
    envelope.value = 0.0f;
    gain = 1.0f;
    target = 1.0f;
    holdCounter = 0;
}

void PedalGate::setThresholdDb (float db)
{
    const float g = std::isnan (db) ? -100.0f : std::clamp (db, -100.0f, 0.0f);
    openThreshold = std::pow (10.0f, g / 20.0f);
    // The gap, about 8 dB, stops a level hovering near the threshold from toggling the gate: -40
    // dB opens above 0.01 and closes below 0.004.
    closeThreshold = 0.4f * openThreshold;
}

void PedalGate::detect (const juce::AudioBuffer<float>& input, int numSamples)
{
    const int n = std::min (numSamples, static_cast<int> (gainCurve.size()));
    float* curve = gainCurve.data();
    unity = false;
    // Disabling a gate that is not fully open does not take this path; it first ramps up below to
    // avoid a jump in gain.
    if (! enabled && gain == 1.0f)
    {
        // Open and settled: the curve stays at 1.
        if (unityFrames < n)
            std::fill (curve + unityFrames, curve + n, 1.0f);
        // The known run of ones only grows here, so repeated blocks cost no refill: after 64 ones,
        // a block of 128 writes just the last 64.
        unityFrames = std::max (unityFrames, n);
        unity = true;
        target = 1.0f;
        holdCounter = 0;
        return;
    }
    // The paths below overwrite the curve, so its ones can no longer be relied on.
    unityFrames = 0;
    if (! enabled)
    {
        for (int i = 0; i < n; ++i)
            curve[i] = gain = settle ((gain - 1.0f) * openCoefficient + 1.0f, 1.0f);
        target = 1.0f;
        holdCounter = 0;
        return;
    }
    const int channels = std::min (2, input.getNumChannels());
    const float* left = channels > 0 ? input.getReadPointer (0) : nullptr;
    const float* right = channels > 1 ? input.getReadPointer (1) : nullptr;
    // The levels first, into the curve: the measure reads each back and writes its gain there.
    if (left == nullptr)
        std::fill (curve, curve + n, 0.0f);
    else
        levels (left, right != nullptr ? right : left, curve, n);
    measure (n);
}

void PedalGate::levels (const float* left, const float* right, float* out, int n) noexcept
{
    int i = 0;
    using namespace float_lanes;
    // max (b, a) is std::max (a, b): a where either is NaN.
    for (; i + 4 <= n; i += 4)
        _mm_storeu_ps (out + i, finiteLanes (_mm_max_ps (absolute (_mm_loadu_ps (right + i)), absolute (_mm_loadu_ps (left + i)))));
    // Takes the last n % 4 frames, with the same choice of operand as the lanes above when one is
    // NaN.
    for (; i < n; ++i)
    {
        const float x = std::max (std::abs (left[i]), std::abs (right[i]));
        out[i] = std::isfinite (x) ? x : 0.0f;
    }
}

void PedalGate::measure (int n)
{
    // The whole state in locals: the curve's stores can't be taken for writes to it.
    float env = envelope.value, g = gain, goal = target;
    int hold = holdCounter;
    const float attack = envelope.attackCoefficient, release = envelope.releaseCoefficient;
    const float opening = openThreshold, closing = closeThreshold, up = openCoefficient, down = closeCoefficient;
    const int holdLength = holdSamples;
    float* curve = gainCurve.data();
    for (int i = 0; i < n; ++i)
    {
        const float x = curve[i];
        const float c = x > env ? attack : release;
        env = (env - x) * c + x;
        if (std::abs (env) < 1.0e-20f)
            env = 0.0f;

        // Each sample above the opening threshold restarts the hold. Below it the hold runs out
        // first, and only then can a level under the closing threshold shut the gate; between the
        // two thresholds the goal stays as it was.
        if (env > opening)
        {
            goal = 1.0f;
            hold = holdLength;
        }
        else if (hold > 0)
            --hold;
        else if (env < closing)
            goal = 0.0f;

        // Opening uses the fast coefficient and closing the slow one, so attacks pass quickly and
        // tails fade.
        const float k = goal > g ? up : down;
        g = settle ((g - goal) * k + goal, goal);
        curve[i] = g;
    }
    envelope.value = env;
    gain = g;
    target = goal;
    holdCounter = hold;
}

void PedalGate::apply (juce::AudioBuffer<float>& buffer, int numSamples)
{
    if (static_cast<int> (gainCurve.size()) < numSamples || numSamples > buffer.getNumSamples() || unity)
        return;
    // One curve serves all channels, which keeps the balance between them unchanged.
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        juce::FloatVectorOperations::multiply (buffer.getWritePointer (c), gainCurve.data(), numSamples);
}
