#include "dsp/pedals/PedalQarnChorus.h"

#include <cmath>

namespace drovak::dsp
{
namespace
{
constexpr double twoPi = 6.283185307179586;

// Dry gain by "p10High"; wet gain and the assumed wet/dry correlation by High + 2 Vibrato.
constexpr float dryDb[2] { 0.036768466f, -14.371806f };
constexpr float wetDb[4] { -0.041321617f, -10.294359f, -0.057655588f, -10.298361f };
constexpr float correlation[4] { -0.21124068f, -0.21827467f, -0.19099176f, -0.18192545f };

float gainOf (float db) noexcept { return db <= -100.0f ? 0.0f : std::pow (10.0f, db / 20.0f); }
float finiteOr (float v, float fallback) noexcept { return std::isfinite (v) ? v : fallback; }

double binomial (int n, int k)
{
    double r = 1.0;
    for (int i = 1; i <= k; ++i)
        r = r * (n - k + i) / i;
    return r;
}
} // namespace

template <int N>
void PedalQarnChorus::bilinearFromAnalog (IirFilter<N>& f, double rate, const std::array<double, N + 1>& numerator,
                                          const std::array<double, N + 1>& denominator)
{
    // c_i s^i -> c_i (2 rate)^i (1 - z^-1)^i (1 + z^-1)^(N - i), expanded by binomials.
    std::array<double, N + 1> a {}, b {};
    const double k = 2.0 * rate;
    for (int i = 0; i <= N; ++i)
    {
        const double scale = std::pow (k, i);
        for (int p = 0; p <= i; ++p)
            for (int q = 0; q <= N - i; ++q)
            {
                const double term = scale * binomial (i, p) * (p % 2 == 0 ? 1.0 : -1.0) * binomial (N - i, q);
                b[static_cast<size_t> (p + q)] += numerator[static_cast<size_t> (i)] * term;
                a[static_cast<size_t> (p + q)] += denominator[static_cast<size_t> (i)] * term;
            }
    }
    for (int j = 0; j <= N; ++j)
    {
        f.b[static_cast<size_t> (j)] = b[static_cast<size_t> (j)] / a[0];
        f.a[static_cast<size_t> (j)] = a[static_cast<size_t> (j)] / a[0];
    }
    f.clear();
}

template void PedalQarnChorus::bilinearFromAnalog<3> (IirFilter<3>&, double, const std::array<double, 4>&, const std::array<double, 4>&);
template void PedalQarnChorus::bilinearFromAnalog<4> (IirFilter<4>&, double, const std::array<double, 5>&, const std::array<double, 5>&);

void PedalQarnChorus::prepare (double sampleRate, int maxBlockSize)
{
    PedalBase::prepare (sampleRate, maxBlockSize, 1);
    osRate = oversampledRate();
    for (auto& line : delayLines)
        line.assign (static_cast<size_t> (std::ceil (0.012 * osRate)) + 8, 0.0f);
    for (int c = 0; c < 2; ++c)
    {
        bilinearFromAnalog<3> (inputFilter[static_cast<size_t> (c)], osRate, { 0.3125, 4.675e-5, 0.0, 0.0 }, { 1.0, 7.3625e-5, 1.728125e-9, 2.19725e-14 });
        bilinearFromAnalog<4> (outputFilter[static_cast<size_t> (c)], osRate, { 1.0, 0.0, 0.0, 0.0, 0.0 },
                               { 1.0, 1.31036e-4, 2.5032764e-9, 2.8851138e-14, 7.435494e-20 });
    }
    for (auto& s : smoothers)
        s.coefficient = std::exp (-49.999996f / static_cast<float> (osRate));
    limiterCeiling = 4.0f;
    reset();
}

void PedalQarnChorus::reset()
{
    PedalBase::reset();
    for (auto& line : delayLines)
        std::fill (line.begin(), line.end(), 0.0f);
    for (auto& f : inputFilter)
        f.clear();
    for (auto& f : outputFilter)
        f.clear();
    writeIndex = 0;
    lfoPhase = 0.0;
    firstUpdate = true;
}

void PedalQarnChorus::update (float level, float intensityKnob, float depthKnob, float rateKnob, bool vibratoOn, bool highOn)
{
    auto unit = [] (float v, float fallback) { return std::clamp (finiteOr (v, fallback), 0.0f, 1.0f); };
    const float l = unit (level, 1.0f);
    levelGain = l * l;
    intensity = unit (intensityKnob, 0.4f);
    depth = unit (depthKnob, 0.5f);
    rate = unit (rateKnob, 0.3f);
    vibrato = vibratoOn ? 1.0f : 0.0f;
    drive = highOn ? 10.0f : 1.0f;
    const int h = highOn ? 1 : 0, hv = h + (vibratoOn ? 2 : 0);
    dryGain = gainOf (dryDb[h]);
    wetGain = gainOf (wetDb[hv]);
    mixCorrelation = correlation[hv];
    mixTarget = levelTarget = 1.0f;
    if (firstUpdate)
    {
        const float targets[numSmoothers] { levelGain, intensity, depth, rate, vibrato, drive, dryGain, wetGain, mixCorrelation };
        for (int k = 0; k < numSmoothers; ++k)
            smoothers[static_cast<size_t> (k)].value = targets[k];
        firstUpdate = false;
    }
}

double PedalQarnChorus::currentDelay() const noexcept
{
    const double p = lfoPhase, v = smoothers[sVibrato].value, d = smoothers[sDepth].value;
    const double triangle = 1.0 - 4.0 * std::abs (p - 0.5);
    const double lfo = v == 0.0 ? triangle : triangle + (std::sin (twoPi * p - 0.5 * twoPi / 2.0) - triangle) * v;
    const double clock = 130000.0 + 70000.0 * d * lfo;
    const auto d0 = static_cast<float> (256.0 * osRate / 130000.0);
    return (256.0 * osRate / clock - d0) * (2.0 - v) + d0;
}

void PedalQarnChorus::process (const juce::dsp::AudioBlock<float>& block, int numSamples, int numChannels)
{
    const int channels = std::min (numChannels, 2);
    const int m = static_cast<int> (delayLines[0].size());
    const float targets[numSmoothers] { levelGain, intensity, depth, rate, vibrato, drive, dryGain, wetGain, mixCorrelation };
    float* x[2] { block.getChannelPointer (0), channels > 1 ? block.getChannelPointer (1) : nullptr };
    for (int i = 0; i < numSamples; ++i)
    {
        float v[numSmoothers];
        for (int k = 0; k < numSmoothers; ++k)
            v[k] = smoothers[static_cast<size_t> (k)].advance (targets[k]);
        const float V = v[sVibrato];

        const double delay = currentDelay();
        const double R = v[sIntensity] * (V + 1.0f) * 0.5f, S = 1.0 - R;
        const double G = v[sLevel] / std::sqrt (std::max (R * R + S * S + 2.0 * v[sCorrelation] * R * S, 1.0e-6));

        const int n = static_cast<int> (delay);
        const double f = delay - n;
        const int z = f > 0.0 ? writeIndex - n - 1 : writeIndex - n;
        const double t = f > 0.0 ? 1.0 - f : 0.0;
        auto at = [m] (int k) { return static_cast<size_t> (((k % m) + m) % m); };
        for (int c = 0; c < channels; ++c)
        {
            auto& line = delayLines[static_cast<size_t> (c)];
            const double u = std::tanh (0.384 * v[sDrive] * x[c][i]) * 12.5;
            const double y = inputFilter[static_cast<size_t> (c)].process (u);
            line[static_cast<size_t> (writeIndex)] = static_cast<float> (std::tanh (y * 0.6666667) * 1.5);
            const double p0 = line[at (z - 1)], p1 = line[at (z)], p2 = line[at (z + 1)], p3 = line[at (z + 2)];
            const double read = p1 + 0.5 * t * ((p2 - p0) + t * ((2.0 * p0 - 5.0 * p1 + 4.0 * p2 - p3) + t * (3.0 * (p1 - p2) + p3 - p0)));
            const double w = outputFilter[static_cast<size_t> (c)].process (read);
            x[c][i] = static_cast<float> ((w * 0.6666667 * v[sWet] * R + v[sDry] * (u * 0.20833333) * S) * G);
        }
        writeIndex = (writeIndex + 1) % m;
        if (v[sRate] != lfoRateSetting) // the two powers only while the rate glides
        {
            lfoRateSetting = v[sRate];
            chorusHz = 0.41666666 * std::pow (8.0, static_cast<double> (lfoRateSetting));
            vibratoHz = 3.076923 * std::pow (3.611111, static_cast<double> (lfoRateSetting));
        }
        lfoPhase += (chorusHz + (vibratoHz - chorusHz) * V) / osRate;
        if (lfoPhase >= 1.0)
            lfoPhase -= 1.0;
    }
}
} // namespace drovak::dsp
