/*
 * Turns the control values into filter coefficients and a make-up gain. Filters 0 to 5 and their
 * partners six places on share coefficient objects, which `prepare` creates and `update`
 * overwrites in place, so `prepare` has to run first. `update` compares its inputs with those of
 * the last call, redesigns the filters affected, then measures the combined response of the
 * shelves and peaks to set one gain for use with a cabinet and one without. Those gains are only
 * stored here; they reach the audio through startMakeUp and applyMakeUp.
 */
#include "dsp/ToneStack.h"

#include "dsp/VoicingEqDesign.h"

#include <cmath>
#include <complex>

namespace
{
using Coefficients = juce::dsp::IIR::Coefficients<float>;
using ArrayCoefficients = juce::dsp::IIR::ArrayCoefficients<float>;
using Six = std::array<float, 6>;

using voicing::peaking;

// In the order b0, b1, b2, a0, a1, a2: output equals input.
Six identity() { return { 1, 0, 0, 1, 0, 0 }; }

void assign (juce::dsp::IIR::Filter<float>& filter, const Six& values)
{
    *filter.coefficients = values; // in place: storage was sized when prepared
}

// Gain of one section at `w` radians per sample, found by evaluating its transfer function on the
// unit circle. a0 is not among the stored values because it is normalised to 1, hence the constant
// in the denominator.
double magnitude (const Coefficients& c, double w)
{
    const auto* k = c.getRawCoefficients(); // b0 b1 b2 a1 a2
    const std::complex<double> z1 = std::polar (1.0, -w), z2 = z1 * z1;
    const auto num = static_cast<double> (k[0]) + static_cast<double> (k[1]) * z1 + static_cast<double> (k[2]) * z2;
    const auto den = 1.0 + static_cast<double> (k[3]) * z1 + static_cast<double> (k[4]) * z2;
    return std::abs (num / den);
}
} // namespace

void ToneStack::prepare()
{
    for (size_t i = 0; i < 6; ++i)
    {
        filters[i].coefficients = new Coefficients (1, 0, 0, 1, 0, 0);
        // The same object and not a copy, so a design assigned to filter i also reaches filter i +
        // 6.
        filters[i + 6].coefficients = filters[i].coefficients;
    }
    for (auto& f : filters)
        f.reset();
    state.reset();
    // `update` accepts only positive rates, so zero can never match and forces a full design.
    lastRate = 0.0;
}

KORVEX_AUDIO_THREAD void ToneStack::update (double sampleRate, float low, float mid, float high, float tightValue, float tameValue,
                                             float presence, float depth)
{
    const double fs = sampleRate;
    // Written this way round so that NaN is turned away too.
    if (! (fs > 0.0))
        return;
    // Keeps corner frequencies below half the sample rate, where the tangent of the bilinear
    // transform runs to infinity.
    const double ny = 0.49 * fs;
    // The filters get half the control's dB: a low of 12 boosts by 6. Presence is uneven, +6
    // giving about +5 dB and -6 giving -3 dB.
    const float L = low / 2.0f, M = mid / 2.0f, H = high / 2.0f;
    const float P = presence >= 0.0f ? presence * 0.8333333f : presence * 0.5f;
    const std::array<float, 7> values { L, M, H, P, tightValue, tameValue, depth };

    const bool all = fs != lastRate;
    auto moved = [&] (size_t i) { return all || std::abs (values[i] - lastValues[i]) >= 1e-4f; };
    // Depth (index 6) sets the mid peak's width and, with mid at zero, its gain, so it triggers
    // that design as well.
    const bool lowChanged = moved (0), midChanged = moved (1) || moved (6), highChanged = moved (2), presenceChanged = moved (3);

    if (lowChanged)
        assign (filters[lowShelf], ArrayCoefficients::makeLowShelf (fs, static_cast<float> (std::min (ny, 190.0)), 0.65f,
                                                                             std::pow (10.0f, L / 20.0f)));
    if (midChanged)
    {
        // Depth 0.5 gives q = 0.17 and no gain of its own; depth 1 gives q = 1.02 and +3 dB; depth
        // 0 would give 0.028, raised to 0.15, and -3 dB. A mid setting other than zero replaces
        // the depth's gain.
        const float u = depth - 0.5f;
        const float q = juce::jlimit (0.15f, 2.0f, 0.17f * std::pow (6.0f, 2.0f * u));
        const float gainDb = std::abs (M) >= 1e-4f ? M : 6.0f * u;
        assign (filters[midPeak], peaking (fs, std::max (std::min (ny, 600.0), 2.0), 0.5 / std::max (q, 0.001f),
                                                    std::pow (10.0f, gainDb / 20.0f)));
    }
    if (highChanged)
        assign (filters[highShelf], ArrayCoefficients::makeHighShelf (fs, static_cast<float> (std::min (ny, 1500.0)), 0.707f,
                                                                               std::pow (10.0f, H / 20.0f)));
    if (presenceChanged)
        assign (filters[presencePeak], peaking (fs, std::max (std::min (ny, 4000.0), 2.0), 1.2820513, std::pow (10.0f, P / 20.0f)));

    constexpr double k = 1.0 / 0.7;
    if (moved (4))
    {
        if (tightValue > 1e-4f)
        {
            // High-pass whose corner rises from 30 Hz towards 300 Hz; 0.5 gives 165 Hz. The
            // numerator w, -2w, w sums to zero, which blocks DC.
            const double fc = juce::jlimit (20.0, ny, 30.0 + 270.0 * tightValue);
            const double v = std::tan (juce::MathConstants<double>::pi * fc / fs);
            const double w = 1.0 / (1.0 + k * v + v * v);
            assign (filters[tight], { static_cast<float> (w), static_cast<float> (-2 * w), static_cast<float> (w), 1.0f,
                                               static_cast<float> (2 * w * (v * v - 1)), static_cast<float> ((1 - k * v + v * v) * w) });
        }
        else
            assign (filters[tight], identity());
    }
    if (moved (5))
    {
        if (tameValue > 1e-4f)
        {
            // Low-pass whose corner falls from half the rate to 2500 Hz: at 48 kHz, 0.5 gives
            // 13250 Hz. `v` is the reciprocal of the tangent used for the high-pass, and the gain
            // at DC is 1.
            double fc = fs / 2.0 - (fs / 2.0 - 2500.0) * tameValue;
            if (! std::isfinite (fc))
                fc = std::min (ny, 2500.0);
            fc = juce::jlimit (250.0, ny, fc);
            const double v = 1.0 / std::tan (juce::MathConstants<double>::pi * fc / fs);
            const double w = 1.0 / (1.0 + k * v + v * v);
            assign (filters[tame], { static_cast<float> (w), static_cast<float> (2 * w), static_cast<float> (w), 1.0f,
                                              static_cast<float> (2 * w * (1 - v * v)), static_cast<float> ((1 - k * v + v * v) * w) });
        }
        else
            assign (filters[tame], identity());
    }

    lastValues = values;
    lastRate = fs;

    // Tight and tame are left out: moving only those keeps the present make-up.
    if (lowChanged || midChanged || highChanged || presenceChanged)
    {
        double sumCab = 0, weightCab = 0, sumOpen = 0, weightOpen = 0;
        for (int i = 0; i < weightPoints; ++i)
        {
            // Points evenly spaced in pitch from 30 Hz to 16 kHz.
            const double f = 30.0 * std::pow (533.33333, i / 95.0);
            const double w = 2.0 * juce::MathConstants<double>::pi * f / fs;
            double m = 1.0;
            for (auto filter : { lowShelf, midPeak, presencePeak, highShelf })
                m *= magnitude (*filters[static_cast<size_t> (filter)].coefficients, w);
            sumCab += cabinetWeights[i] * m * m;
            weightCab += cabinetWeights[i];
            sumOpen += openWeights[i] * m * m;
            weightOpen += openWeights[i];
        }
        const double meanCab = sumCab / weightCab, meanOpen = sumOpen / weightOpen;
        // The mean is a power, so an exponent of -0.5 would cancel the level change fully; this
        // one cancels about half of it in dB. A mean of 4 (+6 dB) gives 0.69 (-3.2 dB). The floor
        // avoids an enormous gain for a vanishing response.
        gainWithCabinet = meanCab <= 1e-20 ? 1.0f : static_cast<float> (std::pow (meanCab, -0.265));
        gainWithoutCabinet = meanOpen <= 1e-20 ? 1.0f : static_cast<float> (std::pow (meanOpen, -0.265));
    }
}
