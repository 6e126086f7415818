#include "dsp/pedals/PedalOdx.h"

namespace drovak::dsp
{
void PedalOdx::prepare (double rate, int maxBlock)
{
    PedalBase::prepare (rate, maxBlock, 2);
    const double fs = oversampledRate();
    for (auto& c : channels)
    {
        for (auto* p : { &c.preFilter, &c.opAmpPole, &c.postLowPass })
        {
            p->sampleRate = fs;
            p->clear();
        }
        c.preFilter.setCorner (720.0);
        c.postLowPass.setCorner (5500.0);
        designPeakingBiquad (c.biquads[midPeak], fs, 850.0, 0.7, 3.0);
        designLowPassBiquad (c.biquads[output], fs, 9000.0, 0.707);
        c.dc.prepare (fs);
        c.tanh.setShape (0.0, -0.392);
        c.push.steps = static_cast<int> (0.005 * fs);
        c.push.jumpTo (c.push.target);
    }
    reset();
}

void PedalOdx::reset()
{
    PedalBase::reset();
    for (auto& c : channels)
    {
        for (auto* p : { &c.preFilter, &c.opAmpPole, &c.postLowPass })
            p->clear();
        for (auto& q : c.biquads)
            q.clear();
        c.tanh.clear();
        c.dc.clear();
        c.push.jumpTo (0.0);
    }
    pushPrimed = false;
}

void PedalOdx::update (float drive, float tone, float levelKnob, float bassKnob, bool pushOn)
{
    if (! cache.changed (resetCount, drive, tone, levelKnob, bassKnob, pushOn))
        return;
    const double fs = oversampledRate();
    const float h = std::pow (std::clamp (drive, 0.0f, 1.0f), 1.7f);
    G = 3.1276596f + 212.76596f * h;
    // 1 / (2 pi (10k + 1M h) 51p)
    const double pole = std::min (std::clamp (1.9607843e10 / (62831.855 + 6283185.5 * h), 2000.0, 20000.0), 0.49 * fs);
    const double trebleDb = 16.0 * std::clamp (tone, 0.0f, 1.0f) - 8.0, bassDb = 48.0 * std::clamp (bassKnob, 0.0f, 1.0f) - 24.0;
    for (auto& c : channels)
    {
        c.opAmpPole.setCorner (pole);
        designHighShelfBiquad (c.biquads[treble], fs, 2700.0, trebleDb, 0.7);
        designPeakingBiquad (c.biquads[bass], fs, 100.0, 0.9, bassDb);
        designLowShelfBiquad (c.biquads[pushShelf], fs, 540.0, pushOn ? 6.0 : 0.0, 0.8);
        if (pushPrimed)
            c.push.rampTo (pushOn ? 1.0 : 0.0);
        else
            c.push.jumpTo (pushOn ? 1.0 : 0.0);
    }
    pushPrimed = true;
    mixTarget = 1.0f;
    levelTarget = std::pow (10.0f, 0.8f * std::clamp (levelKnob, 0.0f, 1.0f) - 0.6f) * (pushOn ? 0.2039563f : 0.17358f) / (1.0f + 0.0093f * G);
}

void PedalOdx::process (const juce::dsp::AudioBlock<float>& block, int numSamples, int numChannels)
{
    const double gain = G;
    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto& c = channels[static_cast<size_t> (ch)];
        auto& q = c.biquads;
        float* x = block.getChannelPointer (static_cast<size_t> (ch));
        for (int i = 0; i < numSamples; ++i)
        {
            const double in = x[i];
            const double h = in - c.preFilter.process (in);
            const double s = c.opAmpPole.process (in + gain * h);
            const double v = c.postLowPass.process (c.dc.process (c.tanh.process (s)));
            const double a = q[pushShelf].process (q[treble].process (q[bass].process (v)));
            const double b = q[midPeak].process (a);
            x[i] = static_cast<float> (q[output].process (a + c.push.next() * (b - a)));
        }
    }
}
} // namespace drovak::dsp
