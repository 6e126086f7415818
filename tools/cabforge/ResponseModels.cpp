#include "ResponseModels.h"

#include <cmath>

namespace cabforge
{
namespace
{
constexpr double pi = 3.141592653589793;
constexpr Response j { 0.0, 1.0 };

Response normalised (double hz, double f0) { return j * (hz / f0); }
} // namespace

// Analogue prototypes of the usual second-order sections (shelves with a slope of one).
Response highPass2 (double hz, double f0, double q)
{
    const auto s = normalised (hz, f0);
    return s * s / (s * s + s / q + 1.0);
}

Response lowPass2 (double hz, double f0, double q)
{
    const auto s = normalised (hz, f0);
    return 1.0 / (s * s + s / q + 1.0);
}

Response highPass1 (double hz, double f0)
{
    const auto s = normalised (hz, f0);
    return s / (s + 1.0);
}

Response lowPass1 (double hz, double f0) { return 1.0 / (normalised (hz, f0) + 1.0); }

Response peak (double hz, double f0, double q, double gainDb)
{
    const auto s = normalised (hz, f0);
    const double a = std::pow (10.0, gainDb / 40.0);
    return (s * s + s * (a / q) + 1.0) / (s * s + s / (a * q) + 1.0);
}

Response lowShelf (double hz, double f0, double gainDb)
{
    const auto s = normalised (hz, f0);
    const double a = std::pow (10.0, gainDb / 40.0), k = std::sqrt (a) * std::sqrt (2.0);
    return a * (s * s + k * s + a) / (a * s * s + k * s + 1.0);
}

Response highShelf (double hz, double f0, double gainDb)
{
    const auto s = normalised (hz, f0);
    const double a = std::pow (10.0, gainDb / 40.0), k = std::sqrt (a) * std::sqrt (2.0);
    return a * (a * s * s + k * s + 1.0) / (s * s + k * s + a);
}

double db (Response h) { return 20.0 * std::log10 (std::max (std::abs (h), 1.0e-12)); }

const CabinetInfo& cabinetInfo (int cabinet)
{
    // A speaker's passband gain, as loud as the 24-bit files hold: cabinet 2's brightest response
    // (large condenser) peaks at -0.3 dBFS at its 5.5 dB.
    static const CabinetInfo infos[] { { "cab1", 3361, 8.0 }, { "cab2", 3361, 5.5 }, { "cab3", 1536, 8.0 } };
    return infos[cabinet];
}

const char* micKindStem (int kind)
{
    static const char* stems[] { "dynamic", "large_dynamic", "ribbon", "hyper_ribbon", "large_condenser", "small_condenser" };
    return stems[kind];
}

Response speakerInCabinet (int cabinet, double f)
{
    switch (cabinet)
    {
        case 0:
            // Closed 4x12: low cone resonance in a large sealed box, 12" break-up, stiff fall above 5 kHz.
            return highPass2 (f, 85, 1.25) * peak (f, 190, 3, 1.5) * peak (f, 420, 4, -2.0)   // box modes
                   * highShelf (f, 1000, 1.5) * peak (f, 1300, 2, 1.5) * peak (f, 2400, 3, 4.0)
                   * peak (f, 3100, 5, -4.5) * peak (f, 4200, 4, 3.0) * peak (f, 6800, 4, 2.0)
                   * peak (f, 9500, 3, -5.0) * lowPass2 (f, 4800, 0.85) * lowPass2 (f, 8500, 0.6);
        case 1:
            // Closed 2x12: smaller box, higher and less damped resonance, brighter cone.
            return highPass2 (f, 95, 1.15) * peak (f, 230, 3, 2.0) * peak (f, 520, 4, -2.0)
                   * highShelf (f, 1200, 2.0) * peak (f, 1800, 2.5, 2.5) * peak (f, 2900, 3, 3.0)
                   * peak (f, 3600, 5, -3.0) * peak (f, 4600, 3, 1.0) * peak (f, 7500, 4, 3.0)
                   * lowPass2 (f, 5600, 0.9) * lowPass2 (f, 9500, 0.6);
        default:
        {
            // Open-back 1x12: the rear wave, delayed round the box and low-passed, cancels the lows.
            const Response rear = 0.65 * std::exp (-j * (2.0 * pi * f * 0.001)) * lowPass1 (f, 400);
            return highPass2 (f, 90, 0.8) * (1.0 - rear) * peak (f, 160, 2, 1.5)
                   * highShelf (f, 900, 1.5) * peak (f, 1100, 2, 2.0) * peak (f, 2000, 3, 3.0)
                   * peak (f, 2700, 5, -3.0) * peak (f, 3800, 3, 4.5) * peak (f, 5200, 4, -3.0)
                   * peak (f, 8000, 3, 1.0) * lowPass2 (f, 5300, 0.8) * lowPass2 (f, 9000, 0.6);
        }
    }
}

Response microphone (int kind, double f)
{
    switch (static_cast<MicKind> (kind))
    {
        case MicKind::dynamic:          // cardioid: bass cut, proximity, presence peak near 5 kHz
            return highPass2 (f, 90, 0.7) * lowShelf (f, 250, 6.0) * peak (f, 5200, 1.2, 5.0)
                   * peak (f, 8500, 3, -2.0) * lowPass2 (f, 12500, 0.7);
        case MicKind::largeDynamic:     // flatter, extended lows, a gentle presence lift
            return highPass2 (f, 40, 0.7) * lowShelf (f, 200, 3.0) * peak (f, 500, 1, -1.0)
                   * peak (f, 4000, 1.0, 3.0) * lowPass2 (f, 14000, 0.7);
        case MicKind::ribbon:           // figure-of-eight: strong proximity, smooth dark top
            return highPass2 (f, 30, 0.7) * lowShelf (f, 300, 9.0) * peak (f, 250, 1, 1.0)
                   * lowPass1 (f, 7000) * lowPass2 (f, 15000, 0.7);
        case MicKind::hyperRibbon:      // tighter pattern, built-in bass cut, presence
            return highPass2 (f, 70, 0.8) * lowShelf (f, 250, 5.0) * peak (f, 5000, 0.9, 4.0)
                   * lowPass2 (f, 15000, 0.7);
        case MicKind::largeCondenser:   // flat with a broad air lift
            return highPass2 (f, 35, 0.7) * lowShelf (f, 200, 5.0) * peak (f, 5000, 2, 1.0)
                   * peak (f, 10000, 0.7, 3.5) * lowPass2 (f, 18000, 0.7);
        case MicKind::smallCondenser:   // flat and extended
        default:
            return highPass2 (f, 40, 0.7) * lowShelf (f, 180, 3.0) * peak (f, 12000, 1, 1.5)
                   * lowPass2 (f, 22000, 0.7);
    }
}
} // namespace cabforge
