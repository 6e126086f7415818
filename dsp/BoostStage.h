#pragma once

#include "dsp/GainRamp.h"
#include "dsp/pedals/PedalBase.h"

#include <vector>

// Drive stage around the amplifier model when the boosted models play: processPre shapes and
// saturates the signal before the model, processPost adds a gentle saturation and tone after it.
// One channel in place, 4x oversampled nonlinear parts, everything derived from one drive amount.
class BoostStage
{
public:
    // Tanh with first-order antiderivative anti-aliasing: the pedals' single-precision kernel
    // (StereoAntiAliasedTanh's, symmetric) on one channel.
    struct TanhMemory
    {
        double x1 = 0.0, e1 = 1.0; // the previous input and e^(-2 |x1|) as the kernel keeps it
        KORVEX_AUDIO_THREAD double process (double u) noexcept;
        void clear() noexcept { x1 = 0.0, e1 = 1.0; }
    };

    void prepare (double sampleRate, int maxBlockSize);
    // Clears every filter and saturator state and both oversamplers: the owner calls it when the
    // stage switches on, so nothing left from its last fade-out comes back.
    void restart();
    void updateFilters();

    // Before each block the owner sets previousAmount = amount and, when the new amount differs from
    // amount by 1e-4 or more, stores it and calls updateFilters. Within the block drive and output
    // gain ramp from previousAmount to amount. Blocks longer than prepared pass unchanged.
    KORVEX_AUDIO_THREAD void processPre (float* samples, int numSamples);
    KORVEX_AUDIO_THREAD void processPost (float* samples, int numSamples);
    // Two channels in one pass, left through `left`'s filters and saturators and right through
    // `right`'s, each sample to the bit as processPre/processPost of each stage on its own channel.
    // Both run on `left`'s oversampler (its second lane carries the right channel).
    KORVEX_AUDIO_THREAD static void processPre (BoostStage& left, BoostStage& right, float* l, float* r, int numSamples);
    KORVEX_AUDIO_THREAD static void processPost (BoostStage& left, BoostStage& right, float* l, float* r, int numSamples);

    float sampleRate = 48000.0f;
    float oversampledRate = 192000.0f;
    float previousAmount = 0.0f;
    float amount = 0.0f;

    using Biquad = drovak::dsp::PedalBiquad;
    using Dc = drovak::dsp::DcBlocker;
    Dc preInputDc, preOutputDc, postOutputDc;
    std::array<Dc, 3> stageDc;
    Biquad preHighPass, prePeak, preLowPass;
    std::array<TanhMemory, 3> stageTanh;
    std::array<Biquad, 3> stageHighPass, stageLowPass;
    TanhMemory postTanh;
    Biquad postHighPass, postLowPass, postShelf;

    // R of a DC blocker at the given rate: 0.995 at 48 kHz, the same corner at any other rate.
    static double dcCoefficientFor (double rate) noexcept;

private:
    // The oversampled part of each direction over C channels (1, or 2 as lanes), stage by stage
    // over stretches of the block.
    template <int C>
    KORVEX_AUDIO_THREAD static void runPre (BoostStage* const* stages, float* const* x, int n) noexcept;
    template <int C>
    KORVEX_AUDIO_THREAD static void runPost (BoostStage* const* stages, float* const* x, int n) noexcept;
    bool accepts (int n) const noexcept { return preOversampler.isPrepared() && n > 0 && n <= maxBlockSize; }

    drovak::dsp::HalfBandOversampler preOversampler, postOversampler;
    int maxBlockSize = 0;
};

// Linear gain of the drive curve at an amount 0..1 (1 below 0 and for NaN).
float boostDriveGain (float amount);

// One sub-block's step of the smoothed boost amount toward its target: a 25 ms one-pole counted
// in samples, so the time is the same for any block size; within 1e-4 it becomes the target.
float smoothBoostAmount (float amount, float target, int numSamples, double sampleRate);

// The boost path's share of the output: a linear move to each new end over at least
// GainRamp::minimumLength samples, carried across sub-blocks, so one-sample blocks never step it.
// The owner keeps the share reached so far (the variable it passes) and reads this sub-block's
// values for the pre- and the post-stage crossfades alike.
class BoostMixRamp
{
public:
    void prepare (int maxBlockSize);
    void reset() noexcept { ramp.reset(); }

    // The share at each of the n samples of this sub-block, moving from `share` toward `end`;
    // leaves `share` at the value reached. n is at most the prepared block size.
    KORVEX_AUDIO_THREAD const float* advance (float& share, float end, int n) noexcept;
    const float* values() const noexcept { return curve.data(); }
    // True when the last advance held the share at 1 throughout.
    bool whole() const noexcept { return held; }

private:
    GainRamp ramp;
    std::vector<float> curve;
    bool held = false;
};
