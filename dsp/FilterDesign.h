#pragma once

// Second-order designs after the Audio EQ Cookbook. Each writes b0, b1, b2, a1, a2, already divided
// by a0, into the first five floats of the record it is given.
struct BiquadCoefficients
{
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
};

template <typename Record>
BiquadCoefficients& coefficientsOf (Record& r) { return reinterpret_cast<BiquadCoefficients&> (r); }

void designPeakingBiquad (BiquadCoefficients& out, float sampleRate, float freq, float q, float gainDb);
void designLowShelfBiquad (BiquadCoefficients& out, float sampleRate, float freq, float gainDb, float slope);
void designHighShelfBiquad (BiquadCoefficients& out, float sampleRate, float freq, float gainDb, float slope);
void designHighPassBiquad (BiquadCoefficients& out, float sampleRate, float freq, float q);
void designLowPassBiquad (BiquadCoefficients& out, float sampleRate, float freq, float q);
void designBandPassBiquad (BiquadCoefficients& out, float sampleRate, float freq, float q);

// The same designs in double precision, for filters whose corners sit far below their rate (a
// 20 Hz section at 768 kHz loses its pole placement in float).
struct BiquadCoefficients64
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
};

void designPeakingBiquad (BiquadCoefficients64& out, double sampleRate, double freq, double q, double gainDb);
void designLowShelfBiquad (BiquadCoefficients64& out, double sampleRate, double freq, double gainDb, double slope);
void designHighShelfBiquad (BiquadCoefficients64& out, double sampleRate, double freq, double gainDb, double slope);
void designHighPassBiquad (BiquadCoefficients64& out, double sampleRate, double freq, double q);
void designLowPassBiquad (BiquadCoefficients64& out, double sampleRate, double freq, double q);
void designBandPassBiquad (BiquadCoefficients64& out, double sampleRate, double freq, double q);

// log(cosh x) for x >= 0, the antiderivative of tanh that is 0 at 0. Computed in double: the
// anti-aliased saturators divide differences of it, where float precision spikes.
double tanhAntiderivative (double x);
