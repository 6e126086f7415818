#include <gtest/gtest.h>

#include <JuceHeader.h>

#include "dsp/ModelRateAdapter.h"

#include <random>

namespace
{
// Passes samples through unchanged, in blocks of at most maxBlock.
struct IdentityModel
{
    int maxBlock = 64;
    int calls = 0;
};
int modelMaxBlock (const IdentityModel& m) { return m.maxBlock; }
void runModelInPlace (IdentityModel& m, float*, int n)
{
    ++m.calls;
    EXPECT_LE (n, m.maxBlock);
}

// Least-squares fit of y = a sin(wi) + b cos(wi) from sample `from` on, so a window of any length is unbiased.
std::pair<double, double> fitSine (const std::vector<float>& y, double w, int from)
{
    double ss = 0, cc = 0, sc = 0, ys = 0, yc = 0;
    for (size_t i = static_cast<size_t> (from); i < y.size(); ++i)
    {
        const double si = std::sin (w * static_cast<double> (i)), co = std::cos (w * static_cast<double> (i));
        ss += si * si; cc += co * co; sc += si * co; ys += y[i] * si; yc += y[i] * co;
    }
    const double det = ss * cc - sc * sc;
    return { (ys * cc - yc * sc) / det, (yc * ss - ys * sc) / det };
}

// Runs a low sine through the adapter in blocks and returns its delay in host samples, measured
// from the phase over the second half. A dropout (a silenced block) shows as a large residual.
double measuredDelay (ModelRateAdapter& adapter, double rate, int maxBlock, int total, std::mt19937* randomBlocks, bool* sawDropout)
{
    IdentityModel model;
    const double w = 2.0 * 3.141592653589793 * 100.0 / rate;
    std::vector<float> out (static_cast<size_t> (total));
    int pos = 0;
    while (pos < total)
    {
        int n = randomBlocks != nullptr ? std::uniform_int_distribution<int> (1, maxBlock) (*randomBlocks) : maxBlock;
        n = std::min (n, total - pos);
        for (int i = 0; i < n; ++i)
            out[static_cast<size_t> (pos + i)] = static_cast<float> (0.5 * std::sin (w * (pos + i)));
        adapter.process (model, out.data() + pos, n);
        pos += n;
    }

    const auto [a, b] = fitSine (out, w, total / 2);
    const double delay = std::atan2 (-b, a) / w;

    if (sawDropout != nullptr)
        for (int i = 2000; i < total; ++i)
            if (std::abs (out[static_cast<size_t> (i)] - 0.5 * std::sin (w * (i - delay))) > 0.01)
                *sawDropout = true;
    return delay;
}
} // namespace

TEST (ModelRateAdapter, ReportedLatencyIsTheMeasuredDelay)
{
    struct Case { double rate; int latency; };
    const Case cases[] {
        { 22050, 26 }, { 32000, 30 }, { 44100, 35 }, { 48000, 0 }, { 48000.3, 0 }, { 48001, 0 }, { 50000, 0 },
        { 88200, 55 }, { 96000, 59 }, { 176400, 103 }, { 192000, 111 },
    };
    for (const auto& c : cases)
    {
        for (int maxBlock : { 1, 7, 128, 512, 4096 })
        {
            SCOPED_TRACE (testing::Message() << c.rate << " Hz, block " << maxBlock);
            ModelRateAdapter adapter;
            adapter.prepare (c.rate, maxBlock);
            const double delay = measuredDelay (adapter, c.rate, maxBlock, 40000, nullptr, nullptr);
            EXPECT_NEAR (delay, adapter.getLatencySamples(), 0.5);
            if (c.latency > 0 || c.rate == 48000 || c.rate == 48000.3)
            {
                EXPECT_EQ (adapter.getLatencySamples(), c.latency);
            }
        }
    }
}

TEST (ModelRateAdapter, RandomBlocksKeepAConstantDelay)
{
    for (double rate : { 22050.0, 44100.0, 48001.0, 50000.0, 54000.0, 88200.0, 192000.0 })
    {
        SCOPED_TRACE (rate);
        ModelRateAdapter adapter;
        adapter.prepare (rate, 512);
        std::mt19937 random (7);
        bool dropout = false;
        const double delay = measuredDelay (adapter, rate, 512, 200000, &random, &dropout);
        EXPECT_FALSE (dropout);
        EXPECT_NEAR (delay, adapter.getLatencySamples(), 0.5);

        adapter.reset();
        const double afterReset = measuredDelay (adapter, rate, 512, 40000, &random, nullptr);
        EXPECT_NEAR (afterReset, adapter.getLatencySamples(), 0.5);
    }
}

TEST (ModelRateAdapter, SizesAndPassThrough)
{
    ModelRateAdapter a;
    a.prepare (44100, 512);
    EXPECT_EQ (a.getPrimeSamples(), 21);
    EXPECT_EQ (a.inFifoCapacity(), 4160u);
    EXPECT_EQ (a.outFifoCapacity(), 4588u);
    EXPECT_EQ (a.modelBlockSize(), 2262u);

    ModelRateAdapter direct;
    direct.prepare (48000.4, 256);
    EXPECT_FALSE (direct.isActive());
    IdentityModel model;
    model.maxBlock = 100;
    std::vector<float> x (1000, 0.25f);
    direct.process (model, x.data(), 1000);
    EXPECT_EQ (model.calls, 10);
    EXPECT_EQ (x[999], 0.25f);

    ModelRateAdapter zeroRate;
    zeroRate.prepare (0.0, 256);
    EXPECT_FALSE (zeroRate.isActive());

    // One sample right after prepare comes from the primed silence.
    ModelRateAdapter tiny;
    tiny.prepare (96000, 1);
    float s = 1.0f;
    tiny.process (model, &s, 1);
    EXPECT_EQ (s, 0.0f);
}

TEST (ModelRateAdapter, CopiedStatePlaysIdentically)
{
    ModelRateAdapter left, right, unprepared;
    left.prepare (44100, 256);
    right.prepare (44100, 256);
    EXPECT_FALSE (right.copyStateFrom (unprepared));

    IdentityModel model;
    std::mt19937 random (3);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    std::vector<float> a (256), b (256);
    for (int block = 0; block < 20; ++block)
    {
        for (auto& v : a) v = noise (random);
        left.process (model, a.data(), 256);
    }
    ASSERT_TRUE (right.copyStateFrom (left));
    for (int block = 0; block < 40; ++block)
    {
        for (size_t i = 0; i < a.size(); ++i) a[i] = b[i] = noise (random);
        left.process (model, a.data(), 256);
        right.process (model, b.data(), 256);
        ASSERT_EQ (a, b);
    }
}

namespace
{
// Level in dB of the output at frequency f (least squares over the second half), for a unit sine in.
double toneLevelDb (double rate, double inFreq, double measureFreq, int maxBlock = 256)
{
    ModelRateAdapter adapter;
    adapter.prepare (rate, maxBlock);
    IdentityModel model;
    const int total = static_cast<int> (rate * 0.25);
    std::vector<float> x (static_cast<size_t> (total));
    for (int i = 0; i < total; ++i)
        x[static_cast<size_t> (i)] = static_cast<float> (std::sin (2 * 3.141592653589793 * inFreq * i / rate));
    for (int pos = 0; pos < total; pos += maxBlock)
        adapter.process (model, x.data() + pos, std::min (maxBlock, total - pos));

    const double w = 2 * 3.141592653589793 * measureFreq / rate;
    const auto [a, b] = fitSine (x, w, total / 2);
    return 20 * std::log10 (std::max (std::hypot (a, b), 1e-12));
}

// The design response of the adapter's Butterworth sections at f.
double designDb (double rate, double f)
{
    const double cutoff = rate > 48000 ? 21500.0 : std::min (0.45 * rate, 21500.0);
    const double filterRate = rate > 48000 ? rate : 48000.0;
    const int passes = rate > 48000 ? 2 : 1;
    double db = 0;
    for (double q : { 0.5411961, 1.3065629 })
    {
        auto c = juce::dsp::IIR::Coefficients<double>::makeLowPass (filterRate, cutoff, q);
        db += passes * juce::Decibels::gainToDecibels (c->getMagnitudeForFrequency (f, filterRate));
    }
    return db;
}
} // namespace

TEST (ModelRateAdapter, FrequencyResponseFollowsTheDesign)
{
    for (double rate : { 44100.0, 96000.0 })
        for (double f : { 100.0, 1000.0, 5000.0, 10000.0, 14000.0, 16000.0 })
            EXPECT_NEAR (toneLevelDb (rate, f, f), designDb (rate, f), 1.0) << rate << " Hz, tone " << f;

    // Images and aliases, printed for the record; they must stay well down.
    const double alias96 = toneLevelDb (96000, 30000, 18000);   // 30 kHz folds to 18 kHz at the 48 kHz model rate
    const double image44 = toneLevelDb (44100, 20000, 20200);   // a 20 kHz tone images at 24.1 kHz at 48 kHz, back at 20.2 kHz
    std::printf ("adapter: 30 kHz at 96 kHz aliases at %.1f dB; a 20 kHz tone at 44.1 kHz images at %.1f dB\n", alias96, image44);
    // Measured -20.9 and -46.7 dB; a few dB of margin, no more, so a weaker filter shows.
    EXPECT_LT (alias96, -18.0);
    EXPECT_LT (image44, -40.0);
}
