/*
 * Holds the filter states, the gain and the push fade of the overdrive. update sets the fade's
 * target and process advances it by one step per oversampled sample, so it can span several
 * blocks.
 */
#pragma once

#include "dsp/pedals/PedalBase.h"

namespace drovak::dsp
{
// Op-amp overdrive with a treble shelf, a 100 Hz bass control and a push switch whose mid peak
// fades in over 5 ms, 4x oversampled; mix fixed at 1.
class PedalOdx : public PedalBase
{
public:
    void prepare (double sampleRate, int maxBlockSize);
    void reset() override;
    KORVEX_AUDIO_THREAD void update (float drive, float tone, float level, float bass, bool push);
    KORVEX_AUDIO_THREAD void process (const juce::dsp::AudioBlock<float>& block, int numSamples, int numChannels) override;

    enum Slot { bass, treble, pushShelf, midPeak, output, numSlots };
    BiquadCoefficients64 biquad (int /*channel*/, Slot s) const noexcept { return circuit.biquads[s].coefficients(); }
    float gain() const noexcept { return G; }
    double pushRampValue (int /*channel*/) const noexcept { return push.current; }

private:
    // A linear glide that is at rest when countdown is 0; current then equals target.
    struct LinearRamp
    {
        double current = 0.0, target = 0.0, step = 0.0;
        int countdown = 0, steps = 0;

        void jumpTo (double v) noexcept { current = target = v; countdown = 0; }
        void rampTo (double v) noexcept
        {
            // Other knobs also trigger update, so a repeated target must not restart a running
            // ramp.
            if (v == target)
                return;
            target = v;
            if (steps <= 0)
                return jumpTo (v);
            countdown = steps;
            // Starts from wherever the ramp is now. A reversal at 0.5 takes the full number of
            // steps at half the slope.
            step = (v - current) / steps;
        }
        KORVEX_AUDIO_THREAD double next() noexcept
        {
            // The last step assigns the target itself, so rounding cannot leave an offset. From 0
            // to 1 in four steps this returns 0.25, 0.5, 0.75 and 1.
            if (countdown > 0 && --countdown == 0)
                current = target;
            else if (countdown > 0)
                current += step;
            return current;
        }
    };
    // Both channels' circuits, left and right in lanes.
    struct Circuit
    {
        StereoOnePole preFilter, opAmpPole, postLowPass;
        StereoAntiAliasedTanh tanh;
        StereoTransposedDcBlocker dc;
        std::array<StereoBiquad, numSlots> biquads;
    };
    KORVEX_INLINE KORVEX_AUDIO_THREAD void run (float* l, float* r, int numSamples) noexcept;

    Circuit circuit;
    LinearRamp push;
    UpdateCache<float, float, float, float, bool> cache;
    // False from a reset until the next update that recomputes, which then sets the fade without
    // gliding.
    bool pushPrimed = false;
    float G = 20.0f;
};
} // namespace drovak::dsp
