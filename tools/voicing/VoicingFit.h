#pragma once

#include "dsp/VoicingEqDesign.h"

#include <array>
#include <complex>
#include <vector>

namespace voicingtool
{

using Gains = std::array<double, 13>;

constexpr Gains everyBand (double g)
{
    Gains all {};
    for (auto& x : all)
        x = g;
    return all;
}

// The voicing EQ's response at fixed frequencies for one design rate, with the processor's own
// band designs: as the filters hold them (float coefficients), or the same designs in double,
// smooth in the gain, for fitting.
class EqResponse
{
public:
    EqResponse (double hostRate, const std::vector<double>& frequencies);

    std::vector<double> bandDb (std::size_t band, double gainDb, bool asProcessor) const;
    std::vector<double> totalDb (const Gains& gains, bool asProcessor = true) const;
    const std::vector<double>& frequencies() const { return hz; }
    double rate() const { return designRate; }

private:
    double designRate;
    std::vector<double> hz;
    std::vector<std::complex<double>> z1, z2;
};

struct FitProblem
{
    std::vector<double> desiredDb;  // EQ response wanted at each frequency
    std::vector<double> weight;     // least-squares weight per frequency
    Gains prior {};                 // pulled towards, weakly, where the data says little
    double priorWeight = 0.0;
    std::array<bool, 13> fixed {};  // kept at `start`
    Gains highest = everyBand (voicing::highestGainDb); // upper bound per band
    Gains start {};
    bool freeLevel = false;         // match the shape only: a constant difference costs nothing
};

// Bounded least squares (Levenberg-Marquardt with the bounds' active set) of the 13 gains.
Gains fitGains (const EqResponse& eq, const FitProblem& problem);

// RMS and largest absolute difference of two curves between two frequencies, optionally after
// removing their mean difference there.
struct CurveError { double rms = 0.0, worst = 0.0, worstHz = 0.0, level = 0.0; };
CurveError compare (const std::vector<double>& a, const std::vector<double>& b, const std::vector<double>& hz, double lowHz, double highHz,
                    bool removeLevel);

} // namespace voicingtool
