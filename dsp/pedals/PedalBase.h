#pragma once

#include "dsp/HalfBandOversampler.h"
#include "dsp/pedals/StereoStages.h"

#include <JuceHeader.h>

#include <array>
#include <cstdint>
#include <memory>
#include <tuple>
#include <vector>

namespace drovak::dsp
{
// The last arguments of a pedal's update and the reset count it saw: an update whose arguments
// all compare equal (exactly) and that follows no reset has nothing to do.
template <typename... Args>
struct UpdateCache
{
    std::tuple<Args...> last {};
    std::uint64_t resetSeen = 0;
    bool valid = false;

    // True when something changed; the new values are then remembered.
    bool changed (std::uint64_t resetCount, Args... args) noexcept
    {
        const std::tuple<Args...> now { args... };
        if (valid && resetSeen == resetCount && now == last)
            return false;
        last = now;
        resetSeen = resetCount;
        valid = true;
        return true;
    }
    void invalidate() noexcept { valid = false; }
};

// What every pedal of the board does the same way: the on/off fade, oversampling around the
// pedal's own sound, level and mix smoothing, a 15 Hz input high-pass, a DC blocker and a soft
// limiter on the wet signal. A pedal supplies its sound as process(), in place on the oversampled
// block, with its own prepare (calling this one), reset (calling this one) and update.
class PedalBase
{
public:
    virtual ~PedalBase() = default;

    void prepare (double sampleRate, int maxBlockSize, int oversamplingLog2);
    virtual void reset();

    // The shared block path: at most the first two channels, in place. Blocks longer than the
    // prepared size run in pieces; before the first prepare the buffer passes unchanged.
    KORVEX_AUDIO_THREAD void processBlock (juce::AudioBuffer<float>& buffer);

    // The pedal's sound on the oversampled block, samples 0 .. numSamples-1 of numChannels channels.
    KORVEX_AUDIO_THREAD virtual void process (const juce::dsp::AudioBlock<float>& block, int numSamples, int numChannels) = 0;

    bool isFullyOff() const noexcept;

    std::uint64_t resetCount = 0;
    double sampleRate = 48000.0;
    int maxBlockSize = 512;
    int oversamplingFactor = 4;
    float mixTarget = 1.0f;
    float levelTarget = 1.0f;
    bool enabled = false;
    float limiterCeiling = 1.0f;
    bool linearMode = false;

protected:
    // One-pole glide of a control towards its target, landing on it once within 1e-5, or once a
    // step no longer moves it: close to the target a slow glide's step is below half a float's
    // spacing there and rounds back to the same value, short of 1e-5, for good.
    struct ControlSmoother
    {
        float coefficient = 0.0f, value = 0.0f;
        KORVEX_AUDIO_THREAD float advance (float target) noexcept
        {
            const float d = (value - target) * coefficient;
            const float next = target + d;
            value = std::abs (d) < 1.0e-5f || next == value ? target : next;
            return value;
        }
    };

    double oversampledRate() const noexcept { return sampleRate * oversamplingFactor; }
    // The on/off fade as the block being processed started (0 right after a switch-on from silence).
    float onOffFadeValue() const noexcept { return linearMode ? linearOnOffFade.getCurrentValue() : onOffFade.value; }

private:
    // As ControlSmoother, landing once within 1e-5 of the target after the step (the on/off fade
    // at 8 ms would otherwise stop 1.1e-5 short of fully on).
    struct Smoother
    {
        float coefficient = 0.0f, value = 0.0f;
        KORVEX_AUDIO_THREAD float advance (float target) noexcept
        {
            const float next = target + (value - target) * coefficient;
            value = std::abs (next - target) < 1.0e-5f || next == value ? target : next;
            return value;
        }
    };

    // The 15 Hz input high-pass in direct form I: its feedback waits for one multiply and one
    // subtraction per frame (the transposed form's for four operations).
    struct InputHighPass
    {
        Stereo b0 = Stereo::both (1.0), b1 = Stereo::both (0.0), b2 = Stereo::both (0.0), a1 = Stereo::both (0.0), a2 = Stereo::both (0.0);
        Stereo x1 = Stereo::both (0.0), x2 = Stereo::both (0.0), y1 = Stereo::both (0.0), y2 = Stereo::both (0.0);

        void design (double rate, double frequency) noexcept
        {
            BiquadCoefficients64 q;
            designHighPassBiquad (q, rate, frequency, 0.707);
            b0 = Stereo::both (q.b0), b1 = Stereo::both (q.b1), b2 = Stereo::both (q.b2), a1 = Stereo::both (q.a1), a2 = Stereo::both (q.a2);
        }
        KORVEX_AUDIO_THREAD Stereo process (Stereo x) noexcept
        {
            const Stereo y = ((b0 * x + b1 * x1) + (b2 * x2 - a2 * y2)) - a1 * y1;
            x2 = x1, x1 = x, y2 = y1, y1 = y;
            return y;
        }
        void flushTiny() noexcept { y1 = dsp::flushTiny (y1), y2 = dsp::flushTiny (y2); }
        void clear() noexcept { x1 = x2 = y1 = y2 = Stereo::both (0.0); }
    };

    KORVEX_AUDIO_THREAD void processPiece (float* const* channels, int numChannels, int numSamples);
    KORVEX_FLATTEN KORVEX_AUDIO_THREAD void highPassInput (float* l, float* r, int numSamples) noexcept;
    KORVEX_FLATTEN KORVEX_AUDIO_THREAD void shapeWet (const juce::dsp::AudioBlock<float>& wet, int numSamples, int numChannels, bool withDry);

    HalfBandOversampler oversampler;
    InputHighPass inputHighPass;
    StereoDcBlocker dcBlocker;
    Smoother mix, level, onOffFade;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> linearOnOffFade;
    juce::AudioBuffer<float> dryBuffer, oversampledDryBuffer;
    // Level and mix take their targets on the first block after a reset instead of gliding from 1.
    bool smoothersPending = true;
};
} // namespace drovak::dsp
