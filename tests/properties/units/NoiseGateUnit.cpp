/*
 * Runs a noise gate's trigger and gain as a pair in a property test. The gain is registered as the
 * trigger's listener, so within a block the trigger has to run first. Results end up in the
 * caller's channels.
 */
#include "UnitRegistry.h"

#include "noisegate/NoiseGate.h"

#include <algorithm>

namespace
{
using namespace dsp::noise_gate;

// The trigger and its gain stage wired as the processor uses them.
struct NoiseGatePair
{
    Trigger trigger;
    Gain gain;
    TriggerParams params;
    bool listening = false;

    void prepare (double rate, int maxBlock)
    {
        trigger.prepare (2, maxBlock);
        gain.prepare (2, maxBlock);
        // Guards against registering the gain again when prepare is called more than once; if
        // registration returns false, the next prepare retries.
        if (! listening)
            listening = trigger.AddListener (&gain);
        trigger.SetSampleRate (rate);
        trigger.SetParams (params);
    }

    void reset()
    {
        trigger.reset();
        gain.reset();
    }

    NOISEGATE_AUDIO_THREAD void process (float* const* channels, int numChannels, int numSamples)
    {
        auto** in = const_cast<float**> (channels);
        trigger.Process (in, static_cast<size_t> (numChannels), static_cast<size_t> (numSamples));
        float** out = gain.Process (in, static_cast<size_t> (numChannels), static_cast<size_t> (numSamples));
        // The gain may return other buffers than it was given, and the test reads the caller's
        // channels, so the output is copied back unless the same pointer array returns.
        if (out != in)
            for (int ch = 0; ch < numChannels; ++ch)
                std::copy (out[ch], out[ch] + numSamples, channels[ch]);
    }

    void setThreshold (float v)
    {
        params.threshold = -100.0 + 100.0 * v;
        trigger.SetParams (params);
    }

    void setRatio (float v)
    {
        // The 0.01 floor keeps the ratio above zero; v = 0.5 gives 0.505. Sending the whole struct
        // keeps the threshold set earlier.
        params.ratio = 0.01 + 0.99 * v;
        trigger.SetParams (params);
    }
};
} // namespace

KORVEX_PROPERTY_UNIT (NoiseGate,
    korvex::test::unit<NoiseGatePair> ("NoiseGate")
        .control ("threshold", [] (NoiseGatePair& g, float v) { g.setThreshold (v); })
        .control ("ratio", [] (NoiseGatePair& g, float v) { g.setRatio (v); })
        .unheardOnTheSweep ("ratio")); // the tone stays above the threshold
