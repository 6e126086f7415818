#include <gtest/gtest.h>

#include "Spectrum.h"
#include "VoicingFit.h"

#include <JuceHeader.h>

#include <cmath>
#include <random>

using namespace voicingtool;

// A known filter is recovered from noise through it, at the model rate and after resampling,
// with its latency accounted for.
TEST (VoicingMeasure, RecoversAKnownResponse)
{
    const auto grid = logGrid (60.0, 12000.0, 40);
    for (double rate : { 48000.0, 44100.0, 96000.0 })
    {
        std::mt19937 random (3);
        std::normal_distribution<float> noise (0.0f, 0.1f);
        std::vector<float> x48 (48000 * 6);
        for (auto& v : x48)
            v = noise (random);
        const auto x = resample (x48, 48000.0, rate);

        auto c = juce::dsp::IIR::Coefficients<float>::makePeakFilter (rate, 1000.0f, 0.5f, 2.0f); // broad enough that the smoothing leaves it alone
        juce::dsp::IIR::Filter<float> filter (c);
        const int delay = 7;
        std::vector<float> y (x.size(), 0.0f);
        for (size_t i = 0; i + delay < x.size(); ++i)
            y[i + delay] = filter.processSample (x[i]);

        const auto db = magnitudeResponseDb (x, y, rate, delay, grid, 1.0 / 3.0);
        for (size_t k = 0; k < grid.size(); ++k)
        {
            const double want = juce::Decibels::gainToDecibels (c->getMagnitudeForFrequency (grid[k], rate));
            EXPECT_NEAR (db[k], want, 0.15) << rate << " Hz rate, " << grid[k] << " Hz";
        }
    }
}

// The fit finds gains it was given, and holds the bounds and a fixed band.
TEST (VoicingMeasure, FitFindsKnownGainsWithinTheBounds)
{
    const auto grid = logGrid (30.0, 20000.0, 160);
    const EqResponse eq (48000.0, grid);
    const Gains known { 2.0, -3.0, 1.5, 0.0, -4.0, 2.5, -1.0, 0.5, 3.0, -2.0, 4.0, 6.0, 12.0 };

    FitProblem pb;
    pb.desiredDb = eq.totalDb (known, false);
    pb.weight.assign (grid.size(), 1.0);
    const auto g = fitGains (eq, pb);
    for (size_t b = 0; b < g.size(); ++b)
        EXPECT_NEAR (g[b], known[b], 0.01) << "band " << b;

    // Asking for more than the range allows pins the gain on the bound.
    auto beyond = known;
    beyond[0] = -20.0;
    beyond[12] = 40.0;
    pb.desiredDb = eq.totalDb (beyond, false);
    pb.fixed[5] = true;
    pb.start[5] = 7.0;
    const auto h = fitGains (eq, pb);
    EXPECT_DOUBLE_EQ (h[0], -9.435f);
    EXPECT_DOUBLE_EQ (h[12], 30.0);
    EXPECT_EQ (h[5], 7.0);
}

// A tone comes out of the resampler as the same tone sampled at the new rate.
TEST (VoicingMeasure, ResamplingKeepsATone)
{
    const double pi = juce::MathConstants<double>::pi;
    std::vector<float> x (48000);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = (float) (0.5 * std::sin (2.0 * pi * 3001.0 * (double) i / 48000.0));
    for (double rate : { 44100.0, 88200.0, 96000.0, 192000.0 })
    {
        const auto y = resample (x, 48000.0, rate);
        ASSERT_NEAR ((double) y.size(), rate, 2.0);
        double worst = 0.0;
        for (size_t n = (size_t) (0.01 * rate); n < y.size() - (size_t) (0.01 * rate); ++n)
            worst = std::max (worst, std::abs (y[n] - 0.5 * std::sin (2.0 * pi * 3001.0 * (double) n / rate)));
        EXPECT_LT (worst, 1e-3) << rate;
    }
}
