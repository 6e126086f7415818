#pragma once

#include <JuceHeader.h>

#include <memory>

// The main page's knob look, its level meters and the section buttons' pictures. Message thread.
namespace CleanTopUI
{
// Draws every rotary slider as a design-kit knob ring; the slider's properties "cleanInactive" (bool),
// "figmaFormat" (value text format) and "figmaRing" (65, 99 or 149) choose how.
class KnobLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float proportion, float startAngle,
                           float endAngle, juce::Slider&) override;
};

// A vertical bar meter with a peak marker held for 1200 ms, then falling 0.012 per update.
class LevelMeter : public juce::Component
{
public:
    void setLevel (float level);
    void paint (juce::Graphics&) override;

    float clipThreshold = 0.973f;
    float level = 0.0f;
    float peak = 0.0f;
    double peakHoldEndMs = 0.0;
};

// "extras/clean/" + name + ".png" of the main archive; a null image when missing.
juce::Image loadCleanImage (const juce::String& name);
juce::Image iconImage (int index, bool on);
juce::Image cabImage (bool on);
juce::Image toggleImage (bool on);
// A new 90 x 82 picture of a pedal.
juce::Image makePedalIcon (bool on);
} // namespace CleanTopUI

std::unique_ptr<CleanTopUI::LevelMeter> makeLevelMeter();

// Moves a new component into an owning pointer, deleting the one it held.
template <typename T>
void assignComponentPtr (std::unique_ptr<T>& owner, std::unique_ptr<T> made)
{
    owner = std::move (made);
}
