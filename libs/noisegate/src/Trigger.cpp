#include "noisegate/Trigger.h"
#include "noisegate/Gain.h"

#include <algorithm>
#include <cmath>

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
    for (size_t i = 0; i < numListeners; ++i)
    {
        listeners[i]->source = nullptr;
        listeners[i]->receive (nullptr, 1, 0);
    }
}

void Trigger::prepare (int maxChannels, int maxFrames)
{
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
    state = State::closing;
    holdLeft = 0;
    gain = 0.0;
}

void Trigger::SetParams (const TriggerParams& p) noexcept
{
    params.time = seconds (p.time, params.time);
    params.threshold = std::clamp (keepOr (p.threshold, params.threshold), -200.0, 100.0);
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
    alpha = timeSamples > 0.0 ? -std::expm1 (-1.0 / timeSamples) : 1.0;
    openPower = std::pow (10.0, params.threshold / 10.0);
    closePower = openPower * std::pow (10.0, -hysteresisDb / 10.0);
    // Gain is a power of level/threshold; the level is a power, hence the half.
    expansionExponent = 0.5 * (1.0 / params.ratio - 1.0);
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
        if (holdLeft == 0)
            state = State::closing;
        else
            --holdLeft;
    }

    const double target = state == State::closing ? std::pow (level / openPower, expansionExponent) : 1.0;
    if (target > gain)
        gain = std::min (target, gain + upStep);
    else
        gain = std::max (target, gain - downStep);
    return gain;
}

float** Trigger::Process (float** inputs, size_t numChannels, size_t numFrames) noexcept
{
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

        const auto g = static_cast<float> (advance (level));
        if (step == 1)
            curve[i] = g;
        else if (i % step == 0 || i == numFrames - 1)
            curve[next++] = g;
    }

    for (size_t i = 0; i < numListeners; ++i)
        listeners[i]->receive (curve.data(), step, numFrames);
    return inputs;
}

} // namespace dsp::noise_gate
