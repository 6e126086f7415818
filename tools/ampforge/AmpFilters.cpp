/*
 * Computes the coefficients for the second-order and first-order sections whose sample loops are
 * in the header, and builds the steeper filters from them. Every design is a bilinear one that
 * depends on the rate it will run at, so a rate change needs a new design. A Butterworth low-pass
 * is a chain of second-order sections, and the oversampler uses two of them at its raised rate.
 */
#include "AmpFilters.h"

namespace ampforge
{
namespace
{
constexpr double pi = 3.14159265358979323846;

// The process loop has no a0 term, so every coefficient is divided by it here. The delay states
// stay at zero.
Biquad normalised (double b0, double b1, double b2, double a0, double a1, double a2)
{
    Biquad q;
    q.b0 = b0 / a0;
    q.b1 = b1 / a0;
    q.b2 = b2 / a0;
    q.a1 = a1 / a0;
    q.a2 = a2 / a0;
    return q;
}
} // namespace

Biquad Biquad::lowPass (double fs, double fc, double q)
{
    // The tangent prewarps the corner so that it lands exactly on fc, which must lie below fs / 2.
    // At fc = fs / 4, k is 1.
    const double k = std::tan (pi * fc / fs), k2 = k * k;
    return normalised (k2, 2 * k2, k2, 1 + k / q + k2, 2 * (k2 - 1), 1 - k / q + k2);
}

Biquad Biquad::highPass (double fs, double fc, double q)
{
    const double k = std::tan (pi * fc / fs), k2 = k * k;
    return normalised (1, -2, 1, 1 + k / q + k2, 2 * (k2 - 1), 1 - k / q + k2);
}

Biquad Biquad::peak (double fs, double fc, double q, double gainDb)
{
    // The exponent uses gainDb / 40 because the gain at the centre is a squared: 6 dB gives a =
    // 1.41 and a gain of 2.0. At 0 dB numerator and denominator are equal.
    const double a = std::pow (10.0, gainDb / 40.0), w = 2 * pi * fc / fs;
    const double alpha = std::sin (w) / (2 * q), c = std::cos (w);
    return normalised (1 + alpha * a, -2 * c, 1 - alpha * a, 1 + alpha / a, -2 * c, 1 - alpha / a);
}

Biquad Biquad::highShelf (double fs, double fc, double gainDb)
{
    const double a = std::pow (10.0, gainDb / 40.0), w = 2 * pi * fc / fs;
    const double c = std::cos (w), alpha = std::sin (w) / 2 * std::sqrt (2.0), sa = 2 * std::sqrt (a) * alpha;
    // Gain is 1 at DC and a squared at half the sampling rate; the low shelf mirrors this.
    return normalised (a * ((a + 1) + (a - 1) * c + sa), -2 * a * ((a - 1) + (a + 1) * c), a * ((a + 1) + (a - 1) * c - sa),
                       (a + 1) - (a - 1) * c + sa, 2 * ((a - 1) - (a + 1) * c), (a + 1) - (a - 1) * c - sa);
}

Biquad Biquad::lowShelf (double fs, double fc, double gainDb)
{
    const double a = std::pow (10.0, gainDb / 40.0), w = 2 * pi * fc / fs;
    const double c = std::cos (w), alpha = std::sin (w) / 2 * std::sqrt (2.0), sa = 2 * std::sqrt (a) * alpha;
    return normalised (a * ((a + 1) - (a - 1) * c + sa), 2 * a * ((a - 1) - (a + 1) * c), a * ((a + 1) - (a - 1) * c - sa),
                       (a + 1) + (a - 1) * c + sa, -2 * ((a - 1) + (a + 1) * c), (a + 1) + (a - 1) * c - sa);
}

OnePole OnePole::lowPass (double fs, double fc)
{
    const double k = std::tan (pi * fc / fs);
    OnePole p;
    p.b0 = k / (1 + k);
    p.b1 = p.b0;
    p.a1 = (k - 1) / (k + 1);
    return p;
}

OnePole OnePole::highPass (double fs, double fc)
{
    const double k = std::tan (pi * fc / fs);
    OnePole p;
    p.b0 = 1 / (1 + k);
    p.b1 = -p.b0;
    p.a1 = (k - 1) / (k + 1);
    return p;
}

void Butterworth::design (double fs, double fc, int order)
{
    sections.clear();
    // Each pole pair needs its own Q. For order 12 they run from 0.50 to 3.83 over six sections.
    // The order must be even, since order / 2 drops a remainder.
    for (int k = 1; k <= order / 2; ++k)
        sections.push_back (Biquad::lowPass (fs, fc, 1.0 / (2.0 * std::cos ((2 * k - 1) * pi / (2.0 * order)))));
}

void Oversampler::prepare (double baseRate)
{
    // Both filters run at the raised rate. Before this call they hold no sections and pass samples
    // unchanged.
    upFilter.design (baseRate * factor, 20000.0, 12);
    downFilter.design (baseRate * factor, 20000.0, 12);
}

void Oversampler::reset()
{
    upFilter.reset();
    downFilter.reset();
}

} // namespace ampforge
