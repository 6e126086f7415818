#pragma once

#include <cmath>
#include <vector>

namespace ampforge
{

// Second-order section in transposed direct form II, double precision.
struct Biquad
{
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double z1 = 0, z2 = 0;

    double process (double x) noexcept
    {
        const double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
    void reset() noexcept { z1 = z2 = 0; }

    static Biquad lowPass (double fs, double fc, double q);
    static Biquad highPass (double fs, double fc, double q);
    static Biquad peak (double fs, double fc, double q, double gainDb);
    static Biquad highShelf (double fs, double fc, double gainDb);
    static Biquad lowShelf (double fs, double fc, double gainDb);
};

// First-order low- or high-pass (bilinear, prewarped): coupling caps and Miller poles.
struct OnePole
{
    double b0 = 1, b1 = 0, a1 = 0, z1 = 0;

    double process (double x) noexcept
    {
        const double y = b0 * x + z1;
        z1 = b1 * x - a1 * y;
        return y;
    }
    void reset() noexcept { z1 = 0; }

    static OnePole lowPass (double fs, double fc);
    static OnePole highPass (double fs, double fc);
};

// Even-order Butterworth low-pass as a cascade of sections.
class Butterworth
{
public:
    void design (double fs, double fc, int order);
    double process (double x) noexcept
    {
        for (auto& s : sections)
            x = s.process (x);
        return x;
    }
    void reset() noexcept
    {
        for (auto& s : sections)
            s.reset();
    }

private:
    std::vector<Biquad> sections;
};

// Integer-factor oversampling around a nonlinear process, with Butterworth
// image and alias filters (causal, so the delay is a fraction of a base sample).
class Oversampler
{
public:
    static constexpr int factor = 4;
    void prepare (double baseRate);
    void reset();
    template <typename Fn>
    double process (double x, Fn&& fn)
    {
        double out = 0;
        for (int k = 0; k < factor; ++k)
        {
            const double up = upFilter.process (k == 0 ? x * factor : 0.0);
            const double y = downFilter.process (fn (up));
            if (k == 0)
                out = y;
        }
        return out;
    }

private:
    Butterworth upFilter, downFilter;
};

} // namespace ampforge
