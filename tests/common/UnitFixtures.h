#pragma once

#include "dsp/VoicingEq.h"

// Units with storage of their own, handed in as the processor hands in its members.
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
        for (size_t band = 0; band < voicing::bandCount; ++band)
            db += juce::Decibels::gainToDecibels (filters[0][band].coefficients->getMagnitudeForFrequency (hz, rate), -300.0);
        return db;
    }
};
