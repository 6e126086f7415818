/*
 * Evaluates the voicing EQ's curve and searches for the 13 gains that bring it closest to a wanted
 * curve. EqResponse turns gains into dB curves on its own frequencies, so desiredDb and weight
 * must have one entry for each of them. fitGains calls fitOnce repeatedly, and fitOnce asks bandDb
 * for each band's curve and slope in double precision. compare is separate and reports how far two
 * finished curves lie apart.
 */
#include "VoicingFit.h"

#include <algorithm>
#include <cmath>

namespace voicingtool
{

// Stores z^-1 and z^-2 on the unit circle for each frequency, so bandDb needs no trigonometry
// during the fit. The angles use the design rate, not the host rate, to match the band designs.
EqResponse::EqResponse (double hostRate, const std::vector<double>& frequencies)
    : designRate (voicing::designRate (hostRate)), hz (frequencies)
{
    for (double f : hz)
    {
        const double w = 2.0 * juce::MathConstants<double>::pi * f / designRate;
        z1.push_back (std::polar (1.0, -w));
        z2.push_back (std::polar (1.0, -2.0 * w));
    }
}

// Evaluates one biquad as (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2). Both branches must
// deliver coefficients already divided by a0: JUCE's Coefficients does that itself, the double
// branch divides by d[3] here.
std::vector<double> EqResponse::bandDb (std::size_t band, double gainDb, bool asProcessor) const
{
    std::array<double, 5> k; // b0 b1 b2 a1 a2
    if (asProcessor)
    {
        const juce::dsp::IIR::Coefficients<float> c (voicing::designBand (designRate, band, (float) gainDb));
        std::copy (c.getRawCoefficients(), c.getRawCoefficients() + 5, k.begin());
    }
    else
    {
        const auto d = voicing::designBand<double> (designRate, band, gainDb);
        k = { d[0] / d[3], d[1] / d[3], d[2] / d[3], d[4] / d[3], d[5] / d[3] };
    }
    std::vector<double> db (hz.size());
    for (size_t i = 0; i < hz.size(); ++i)
    {
        const auto num = (double) k[0] + (double) k[1] * z1[i] + (double) k[2] * z2[i];
        const auto den = 1.0 + (double) k[3] * z1[i] + (double) k[4] * z2[i];
        db[i] = 20.0 * std::log10 (std::abs (num / den));
    }
    return db;
}

// The bands act in series, so their dB curves add.
std::vector<double> EqResponse::totalDb (const Gains& gains, bool asProcessor) const
{
    std::vector<double> sum (hz.size(), 0.0);
    for (size_t b = 0; b < voicing::bandCount; ++b)
    {
        const auto d = bandDb (b, gains[b], asProcessor);
        for (size_t i = 0; i < sum.size(); ++i)
            sum[i] += d[i];
    }
    return sum;
}

namespace
{
// Must equal the length of Gains, as the loops below index both with it.
constexpr int nb = 13;

// Solves A x = y for a small dense system (partial pivoting); A is n x n, row-major.
std::vector<double> solve (std::vector<double> A, std::vector<double> y, int n)
{
    for (int c = 0; c < n; ++c)
    {
        int p = c;
        for (int r = c + 1; r < n; ++r)
            if (std::abs (A[(size_t) (r * n + c)]) > std::abs (A[(size_t) (p * n + c)]))
                p = r;
        for (int k = 0; k < n; ++k)
            std::swap (A[(size_t) (c * n + k)], A[(size_t) (p * n + k)]);
        std::swap (y[(size_t) c], y[(size_t) p]);
        const double d = A[(size_t) (c * n + c)];
        // A column without a usable pivot is skipped, and the back substitution then sets that
        // unknown to 0 instead of dividing by almost nothing.
        if (std::abs (d) < 1e-300)
            continue;
        for (int r = c + 1; r < n; ++r)
        {
            const double f = A[(size_t) (r * n + c)] / d;
            for (int k = c; k < n; ++k)
                A[(size_t) (r * n + k)] -= f * A[(size_t) (c * n + k)];
            y[(size_t) r] -= f * y[(size_t) c];
        }
    }
    std::vector<double> x ((size_t) n, 0.0);
    for (int r = n - 1; r >= 0; --r)
    {
        double s = y[(size_t) r];
        for (int k = r + 1; k < n; ++k)
            s -= A[(size_t) (r * n + k)] * x[(size_t) k];
        const double d = A[(size_t) (r * n + r)];
        x[(size_t) r] = std::abs (d) < 1e-300 ? 0.0 : s / d;
    }
    return x;
}

double clampGain (double g, double highest) { return std::clamp (g, (double) voicing::lowestGainDb, highest); }

// One descent from pb.start. Each round linearises the bands around g, leaves out those fixed or
// held by a bound, and solves a damped system for the rest. Only steps that lower the cost are
// taken, so the result costs no more than the clamped start. `cost` receives the final value.
Gains fitOnce (const EqResponse& eq, const FitProblem& pb, double& cost)
{
    const size_t m = eq.frequencies().size();
    Gains g = pb.start;
    // Fixed bands skip the clamp and keep their start value even outside the range.
    for (int b = 0; b < nb; ++b)
        if (! pb.fixed[(size_t) b])
            g[(size_t) b] = clampGain (g[(size_t) b], pb.highest[(size_t) b]);

    double weightSum = 0.0;
    for (double w : pb.weight)
        weightSum += w;
    // With a free level the residual and the Jacobian's columns lose their weighted means.
    auto centre = [&] (std::vector<double>& v) {
        // The weighted mean is the offset that minimises the weighted squares, so removing it
        // solves for the level without another unknown. A zero weight sum would divide by zero.
        if (! pb.freeLevel || weightSum <= 0.0)
            return;
        double mean = 0.0;
        for (size_t i = 0; i < m; ++i)
            mean += pb.weight[i] * v[i];
        mean /= weightSum;
        for (auto& x : v)
            x -= mean;
    };

    std::array<std::vector<double>, nb> parts;
    auto evaluate = [&] (const Gains& gains, std::array<std::vector<double>, nb>& into) {
        // Hides the outer `cost`, so a rejected trial leaves the accepted value alone.
        double cost = 0.0;
        for (size_t b = 0; b < nb; ++b)
            into[b] = eq.bandDb (b, gains[b], false);
        std::vector<double> e (m);
        for (size_t i = 0; i < m; ++i)
        {
            e[i] = -pb.desiredDb[i];
            for (size_t b = 0; b < nb; ++b)
                e[i] += into[b][i];
        }
        centre (e);
        for (size_t i = 0; i < m; ++i)
            cost += pb.weight[i] * e[i] * e[i];
        for (size_t b = 0; b < nb; ++b)
            cost += pb.priorWeight * (gains[b] - pb.prior[b]) * (gains[b] - pb.prior[b]);
        return cost;
    };
    cost = evaluate (g, parts);
    double mu = 1e-3;
    int stalled = 0;

    for (int iteration = 0; iteration < 2000; ++iteration)
    {
        std::vector<double> residual (m, 0.0);
        for (size_t i = 0; i < m; ++i)
        {
            residual[i] = -pb.desiredDb[i];
            for (size_t b = 0; b < nb; ++b)
                residual[i] += parts[b][i];
        }
        centre (residual);
        // Each band's response depends on its own gain only.
        std::array<std::vector<double>, nb> jac;
        // Central difference over 0.04 dB in total. It needs the double designs: rounding in float
        // coefficients would show up in so small a difference.
        const double h = 0.02;
        for (size_t b = 0; b < nb; ++b)
        {
            const auto up = eq.bandDb (b, g[b] + h, false), down = eq.bandDb (b, g[b] - h, false);
            jac[b].resize (m);
            for (size_t i = 0; i < m; ++i)
                jac[b][i] = (up[i] - down[i]) / (2.0 * h);
            centre (jac[b]);
        }
        // Half the cost's true gradient. The matrix A leaves out the same factor of 2, so the step
        // is unaffected.
        std::array<double, nb> grad {};
        for (size_t b = 0; b < nb; ++b)
        {
            for (size_t i = 0; i < m; ++i)
                grad[b] += pb.weight[i] * jac[b][i] * residual[i];
            grad[b] += pb.priorWeight * (g[b] - pb.prior[b]);
        }
        std::vector<int> free;
        for (int b = 0; b < nb; ++b)
        {
            const auto u = (size_t) b;
            // Descent moves against the gradient, so a positive one at the lower bound would push
            // the gain further out. The test is repeated each round, which lets a band leave its
            // bound once the sign turns.
            const bool atLow = g[u] <= voicing::lowestGainDb + 1e-9 && grad[u] > 0.0;
            const bool atHigh = g[u] >= pb.highest[u] - 1e-9 && grad[u] < 0.0;
            if (! pb.fixed[u] && ! atLow && ! atHigh)
                free.push_back (b);
        }
        if (free.empty())
            break;

        const int n = (int) free.size();
        std::vector<double> A ((size_t) (n * n)), y ((size_t) n);
        for (int r = 0; r < n; ++r)
        {
            const auto br = (size_t) free[(size_t) r];
            for (int c = 0; c < n; ++c)
            {
                const auto bc = (size_t) free[(size_t) c];
                double s = 0.0;
                for (size_t i = 0; i < m; ++i)
                    s += pb.weight[i] * jac[br][i] * jac[bc][i];
                A[(size_t) (r * n + c)] = s;
            }
            // The prior pulls each gain separately, so it adds to the diagonal only.
            A[(size_t) (r * n + r)] += pb.priorWeight;
            y[(size_t) r] = -grad[br];
        }

        // A gain whose step would cross a bound is put on the bound and the others solved again around it.
        auto boundedStep = [&] (const std::vector<double>& damped) {
            std::vector<char> pinned ((size_t) n, 0);
            std::vector<double> delta ((size_t) n, 0.0);
            // Each pass that crosses a bound pins at least one more gain, so after at most n such
            // passes none is open and the last pass ends the loop.
            for (int pass = 0; pass <= n; ++pass)
            {
                std::vector<int> open;
                for (int r = 0; r < n; ++r)
                    if (! pinned[(size_t) r])
                        open.push_back (r);
                const int k = (int) open.size();
                std::vector<double> Ar ((size_t) (k * k)), yr ((size_t) k);
                for (int i = 0; i < k; ++i)
                {
                    const int r = open[(size_t) i];
                    yr[(size_t) i] = y[(size_t) r];
                    // A pinned gain's step is already known, so its share moves to the right-hand
                    // side.
                    for (int c = 0; c < n; ++c)
                        if (pinned[(size_t) c])
                            yr[(size_t) i] -= damped[(size_t) (r * n + c)] * delta[(size_t) c];
                    for (int j = 0; j < k; ++j)
                        Ar[(size_t) (i * k + j)] = damped[(size_t) (r * n + open[(size_t) j])];
                }
                const auto x = solve (Ar, yr, k);
                bool crossed = false;
                for (int i = 0; i < k; ++i)
                {
                    const int r = open[(size_t) i];
                    const auto band = (size_t) free[(size_t) r];
                    const double current = g[band];
                    delta[(size_t) r] = x[(size_t) i];
                    if (current + delta[(size_t) r] != clampGain (current + delta[(size_t) r], pb.highest[band]))
                    {
                        // With a gain at 11, an upper bound of 12 and a step of 3, the step
                        // becomes 1 and stays so in later passes.
                        delta[(size_t) r] = clampGain (current + delta[(size_t) r], pb.highest[band]) - current;
                        pinned[(size_t) r] = 1;
                        crossed = true;
                    }
                }
                if (! crossed)
                    break;
            }
            Gains trial = g;
            for (int r = 0; r < n; ++r)
            {
                const auto band = (size_t) free[(size_t) r];
                trial[band] = clampGain (g[band] + delta[(size_t) r], pb.highest[band]);
            }
            return trial;
        };

        const double before = cost;
        bool improved = false;
        for (int attempt = 0; attempt < 40 && ! improved; ++attempt)
        {
            auto damped = A;
            // Damping scales with each band's own diagonal; the 1e-6 still damps a band whose
            // diagonal is zero. Every attempt starts from the undamped A.
            for (int r = 0; r < n; ++r)
                damped[(size_t) (r * n + r)] += mu * (A[(size_t) (r * n + r)] + 1e-6);
            const Gains trial = boundedStep (damped);
            std::array<std::vector<double>, nb> trialParts;
            const double trialCost = evaluate (trial, trialParts);
            // A NaN cost fails this test too and counts as a rejected step. mu carries over to the
            // next round, falling by 4 after a success and rising by 4 after a failure.
            if (trialCost < cost)
            {
                g = trial;
                parts = std::move (trialParts);
                cost = trialCost;
                mu = std::max (1e-9, mu / 4.0);
                improved = true;
            }
            else
            {
                mu *= 4.0;
            }
        }
        // Only three tiny gains in a row end the descent; a larger one resets the count.
        stalled = improved && before - cost <= 1e-13 * std::max (1.0, before) ? stalled + 1 : 0;
        if (! improved || stalled >= 3)
            break;
    }
    return g;
}
} // namespace

// Each restart resets the damping to its initial value. A restart's result is kept only if it
// lowers the cost by more than 1e-10, relative to the cost once that exceeds 1; the negated test
// also stops on NaN.
Gains fitGains (const EqResponse& eq, const FitProblem& problem)
{
    // The damping can grow large on the way and stall the descent short of the minimum: start
    // again from where it stopped until that gains nothing.
    auto pb = problem;
    double cost = 0.0;
    Gains g = fitOnce (eq, pb, cost);
    for (int restart = 0; restart < 50; ++restart)
    {
        pb.start = g;
        double next = 0.0;
        const Gains h = fitOnce (eq, pb, next);
        if (! (next < cost - 1e-10 * std::max (1.0, cost)))
            break;
        g = h;
        cost = next;
    }
    return g;
}

// The three vectors must have equal length, and both frequency limits are included. Differences of
// 1, 2 and 3 dB with removeLevel give level 2, worst 1 and rms 0.816. With no frequency in range
// every field stays 0.
CurveError compare (const std::vector<double>& a, const std::vector<double>& b, const std::vector<double>& hz, double lowHz, double highHz,
                    bool removeLevel)
{
    CurveError e;
    std::vector<double> d;
    std::vector<double> at;
    for (size_t i = 0; i < hz.size(); ++i)
        if (hz[i] >= lowHz && hz[i] <= highHz)
        {
            d.push_back (a[i] - b[i]);
            at.push_back (hz[i]);
        }
    if (d.empty())
        return e;
    if (removeLevel)
    {
        for (double x : d)
            e.level += x;
        e.level /= (double) d.size();
    }
    double sum = 0.0;
    for (size_t i = 0; i < d.size(); ++i)
    {
        const double x = d[i] - e.level;
        sum += x * x;
        if (std::abs (x) > e.worst)
        {
            e.worst = std::abs (x);
            e.worstHz = at[i];
        }
    }
    e.rms = std::sqrt (sum / (double) d.size());
    return e;
}

} // namespace voicingtool
