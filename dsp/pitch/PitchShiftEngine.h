#pragma once

#include "dsp/RealTime.h"

#include <array>
#include <cstdint>
#include <vector>

// Time-domain pitch shifter for guitar: a ring buffer read by two fractional heads that advance at
// the pitch ratio and are exchanged by a short sin² crossfade onto a position one pitch period away
// whenever the heard head drifts too close to (shifting up) or too far behind (shifting down) the
// write position. The period comes from a correlation tracker on a decimated copy of the input;
// onsets reset the tracker and can re-read the attack.
class PitchShiftEngine
{
public:
    static constexpr int historySize = 1024;
    static constexpr int window = 128;
    static constexpr int noSemitones = 99;

    // Allocates; a rate that is not finite or not above 0 leaves the engine reset and not prepared.
    void prepare (double sampleRate, int channels);
    void reset();

    // One input sample per channel in, one output sample per channel out (out[1] is 0 with one channel).
    KORVEX_AUDIO_THREAD void processSample (int semitones, const float in[2], float out[2]);
    // n samples of one channel in place: processSample's results, the ring's input filter run over
    // the whole block when the shift is already applied.
    KORVEX_AUDIO_THREAD void processMono (int semitones, float* samples, int n);

    bool isPrepared() const { return prepared; }
    int getChannels() const { return channels; }
    double getSampleRate() const { return fs; }
    int getRingSize() const { return static_cast<int> (ringMask + 1); }
    int getDecimation() const { return decimation; }
    int getGrainLength() const { return grainLength; }
    int getMinDistance() const { return minDistance; }
    int getAnalysisHop() const { return analysisHop; }
    int getMinLag() const { return minLag; }
    int getMaxLag() const { return maxLag; }
    double getDefaultPeriod() const { return defaultPeriod; }
    double getMaxPeriod() const { return maxPeriod; }
    double getAnalysisRate() const { return analysisRate; }

    // Tracker and head state, for tests and measurement tools.
    bool isLocked() const { return locked; }
    double getPeriod() const { return period; }
    double getCandidatePeriod() const { return candidatePeriod; }
    double getRatio() const { return ratio; }
    int getAppliedSemitones() const { return appliedSemitones; }
    bool isCrossfading() const { return crossfading; }
    int getActiveHead() const { return activeHead; }
    std::uint64_t getOnsetCount() const { return onsetCount; }
    std::uint64_t getLevelOnsetCount() const { return levelOnsetCount; }
    std::uint64_t getSampleCount() const { return sampleCount; }
    // How far head h (0 or 1) reads behind the newest input sample, in samples.
    double headDistance (int h) const;

private:
    struct Candidate
    {
        double score;
        int lag;
    };

    double writePosition() const;
    double distanceBehindWrite (double x) const;
    double wrapPosition (double x) const;
    float readHead (int c, double x) const;

    KORVEX_AUDIO_THREAD void analyse();
    KORVEX_AUDIO_THREAD void registerOnset (std::int64_t back);
    KORVEX_AUDIO_THREAD void startCrossfade (double behindWrite);
    KORVEX_AUDIO_THREAD double refinePeriod (double p, bool wide);
    KORVEX_AUDIO_THREAD void trackPeriod (int reach);
    static constexpr int maxSearchSamples = 300 + window;
    static constexpr int coarseGroup = 24;
    // The correlation of every second lag from minLag to reach, handed to finish (lag, sum).
    template <typename Finish>
    KORVEX_AUDIO_THREAD void scoreCoarseLags (const float (&x)[2][maxSearchSamples], const double (&wide)[2][maxSearchSamples], int reach,
                                              int length, Finish&& finish) const;
    KORVEX_AUDIO_THREAD void runTrackerHop();

    // Elliptic low-pass in front of the ring while shifting up, per shift: what would fold above
    // half the rate once read faster is taken out first.
    struct Section
    {
        float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    };
    static constexpr int maxSections = 8;
    struct UpFilter
    {
        std::array<Section, maxSections> sections;
        int count = 0;
    };
    void designUpFilters();
    KORVEX_AUDIO_THREAD float upFilter (int c, float x);
    // upFilter over n samples of channel 0, the sections side by side in vector lanes.
    KORVEX_AUDIO_THREAD void upFilterBlock (const float* x, float* y, int n);
    KORVEX_AUDIO_THREAD void applySemitones (int semitones);
    // The head thresholds that follow from the ratio and the geometry.
    KORVEX_AUDIO_THREAD void setHeadLimits();
    // processSample from the ring's write on for C channels: x the clean input, v what the ring takes.
    template <int C>
    KORVEX_AUDIO_THREAD __attribute__ ((always_inline)) inline void step (const float x[2], const float v[2], float out[2]);

    std::array<UpFilter, 12> upFilters;
    const UpFilter* activeUpFilter = nullptr;
    float upState[2][maxSections][2] {};

    std::vector<float> ring[2];
    float history[2][historySize] {};
    float antiAlias[2][4] {};
    std::array<float, 2049> crossfadeTable {};
    std::vector<float> grainWindow;
    std::array<double, 25> ratioTable {};
    double readPos[2] {};

    float highBand[2] {};
    float highBandCoefficient = 0.0f;
    float highBandFastCoefficient = 0.0f, highBandSlowCoefficient = 0.0f;
    float highBandSum = 0.0f;
    float highBandFast = 0.0f, highBandSlow = 0.0f;
    int highBandHoldOff = 0;
    bool highBandAbove = false;
    std::uint64_t highBandRiseIndex = 0;

    std::uint64_t onsetCount = 0;
    std::uint64_t lastOnsetIndex = 0;
    std::uint64_t ringMask = 0;
    std::uint64_t writePos = 0;
    double fs = 48000.0;
    double analysisRate = 4000.0;
    double defaultPeriod = 1152.0;
    double maxPeriod = 2880.0;
    double period = 1152.0;
    double candidatePeriod = 1152.0;
    double ratio = 1.0;
    double ringLength = 1.0;
    double upGrainReach = 0.0;   // grainLength (ratio - 1)
    double upJumpDistance = 0.0; // minDistance + upGrainReach
    double minPeriod = 96.0;
    double refineScore = 0.0;
    float antiAliasCoefficient = 0.0f;
    float levelFastCoefficient = 0.0f, levelSlowCoefficient = 0.0f;
    float levelFast = 0.0f, levelSlow = 0.0f;
    int channels = 1;
    int decimation = 12;
    int decimationPhase = 0;
    int historyWrite = 0;
    int historyFill = 0;
    int minLag = 8;
    int maxLag = 240;
    int analysisHop = 64;
    int earlyHop = 16;
    int earlyWindow = 32;
    int searchWindow = window; // analysis samples the correlation compares: shorter right after an onset
    std::uint64_t trackFrom = 0; // sample index from which the history belongs to the current note
    bool earlyPhase = false;     // the history since the onset is still shorter than a full search
    int hopCounter = 0;
    int levelHoldOff = 0;
    int confirmCount = 0;
    int appliedSemitones = noSemitones;
    int activeHead = 0;
    int grainLength = 96;
    int minDistance = 100;
    int crossfadePos = 0;
    int lockRuns = 0;
    int keepRuns = 0;
    bool locked = false;
    bool refineAtEdge = false;
    bool onsetPending = false;
    bool levelRising = false;
    int levelRiseAge = 0;
    int onsetAge = 0;
    std::uint64_t sampleCount = 0;
    std::uint64_t levelOnsetCount = 0;
    bool prepared = false;
    bool needsStart = true;
    bool crossfading = false;
};
