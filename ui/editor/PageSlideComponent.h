#pragma once

#include <JuceHeader.h>

#include <functional>

// The page slide: the new page moves in over a still snapshot of the old one, with an ease-out over
// its own size. Takes the clicks that land on it while it slides, and does nothing with them.
class PageSlideComponent : public juce::Component
{
public:
    ~PageSlideComponent() override;
    void paint (juce::Graphics&) override;

    // Starts a slide from `from` toward `to`, the new page entering from the offset (dx, dy) in widths
    // and heights of the overlay.
    void start (juce::Image from, juce::Image to, int dx, int dy, double nowMs);
    // The same with the new page drawn by `incoming` when a frame first shows it, or when
    // takeIncoming is called after the first frame: the first frame waits for the old page only.
    void start (juce::Image from, std::function<juce::Image()> incoming, int dx, int dy, double nowMs);
    // Draws the new page now if it is still to come and the first frame has been painted.
    void takeIncoming();
    // Hides the overlay and releases both snapshots.
    void finish();
    // The frame at the progress stored, as paint draws it (without the overlay layer).
    void paintSlide (juce::Graphics&);
    bool isSliding() const noexcept { return sliding; }
    bool hasIncoming() const noexcept { return newSnapshot.isValid(); }

    juce::Image oldSnapshot, newSnapshot;
    int directionX = 0, directionY = 0;
    float progress = 0.0f;
    double startMs = 0.0;
    std::function<void (juce::Graphics&)> onPaintOverlay;

private:
    std::function<juce::Image()> incoming;
    bool sliding = false, painted = false;
};
