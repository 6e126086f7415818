#pragma once

#include "dsp/pedals/PedalBase.h"
#include "dsp/pedals/StereoKernels.h"

#include <array>
#include <vector>

namespace drovak::dsp
{
// Bucket-brigade chorus and vibrato, 2x oversampled: input saturation, an analog-modelled
// anti-alias pre-filter, a compander-like saturation into a delay line read at the delay of a
// 256-stage clock swept by the LFO, a reconstruction filter, and a wet/dry mix normalised to
// constant power. Its own filtering is in double. Both channels run side by side in two double
// lanes where the platform has them; the plain per-sample form is the reference they are held to.
class PedalQarnChorus : public PedalBase
{
public:
    // Transposed direct form II of order N, coefficients from s^0 up, a[0] = 1 after design.
    template <int N>
    struct IirFilter
    {
        std::array<double, N + 1> a {}, b {};
        std::array<double, N> s {};

        KORVEX_AUDIO_THREAD double process (double x) noexcept
        {
            const double y = b[0] * x + s[0];
            for (int k = 1; k < N; ++k)
                s[static_cast<size_t> (k - 1)] = flushTiny (b[static_cast<size_t> (k)] * x + s[static_cast<size_t> (k)] - a[static_cast<size_t> (k)] * y);
            s[N - 1] = flushTiny (b[N] * x - a[N] * y);
            return y;
        }
        void clear() noexcept { s.fill (0.0); }
    };
    using IirFilter3 = IirFilter<3>;
    using IirFilter4 = IirFilter<4>;

    // Plain bilinear transform (no prewarping) of an analog filter given from s^0 up.
    template <int N>
    static void bilinearFromAnalog (IirFilter<N>& f, double rate, const std::array<double, N + 1>& numerator,
                                    const std::array<double, N + 1>& denominator);

    void prepare (double sampleRate, int maxBlockSize);
    void reset() override;
    // The raw "p10Level", "p10Intensity", "p10Depth" and "p10Rate" values (0..1, a non-finite one
    // counts as its default) and the two switches. The first update after a reset jumps every
    // glide to its target.
    KORVEX_AUDIO_THREAD void update (float level, float intensityKnob, float depthKnob, float rateKnob, bool vibratoOn, bool highOn);
    KORVEX_AUDIO_THREAD void process (const juce::dsp::AudioBlock<float>& block, int numSamples, int numChannels) override;

    // Runs the plain per-sample form instead of the two-lane one (for comparisons).
    bool referencePath = false;

    // The read delay in oversampled samples at the current LFO phase and smoothed depth/vibrato.
    double currentDelay() const noexcept;
    double getOsRate() const noexcept { return osRate; }
    int lineLength() const noexcept { return lineFrames; }

    float dryGain = 1.0f, wetGain = 1.0f, mixCorrelation = 0.0f, levelGain = 1.0f;
    float intensity = 1.0f, depth = 0.5f, rate = 0.3f, vibrato = 0.0f, drive = 1.0f;
    bool firstUpdate = true;

private:
    using Smoother = ControlSmoother;
    enum { sLevel, sIntensity, sDepth, sRate, sVibrato, sDrive, sDry, sWet, sCorrelation, numSmoothers };

    // The per-sample controls both channels share: the input drive and the mix weights (only while a
    // control glides) and the read position, as the first of the four taps and the Catmull-Rom t.
    struct Mix
    {
        double drive, wet, r, dry, s, g;
    };
    using Tap = stereo_kernels::ChorusTap;

    KORVEX_AUDIO_THREAD void processReference (float* const* x, int numSamples, int channels);
    KORVEX_AUDIO_THREAD void processLanes (float* const* x, int numSamples, int channels);
    template <bool steady>
    KORVEX_AUDIO_THREAD void runLanes (float* const* x, int numSamples, int channels, const Mix& fixed);
    KORVEX_AUDIO_THREAD Tap tapAt (double delay) const noexcept;
    // Fills the first numSamples (even) taps while nothing glides; returns numSamples.
    KORVEX_AUDIO_THREAD int steadyTaps (int numSamples, double vibratoShare, double depthShare, double step, double clockScale, double d0) noexcept;
    // The LFO's phase step at this rate setting and vibrato share.
    KORVEX_AUDIO_THREAD double lfoStep (float rateValue, float v) noexcept;
    KORVEX_AUDIO_THREAD void writeLine (int c, float value) noexcept;

    double osRate = 96000.0;
    double lfoPhase = 0.0;
    float lfoRateSetting = -1.0f;
    double chorusHz = 0.0, vibratoHz = 0.0;
    int writeIndex = 0;
    int lineFrames = 0;
    // Both channels' delay lines, frame after frame (left, right), lineFrames long and followed by a
    // copy of their first three frames, so that four taps never wrap.
    std::vector<float> delayLines;
    std::vector<Mix> mixes;
    std::vector<Tap> taps;
    std::array<IirFilter3, 2> inputFilter;
    std::array<IirFilter4, 2> outputFilter;
    std::array<Smoother, numSmoothers> smoothers;
};
} // namespace drovak::dsp
