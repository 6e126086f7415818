/*
 * Renders a clip through one of four drive circuits, chosen at construction. The constructor sets
 * up the filters that the chosen circuit uses, and tick runs that circuit for one oversampled
 * sample inside the callback that render hands to the oversampler. Filter states and the fuzz bias
 * live in the object and carry on from one render call to the next.
 */
#include "PedalCircuits.h"

#include <cmath>

namespace ampforge
{

DriveCircuit::DriveCircuit (Type t) : type (t)
{
    // The filters run inside the oversampler's callback, so they are designed for the raised rate,
    // while the oversampler itself is given the base rate.
    const double fs = ReferenceAmp::sampleRate * Oversampler::factor;
    oversampler.prepare (ReferenceAmp::sampleRate);
    booster.prepare (fs);
    outputCap = OnePole::highPass (fs, 20.0);
    switch (type)
    {
        case Type::trebleBooster: break;
        case Type::overdrive:
            inputCap = OnePole::highPass (fs, 30.0);
            lowSplit = OnePole::highPass (fs, 720.0);
            tone = OnePole::lowPass (fs, 3200.0);
            hump = Biquad::peak (fs, 900.0, 0.7, 3.0);
            break;
        case Type::distortion:
            inputCap = OnePole::highPass (fs, 90.0);
            tone = OnePole::lowPass (fs, 3800.0);
            hump = Biquad::peak (fs, 1800.0, 1.0, 2.0);
            break;
        case Type::fuzz:
            inputCap = OnePole::highPass (fs, 60.0);
            tone = OnePole::lowPass (fs, 5000.0);
            hump = Biquad::peak (fs, 300.0, 0.7, 3.0);
            break;
    }
}

double DriveCircuit::tick (double x) noexcept
{
    switch (type)
    {
        case Type::trebleBooster: return booster.process (x);
        case Type::overdrive:
        {
            x = inputCap.process (x);
            // The low split keeps bass out of the clipper; it returns through the clean x added
            // below, which has passed the input cap only.
            const double driven = std::tanh (18.0 * hump.process (lowSplit.process (x)));
            return 0.5 * tone.process (driven + x);
        }
        case Type::distortion:
        {
            const double u = 60.0 * hump.process (inputCap.process (x));
            // Slope 1 near zero and limits of -1 and 1, with a sharper knee than tanh: u = 1 gives
            // 0.841 and u = 3 gives 0.997.
            const double clipped = u / std::pow (1.0 + std::pow (std::abs (u), 4.0), 0.25);
            return 0.45 * tone.process (clipped);
        }
        case Type::fuzz:
        {
            const double u = 80.0 * inputCap.process (x);
            // The bias point moves with the signal: the fuzz sputters as notes decay.
            fuzzBias += 0.00002 * (std::abs (u) - fuzzBias);
            // The bias rests at 0.5 and approaches 0.8 under loud playing; a follower value of 40
            // gives about 0.79.
            const double b = 0.5 + 0.3 * std::tanh (0.05 * fuzzBias);
            // Subtracting tanh (b) makes zero input give zero output. The positive ceiling is 1 -
            // tanh (b), so it falls from 0.538 at rest towards 0.336 as the bias rises.
            const double y = u > -b ? std::tanh (u + b) - std::tanh (b) : -1.0 - std::tanh (b) + 0.05 * (u + b);
            return 0.4 * tone.process (hump.process (y));
        }
    }
    return x;
}

std::vector<float> DriveCircuit::render (const std::vector<float>& in)
{
    std::vector<float> out (in.size());
    // The output cap runs at the raised rate too, and removes the DC that asymmetric clipping
    // creates.
    for (size_t i = 0; i < in.size(); ++i)
        out[i] = (float) oversampler.process (in[i], [this] (double v) { return outputCap.process (tick (v)); });
    return out;
}

} // namespace ampforge
