#pragma once

#include <JuceHeader.h>

class KorvexAudioProcessor;

// Turns the detector's raw, jumpy frequency into a steady note and cents value: a hysteresis around
// the shown note, a new note accepted after 50 ms, cents smoothed over 100 ms, and "--" after
// 100 ms without a valid frequency.
struct TunerNoteTracker
{
    int note = -1; // MIDI note shown, -1 for none
    float cents = 0.0f;
    bool inTune = false;
    int candidate = -1;
    float candidateMs = 0.0f;
    float invalidMs = 0.0f;

    void reset() noexcept { *this = {}; }
    // Returns inTune after the update.
    bool update (float frequencyHz, float elapsedMs) noexcept;

    static juce::String noteName (int note);
    // "+k" for k >= 1, else k ("0", "-7"), k the cents rounded.
    static juce::String centsText (float cents);
};

// The rack tuner: note, octave and cents over a frosted copy of what lies behind it, drawn in an
// 1800 x 180 frame stretched to its bounds. Polls the processor's detected frequency every 16 ms
// while visible.
class RackTunerComponent : public juce::Component,
                           private juce::Timer
{
public:
    explicit RackTunerComponent (KorvexAudioProcessor&);
    ~RackTunerComponent() override;

    void visibilityChanged() override;
    void paint (juce::Graphics&) override;

    const TunerNoteTracker& noteTracker() const noexcept { return tracker; }
    bool hasBackdrop() const noexcept { return backdrop.isValid(); }
    // One poll, as the timer does it (tests drive it directly).
    void tick() { timerCallback(); }

private:
    void timerCallback() override;
    juce::Rectangle<int> boundsInParent() const;

    KorvexAudioProcessor& processor;
    juce::Image backdrop;
    juce::Rectangle<int> boundsSeen, capturedBounds;
    double lastCaptureMs = 0.0;
    bool capturing = false;
    TunerNoteTracker tracker;
    double lastTickMs = 0.0;
};

// The dark layer between the editor and the tuner.
class TunerDimmerComponent : public juce::Component
{
public:
    void paint (juce::Graphics&) override;
};
