#pragma once

#include "dsp/RealTime.h"

#include <array>
#include <atomic>
#include <vector>

// The tuner's pitch detector on the buffers, geometry and result words its owner hands in: a 4th-order
// low-pass and decimation to about 12 kHz, a ring of 60 ms (at least two periods of the lowest note), and
// every 20 ms a normalised difference function whose first strong maximum gives the period.
struct TunerDetector
{
    struct Section
    {
        float b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0, z1 = 0, z2 = 0;
        bool ready = false;
    };

    std::atomic<float>& frequency; // Hz, 0 = none
    std::atomic<int>& note;        // MIDI note, -1 = none
    std::atomic<float>& cents;
    std::vector<float>& ring;
    std::vector<float>& work;
    std::vector<float>& difference;
    int& windowLength;
    int& writePosition;
    int& minLag;
    int& maxLag;
    int& sampleCounter;
    int& hopLength;
    double& rate; // after decimation
    int& decimation;
    int& decimationPhase;
    int& fillCount;
    bool& running;
    std::array<Section, 2>& lowPass;

    // Geometry and buffers for the host rate; the results cleared.
    void prepare (double sampleRate);
    // Stops the detector and clears the results; the next block starts it afresh.
    KORVEX_AUDIO_THREAD void reset();
    // The mean of the channels; results published after each hop once the ring is full.
    KORVEX_AUDIO_THREAD void process (const float* const* channels, int numChannels, int n);
    // Frequency in Hz of one window of decimated samples (mean removed), 0 when no clear period.
    KORVEX_AUDIO_THREAD float detectPitch (const float* window, int length);
};
