/*
 * Draws a still image of the old page with the new page's image moving over it. start stores the
 * images and resets the state, and each paint places the new page from progress, which is set from
 * outside this class. The new image may be made late, by a callable that runs at most once per
 * slide, and finish releases everything held.
 */
#include "ui/editor/PageSlideComponent.h"

#include <cmath>
#include <utility>

PageSlideComponent::~PageSlideComponent() = default;

void PageSlideComponent::start (juce::Image from, juce::Image to, int dx, int dy, double nowMs)
{
    // The other overload clears newSnapshot, so the finished image has to be stored after this
    // call.
    start (std::move (from), std::function<juce::Image()>(), dx, dy, nowMs);
    newSnapshot = std::move (to);
}

void PageSlideComponent::start (juce::Image from, std::function<juce::Image()> drawIncoming, int dx, int dy, double nowMs)
{
    oldSnapshot = std::move (from);
    newSnapshot = {};
    incoming = std::move (drawIncoming);
    directionX = dx;
    directionY = dy;
    progress = 0.0f;
    startMs = nowMs;
    sliding = true;
    painted = false;
}

void PageSlideComponent::takeIncoming()
{
    if (painted && incoming != nullptr && ! newSnapshot.isValid())
        newSnapshot = std::exchange (incoming, nullptr)();
}

void PageSlideComponent::finish()
{
    setVisible (false);
    oldSnapshot = {};
    newSnapshot = {};
    incoming = nullptr;
    sliding = false;
}

void PageSlideComponent::paintSlide (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    // The share of the offset still to go: 1 at progress 0, and 0.0625 at 0.5, which for a width
    // of 800 and directionX 1 leaves 50 pixels.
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
    // At progress 0 with an offset of one full width the new page lies just outside, so this
    // returns before the callable has to draw it.
    if (! moving.intersects (juce::Rectangle<int> (0, 0, w, h)))
        return;
    if (! newSnapshot.isValid() && incoming != nullptr)
        newSnapshot = std::exchange (incoming, nullptr)();
    if (newSnapshot.isValid())
        g.drawImageAt (newSnapshot, dx, dy);
}

void PageSlideComponent::paint (juce::Graphics& g)
{
    paintSlide (g);
    if (onPaintOverlay)
        onPaintOverlay (g);
    painted = true;
}
