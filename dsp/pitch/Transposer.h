#pragma once

#include "dsp/RealTime.h"
#include "dsp/pitch/PitchShiftEngine.h"

#include <memory>

// The transposer's engine with its switch and crossfade state.
struct TransposerEngine
{
    PitchShiftEngine engine;
    int semitones = 0;
    int heardSemitones = 0; // the last non-zero shift, heard while a move to 0 fades out
    bool enabled = false;
    bool active = false;
    bool running = false;
    int startCountdown = 0;
    int startDelay = 0;
    float wetFade = 0.0f;
    float wetFadeStep = 1.0f / 960.0f;
};

// Shifts the whole guitar signal by -12..12 semitones: a start delay while the engine fills after
// switching on, a 20 ms linear crossfade between dry and shifted signal, pass-through at 0 semitones
// and while off.
class Transposer
{
public:
    Transposer();

    static double clampSampleRate (double rate);

    // Allocates. Call after setSemitones and setEnabled; maxBlockSize is not needed.
    void prepare (double sampleRate, int maxBlockSize, int channels);
    void reset();

    KORVEX_AUDIO_THREAD void setSemitones (int semitones);
    KORVEX_AUDIO_THREAD void setEnabled (bool shouldBeOn);
    // Stops the engine at once, for a caller that stops feeding it (the signal is not heard); the
    // next block that finds it enabled starts it afresh, with its start delay and fade.
    KORVEX_AUDIO_THREAD void suspend();

    int getSemitones() const { return record->semitones; }
    bool isEnabled() const { return record->enabled; }
    bool isActive() const { return record->active; }
    int getLatencySamples() const { return record->engine.isPrepared() ? 4 : 0; }
    // The heard delay of the shifted signal right now, in samples (it varies with the period).
    double getShiftedDelaySamples() const;
    const TransposerEngine& getState() const { return *record; }

    KORVEX_AUDIO_THREAD void process (float* const* channels, int numChannels, int numSamples);
    KORVEX_AUDIO_THREAD void processMono (float* samples, int numSamples);

private:
    void settleAfterPrepare();

    std::unique_ptr<TransposerEngine> record;
};
