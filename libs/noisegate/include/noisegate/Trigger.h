#pragma once

#include "noisegate/AudioThread.h"

#include <array>
#include <cstddef>
#include <vector>

namespace dsp::noise_gate
{
class Gain;

// Times in seconds; the threshold is the RMS level in dB (a full-scale sine reads -3 dB).
// Below the threshold the output level falls by 1/ratio dB per dB of input (ratio 1: no gating).
struct TriggerParams
{
    TriggerParams() = default;
    TriggerParams (double time, double threshold, double ratio,
                   double openTime, double holdTime, double closeTime) noexcept;

    double time = 0.01;       // mean-square detector time constant
    double threshold = -80.0;
    double ratio = 0.1;
    double openTime = 0.005;  // full ramp from closed to open
    double holdTime = 0.01;   // stays open this long after the level falls below the close level
    double closeTime = 0.05;  // full ramp from open to closed
};

// Measures the level of all channels (the loudest one decides, so stereo stays centred), runs the
// open/holding/closing state machine and hands one gain per sample to its listeners.
class Trigger
{
public:
    enum class State { open, holding, closing };

    // The gate closes only once the level is this far below the threshold, so a level sitting on
    // the threshold doesn't chatter.
    static constexpr double hysteresisDb = 2.0;
    static constexpr size_t maxListeners = 4;

    Trigger() = default;
    ~Trigger();
    Trigger (const Trigger&) = delete;
    Trigger& operator= (const Trigger&) = delete;

    // Sizes the buffers for blocks up to maxChannels x maxFrames and resets the state.
    void prepare (int maxChannels, int maxFrames);
    NOISEGATE_AUDIO_THREAD void reset() noexcept;

    // Non-finite fields keep their previous value; the others are limited to a sane range.
    NOISEGATE_AUDIO_THREAD void SetParams (const TriggerParams& params) noexcept;
    // Ignored unless finite and positive.
    NOISEGATE_AUDIO_THREAD void SetSampleRate (double sampleRate) noexcept;

    // A gain stage listens to one trigger at a time; adding it again is harmless.
    bool AddListener (Gain* gain) noexcept;
    void RemoveListener (Gain* gain) noexcept;

    // Measures and passes the audio through: the returned pointers are the inputs. The gain curve
    // it publishes stays valid until the next Process or prepare. Null channels read as silence,
    // non-finite samples as 0; channels beyond the prepared count are not measured.
    NOISEGATE_AUDIO_THREAD float** Process (float** inputs, size_t numChannels, size_t numFrames) noexcept;

    const TriggerParams& GetParams() const noexcept { return params; }
    double GetSampleRate() const noexcept { return sampleRate; }
    State GetState() const noexcept { return state; }
    float GetGain() const noexcept { return static_cast<float> (gain); }

private:
    void updateCoefficients() noexcept;
    NOISEGATE_AUDIO_THREAD double advance (double level) noexcept;
    // r to the expansion exponent: by multiplications and a square root for a whole number of halves
    // up to 32 (the processor's 4.5 among them), else std::pow.
    NOISEGATE_AUDIO_THREAD double expand (double r) const noexcept;
    // Process's loop for two measured channels, both present, one gain per frame.
    NOISEGATE_AUDIO_THREAD void measureTwo (const float* left, const float* right, size_t numFrames) noexcept;
    void dropCurves() noexcept;

    TriggerParams params;
    double sampleRate = 48000.0;

    double alpha = 1.0;
    double openPower = 0.0;
    double closePower = 0.0;
    double expansionExponent = 0.0;
    int expansionHalves = 0; // twice the exponent when a whole number up to 64, else -1
    double upStep = 1.0;
    double downStep = 1.0;
    long long holdSamples = 0;

    std::vector<double> meanSquare;
    std::vector<float> curve; // frame capacity + 1: see Process
    size_t frameCapacity = 0;

    State state = State::closing;
    long long holdLeft = 0;
    double gain = 0.0;

    std::array<Gain*, maxListeners> listeners {};
    size_t numListeners = 0;

    friend class Gain;
};

} // namespace dsp::noise_gate
