#pragma once

#include <JuceHeader.h>

#include "dsp/RealTime.h"
#include "dsp/effects/EffectFilters.h"

#include <array>

// Ten-band graphic equaliser (31 Hz .. 16 kHz, +-12 dB) with a loudness make-up, then a variable
// high-pass and low-pass.
class ContourEq
{
public:
    static constexpr int numBands = 10;
    static constexpr std::array<float, numBands> centres { 31.25f, 62.5f, 125.0f, 250.0f, 500.0f,
                                                           1000.0f, 2000.0f, 4000.0f, 8000.0f, 16000.0f };

    // Raw parameter values; non-finite values take these defaults.
    struct Controls
    {
        bool on = false;                 // "fx3On" on and "postBypass" off
        float highPass = 20.0f, lowPass = 20000.0f;
        bool irEnabled = true;
        std::array<float, numBands> gains {};
    };

    // A peaking band designed and run in double: in float the low bands at high rates are noisy
    // and their centres drift (31 Hz at 192 kHz peaks 0.2 dB low and off centre).
    struct Band
    {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
        double s1 = 0.0, s2 = 0.0;

        void design (double sampleRate, double freq, double q, double gainDb);
        KORVEX_AUDIO_THREAD double process (double x) noexcept
        {
            const double y = b0 * x + s1;
            s1 = b1 * x - a1 * y + s2;
            s2 = b2 * x - a2 * y;
            return y;
        }
        KORVEX_AUDIO_THREAD void settle() noexcept
        {
            s1 = effects::flush (s1);
            s2 = effects::flush (s2);
        }
    };

    void prepare (double sampleRate, int maxBlock = 0);
    void reset();
    KORVEX_AUDIO_THREAD void update (const Controls& c);
    void snapToTargets();
    KORVEX_AUDIO_THREAD void updateCompensation();
    KORVEX_AUDIO_THREAD void process (float* const* channels, int numChannels, int numSamples);

    float getMakeUpGain() const { return makeUpGain; }
    bool isBandActive (int j) const { return bandActive[static_cast<size_t> (j)]; }
    const Band& band (int channel, int j) const { return bands[static_cast<size_t> (channel)][static_cast<size_t> (j)]; }

private:
    double sampleRate = 48000.0;
    std::array<std::array<Band, numBands>, 2> bands {};
public:
    // The framework's TPT state-variable filter (the same arithmetic and the same snap of tiny
    // states), its two channels run side by side in process.
    struct VariableFilter
    {
        double sampleRate = 48000.0;
        float cutoff = 1000.0f, g = 0.0f, h = 0.0f, R2 = 0.0f;
        std::array<float, 2> s1 {}, s2 {};

        void prepare (double rate);
        void setCutoff (float hz);
        void reset() { s1 = s2 = {}; }
        void snapToZero();
    };

private:
    VariableFilter highPass, lowPass;
    float highPassCoef = 0.0f, highPassSmoothed = 0.0f;
    float lowPassCoef = 0.0f, lowPassSmoothed = 0.0f;
    float highPassMixCoef = 0.0f, highPassMix = 0.0f;
    float lowPassMixCoef = 0.0f, lowPassMix = 0.0f;
    float highPassTarget = 20.0f;
    float lowPassTarget = 20000.0f;
    std::array<float, numBands> lastGain {};
    std::array<bool, numBands> bandActive {};
    float makeUpGain = 1.0f;
    float makeUpSmoothed = 1.0f; // glides over 25 ms, so a preset change doesn't step the level
    float onCoef = 0.0f, onFade = 0.0f;
    bool irEnabled = true;
    bool enabled = false;
    bool anyActive = false;
    bool prepared = false; // the variable filters have their channels

    void designBand (int j, float gainDb);
    void setCorners();
};
