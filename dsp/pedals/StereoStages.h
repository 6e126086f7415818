#pragma once

#include "dsp/pedals/PedalStages.h"
#include "dsp/pedals/StereoKernels.h"
#include "dsp/pedals/StereoLanes.h"

namespace drovak::dsp
{
// The stages of PedalStages.h with left and right in two lanes: the same operations in the same
// order, coefficients held in both lanes. The recursive states are not flushed per sample (that
// would lengthen every recursion): flushTiny() after each block sets states below 1e-20 to 0, long
// before a decay reaches the denormal range, so the output is the scalar stages' unless a state
// falls below 1e-20.

struct StereoBiquad
{
    Stereo b0 = Stereo::both (1.0), b1 = Stereo::both (0.0), b2 = Stereo::both (0.0), a1 = Stereo::both (0.0), a2 = Stereo::both (0.0);
    Stereo s1 = Stereo::both (0.0), s2 = Stereo::both (0.0);

    void setCoefficients (const BiquadCoefficients64& q) noexcept
    {
        b0 = Stereo::both (q.b0), b1 = Stereo::both (q.b1), b2 = Stereo::both (q.b2);
        a1 = Stereo::both (q.a1), a2 = Stereo::both (q.a2);
    }
    BiquadCoefficients64 coefficients() const noexcept { return { b0.left(), b1.left(), b2.left(), a1.left(), a2.left() }; }
    void setIdentity() noexcept { setCoefficients ({}); }

    // A design function's output: design (biquad, &designPeakingBiquad, rate, f, q, dB).
    template <typename T>
    struct Same
    {
        using type = T;
    };
    template <typename... Args>
    void design (void (*designer) (BiquadCoefficients64&, double, Args...), double rate, typename Same<Args>::type... args) noexcept
    {
        BiquadCoefficients64 q;
        designer (q, rate, args...);
        setCoefficients (q);
    }

    KORVEX_AUDIO_THREAD Stereo process (Stereo x) noexcept
    {
        const Stereo y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return y;
    }
    // process() with s1 as (b1 x + s2) - a1 y: the same response, rounded differently; where
    // products fuse into sums its feedback is two multiply-adds long instead of two and an addition.
    KORVEX_AUDIO_THREAD Stereo processShortFeedback (Stereo x) noexcept
    {
        const Stereo y = b0 * x + s1;
        s1 = (b1 * x + s2) - a1 * y;
        s2 = b2 * x - a2 * y;
        return y;
    }
    void flushTiny() noexcept { s1 = dsp::flushTiny (s1), s2 = dsp::flushTiny (s2); }
    void clear() noexcept { s1 = s2 = Stereo::both (0.0); }
    // True when process() returns its input and its states stay 0: a design at 0 dB (numerator and
    // denominator equal) with nothing left ringing. Such a section can be left out.
    bool passes() const noexcept
    {
        return b0.left() == 1.0 && b1.left() == a1.left() && b2.left() == a2.left() && s1.left() == 0.0 && s1.right() == 0.0
               && s2.left() == 0.0 && s2.right() == 0.0;
    }
};

struct StereoOnePole
{
    double sampleRate = 48000.0;
    Stereo g = Stereo::both (0.1), y = Stereo::both (0.0);

    void setCorner (double fc, double minHz = 0.0) noexcept
    {
        OnePoleLowPass p;
        p.sampleRate = sampleRate;
        p.setCorner (fc, minHz);
        g = Stereo::both (p.g);
    }
    double coefficient() const noexcept { return g.left(); }
    KORVEX_AUDIO_THREAD Stereo process (Stereo x) noexcept
    {
        y = y + g * (x - y);
        return y;
    }
    void flushTiny() noexcept { y = dsp::flushTiny (y); }
    void clear() noexcept { y = Stereo::both (0.0); }
};

struct StereoDcBlocker
{
    Stereo R = Stereo::both (0.995), x1 = Stereo::both (0.0), y1 = Stereo::both (0.0);

    void prepare (double rate) noexcept
    {
        R = Stereo::both (DcBlocker::coefficientFor (rate));
        clear();
    }
    double coefficient() const noexcept { return R.left(); }
    KORVEX_AUDIO_THREAD Stereo process (Stereo x) noexcept
    {
        const Stereo y = x - x1 + R * y1;
        x1 = x;
        y1 = y;
        return y;
    }
    void flushTiny() noexcept { y1 = dsp::flushTiny (y1); }
    void clear() noexcept { x1 = y1 = Stereo::both (0.0); }
};

// StereoDcBlocker's response in transposed form, y = x + s, s = R y - x: one state instead of two,
// for loops that would otherwise keep one of them in memory.
struct StereoTransposedDcBlocker
{
    Stereo R = Stereo::both (0.995), s = Stereo::both (0.0);

    void prepare (double rate) noexcept
    {
        R = Stereo::both (DcBlocker::coefficientFor (rate));
        clear();
    }
    KORVEX_AUDIO_THREAD Stereo process (Stereo x) noexcept
    {
        const Stereo y = x + s;
        s = R * y - x;
        return y;
    }
    void flushTiny() noexcept { s = dsp::flushTiny (s); }
    void clear() noexcept { s = Stereo::both (0.0); }
};

// AntiAliasedTanh on both lanes, its difference quotient in single precision without cancellation
// (see antiAliasedTanhPortable): within a few 1e-7 of the double stage, which the lanes fall back on
// for steps below 1e-5 and values that are not finite.
struct StereoAntiAliasedTanh
{
    // kPos, kNeg, offset, bias, 1 / kPos^2, 1 / kNeg^2
    double shape[6] { 1.0, 1.0, 0.0, 0.0, 1.0, 1.0 };
    // x1 (left, right), then e^(-2 k |x1|) as the kernels hold it.
    double state[4] { 0.0, 0.0, 1.0, 1.0 };

    void setShape (double biasValue, double asym) noexcept
    {
        AntiAliasedTanh t;
        t.setShape (biasValue, asym);
        const double values[] { t.kPos, t.kNeg, t.offset, t.bias, t.inversePos, t.inverseNeg };
        std::copy (values, values + 6, shape);
    }

    KORVEX_AUDIO_THREAD Stereo process (Stereo u) noexcept
    {
        process (&u, 1);
        return u;
    }
    KORVEX_AUDIO_THREAD void process (Stereo* x, int m) noexcept
    {
        stereo_kernels::antiAliasedTanh (reinterpret_cast<double*> (x), 2 * m, shape, state);
    }
    void clear() noexcept
    {
        state[0] = state[1] = 0.0;
        state[2] = state[3] = 1.0;
    }
};

struct StereoAntiAliasedHardClip
{
    Stereo x1 = Stereo::both (0.0), F1 = Stereo::both (0.0);

    KORVEX_AUDIO_THREAD Stereo process (Stereo x) noexcept
    {
        const Stereo ax = abs (x), one = Stereo::both (1.0);
        const Stereo F = select (ax <= one, 0.5 * x * x, ax - 0.5);
        const Stereo delta = x - x1;
        const Stereo y = select (abs (delta) >= Stereo::both (1.0e-5), (F - F1) / delta, clamp (0.5 * (x + x1), Stereo::both (-1.0), one));
        x1 = x;
        F1 = F;
        return y;
    }
    // process() over a chunk in place (its samples need nothing of each other's results).
    KORVEX_AUDIO_THREAD void process (Stereo* x, int m) noexcept
    {
#if KORVEX_STEREO_KERNELS
        if (stereo_kernels::avx2Active())
        {
            double state[] { x1.left(), x1.right(), F1.left(), F1.right() };
            stereo_kernels::antiAliasedHardClipAvx2 (reinterpret_cast<double*> (x), 2 * m, state);
            x1 = Stereo::of (state[0], state[1]), F1 = Stereo::of (state[2], state[3]);
            return;
        }
#endif
        for (int i = 0; i < m; ++i)
            x[i] = process (x[i]);
    }
    void clear() noexcept { x1 = F1 = Stereo::both (0.0); }
};
// flushTiny() on each of a circuit's recursive stages.
template <typename... Stages>
void flushTinyStates (Stages&... stages) noexcept
{
    (stages.flushTiny(), ...);
}
} // namespace drovak::dsp
