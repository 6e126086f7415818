#pragma once

#include "dsp/RealTime.h"
#include "dsp/pedals/StereoLanes.h"

namespace drovak::dsp
{
// Second-order antiderivative anti-aliasing of a memoryless f: 2 F2[x, x1, x2], the second divided
// difference of f's second antiderivative over the last three inputs, which is the mean of f over
// t x + t1 x1 + t2 x2 for all weights t, t1, t2 >= 0 summing to 1 (one sample late; a line is
// averaged over the three inputs). Each first difference D = F2[x, x1] is the mean of F1 over
// [x1, x]; for steps below the tolerance, where the quotient loses its digits, it is the trapezoid
// with its end correction (F1 + F1') / 2 - (x - x1) (f - f1) / 12, exact when F1 is a cubic. When x
// returns to x2 the second difference becomes 2 (F1 - D) / (x - x1), and when all three inputs
// meet, (f + f1 + f2) / 3. One lane or two, each lane on its own.
template <typename L>
struct SecondOrderMean
{
    L x1, x2, F1_1, F2_1, D1, y1, y2; // the last two inputs, F1, F2 and D at the last, f at the last two

    // Below this the second difference's quotient loses more than the forms that stand in.
    static constexpr double meeting = 1.0e-6;

    // x with f (x), F1 (x) and F2 (x); refine (x1, x, 1 / (x - x1), D) may replace D by a closed
    // form (the reciprocal is valid where the step is not below `meeting`). The mean comes out
    // times scale, a power of two (so the same bits as scaling it after).
    template <typename Splat, typename Refine>
    KORVEX_AUDIO_THREAD KORVEX_INLINE L process (L x, L y, L F1, L F2, double tolerance, Splat all, Refine refine, double scale = 1.0) noexcept
    {
        using namespace lanewise;
        const L d1 = x - x1, d2 = x - x2;
        const auto far1 = greater (magnitude (d1), all (meeting)), far2 = greater (magnitude (d2), all (meeting));
        // Both reciprocals from one division, off f's path.
        const L s1 = select (far1, d1, all (1.0)), s2 = select (far2, d2, all (1.0));
        const L r = all (1.0) / (s1 * s2), inverse1 = r * s2, inverse2 = r * s1;
        const L trapezoid = all (0.5) * (F1 + F1_1) - d1 * (y - y1) * all (1.0 / 12.0);
        const L quotient = select (greater (magnitude (d1), all (tolerance)), (F2 - F2_1) * inverse1, trapezoid);
        const L D = select (far1, refine (x1, x, inverse1, quotient), quotient);
        const L mean = select (far2, (D - D1) * (all (2.0 * scale) * inverse2),
                               select (far1, (F1 - D) * (all (2.0 * scale) * inverse1), (y + y1 + y2) * all (scale / 3.0)));
        x2 = x1, x1 = x;
        F1_1 = F1, F2_1 = F2, D1 = D;
        y2 = y1, y1 = y;
        return mean;
    }

    // Whether x is further than the tolerance (above `meeting`) from both last inputs in every lane,
    // so that process takes its quotient forms.
    template <typename Splat>
    KORVEX_AUDIO_THREAD KORVEX_INLINE bool apart (L x, double tolerance, Splat all) const noexcept
    {
        using namespace lanewise;
        return every (greater (minimum (magnitude (x - x1), magnitude (x - x2)), all (tolerance)));
    }

    // process where apart (x) holds (refine the identity), less offset: the same state, and the
    // mean expanded to F2 P - Q, P and Q waiting only on x, so that the result waits on F2 for one
    // product and one difference. Its rounding is of the quotient form's size.
    template <typename Splat>
    KORVEX_AUDIO_THREAD KORVEX_INLINE L processApart (L x, L y, L F1, L F2, L offset, Splat all, double scale) noexcept
    {
        const L d1 = x - x1, d2 = x - x2;
        const L r = all (1.0) / (d1 * d2), inverse1 = r * d2, inverse2 = r * d1;
        const L D = (F2 - F2_1) * inverse1;
        const L Q = (F2_1 * inverse1 + D1) * (all (2.0 * scale) * inverse2) + offset;
        const L mean = F2 * (all (2.0 * scale) * r) - Q;
        x2 = x1, x1 = x;
        F1_1 = F1, F2_1 = F2, D1 = D;
        y2 = y1, y1 = y;
        return mean;
    }

    template <typename Splat>
    KORVEX_AUDIO_THREAD KORVEX_INLINE L process (L x, L y, L F1, L F2, double tolerance, Splat all) noexcept
    {
        return process (x, y, F1, F2, tolerance, all, [] (L, L, L, L D) { return D; });
    }
};

#if KORVEX_STEREO_SSE
// Two one-lane means side by side, and back.
inline SecondOrderMean<lanewise::Lane2> twoLanes (const SecondOrderMean<double>& l, const SecondOrderMean<double>& r) noexcept
{
    using lanewise::twoLanes;
    return { twoLanes (l.x1, r.x1), twoLanes (l.x2, r.x2), twoLanes (l.F1_1, r.F1_1), twoLanes (l.F2_1, r.F2_1),
             twoLanes (l.D1, r.D1), twoLanes (l.y1, r.y1), twoLanes (l.y2, r.y2) };
}
inline void splitLanes (const SecondOrderMean<lanewise::Lane2>& m, SecondOrderMean<double>& l, SecondOrderMean<double>& r) noexcept
{
    using lanewise::lane0;
    using lanewise::lane1;
    l = { lane0 (m.x1), lane0 (m.x2), lane0 (m.F1_1), lane0 (m.F2_1), lane0 (m.D1), lane0 (m.y1), lane0 (m.y2) };
    r = { lane1 (m.x1), lane1 (m.x2), lane1 (m.F1_1), lane1 (m.F2_1), lane1 (m.D1), lane1 (m.y1), lane1 (m.y2) };
}
#endif
} // namespace drovak::dsp
