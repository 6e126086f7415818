/*
 * Bundles a tuner, a voicing EQ and a tone stack each with the buffers, filters and state it works
 * on, so a test can build one without a processor. The storage is declared first and the unit last
 * in each struct, because members are constructed in declaration order and the unit receives
 * storage that must already exist. A test drives the unit and can read the same storage directly.
 * Only the tone stack is prepared on construction.
 */
#pragma once

#include "dsp/ToneStack.h"
#include "dsp/TunerDetector.h"
#include "dsp/VoicingEq.h"
#include "processor/ToneStackWeights.h"

// Units with storage of their own, handed in as the processor hands in its members.
struct OwnedTuner
{
    std::atomic<float> frequency { 0.0f };
    std::atomic<int> note { -1 };
    std::atomic<float> cents { 0.0f };
    std::vector<float> ring, work, difference;
    int windowLength = 0, writePosition = 0, minLag = 0, maxLag = 0, sampleCounter = 0, hopLength = 0;
    double rate = 48000.0;
    int decimation = 1, decimationPhase = 0, fillCount = 0;
    bool running = false;
    std::array<TunerDetector::Section, 2> lowPass {};
    // The three atomics cannot be copied, so results can be read from the fields above. Arguments
    // go by position, and neighbours of equal type would swap without a compile error.
    TunerDetector tuner { frequency, note, cents, ring, work, difference, windowLength, writePosition, minLag, maxLag,
                          sampleCounter, hopLength, rate, decimation, decimationPhase, fillCount, running, lowPass };
};

struct OwnedVoicingEq
{
    explicit OwnedVoicingEq (const VoicingEq::GainTable& table) : eq { filters, state, lastVariant, lastRateClass, lastProfile, table } {}

    std::array<std::array<juce::dsp::IIR::Filter<float>, 16>, 2> filters;
    BiquadCascade<16> state;
    std::int64_t lastVariant = -1, lastRateClass = -1;
    float lastProfile = -1.0f;
    VoicingEq eq;

    // The EQ's magnitude in dB at `hz` for a design at `rate`.
    double magnitudeDb (double hz, double rate) const
    {
        double db = 0.0;
        // Bands run in series, so their gains multiply and their dB values add: +6 dB and -2 dB
        // give +4 dB. Only the first channel's filters are read, and bandCount must not exceed
        // their 16. The -300 dB floor keeps a zero magnitude finite.
        for (size_t band = 0; band < voicing::bandCount; ++band)
            db += juce::Decibels::gainToDecibels (filters[0][band].coefficients->getMagnitudeForFrequency (hz, rate), -300.0);
        return db;
    }
};

struct OwnedToneStack
{
    std::array<juce::dsp::IIR::Filter<float>, 12> filters;
    std::array<float, 7> lastValues { 1e9f, 1e9f, 1e9f, 1e9f, 1e9f, 1e9f, 1e9f };
    double lastRate = 0.0;
    float gainWithCabinet = 1.0f, gainWithoutCabinet = 1.0f, gain = 1.0f;
    BiquadCascade<6> state;
    GainRamp gainRamp;
    ToneStack toneStack { filters, lastValues, lastRate, gainWithCabinet, gainWithoutCabinet, gain, state, gainRamp,
                          toneStackWeightCab, toneStackWeightOpen };

    // The body runs after every member is initialised, so prepare() finds the storage complete.
    OwnedToneStack() { toneStack.prepare(); }
};
