#pragma once

#include <complex>
#include <string>

// Acoustic models of the three built-in cabinets and the six microphone kinds, evaluated
// as analogue transfer functions at s = j·2πf.
namespace cabforge
{
using Response = std::complex<double>;

enum class MicKind { dynamic, largeDynamic, ribbon, hyperRibbon, largeCondenser, smallCondenser };
constexpr int numKinds = 6;

struct CabinetInfo
{
    const char* fileStem;   // file names of its responses
    int frames;             // length of its stored responses
    double midbandDb;       // level of its responses over 200 Hz - 5 kHz, with their gains and correction
};
const CabinetInfo& cabinetInfo (int cabinet);
const char* micKindStem (int kind);

// A speaker in its box, heard by a microphone close to the cone, half-way between centre and edge.
Response speakerInCabinet (int cabinet, double hz);

// The microphone's own response at that close distance, proximity effect included.
Response microphone (int kind, double hz);

// Building blocks, exposed for the curve models.
Response highPass2 (double hz, double f0, double q);
Response lowPass2 (double hz, double f0, double q);
Response highPass1 (double hz, double f0);
Response lowPass1 (double hz, double f0);
Response peak (double hz, double f0, double q, double gainDb);
Response lowShelf (double hz, double f0, double gainDb);
Response highShelf (double hz, double f0, double gainDb);
double db (Response h);
} // namespace cabforge
