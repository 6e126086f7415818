#pragma once

#include <JuceHeader.h>

#include <array>
#include <atomic>
#include <complex>
#include <memory>
#include <vector>

namespace qarnamp
{
// The microphone settings a cabinet design is made from.
struct CabMicSettings
{
    std::array<int32_t, 2> micType { 0, 2 };
    std::array<float, 2> distance { 0.0f, 0.0f };
    std::array<float, 2> position { 0.9f, 0.5f };
    std::array<float, 2> levelDb { 0.0f, 0.0f };
    std::array<bool, 2> offAxis { false, false };
    std::array<bool, 2> phaseInvert { false, false };
    bool mic2Enabled = false;
    bool stereo = false;

    bool operator== (const CabMicSettings& other) const;
    bool operator!= (const CabMicSettings& other) const { return ! (*this == other); }
};

// Live values of the microphone parameters, in the order of CabMicResponse::parameterIds().
struct CabMicParameterRefs
{
    std::array<const std::atomic<float>*, 15> values {};

    // Safe on any thread: plain loads. Non-finite values read as the parameter's default.
    CabMicSettings snapshot() const;
};

// Cabinet microphone response designer: three built-in cabinets, six microphone types.
class CabMicResponse
{
public:
    static constexpr int numCabinets = 3;
    static constexpr int numMicTypes = 6;
    static constexpr int fftOrder = 14;
    static constexpr int fftSize = 1 << fftOrder;
    static constexpr int numBins = fftSize / 2 + 1;
    static constexpr int numBands = 240;
    static constexpr int irLength = 4096;
    static constexpr double irSampleRate = 48000.0;

    CabMicResponse();

    // 2 channels x irLength samples at irSampleRate. Never call on the audio thread.
    juce::AudioBuffer<float> designIr (int cabinet, const CabMicSettings& settings, bool stereoOutput) const;

    std::vector<float> micMagnitude (int cabinet, int slot, const CabMicSettings& settings) const;
    void minimumPhaseIr (const std::vector<float>& magnitudes, float* out, const std::vector<float>* polarity,
                         const std::vector<float>* room, float roomAmount) const;

    static float roomAmountFromDistance (float distance);

    // The 15 microphone parameter ids, in the order the processor snapshots them.
    static const std::array<const char*, 15>& parameterIds();

    static void addParameters (juce::AudioProcessorValueTreeState::ParameterLayout& layout);
    static void addPhaseParameters (juce::AudioProcessorValueTreeState::ParameterLayout& layout);

private:
    void buildRoomSpectrum();

    juce::dsp::FFT fft { fftOrder };
    std::array<std::vector<float>, numCabinets * numMicTypes> micSpectra;
    std::vector<int> binBand;
    std::vector<float> binBandFraction;
    std::array<float, irLength> window {};
    std::vector<std::complex<float>> roomSpectrum;
};

using CabMicResponsePtr = std::unique_ptr<CabMicResponse>;
} // namespace qarnamp
