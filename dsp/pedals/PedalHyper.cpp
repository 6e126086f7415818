#include "dsp/pedals/PedalHyper.h"

namespace drovak::dsp
{
void PedalHyper::prepare (double rate, int maxBlock)
{
    PedalBase::prepare (rate, maxBlock, 3);
    const double fs = oversampledRate();
    for (auto& c : channels)
    {
        designBandPassBiquad (c.burnBandPass, fs, 1700.0, 0.55);
        for (auto* dc : { &c.rectifierDc, &c.preClipDc, &c.postClipDc })
            dc->prepare (fs);
        c.outputLowPass.sampleRate = fs;
        c.outputLowPass.setCorner (7000.0);
    }
    reset();
}

void PedalHyper::reset()
{
    PedalBase::reset();
    for (auto& c : channels)
    {
        for (auto* q : { &c.burnBandPass, &c.preClipShelf, &c.bassShelf, &c.trebleShelf })
            q->clear();
        for (auto* dc : { &c.rectifierDc, &c.preClipDc, &c.postClipDc })
            dc->clear();
        c.clip.clear();
        c.outputLowPass.clear();
    }
}

void PedalHyper::update (float fuzz, float tone, float burn, float mixKnob, bool squareOn)
{
    if (! cache.changed (resetCount, fuzz, tone, burn, mixKnob, squareOn))
        return;
    const double fs = oversampledRate();
    const float f = std::clamp (fuzz, 0.0f, 1.0f), t = std::clamp (tone, 0.0f, 1.0f);
    square = squareOn;
    B = 0.75f * std::clamp (burn, 0.0f, 1.0f);
    G = 4.0f + 396.0f * std::pow (f, 2.2f);
    G2 = 8.0f + 220.0f * std::pow (f, 1.9f);
    const float m = std::clamp (f / 0.85f, 0.0f, 1.0f);
    bias = 0.16f - (0.45f - 0.3f * m) * m * m;
    const double corner = square ? 8500.0 : 2366.0 * std::pow (2.0, 7.72 * (t - 0.5));
    for (auto& c : channels)
    {
        designLowShelfBiquad (c.bassShelf, fs, 300.0, square ? 3.0 - 6.0 * t : 0.0, 0.7);
        designHighShelfBiquad (c.trebleShelf, fs, 1600.0, square ? 24.0 * t - 16.0 : 0.0, 0.7);
        c.outputLowPass.setCorner (corner, 5.0);
        designLowShelfBiquad (c.preClipShelf, fs, 280.0, square ? 0.0 : -10.0, 0.6);
    }
    levelTarget = square ? 0.16484371f : 0.15333712f;
    mixTarget = std::clamp (mixKnob, 0.0f, 1.0f);
}

double PedalHyper::burnBlend (Channel& c, double s) const noexcept
{
    if (B <= 1.0e-4f)
        return s;
    // A full-wave rectifier rounded near zero: the octave-up.
    const double r = 2.0 * (std::sqrt (s * s + 0.015 * 0.015) - 0.015);
    const double b = c.burnBandPass.process (c.rectifierDc.process (r));
    return (1.0 - 0.4 * B) * s + 1.7 * B * b;
}

void PedalHyper::process (const juce::dsp::AudioBlock<float>& block, int numSamples, int numChannels)
{
    const double gain = G, squareGain = G2, squareBias = bias;
    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto& c = channels[static_cast<size_t> (ch)];
        float* x = block.getChannelPointer (static_cast<size_t> (ch));
        for (int i = 0; i < numSamples; ++i)
        {
            double clipped;
            if (! square)
                clipped = c.clip.process (gain * burnBlend (c, c.preClipDc.process (c.preClipShelf.process (x[i]))));
            else
                clipped = c.clip.process (squareGain * burnBlend (c, x[i]) + squareBias);
            const double o = c.trebleShelf.process (c.bassShelf.process (c.postClipDc.process (clipped)));
            x[i] = static_cast<float> (c.outputLowPass.process (o));
        }
    }
}
} // namespace drovak::dsp
