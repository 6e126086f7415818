#pragma once

#include <string>
#include <vector>

namespace ampforge
{

// Loudness in dB: K-weighted (48 kHz pre-filter and low-cut of the broadcast
// loudness measure), mean square over the whole clip, no gating.
double loudnessDb (const std::vector<float>& x);

// Error-to-signal ratio sum((y - p)^2) / sum(y^2), skipping the first `skip` samples.
double errorToSignal (const std::vector<float>& target, const std::vector<float>& prediction, size_t skip = 0);

// Harmonic distortion (harmonics 2..10 against the fundamental) of the steady
// response to a sine at `hz` (an integer number of cycles per second).
double harmonicDistortion (const std::vector<float>& response, double hz, double sampleRate);

// Power-weighted mean frequency of the clip (Hz).
double spectralCentroid (const std::vector<float>& x, double sampleRate);

std::vector<float> sine (double hz, double amplitude, double seconds, double sampleRate);

std::vector<float> readFloats (const std::string& path);
void writeFloats (const std::string& path, const std::vector<float>& x);

} // namespace ampforge
