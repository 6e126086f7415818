#include "dsp/BoostStage.h"

namespace
{
constexpr double stageSlope[3] { 1.9, 2.3, 2.8 };
constexpr double stageBias[3] { 0.3, 0.18, 0.1 };
constexpr float driveCurveDb[11] { 0.0f, 1.0f, 2.4f, 3.6f, 4.7f, 4.9f, 4.5f, 3.5f, 2.0f, 0.2f, -0.8f };

double slopeProduct (double d)
{
    double p = 1.0;
    for (const double g : stageSlope)
        p *= (g - 1.0) * d + 1.0;
    return p;
}

double preGain (double d) { return boostDriveGain (static_cast<float> (d)) * 1.6 / std::max (slopeProduct (d), 0.001); }
double postGain (double c) { return 1.15 / (1.0 + 0.45 * c); }

KORVEX_AUDIO_THREAD void sanitise (float* x, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        if (! (std::abs (x[i]) <= 64.0f))
            x[i] = x[i] > 0.0f ? 64.0f : (x[i] < 0.0f ? -64.0f : 0.0f);
}

// Value at oversampled sample j of a ramp from p to a over N samples.
double rampAt (double p, double a, int j, int N) { return N < 2 ? p : p + j * (a - p) / (N - 1); }
} // namespace

double BoostStage::TanhMemory::process (double u) noexcept
{
    const double F = tanhAntiderivative (std::abs (u));
    const double delta = u - x1;
    const double y = std::abs (delta) >= 1.0e-5 ? (F - F1) / delta : std::tanh (0.5 * (u + x1));
    x1 = u;
    F1 = F;
    return y;
}

double BoostStage::dcCoefficientFor (double rate) noexcept { return std::pow (0.995, 48000.0 / rate); }

void BoostStage::prepare (double rate, int maxBlock)
{
    sampleRate = static_cast<float> (rate);
    oversampledRate = static_cast<float> (4.0 * rate);
    maxBlockSize = std::max (1, maxBlock);
    preOversampler.prepare (maxBlockSize, 2);
    postOversampler.prepare (maxBlockSize, 2);
    for (auto* dc : { &preInputDc, &preOutputDc, &postOutputDc })
        dc->R = dcCoefficientFor (rate);
    for (auto& dc : stageDc)
        dc.R = dcCoefficientFor (4.0 * rate);
    updateFilters();
    restart();
}

void BoostStage::restart()
{
    for (auto* dc : { &preInputDc, &preOutputDc, &postOutputDc, &stageDc[0], &stageDc[1], &stageDc[2] })
        dc->clear();
    for (auto* q : { &preHighPass, &prePeak, &preLowPass, &postHighPass, &postLowPass, &postShelf })
        q->clear();
    for (auto& q : stageHighPass)
        q.clear();
    for (auto& q : stageLowPass)
        q.clear();
    for (auto& t : stageTanh)
        t.clear();
    postTanh.clear();
    preOversampler.reset();
    postOversampler.reset();
}

void BoostStage::updateFilters()
{
    const double a = amount, fs = sampleRate, fs4 = 4.0 * static_cast<double> (sampleRate);
    designHighPassBiquad (preHighPass, fs, 18.0 + 34.0 * a, 0.707);
    designPeakingBiquad (prePeak, fs, 2400.0, 0.8, 3.5 * a);
    designLowPassBiquad (preLowPass, fs, 20000.0 - 10500.0 * a, 0.707);
    const double highPass[3] { 60.0, 77.0, 100.0 }, lowPass[3] { 9000.0, 11000.0, 12500.0 };
    for (size_t k = 0; k < 3; ++k)
    {
        designHighPassBiquad (stageHighPass[k], fs4, 18.0 + highPass[k] * a, 0.707);
        designLowPassBiquad (stageLowPass[k], fs4, 20000.0 - lowPass[k] * a, 0.707);
    }
    designHighPassBiquad (postHighPass, fs, 18.0 + 27.0 * a, 0.707);
    designLowPassBiquad (postLowPass, fs4, 20000.0 - 11500.0 * a, 0.707);
    designLowShelfBiquad (postShelf, fs, 150.0, 1.5 * a, 0.9);
}

void BoostStage::processPre (float* x, int n)
{
    if (! preOversampler.isPrepared() || n <= 0 || n > maxBlockSize)
        return;
    sanitise (x, n);
    for (int i = 0; i < n; ++i)
        x[i] = static_cast<float> (prePeak.process (preHighPass.process (preInputDc.process (x[i]))));

    float* channels[] { x };
    auto up = preOversampler.processUp (channels, 1, n);
    float* v = up.getChannelPointer (0);
    const int N = 4 * n;
    const double p = previousAmount, a = amount;
    for (int j = 0; j < N; ++j)
    {
        const double d = rampAt (p, a, j, N);
        double s = v[j];
        for (size_t k = 0; k < 3; ++k)
        {
            const double u = ((stageSlope[k] - 1.0) * d + 1.0) * s + d * stageBias[k];
            s = stageLowPass[k].process (stageHighPass[k].process (stageDc[k].process (stageTanh[k].process (u))));
        }
        v[j] = static_cast<float> (s);
    }
    preOversampler.processDown (channels, 1, n);

    const double g0 = preGain (p), g1 = preGain (a);
    for (int i = 0; i < n; ++i)
    {
        const double g = n < 2 ? g0 : g0 + i * (g1 - g0) / (n - 1);
        x[i] = static_cast<float> (preOutputDc.process (preLowPass.process (x[i])) * g);
    }
}

void BoostStage::processPost (float* x, int n)
{
    if (! postOversampler.isPrepared() || n <= 0 || n > maxBlockSize)
        return;
    sanitise (x, n);
    for (int i = 0; i < n; ++i)
        x[i] = static_cast<float> (postHighPass.process (x[i]));

    float* channels[] { x };
    auto up = postOversampler.processUp (channels, 1, n);
    float* v = up.getChannelPointer (0);
    const int N = 4 * n;
    const double p = previousAmount, a = amount;
    for (int j = 0; j < N; ++j)
    {
        const double c = rampAt (p, a, j, N);
        v[j] = static_cast<float> (postLowPass.process (postTanh.process ((1.0 + 0.45 * c) * v[j] + 0.06 * c)));
    }
    postOversampler.processDown (channels, 1, n);

    const double h0 = postGain (p), h1 = postGain (a);
    for (int i = 0; i < n; ++i)
    {
        const double h = n < 2 ? h0 : h0 + i * (h1 - h0) / (n - 1);
        x[i] = static_cast<float> (postShelf.process (postOutputDc.process (x[i])) * h);
    }
}

float boostDriveGain (float a)
{
    float t = 0.0f;
    int i = 0;
    if (a >= 0.0f)
    {
        t = 10.0f * std::min (a, 1.0f);
        i = std::clamp (static_cast<int> (std::floor (t)), 0, 9);
    }
    const float db = driveCurveDb[i] + (driveCurveDb[i + 1] - driveCurveDb[i]) * (t - static_cast<float> (i));
    return std::pow (10.0f, 0.05f * db);
}

float smoothBoostAmount (float amount, float target, int numSamples, double sampleRate)
{
    const double step = 1.0 - std::exp (-std::max (1, numSamples) / (0.025 * sampleRate));
    const float next = amount + static_cast<float> ((target - amount) * step);
    return std::abs (next - target) < 1.0e-4f ? target : next;
}

void BoostMixRamp::prepare (int maxBlockSize)
{
    curve.assign (static_cast<size_t> (std::max (1, maxBlockSize)), 0.0f);
    reset();
}

const float* BoostMixRamp::advance (float& share, float end, int n) noexcept
{
    n = std::clamp (n, 0, static_cast<int> (curve.size()));
    std::fill (curve.begin(), curve.begin() + n, 1.0f);
    float* channels[] { curve.data() };
    ramp.process (share, end, channels, 1, n);
    return curve.data();
}
