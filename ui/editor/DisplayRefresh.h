#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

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

// Nudges a window (refreshWindowRepaintRate) until its repaint ticks slow down to the given rate. The
// window system's answer to one nudge can be read along with the reply to another request and then
// wait unseen in the client's queue while the program idles, so one nudge is not always enough.
// Message thread.
class RepaintRateFollower : private juce::ComponentPeer::VBlankListener
{
public:
    RepaintRateFollower() = default;
    ~RepaintRateFollower() override;

    void start() { pending = true; }
    bool isPending() const { return pending; }
    // From a timer, while the window shows: measures the ticks since the last call and nudges again
    // while they run fast, up to `maxNudges`.
    void check (juce::Component& window);

    static constexpr int maxNudges = 30;

private:
    void onVBlank() override { ++ticks; }
    void finish();
    void detach();

    juce::ComponentPeer* peer = nullptr;
    double lastCheckMs = 0.0;
    int ticks = 0, nudges = 0, calmChecks = 0;
    bool pending = false;

    JUCE_DECLARE_NON_COPYABLE (RepaintRateFollower)
};
