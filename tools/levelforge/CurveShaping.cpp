/*
 * Smooths measured curves and bends them to pass through given values. shapeThroughAnchors uses
 * monotoneCubic twice: on the residuals that pull the measured curve onto its anchors, and on the
 * anchors themselves for the plain curve it can lean on. Smoothing and shaping work on natural
 * logarithms, so corrections act as ratios; the values are converted back at the end, while scale
 * stays a logarithm.
 */
#include "CurveShaping.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace levelforge
{
double monotoneCubic (const std::vector<double>& xs, const std::vector<double>& ys, double x)
{
    const size_t n = xs.size();
    if (n == 0)
        return 0;
    // Outside the given points the curve holds the end value, so the segment search below always
    // stops before the last point.
    if (n == 1 || x <= xs.front())
        return ys.front();
    if (x >= xs.back())
        return ys.back();
    std::vector<double> h (n - 1), d (n - 1), m (n, 0.0);
    for (size_t i = 0; i + 1 < n; ++i)
    {
        h[i] = xs[i + 1] - xs[i];
        // Needs strictly ascending xs, as two equal neighbours would divide by zero.
        d[i] = (ys[i + 1] - ys[i]) / h[i];
    }
    m[0] = d[0];
    m[n - 1] = d[n - 2];
    for (size_t i = 1; i + 1 < n; ++i)
        if (d[i - 1] * d[i] > 0)
        {
            // A weighted harmonic mean favours the flatter slope, which prevents overshoot: at
            // equal spacing, slopes 1 and 3 give 6 / (3 + 1) = 1.5 rather than 2. Where the slopes
            // differ in sign or one is zero, m stays 0 and the curve is level at that point.
            const double w1 = 2 * h[i] + h[i - 1], w2 = h[i] + 2 * h[i - 1];
            m[i] = (w1 + w2) / (w1 / d[i - 1] + w2 / d[i]);
        }
    size_t i = 0;
    while (x > xs[i + 1])
        ++i;
    const double t = (x - xs[i]) / h[i], t2 = t * t, t3 = t2 * t;
    return (2 * t3 - 3 * t2 + 1) * ys[i] + (t3 - 2 * t2 + t) * h[i] * m[i] + (-2 * t3 + 3 * t2) * ys[i + 1]
           + (t3 - t2) * h[i] * m[i + 1];
}

std::vector<double> smoothInLog (const std::vector<double>& values, double sigma)
{
    const int n = (int) values.size(), reach = (int) std::ceil (3 * sigma);
    std::vector<double> out ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        double sum = 0, weight = 0;
        for (int k = std::max (0, i - reach); k <= std::min (n - 1, i + reach); ++k)
        {
            const double w = std::exp (-0.5 * (k - i) * (k - i) / (sigma * sigma));
            sum += w * std::log (std::max (values[(size_t) k], 1e-300));
            weight += w;
        }
        // Dividing by the weights actually used keeps the level right at the ends, where the
        // window is cut short.
        out[(size_t) i] = std::exp (sum / weight);
    }
    return out;
}

ShapedCurve shapeThroughAnchors (const std::vector<double>& measured, const std::vector<CurveAnchor>& anchors)
{
    const int n = (int) measured.size();
    if (anchors.size() < 2 || anchors.front().index != 0 || anchors.back().index != n - 1)
        throw std::invalid_argument ("anchors must span the curve");

    std::vector<double> logMeasured ((size_t) n);
    for (int i = 0; i < n; ++i)
        logMeasured[(size_t) i] = std::log (std::max (measured[(size_t) i], 1e-300));

    ShapedCurve out;
    std::vector<double> xs, target, residual;
    for (const auto& a : anchors)
    {
        xs.push_back (a.index);
        target.push_back (std::log (a.value));
        // The mean log ratio is the least-squares scale in the log domain; anchor values must be
        // above zero.
        out.scale += std::log (a.value) - logMeasured[(size_t) a.index];
    }
    out.scale /= (double) anchors.size();
    for (size_t j = 0; j < anchors.size(); ++j)
        residual.push_back (target[j] - logMeasured[(size_t) anchors[j].index] - out.scale);
    // Residuals are logs of power ratios, so ln 2 = 0.693 becomes 3.01 dB.
    for (double r : residual)
        out.anchorCorrectionDb.push_back (10.0 * r / std::log (10.0));

    std::vector<double> curve ((size_t) n);
    for (int i = 0; i < n; ++i)
        curve[(size_t) i] = logMeasured[(size_t) i] + out.scale + monotoneCubic (xs, residual, i);

    // Where a stretch between two anchors would turn, it leans towards the plain monotone curve through
    // the anchors just enough to rise (or fall) throughout.
    for (size_t j = 0; j + 1 < anchors.size(); ++j)
    {
        const int a = anchors[j].index, b = anchors[j + 1].index;
        const double dir = target[j + 1] >= target[j] ? 1.0 : -1.0;
        // Both curves meet the targets at the anchors, so no lean moves a stretch's ends or
        // disturbs its neighbours.
        auto blended = [&] (double lean, int i) { return (1.0 - lean) * curve[(size_t) i] + lean * monotoneCubic (xs, target, i); };
        auto monotoneAt = [&] (double lean) {
            for (int i = a; i < b; ++i)
                if (dir * (blended (lean, i + 1) - blended (lean, i)) < 1e-5)
                    return false;
            return true;
        };
        double lean = 0;
        if (! monotoneAt (0))
        {
            double lo = 0, hi = 1;
            // Each step's rise is linear in the lean, so if the plain curve passes, so does every
            // lean above the smallest passing one. hi holds the last lean that passed, or 1 if
            // none did, as between equal anchors. If 0.3 were needed, 0.5 passes, 0.25 fails and
            // 0.375 passes.
            for (int step = 0; step < 40; ++step)
                (monotoneAt (0.5 * (lo + hi)) ? hi : lo) = 0.5 * (lo + hi);
            lean = hi;
        }
        out.lean.push_back (lean);
        for (int i = a; i <= b; ++i)
            curve[(size_t) i] = blended (lean, i);
    }

    out.values.resize ((size_t) n);
    for (int i = 0; i < n; ++i)
        out.values[(size_t) i] = std::exp (curve[(size_t) i]);
    // Puts back the exact anchor values, which log and exp may have rounded.
    for (const auto& a : anchors)
        out.values[(size_t) a.index] = a.value;
    return out;
}

} // namespace levelforge
