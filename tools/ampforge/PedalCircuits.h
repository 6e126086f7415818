#pragma once

#include "AmpFilters.h"
#include "ReferenceAmp.h"

#include <vector>

namespace ampforge
{

// The reference design's four drive circuits, each on its own.
class DriveCircuit
{
public:
    enum class Type
    {
        trebleBooster = 1, // the amplifier's boost
        overdrive = 2,     // soft clipping in the feedback loop, clean low end blended back
        distortion = 3,    // hard clipping diodes to ground
        fuzz = 4           // two-transistor fuzz, strongly asymmetric
    };

    explicit DriveCircuit (Type type);
    std::vector<float> render (const std::vector<float>& in);

private:
    double tick (double x) noexcept;

    Type type;
    Oversampler oversampler;
    TrebleBooster booster;
    OnePole inputCap, lowSplit, tone, outputCap;
    Biquad hump;
    double fuzzBias = 0;
};

} // namespace ampforge
