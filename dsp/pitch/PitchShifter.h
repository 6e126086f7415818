#pragma once

#include "dsp/RealTime.h"
#include "dsp/pitch/PitchShiftEngine.h"

#include <memory>

// The engine with its semitone setting, as a PitchShifter owns it.
struct PitchShifterEngine
{
    PitchShiftEngine engine;
    int semitones = 0;
};

// A thin shifter without fades or dry mix, for owners with a fixed shift (the octave voices).
class PitchShifter
{
public:
    PitchShifter();
    PitchShifter (PitchShifter&&) noexcept = default;
    PitchShifter& operator= (PitchShifter&&) noexcept = default;

    // Allocates; maxBlockSize is not needed (the engine works per sample).
    void prepare (double sampleRate, int maxBlockSize, int channels);
    void reset();
    // Takes effect at the next sample at which no crossfade runs.
    void setSemitones (int semitones);
    int getSemitones() const;
    bool isPrepared() const;
    // What the owners treat as the shifter's latency; the heard delay varies with the period.
    int getLatencySamples() const;

    KORVEX_AUDIO_THREAD void process (float* const* channels, int numChannels, int numSamples);
    KORVEX_AUDIO_THREAD void processMono (float* samples, int numSamples);

    const PitchShiftEngine* getEngine() const { return record ? &record->engine : nullptr; }

private:
    std::unique_ptr<PitchShifterEngine> record;
};
