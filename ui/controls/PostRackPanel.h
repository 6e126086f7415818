#pragma once

#include <JuceHeader.h>

#include "dsp/effects/DechuggerDeharsher.h"

#include <array>

namespace QarnRevision
{
// The post rack's small frequency display of the dechugger or the deharsher: the band it works on,
// its gain reduction as a curve from the top, and a handle dragged sideways to set the band.
class PostRackPanel : public juce::Component
{
public:
    PostRackPanel (juce::AudioProcessorValueTreeState& state, const DechuggerDeharsher& published, bool deharsher);
    ~PostRackPanel() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void visibilityChanged() override;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics&) override;

    // Takes the published values over; repaints when they moved enough.
    void refresh();
    float frequencyToX (float frequency) const noexcept;
    juce::Point<float> handleCentre() const noexcept;
    bool isDragging() const noexcept { return dragging; }
    bool isActive() const noexcept { return active; }
    bool isDeharsher() const noexcept { return deharsher; }

private:
    void endDrag();
    float bandValue() const noexcept;
    float margin() const noexcept { return static_cast<float> (getHeight()) / 31.0f; }
    float sampleRate() const noexcept;

    bool active = false;
    const bool deharsher;
    const float axisMin, axisMax, axisLog;
    bool dragging = false;
    float grabOffset = 0.0f;
    juce::RangedAudioParameter* bandParameter = nullptr;
    const std::atomic<float>* postBypass = nullptr;
    const DechuggerDeharsher& words;
    const std::atomic<float>* unitOn = nullptr;
    const std::atomic<float>* band = nullptr;
    const std::atomic<float>* amount = nullptr;
    std::array<float, DechuggerDeharsher::numBands> lastCut {}, lastFrequency {};
    float lastReduction = 0.0f;
    double lastBand = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PostRackPanel)
};
} // namespace QarnRevision
