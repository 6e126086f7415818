#pragma once

#include <vector>

namespace voicingtool
{

// Log-spaced frequencies in Hz.
std::vector<double> logGrid (double lowHz, double highHz, int points);

// Band-limited resampling (Kaiser-windowed sinc, double precision).
std::vector<float> resample (const std::vector<float>& x, double fromRate, double toRate);

// Magnitude response of a (possibly nonlinear) system from its input and output: Welch
// cross-spectra with a Hann window, then per grid frequency the input-power-weighted mean
// of |Sxy/Sxx|^2 over a band of the given (half-power) width in octaves. In dB.
// `delay` is the system's latency in samples (the output is compared with the input that many samples earlier).
std::vector<double> magnitudeResponseDb (const std::vector<float>& input, const std::vector<float>& output, double rate,
                                         int delay, const std::vector<double>& grid, double bandOctaves);

} // namespace voicingtool
