#pragma once

namespace juce
{
class Component;
}

// JUCE's Linux windows tick a repaint timer at the display's refresh rate, and at 100 Hz for a display
// that reports none (virtual and remote displays: Xvfb, VNC). The editor draws at most every 33 ms,
// so such displays get that rate. Displays that report a rate keep it. Message thread.
// Returns true when a display was given the rate.
bool limitUnreportedDisplayRefreshRates();

// A window made before the rate was given keeps its timer until the window system reports a new
// size: this resizes the window by one pixel and back, once it shows.
void refreshWindowRepaintRate (juce::Component& window);

// The rate given to displays that report none.
constexpr double unreportedDisplayRefreshHz = 30.0;
