#include <gtest/gtest.h>

#include "PedalTestSupport.h"

#include "dsp/pedals/PedalBoard.h"

#include <cstdio>
#include <functional>

using namespace korvex::test;
using namespace drovak::dsp;

namespace
{
constexpr int fftOrder = 16, fftSize = 1 << fftOrder;
constexpr double rate = 48000.0;

// Energy of everything that is not a harmonic of f0 between 20 Hz and 20 kHz, against the
// fundamental's, in dB. f0 sits on an FFT bin and a little off a divisor of the rate, so a folded
// harmonic lands between the true ones.
double aliasDb (const std::function<void (juce::AudioBuffer<float>&)>& process, int f0Bin)
{
    const double f0 = f0Bin * rate / fftSize;
    const int settle = 24000;
    auto out = runInBlocks (sineBuffer (1, settle + fftSize, f0, rate, 0.5f), 128, process);

    std::vector<float> data (2 * fftSize, 0.0f);
    for (int i = 0; i < fftSize; ++i)
    {
        const double w = 0.35875 - 0.48829 * std::cos (2 * 3.141592653589793 * i / fftSize) + 0.14128 * std::cos (4 * 3.141592653589793 * i / fftSize)
                         - 0.01168 * std::cos (6 * 3.141592653589793 * i / fftSize);
        data[static_cast<size_t> (i)] = static_cast<float> (w * out.getSample (0, settle + i));
    }
    juce::dsp::FFT fft (fftOrder);
    fft.performFrequencyOnlyForwardTransform (data.data());

    double fundamental = 0.0, alias = 0.0;
    for (int bin = 1; bin < fftSize / 2; ++bin)
    {
        const double f = bin * rate / fftSize;
        const double e = static_cast<double> (data[static_cast<size_t> (bin)]) * data[static_cast<size_t> (bin)];
        const int nearest = static_cast<int> (std::lround (static_cast<double> (bin) / f0Bin));
        const bool harmonic = nearest >= 1 && std::abs (bin - nearest * f0Bin) <= 6;
        if (harmonic && nearest == 1)
            fundamental += e;
        else if (! harmonic && f >= 20.0 && f <= 20000.0)
            alias += e;
    }
    return 10.0 * std::log10 (alias / fundamental);
}

template <typename P, typename Update>
std::function<double (int)> pedalAt (Update update)
{
    return [update] (int bin)
    {
        P p;
        p.prepare (rate, 128);
        p.enabled = true;
        return aliasDb ([&] (auto& b) { update (p); p.processBlock (b); }, bin);
    };
}
} // namespace

// Aliasing of each drive pedal at full drive, for a report: the oversampling sets these figures.
// The bound only catches a broken anti-aliasing path (no oversampling gives about -10 dB here).
TEST (PedalAliasing, FullDriveAliasEnergyAgainstTheFundamental)
{
    const std::pair<const char*, std::function<double (int)>> pedals[] {
        { "Scream", pedalAt<PedalScream> ([] (auto& p) { p.update (1.0f, 0.5f, 0.5f, 1.0f, false); }) },
        { "Merciless", pedalAt<PedalMerciless> ([] (auto& p) { p.update (1.0f, 0.5f, 0.5f); }) },
        { "Snarl", pedalAt<PedalSnarl> ([] (auto& p) { p.update (1.0f, 0.5f, 0.5f, 1.0f, false); }) },
        { "Snarl orange", pedalAt<PedalSnarl> ([] (auto& p) { p.update (1.0f, 0.5f, 0.5f, 1.0f, true); }) },
        { "Hyper", pedalAt<PedalHyper> ([] (auto& p) { p.update (1.0f, 0.5f, 0.5f, 1.0f, false); }) },
        { "Hyper square", pedalAt<PedalHyper> ([] (auto& p) { p.update (1.0f, 0.5f, 0.5f, 1.0f, true); }) },
        { "Chaos", pedalAt<PedalChaos> ([] (auto& p) { p.update (1.0f, 0.5f, 0.5f, 0.5f, 1.0f, false); }) },
        { "Chaos crush", pedalAt<PedalChaos> ([] (auto& p) { p.update (1.0f, 0.5f, 0.5f, 0.5f, 1.0f, true); }) },
        { "OD-X", pedalAt<PedalOdx> ([] (auto& p) { p.update (1.0f, 0.5f, 0.5f, 0.5f, false); }) },
        { "Swole", pedalAt<PedalSwole> ([] (auto& p) { p.update (1.0f, 0.5f, 0.5f, 1.0f, false, false); }) },
        { "Swole crunch", pedalAt<PedalSwole> ([] (auto& p) { p.update (1.0f, 0.5f, 0.5f, 1.0f, true, false); }) },
        { "BigOrse", pedalAt<PedalBigOrse> ([] (auto& p) { p.update (1.0f, 0.5f, 0.5f); }) },
    };
    // 3000.7, 5001.0 and 7000.5 Hz
    const int bins[] { 4097, 6828, 9558 };
    for (const auto& [name, measure] : pedals)
    {
        std::printf ("[ ALIAS    ] %-13s", name);
        for (const int bin : bins)
        {
            const double db = measure (bin);
            std::printf (" %7.1f dB", db);
            EXPECT_LT (db, -20.0) << name << " at bin " << bin;
        }
        std::printf ("\n");
    }
}
