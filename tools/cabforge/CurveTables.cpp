#include "CurveTables.h"
#include "ResponseModels.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>

namespace cabforge
{
namespace
{
constexpr double bandsPerLogUnit = 34.671176973969054;
constexpr double pi = 3.141592653589793;

using Physics = std::function<double (double hz)>;

double smoothstep (double x)
{
    x = std::clamp (x, 0.0, 1.0);
    return x * x * (3.0 - 2.0 * x);
}

// 0 at every anchor band, rising to 1 ten bands away: lets detail in without moving an anchor.
double awayFromAnchors (const std::vector<Knot>& anchors, double band, double reach)
{
    double m = 1.0;
    for (const auto& a : anchors)
        m *= smoothstep (std::abs (band - a.band) / reach);
    return m;
}

// Physics sampled every 8 bands, bent through the anchors by a monotone cubic of the residuals,
// plus `lift` times a bump over the mid band that leaves the anchors alone.
Row curveThrough (const Physics& physics, const std::vector<Knot>& anchors, double lift)
{
    std::vector<Knot> residuals;
    for (const auto& a : anchors)
        residuals.push_back ({ a.band, a.db - physics (bandToHz (a.band)) });

    std::vector<Knot> knots = anchors;
    for (int b = 0; b < numBands; b += (b == 232 ? 7 : 8))
    {
        const bool nearAnchor = std::any_of (anchors.begin(), anchors.end(), [&] (const Knot& a) { return std::abs (a.band - b) < 6; });
        if (nearAnchor)
            continue;
        const double bump = (b >= midbandFirst && b <= midbandLast) ? awayFromAnchors (anchors, b, 20.0) : 0.0;
        const double residual = residuals.empty() ? 0.0 : monotoneCubic (residuals, b);
        knots.push_back ({ double (b), physics (bandToHz (b)) + residual + lift * bump });
    }
    std::sort (knots.begin(), knots.end(), [] (const Knot& x, const Knot& y) { return x.band < y.band; });

    Row row {};
    for (int b = 0; b < numBands; ++b)
        row[(size_t) b] = monotoneCubic (knots, b);
    return row;
}

// The lift that gives the curve the wanted mid-band mean (the mean rises with the lift).
Row curveWithMean (const Physics& physics, const std::vector<Knot>& anchors, double wantedMean)
{
    double lo = -12.0, hi = 12.0;
    for (int i = 0; i < 80; ++i)
    {
        const double mid = (lo + hi) / 2.0;
        (midbandMean (curveThrough (physics, anchors, mid)) < wantedMean ? lo : hi) = mid;
    }
    auto row = curveThrough (physics, anchors, (lo + hi) / 2.0);
    if (std::abs (midbandMean (row) - wantedMean) > 1.0e-4)
        throw std::runtime_error ("a curve cannot reach its mid-band mean");
    return row;
}

double distanceWeight (int point)
{
    // Proximity fades roughly with the logarithm of the distance.
    return std::log1p (distancePoints[(size_t) point] / 5.0) / std::log1p (100.0 / 5.0);
}

// The floor bounce: a comb of zero mean in dB, fading above 3 kHz where the pattern rejects it.
double floorBounceDb (int point, double hz)
{
    const double direct = 0.02 + distancePoints[(size_t) point] / 100.0, height = 0.35;
    const double reflected = std::sqrt (direct * direct + 4.0 * height * height);
    const double a = 0.25 * direct / reflected, delay = (reflected - direct) / 343.0;
    const auto comb = 1.0 + a * std::exp (Response (0.0, -2.0 * pi * hz * delay));
    return db (comb) / (1.0 + (hz / 3000.0) * (hz / 3000.0));
}
} // namespace

const std::array<double, 7> distancePoints { 0.0, 5.0, 12.5, 25.0, 50.0, 75.0, 100.0 };

double bandToHz (double band) { return 20.0 * std::exp (band / bandsPerLogUnit); }
double hzToBand (double hz) { return std::clamp (bandsPerLogUnit * std::log (std::max (hz, 1.0) / 20.0), 0.0, double (numBands - 1)); }

double monotoneCubic (const std::vector<Knot>& k, double x)
{
    const size_t n = k.size();
    if (n == 0)
        return 0.0;
    if (n == 1 || x <= k.front().band)
        return k.front().db;
    if (x >= k.back().band)
        return k.back().db;

    std::vector<double> slope (n - 1), tangent (n);
    for (size_t i = 0; i + 1 < n; ++i)
        slope[i] = (k[i + 1].db - k[i].db) / (k[i + 1].band - k[i].band);
    tangent[0] = slope[0];
    tangent[n - 1] = slope[n - 2];
    for (size_t i = 1; i + 1 < n; ++i)
    {
        if (slope[i - 1] * slope[i] <= 0.0)
            tangent[i] = 0.0;
        else
        {
            // Weighted harmonic mean (Fritsch-Butland), which keeps every piece monotone.
            const double h0 = k[i].band - k[i - 1].band, h1 = k[i + 1].band - k[i].band;
            const double w0 = 2.0 * h1 + h0, w1 = h1 + 2.0 * h0;
            tangent[i] = (w0 + w1) / (w0 / slope[i - 1] + w1 / slope[i]);
        }
    }

    const size_t i = size_t (std::upper_bound (k.begin(), k.end(), x, [] (double v, const Knot& kn) { return v < kn.band; }) - k.begin()) - 1;
    const double h = k[i + 1].band - k[i].band, t = (x - k[i].band) / h;
    const double t2 = t * t, t3 = t2 * t;
    return (2 * t3 - 3 * t2 + 1) * k[i].db + (t3 - 2 * t2 + t) * h * tangent[i] + (-2 * t3 + 3 * t2) * k[i + 1].db
           + (t3 - t2) * h * tangent[i + 1];
}

double midbandMean (const Row& row)
{
    double sum = 0.0;
    for (int b = midbandFirst; b <= midbandLast; ++b)
        sum += row[(size_t) b];
    return sum / (midbandLast - midbandFirst + 1);
}

Row cabinetCorrection (int cabinet)
{
    Row row {};
    if (cabinet != 1)
        return row;
    // A raised-cosine bump: 0 at band 149, 5.92 dB at band 195, 0 again at band 210.
    for (int b = 149; b <= 210; ++b)
    {
        const double x = b <= 195 ? (b - 149) / 46.0 : 1.0 - (b - 195) / 15.0;
        row[(size_t) b] = 5.92 * (1.0 - std::cos (pi * x)) / 2.0;
    }
    return row;
}

std::vector<Knot> positionAnchors (bool towardsCap)
{
    if (towardsCap)
        return { { 0, 1.0 }, { 120, -0.22 }, { 170, 2.12 }, { 190, 3.57 }, { 239, 2.65 } };
    return { { 0, 0.95 }, { 150, -1.0 }, { 190, -3.68 }, { 239, -5.09 } };
}

std::vector<Knot> offAxisAnchors (int micKind)
{
    if (micKind == 0)
        return { { 80, 0.99 }, { 190, -7.26 }, { 239, -5.85 } };
    return {};
}

std::vector<Knot> distanceAnchors (int point)
{
    if (point == 6)
        return { { 0, -2.29 }, { 80, -2.99 }, { 190, 2.0 }, { 239, -0.53 } };
    return {};
}

double compensationOf (int row)
{
    static const double offAxis[] { 0.655, 0.655, 0.508, 0.576, 0.604, 0.576 };
    if (row == 6)
        return -0.775;
    if (row == 7)
        return 0.388;
    if (row >= 44 && row <= 49)
        return offAxis[row - 44];
    return 0.0; // unused rows are zero, and so is minus their mean
}

Row positionRow (bool towardsCap)
{
    // At the dust cap the mic hears the cone's break-up band head-on; at the edge the surround
    // and the outer cone dominate, which are slower and darker.
    const Physics cap = [] (double f) { return db (highShelf (f, 2200, 3.4) * peak (f, 600, 1.2, -0.6) * peak (f, 16000, 1, -0.9) * lowShelf (f, 60, 1.0)); };
    const Physics edge = [] (double f) { return db (highShelf (f, 2500, -4.5) * lowShelf (f, 80, 0.9) * peak (f, 1500, 1, -0.8) * lowPass1 (f, 30000)); };
    return curveWithMean (towardsCap ? cap : edge, positionAnchors (towardsCap), -compensationOf (towardsCap ? 6 : 7));
}

Row offAxisRow (int micKind)
{
    // At 45 degrees: a little more of the box in the lows, the top lost to the capsule's
    // directivity (earlier for large diaphragms), and less of the beamed break-up.
    struct Kind { double lowLift, lossStart, loss, breakUpDip; };
    static const Kind kinds[] { { 1.0, 2500, 6.5, 1.5 }, { 1.0, 2500, 7.0, 1.0 }, { 0.5, 3000, 5.0, 0.5 },
                                { 0.8, 2800, 6.5, 1.0 }, { 0.8, 2800, 6.5, 1.0 }, { 0.5, 4000, 4.0, 0.5 } };
    const auto k = kinds[micKind];
    const Physics physics = [k] (double f) { return db (lowShelf (f, 300, k.lowLift) * highShelf (f, k.lossStart, -k.loss) * peak (f, 3500, 1.5, -k.breakUpDip)); };
    return curveWithMean (physics, offAxisAnchors (micKind), -compensationOf (44 + micKind));
}

Row distanceRow (int point)
{
    Row row {};
    if (point == 0)
        return row;

    // Moving back loses the proximity bass, fills in the presence the near field misses and loses
    // a little air; the far curve passes through its anchors and the nearer ones scale towards zero.
    const Physics far = [] (double f) { return db (lowShelf (f, 250, -3.2) * peak (f, 4500, 0.8, 2.3) * highShelf (f, 14000, -2.5)); };
    const auto farAnchors = distanceAnchors (6);
    const Row base = curveThrough (far, farAnchors, 0.0);
    // Every row leaves the bounce out at the far row's anchor bands, so those bands move evenly with distance.
    const double w = distanceWeight (point);
    const auto& anchors = farAnchors;
    for (int b = 0; b < numBands; ++b)
        row[(size_t) b] = w * base[(size_t) b] + floorBounceDb (point, bandToHz (b)) * awayFromAnchors (anchors, b, 10.0);
    return row;
}
} // namespace cabforge
