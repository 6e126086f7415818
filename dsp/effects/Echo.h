#pragma once

#include "dsp/RealTime.h"
#include "dsp/effects/EffectFilters.h"

#include <array>
#include <vector>

// Tape-style stereo echo: up to six seconds per channel, free or tempo-synced time, a tone band
// inside the repeats, slow wobble, a lo-fi mode, soft-saturated feedback, ping-pong and width.
class Echo
{
public:
    // Raw parameter values as the processor reads them; non-finite values take these defaults.
    struct Controls
    {
        bool on = false;
        float time = 0.35f, feedback = 0.35f, tone = 0.5f, mix = 0.3f, width = 1.0f;
        bool sync = false, pingPong = true, mod = false, lofi = false, stereoSwitch = true;
        int numChannels = 2;
        double bpm = 120.0; // the tempo, already limited to 20..400
    };

    // How long the repeats of these settings take to fall by 60 dB (0 while off); the tone band's
    // few milliseconds of ringing after the last repeat are left to the chain's own allowance.
    static double tailSeconds (const Controls& c);

    void prepare (double sampleRate, int maxBlock = 0);
    void reset();
    // Hands in the block's settings; the tone filters are redesigned only when the tone moves.
    KORVEX_AUDIO_THREAD void update (const Controls& c);
    // Snaps the time and width to their targets (after the first update that follows a prepare).
    void snapToTargets();
    KORVEX_AUDIO_THREAD void setTone (float t);
    KORVEX_AUDIO_THREAD void process (float* const* channels, int numChannels, int numSamples);

    bool isEnabled() const { return enabled; }
    double getSampleRate() const { return sampleRate; }
    int getLineLength() const { return lineLength; }
    double getDelayTarget() const { return delayTarget; }
    double getDelaySmoothed() const { return delaySmoothed; }
    // Runs stereo blocks through the one-channel-at-a-time path the two-lane one is checked against.
    void useReferencePath (bool on) { referencePath = on; }

private:
    double sampleRate = 48000.0;
    double bpm = 120.0;
    double lfoPhase = 0.0;
    bool modOn = false, lofiOn = false;
    float modCoef = 0.0f, modAmount = 0.0f;
    float lofiCoef = 0.0f, lofiAmount = 0.0f;
    std::array<effects::Biquad, 2> lofiFilter {};
    int lineLength = 288000;
    std::array<std::vector<float>, 2> lines;
    std::array<int, 2> writePos {};
    std::array<effects::Biquad, 2> toneHighPass {}, toneLowPass {};
    struct Saturator { double x1 = 0.0, F1 = 0.0; };
    std::array<Saturator, 2> saturator {};
    std::array<effects::DcBlocker, 2> dcBlocker {};
    // The delay is kept in double: above 2^20 samples a float can't hold a smooth fractional read.
    double timeCoef = 0.0, delaySmoothed = 0.0;
    float mixCoef = 0.0f, mixSmoothed = 0.0f;
    float feedbackCoef = 0.0f, feedbackSmoothed = 0.0f;
    float onCoef = 0.0f, onFade = 0.0f;
    float pingPongCoef = 0.0f, pingPongAmount = 0.0f;
    float widthCoef = 0.0f, widthAmount = 0.0f;
    float widthTarget = 1.0f;
    float lastTone = -1.0f;
    float pingPongTarget = 0.0f;
    bool pingPongPrimed = false;
    bool stereo = false;
    bool pingPongOn = true;
    bool sync = false;
    double delayTarget = 12000.0;
    float feedbackTarget = 0.0f;
    float mixTarget = 0.0f;
    bool enabled = false;

    bool referencePath = false;

    // The wobble by rotation, and what a block's samples glide toward.
    struct Oscillator { double sin, cos, stepSin, stepCos; };
    struct Goals { double maxDelay, depth; float on, pingPong, width; };
    // One sample's smoothed controls and the line read position they give.
    struct Step { float F, mix, onFade, P, W, L; int k; float frac; };

    KORVEX_AUDIO_THREAD float saturate (Saturator& s, double h);
    // Every smoother at its goal: steady steps can leave them alone.
    bool isSteady (const Goals& goals) const;
    template <bool steady>
    KORVEX_AUDIO_THREAD Step nextStep (Oscillator& lfo, const Goals& goals);
    KORVEX_AUDIO_THREAD void processGeneric (float* const* channels, int n, int numSamples, Oscillator& lfo, const Goals& goals);
    // Both channels side by side in vector lanes: the same arithmetic as the generic path, the same bits.
    KORVEX_AUDIO_THREAD void processStereo (float* const* channels, int numSamples, Oscillator& lfo, const Goals& goals);
};
