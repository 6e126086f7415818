#pragma once

#include <JuceHeader.h>

#include "dsp/RealTime.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

// The voicing EQ's bands and their designs, shared by the processor and the tool that fits the gain table.
namespace voicing
{
constexpr std::size_t bandCount = 13;
constexpr double rateClasses[6] { 44100, 48000, 88200, 96000, 176400, 192000 };
// The table's limits in dB.
constexpr float lowestGainDb = -9.435f, highestGainDb = 30.0f;

enum BandType { lowShelf, peak, highShelf };
struct Band { BandType type; float frequency, q; };
constexpr Band bands[bandCount] {
    { lowShelf, 90, 0.707f }, { peak, 125, 1.3f }, { peak, 200, 1.3f }, { peak, 315, 1.3f }, { peak, 500, 1.3f },
    { peak, 800, 1.3f }, { peak, 1250, 1.3f }, { peak, 2000, 1.3f }, { peak, 3150, 1.3f }, { peak, 5000, 1.3f },
    { peak, 8000, 1.2f }, { peak, 11000, 1.2f }, { highShelf, 12000, 0.707f },
};

// The design rate for a host rate: never below 1 kHz.
inline double designRate (double hostRate) { return std::max (1000.0, hostRate); }

// Nearest class to the design rate; a tie keeps the lower class.
inline std::int64_t rateClassFor (double hostRate)
{
    const double r = designRate (hostRate);
    std::int64_t c = 0;
    for (std::int64_t k = 1; k < 6; ++k)
        if (std::abs (rateClasses[k] - r) < std::abs (rateClasses[c] - r))
            c = k;
    return c;
}

// Peaking form with the given alpha scale (0.5 / Q); a is the linear gain. Un-normalised b0 b1 b2 a0 a1 a2.
template <typename T = float>
KORVEX_AUDIO_THREAD std::array<T, 6> peaking (double rate, double f, double alphaScale, T a)
{
    const double w0 = 2.0 * juce::MathConstants<double>::pi * std::max (f, 2.0) / rate;
    const double alpha = std::sin (w0) * alphaScale;
    const double A = std::sqrt (std::max (static_cast<double> (a), 1e-15));
    const double c = -2.0 * std::cos (w0);
    return { static_cast<T> (1 + alpha * A), static_cast<T> (c), static_cast<T> (1 - alpha * A),
             static_cast<T> (1 + alpha / A), static_cast<T> (c), static_cast<T> (1 - alpha / A) };
}

// Band i at the design rate r with gain g dB, as the processor assigns it (T = float); other
// types give the same design at their precision.
template <typename T = float>
KORVEX_AUDIO_THREAD std::array<T, 6> designBand (double r, std::size_t i, T g)
{
    const T a = g <= T (-100) ? T (0) : std::pow (T (10), g / T (20));
    const auto& band = bands[i];
    const T f = static_cast<T> (std::min (static_cast<double> (band.frequency), 0.45 * r));
    const T q = static_cast<T> (band.q);
    using ArrayCoefficients = juce::dsp::IIR::ArrayCoefficients<T>;
    if (band.type == lowShelf)
        return ArrayCoefficients::makeLowShelf (r, f, q, a);
    if (band.type == highShelf)
        return ArrayCoefficients::makeHighShelf (r, f, q, a);
    return peaking<T> (r, f, 0.5 / band.q, a);
}
} // namespace voicing
