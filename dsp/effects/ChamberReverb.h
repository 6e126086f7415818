#pragma once

#include "dsp/RealTime.h"
#include "dsp/effects/EffectFilters.h"
#include "dsp/pitch/PitchShifter.h"

#include <array>
#include <vector>

// Eight-line feedback delay network behind a pre-delay and four all-pass diffusers, with four room
// types, tone, blend, stereo, a dark low-pass, a reverse mode (the tail read backwards by two
// cross-faded heads) and a shimmer loop that feeds the tail back an octave up.
class ChamberReverb
{
public:
    static constexpr int numLines = 8;
    static constexpr int numDiffusers = 4;

    // Raw parameter values; non-finite values take these defaults.
    struct Controls
    {
        bool on = false; // "fx2On" on and "fxbypass" off
        float decay = 0.5f, tone = 0.5f, blend = 0.5f, type = 1.0f, shimmer = 0.0f;
        bool dark = false, reverse = false, stereoSwitch = true;
        int numChannels = 2;
    };

    // How long the tail of these settings takes to fall by 60 dB, at least 12 s (20 s with more
    // than half shimmer); 0 while off.
    static double tailSeconds (const Controls& c);

    void prepare (double sampleRate, int maxBlock);
    void reset();
    KORVEX_AUDIO_THREAD void update (const Controls& c);
    // Sets the smoothed settings to their targets (after the first update that follows a prepare).
    void snapToTargets();
    KORVEX_AUDIO_THREAD void setType (int t);
    KORVEX_AUDIO_THREAD void updateDecay();
    KORVEX_AUDIO_THREAD void setTone (float t);
    KORVEX_AUDIO_THREAD void process (float* const* channels, int numChannels, int numSamples);
    // Runs the diffusers and lines, and the output's mixes, one sample at a time: the path the span-wide
    // ones are checked against.
    void useReferencePath (bool on) { referencePath = on; }

    int getType() const { return type; }
    int getLineDelay (int k) const { return lineDelay[static_cast<size_t> (k)]; }
    int getPredelaySamples() const;
    float getDecaySeconds() const { return decaySeconds; }
    bool isShimmerActive() const { return shimmerActive; }
    // The shimmer loop's delay in samples, before the shifter's own.
    int getShimmerLoopDelay() const { return shimmerLoopDelay; }
    // The read offsets (samples) lines 1 and 5 took at the last sample processed.
    std::array<double, 2> getLastWobble() const { return lastWobble; }

private:
    std::array<std::vector<float>, 2> reverseBuffers;
    std::vector<float> reverseWindow;
    int reverseLength = 4;
    int reverseWritePos = 0;
    int reverseWindowPos = 0;
    bool dark = false, reverse = false;
    std::array<float, 2> reverseLowPassState {};
    float darkLowPassCoef = 0.0f;
    float darkCoef = 0.0f, darkAmount = 0.0f;
    float reverseCoef = 0.0f, reverseAmount = 0.0f;
    double sampleRate = 48000.0;
    int maxBlock = 512;
    std::array<std::vector<float>, numLines> lines;
    std::array<int, numLines> lineLength {};
    int lineWritePos = 0;
    std::array<int, numLines> lineDelay {};
    alignas (16) std::array<float, numLines> lineGain {};
    alignas (16) std::array<float, numLines> lineDamping {};
    alignas (16) std::array<float, numLines> lineDampState {};
    std::array<std::vector<float>, numDiffusers> diffusers;
    std::array<int, numDiffusers> diffuserLength {}, diffuserWritePos {}, diffuserDelay {};
    std::vector<float> predelayLine;
    int predelayWritePos = 0;
    effects::Biquad inputHighPass;
    std::array<effects::Biquad, 2> toneLowPass {};
    effects::Biquad shimmerHighPass, shimmerLowPass;
    struct OnePole { float coefficient = 1.0f, state = 0.0f; };
    std::array<OnePole, 2> outputLowPass {};
    std::array<effects::DcBlocker, 2> outputDcBlocker {};
    PitchShifter shimmerShifter;
    float shimmerFeedback = 0.18f;
    float shimmerDelaySeconds = 0.2f;
    std::vector<float> shimmerBuffer;
    std::vector<float> shimmerRing;
    int shimmerRingLength = 0, shimmerReadPos = 0, shimmerWritePos = 0, shimmerAvailable = 0;
    int shimmerLoopDelay = 0;
    double lfoPhase = 0.0, lfoPhase5 = 0.0; // line 5's wobble runs 1.37 times as fast
    // sin and cos of the wobbles of lines 1 and 5, one sample at a time by rotation.
    struct Wobble { double sin1 = 0.0, cos1 = 1.0, sin5 = 0.0, cos5 = 1.0, lastSin1 = 0.0, lastSin5 = 0.0; int count = 0; };
    struct WobbleStep { double sin1 = 0.0, cos1 = 1.0, sin5 = 0.0, cos5 = 1.0; };
    Wobble wobble;
    WobbleStep wobbleStep;
    std::array<double, 2> lastWobble {};
    bool shimmerActive = false;
    float blendCoef = 0.0f, blendSmoothed = 0.0f;
    float stereoCoef = 0.0f, stereoAmount = 0.0f;
    float shimmerCoef = 0.0f, shimmerAmount = 0.0f;
    float onCoef = 0.0f, onFade = 0.0f;
    float stereoTarget = 0.0f;
    float shimmerTarget = 0.0f;
    float blendTarget = 0.0f;
    bool stereoPrimed = false;
    float decaySeconds = 2.0f;
    float size = 0.75f;
    float predelayMs = 0.5f;
    float hfDecayConstant = 12.0f;
    float outputGain = 0.353f;
    float lastTone = -1.0f;
    int type = 1;
    bool enabled = false;
    bool referencePath = false;

    // What the stages of process() hand on for a span of samples; no read of the diffusers or lines
    // within a span reaches a sample written in it.
    static constexpr int spanCapacity = 256;
    struct Span
    {
        alignas (16) float lines[numLines][spanCapacity]; // the lines' outputs, then what goes into them
        alignas (16) float input[spanCapacity];           // into the diffusers, then out of them
        alignas (16) float scratch[2 * spanCapacity];
        alignas (16) float frames[2 * spanCapacity];
        alignas (16) float left[spanCapacity];
        alignas (16) float right[spanCapacity];
        double wobble1[spanCapacity], wobble5[spanCapacity]; // the sines of lines 1 and 5
    };
    Span span {};

    KORVEX_AUDIO_THREAD void resetShimmer();
    KORVEX_AUDIO_THREAD void anchorWobble();
    // The wobbles' sines for the span's n samples, the wobble moved on past them.
    KORVEX_AUDIO_THREAD void fillWobble (int n);
    // The reverse heads' cross-faded read of one side's buffer at the current positions.
    KORVEX_AUDIO_THREAD float readReversed (int side) const;
    KORVEX_AUDIO_THREAD void runShimmer (int length);
    // The longest span whose reads all come from samples written before it.
    KORVEX_AUDIO_THREAD int spanLimit (double depth) const;
    // span.input through the diffusers and lines into span.left and span.right: span-wide, or one
    // sample after another with the same arithmetic (the same bits).
    KORVEX_AUDIO_THREAD void runNetwork (int n, double depth);
    KORVEX_AUDIO_THREAD void runNetworkBySample (int n, double depth);
};
