#include "ui/editor/PageSlideComponent.h"

#include <cmath>

PageSlideComponent::~PageSlideComponent() = default;

void PageSlideComponent::start (juce::Image from, juce::Image to, int dx, int dy, double nowMs)
{
    oldSnapshot = std::move (from);
    newSnapshot = std::move (to);
    directionX = dx;
    directionY = dy;
    progress = 0.0f;
    startMs = nowMs;
}

void PageSlideComponent::finish()
{
    setVisible (false);
    oldSnapshot = {};
    newSnapshot = {};
}

void PageSlideComponent::paintSlide (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const float e = std::pow (1.0f - progress, 4.0f);
    // Round to nearest, ties to even.
    const int dx = static_cast<int> (std::nearbyint (static_cast<float> (directionX * w) * e));
    const int dy = static_cast<int> (std::nearbyint (static_cast<float> (directionY * h) * e));
    const juce::Rectangle<int> moving (dx, dy, w, h);
    if (oldSnapshot.isValid())
    {
        juce::Graphics::ScopedSaveState state (g);
        g.excludeClipRegion (moving);
        g.drawImageAt (oldSnapshot, 0, 0);
    }
    if (newSnapshot.isValid() && moving.intersects (juce::Rectangle<int> (0, 0, w, h)))
        g.drawImageAt (newSnapshot, dx, dy);
}

void PageSlideComponent::paint (juce::Graphics& g)
{
    paintSlide (g);
    if (onPaintOverlay)
        onPaintOverlay (g);
}
