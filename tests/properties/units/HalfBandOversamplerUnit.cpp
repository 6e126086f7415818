#include "UnitRegistry.h"

#include "dsp/HalfBandOversampler.h"

#include <cmath>

namespace
{
// Up 8 times, a soft clip whose drive is the control, down again.
struct OversampledClip
{
    drovak::dsp::HalfBandOversampler oversampler;
    float drive = 1.0f;

    void prepare (double, int maxBlock) { oversampler.prepare (maxBlock, 3); }
    void reset() { oversampler.reset(); }
    KORVEX_AUDIO_THREAD void process (float* const* channels, int numChannels, int numSamples)
    {
        for (int start = 0; start < numSamples; start += oversampler.maximumBlockSize())
        {
            const int n = std::min (oversampler.maximumBlockSize(), numSamples - start);
            float* piece[2] { channels[0] + start, channels[numChannels > 1 ? 1 : 0] + start };
            auto up = oversampler.processUp (piece, numChannels, n);
            for (size_t c = 0; c < up.getNumChannels(); ++c)
                for (size_t i = 0; i < up.getNumSamples(); ++i)
                    up.getChannelPointer (c)[i] = std::tanh (drive * up.getChannelPointer (c)[i]);
            oversampler.processDown (piece, numChannels, n);
        }
    }
};
} // namespace

KORVEX_PROPERTY_UNIT (HalfBandOversampler,
    korvex::test::unit<OversampledClip> ("HalfBandOversampler")
        .control ("drive", [] (OversampledClip& u, float v) { u.drive = 0.5f + 8.0f * v; })
        // Recursive filters keep what they are given; the pedal base and the boost clean their input first.
        .knownFault (korvex::test::nonFiniteInputFault));
