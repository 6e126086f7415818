#pragma once

#include <array>
#include <cstdint>

// The designer's embedded data: 18 measured microphone responses and the curve tables.
namespace qarnamp::cabinet
{
constexpr int numCabinets = 3;
constexpr int numMicTypes = 6;
constexpr int numBands = 240;
constexpr int numShapingRows = 50;
constexpr int numCompensations = 52;
constexpr int numDistancePoints = 7;

// Shaping rows that carry data; the others are zero.
constexpr int positionCapRow = 6;
constexpr int positionEdgeRow = 7;
constexpr int offAxisFirstRow = 44;

struct MicResponseImage
{
    const char* data;   // a RIFF WAV image: PCM, 2 channels, 48 kHz, 24-bit; channel 0 is used
    int32_t size;       // bytes
    float gainDb;
};

// Row = cabinet * numMicTypes + type.
const std::array<MicResponseImage, numCabinets * numMicTypes>& micResponses();

using BandRow = std::array<float, numBands>;
extern const std::array<BandRow, numCabinets> cabinetCorrection;
extern const std::array<BandRow, numShapingRows> shapingCurves;
extern const std::array<float, numCompensations> curveCompensation;
extern const std::array<float, numDistancePoints> distancePoints;
extern const std::array<BandRow, numDistancePoints> distanceCurves;
} // namespace qarnamp::cabinet
