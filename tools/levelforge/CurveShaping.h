#pragma once

#include <vector>

namespace levelforge
{
// Monotone cubic (Fritsch-Carlson) interpolation through (xs, ys), xs ascending.
double monotoneCubic (const std::vector<double>& xs, const std::vector<double>& ys, double x);

// Gaussian smoothing of the logarithm over neighbouring points (sigma in points).
std::vector<double> smoothInLog (const std::vector<double>& values, double sigma);

struct CurveAnchor
{
    int index;
    double value;
};

struct ShapedCurve
{
    std::vector<double> values;
    std::vector<double> anchorCorrectionDb; // what the smooth correction adds at each anchor
    double scale = 0;                        // the measured curve's least-squares scale to the anchors
    std::vector<double> lean;                // per stretch between anchors: how far it leans on the plain curve
};

// The measured curve scaled to the anchors, times a smooth correction through them (monotone cubic in
// log value over the index); where the result would turn between two anchors, that stretch leans on the
// plain monotone curve through the anchors just enough to stay monotone, so the anchors are its extrema. Anchors are sorted, first and last index included.
ShapedCurve shapeThroughAnchors (const std::vector<double>& measured, const std::vector<CurveAnchor>& anchors);

} // namespace levelforge
