/*
 * Keeps the settings and stage states of the fuzz between calls. update writes G, G2, bias, B and
 * square and designs the filters in circuit, while process reads them and advances the filter
 * states.
 */
#pragma once

#include "dsp/pedals/PedalBase.h"

namespace drovak::dsp
{
// Hard-clipping fuzz with an octave-up burn blend and a biased square mode, 8x oversampled.
class PedalHyper : public PedalBase
{
public:
    void prepare (double sampleRate, int maxBlockSize);
    void reset() override;
    KORVEX_AUDIO_THREAD void update (float fuzz, float tone, float burn, float mix, bool square);
    KORVEX_AUDIO_THREAD void process (const juce::dsp::AudioBlock<float>& block, int numSamples, int numChannels) override;

    // Both channels' circuits, left and right in lanes.
    struct Circuit
    {
        StereoBiquad burnBandPass;
        StereoTransposedDcBlocker rectifierDc;
        StereoBiquad preClipShelf;
        StereoTransposedDcBlocker preClipDc;
        StereoAntiAliasedHardClip clip;
        StereoTransposedDcBlocker postClipDc;
        StereoBiquad bassShelf, trebleShelf;
        StereoOnePole outputLowPass;
    };
    const Circuit& circuitState() const noexcept { return circuit; }
    // The offset as update last derived it, between 0.01 and 0.16; it is computed in both voicings
    // but added to the signal in the square one alone.
    float squareBias() const noexcept { return bias; }

private:
    template <bool square, bool burn>
    KORVEX_INLINE KORVEX_AUDIO_THREAD void run (float* l, float* r, int numSamples) noexcept;

    // run replaces this as a whole at the end of a block, so nothing else may change it meanwhile.
    Circuit circuit;
    UpdateCache<float, float, float, float, bool> cache;
    float G = 20.0f, G2 = 40.0f, bias = 0.05f, B = 0.0f;
    bool square = false;
};
} // namespace drovak::dsp
