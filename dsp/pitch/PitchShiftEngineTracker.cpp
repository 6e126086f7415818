// The period tracker of PitchShiftEngine: a normalised-correlation search on the decimated history,
// refined at full rate on the ring, with a lock, re-checks and a two-search confirmation.
#include "dsp/pitch/PitchShiftEngine.h"

#include "dsp/CpuFeatures.h"
#include "dsp/SseIntrinsics.h"
#include "dsp/pitch/PitchKernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace
{
// Parabolic peak offset through three scores, held to half a lag.
double parabolaOffset (double a, double best, double b)
{
    const double curve = a - 2.0 * best + b;
    return curve < -1.0e-8 ? std::clamp (0.5 * (a - b) / curve, -0.5, 0.5) : 0.0;
}

using Pair = double __attribute__ ((vector_size (16)));

inline Pair loadPair (const double* p)
{
    Pair v;
    std::memcpy (&v, p, sizeof v);
    return v;
}
} // namespace

template <typename Finish>
void PitchShiftEngine::scoreCoarseLags (const float (&x)[2][maxSearchSamples], const double (&wide)[2][maxSearchSamples], int reach, int length,
                                        Finish&& finish) const
{
    // The history as doubles split into even and odd samples, so lags two apart sit side by side;
    // zeros past the end for the last group's unused lags.
    constexpr int half = (maxSearchSamples + coarseGroup * 2) / 2 + 1;
    double split[2][2][half];
    const int filled = reach + length;
    const int end = std::min (2 * half, filled + 2 * coarseGroup + 2);
    for (int c = 0; c < channels; ++c)
    {
        double* even = split[c][0];
        double* odd = split[c][1];
        int i = 0;
        for (; i + 2 <= filled; i += 2)
        {
            even[i >> 1] = wide[c][i];
            odd[i >> 1] = wide[c][i + 1];
        }
        if (i < filled)
        {
            even[i >> 1] = wide[c][i];
            ++i;
        }
        for (; i < end; ++i)
            split[c][i & 1][i >> 1] = 0.0;
    }

    // coarseGroup lags (every second from k) at a time, each lag's sum in its own lane over the same
    // products in the same order as the one-lag loop: the same bits. The sums stay in registers
    // (twelve of x86's sixteen); sample i reads from even + i / 2 or odd + i / 2 by its parity.
    constexpr int pairs = coarseGroup / 2;
    static_assert (coarseGroup == pitch_kernels::group, "the kernels sum the same group");
#if KORVEX_PITCH_KERNELS
    const bool avx2 = drovak::dsp::cpu_features::avx2();
#endif
    for (int k = minLag; k <= reach; k += 2 * coarseGroup)
    {
        Pair sum[pairs] {};
        for (int c = 0; c < channels; ++c)
        {
            const double* even = split[c][k & 1] + (k >> 1);
            const double* odd = split[c][(k + 1) & 1] + ((k + 1) >> 1);
#if KORVEX_PITCH_KERNELS
            if (avx2)
            {
                double lanes[coarseGroup];
                std::memcpy (lanes, sum, sizeof lanes);
                pitch_kernels::addCoarseSumsAvx2 (x[c], even, odd, length, lanes);
                std::memcpy (sum, lanes, sizeof lanes);
                continue;
            }
#endif
            const auto add = [&sum] (double v, const double* s) __attribute__ ((always_inline))
            {
                const Pair xi { v, v };
#pragma GCC unroll 12
                for (int g = 0; g < pairs; ++g)
                    sum[g] += xi * loadPair (s + 2 * g);
            };
            int i = 0;
            for (; i + 2 <= length; i += 2)
            {
                add (x[c][i], even + (i >> 1));
                add (x[c][i + 1], odd + (i >> 1));
            }
            if (i < length)
                add (x[c][i], even + (i >> 1));
        }
        for (int g = 0; g < coarseGroup; ++g)
        {
            const int lag = k + 2 * g;
            if (lag <= reach)
                finish (lag, sum[g / 2][g % 2]);
        }
    }
}

double PitchShiftEngine::refinePeriod (double p, bool wide)
{
    const int d = decimation;
    const auto mask = ringMask;
    const auto w = writePos;

    const int length = searchWindow;
    double energy = 0.0;
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
        {
            const double v = ring[c][(w - static_cast<std::uint64_t> (i * d)) & mask];
            energy += v * v;
        }
    if (energy < 1.0e-12)
        return p;

    const int centre = static_cast<int> (std::lround (p));
    const int first = centre - d - 1; // the cache spans centre - d - 1 .. centre + d + 1
    double cache[2 * 192 + 3];
    bool known[2 * 192 + 3] {};
    auto score = [&] (int lag)
    {
        const auto slot = static_cast<size_t> (lag - first);
        if (! known[slot])
        {
            double cross = 0.0, lagged = 0.0;
            for (int c = 0; c < channels; ++c)
            {
                const float* r = ring[c].data();
                for (int i = 0; i < length; ++i)
                {
                    const auto at = w - static_cast<std::uint64_t> (i * d);
                    const double x = r[at & mask];
                    const double y = r[(at - static_cast<std::uint64_t> (lag)) & mask];
                    cross += x * y;
                    lagged += y * y;
                }
            }
            cache[slot] = lagged < 1.0e-12 ? -1.0 : cross / std::sqrt (energy * lagged);
            known[slot] = true;
        }
        return cache[slot];
    };

    const int top = static_cast<int> (std::floor (maxPeriod));
    auto search = [&] (int span, double& best, int& bestLag)
    {
        for (int k = centre - span; k <= centre + span; ++k)
        {
            if (k <= 3 || k > top)
                continue;
            const double s = score (k);
            if (s > best)
            {
                best = s;
                bestLag = k;
            }
        }
    };

    double best = score (centre);
    int bestLag = centre;
    const int span = wide && d > 1 ? 2 : d;
    search (span, best, bestLag);
    if (wide && span < d && (bestLag == centre - span || bestLag == centre + span || best < 0.92))
    {
        best = score (centre);
        bestLag = centre;
        search (d, best, bestLag);
    }

    const double a = score (bestLag - 1), b = score (bestLag + 1);
    const double delta = parabolaOffset (a, best, b);
    refineScore = best - 0.25 * (a - b) * delta;
    refineAtEdge = ! (centre - d < bestLag && bestLag < centre + d);
    return bestLag + delta;
}

void PitchShiftEngine::trackPeriod (int reach)
{
    const int length = searchWindow;
    double r = period;
    double keepScore = -1.0;
    bool passed = false, strong = false;

    if (locked)
    {
        r = refinePeriod (period, true);
        keepScore = refineScore;
        if (! refineAtEdge && refineScore >= 0.85 && std::abs (r - period) < decimation)
        {
            passed = true;
            if (refineScore >= 0.92)
            {
                strong = true;
                if (lockRuns < 7)
                {
                    keepRuns = 0;
                    ++lockRuns;
                    period = candidatePeriod = r;
                    return;
                }
            }
        }
    }
    lockRuns = 0;

    // Full search on the history, newest sample first.
    // The samples as floats and as doubles, and the running energy.
    float x[2][maxSearchSamples];
    double wide[2][maxSearchSamples];
    double prefix[maxSearchSamples + 1];
    prefix[0] = 0.0;
    static_assert ((historySize & (historySize - 1)) == 0, "the history wraps by a mask");
    const int newest = historyWrite - 1 + historySize;
    const auto gather = [&] (auto channelCount) __attribute__ ((always_inline))
    {
        constexpr int C = decltype (channelCount)::value;
        for (int i = 0; i < reach + length; ++i)
        {
            const int at = (newest - i) & (historySize - 1);
            double e = 0.0;
            for (int c = 0; c < C; ++c)
            {
                x[c][i] = history[c][at];
                wide[c][i] = static_cast<double> (x[c][i]);
                e += wide[c][i] * wide[c][i];
            }
            prefix[i + 1] = prefix[i] + e;
        }
    };
    if (channels == 1)
        gather (std::integral_constant<int, 1> {});
    else
        gather (std::integral_constant<int, 2> {});
    const double e0 = prefix[length];
    if (e0 < 1.0e-12)
        return;

    double cache[300 + 1];
    bool known[300 + 1] {};
#if KORVEX_PITCH_KERNELS
    const bool avx2 = drovak::dsp::cpu_features::avx2();
#endif
    auto finish = [&] (int lag, double cross)
    {
        const double lagged = prefix[lag + length] - prefix[lag];
        cache[lag] = lagged < 1.0e-12 ? -1.0 : cross / std::sqrt (e0 * lagged);
        known[lag] = true;
    };
    auto score = [&] (int lag)
    {
        if (! known[lag])
        {
            // Two exact products (floats multiplied in double) at a time, added one by one.
            double cross = 0.0;
            for (int c = 0; c < channels; ++c)
            {
                const double* a = wide[c];
                const double* b = wide[c] + lag;
#if KORVEX_PITCH_KERNELS
                if (avx2)
                {
                    cross = pitch_kernels::addProductsAvx2 (a, b, length, cross);
                    continue;
                }
#endif
                int i = 0;
                for (; i + 2 <= length; i += 2)
                {
                    const Pair p = loadPair (a + i) * loadPair (b + i);
                    cross += p[0];
                    cross += p[1];
                }
                if (i < length)
                    cross += a[i] * b[i];
            }
            finish (lag, cross);
        }
        return cache[lag];
    };
    scoreCoarseLags (x, wide, reach, length, finish);

    Candidate kept[4] { { -2.0, 0 }, { -2.0, 0 }, { -2.0, 0 }, { -2.0, 0 } };
    for (int k = minLag; k <= reach; k += 2)
    {
        const double s = score (k);
        // The slots hold descending scores: one not above the last is kept nowhere.
        if (! (s > kept[3].score))
            continue;
        for (int slot = 0; slot < 4; ++slot)
            if (s > kept[slot].score)
            {
                for (int m = 3; m > slot; --m)
                    kept[m] = kept[m - 1];
                kept[slot] = { s, k };
                break;
            }
    }

    double best = -2.0;
    double bestLag = defaultPeriod / decimation;
    for (const auto& candidate : kept)
    {
        if (candidate.score < -1.0)
            continue;
        double s = candidate.score;
        int k = candidate.lag;
        const int centre = k;
        for (int j = std::max (minLag, centre - 2); j <= std::min (reach, centre + 2); ++j)
            if (score (j) > s)
            {
                s = score (j);
                k = j;
            }
        double lag = k;
        if (minLag < k && k < reach)
            lag += parabolaOffset (score (k - 1), s, score (k + 1));
        if (s > best + 0.005 || (s >= best - 0.005 && lag < bestLag))
        {
            best = s;
            bestLag = lag;
        }
    }

    // The coarse pass can keep only multiples of the period (each close to its own peak) and miss
    // the period itself: take the shortest whole fraction of the winner that scores about as well.
    for (int m = static_cast<int> (bestLag / minLag); m >= 2; --m)
    {
        const int centre = static_cast<int> (std::lround (bestLag / m));
        int k = -1;
        double s = -2.0;
        for (int j = std::max (minLag, centre - 1); j <= std::min (reach, centre + 1); ++j)
            if (score (j) > s)
            {
                s = score (j);
                k = j;
            }
        if (k > 0 && s >= best - 0.02)
        {
            best = s;
            bestLag = k + (minLag < k && k < reach ? parabolaOffset (score (k - 1), s, score (k + 1)) : 0.0);
            break;
        }
    }

    if (best < 0.8)
    {
        // Early in a legato note the short windows may not reach its period yet: the lock holds.
        if (earlyPhase && locked)
            return;
        if (passed && strong)
        {
            locked = true;
            keepRuns = lockRuns = 0;
            period = candidatePeriod = r;
        }
        else if (passed && keepRuns < 2)
        {
            locked = true;
            ++keepRuns;
            lockRuns = 7;
            period = candidatePeriod = r;
        }
        else
        {
            period = defaultPeriod;
            confirmCount = 0;
            locked = false;
            keepRuns = 0;
        }
        return;
    }

    const double found = refinePeriod (decimation * bestLag, false);
    const double q = refineScore;
    const double m = std::round (found / r);
    if (strong && m >= 2.0 && std::abs (found - m * r) <= 0.01 * found && q <= keepScore + 0.005)
    {
        locked = true;
        lockRuns = keepRuns = 0;
        period = candidatePeriod = r;
        return;
    }
    keepRuns = 0;
    // Early in a note a clear result is taken at once; later searches re-check it every hop.
    if (earlyPhase && ! passed && best >= 0.95 && q >= 0.9)
    {
        period = candidatePeriod = found;
        confirmCount = 2;
        locked = true;
        return;
    }
    if (std::abs (found - candidatePeriod) < 0.0015 * fs)
    {
        if (++confirmCount > 1)
        {
            period = candidatePeriod = found;
            locked = true;
            return;
        }
    }
    else
    {
        candidatePeriod = found;
        confirmCount = 1;
    }
    locked = false;
}
