#if defined(__linux__) || defined(__FreeBSD__)
 #define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1 // the window system's connection, for the flush below
#endif
#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/editor/DisplayRefresh.h"

bool limitUnreportedDisplayRefreshRates()
{
    // Desktop hands out its display list as const; the list itself is an ordinary member of it.
    auto& displays = const_cast<juce::Displays&> (juce::Desktop::getInstance().getDisplays());
    bool changed = false;
    for (auto& display : displays.displays)
        if (display.verticalFrequencyHz.value_or (0.0) < 1.0)
        {
            display.verticalFrequencyHz = unreportedDisplayRefreshHz;
            changed = true;
        }
    return changed;
}

void refreshWindowRepaintRate (juce::Component& window)
{
    if (auto* peer = window.getPeer())
    {
        const auto bounds = peer->getBounds();
        peer->setBounds (bounds.withWidth (bounds.getWidth() + 1), false);
        peer->setBounds (bounds, false);
       #if JUCE_LINUX || JUCE_BSD
        // Sent now, not read back: the window system's answer must arrive as new input on the
        // connection, which the event loop waits for. A round trip would take it into Xlib's queue
        // unseen, and an idle program might hold the requests until its next event.
        if (auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating())
        {
            juce::XWindowSystemUtilities::ScopedXLock lock;
            juce::X11Symbols::getInstance()->xFlush (windowSystem->getDisplay());
        }
       #endif
    }
}

RepaintRateFollower::~RepaintRateFollower()
{
    detach();
}

void RepaintRateFollower::check (juce::Component& window)
{
    if (! pending)
        return;
    auto* current = window.getPeer();
    if (current == nullptr)
        return;
    const double now = juce::Time::getMillisecondCounterHiRes();
    if (current != peer)
    {
        detach();
        peer = current;
        peer->addVBlankListener (this);
        ticks = 0;
        lastCheckMs = now;
        ++nudges;
        refreshWindowRepaintRate (window);
        return;
    }

    const double seconds = (now - lastCheckMs) / 1000.0;
    if (seconds < 0.02)
        return;
    const double rate = ticks / seconds;
    ticks = 0;
    lastCheckMs = now;
    if (rate > 1.5 * unreportedDisplayRefreshHz)
    {
        calmChecks = 0;
        if (nudges++ >= maxNudges)
            finish();
        else
            refreshWindowRepaintRate (window);
    }
    else if (++calmChecks >= 3)
    {
        finish();
    }
}

void RepaintRateFollower::finish()
{
    pending = false;
    detach();
}

void RepaintRateFollower::detach()
{
    if (peer != nullptr && juce::ComponentPeer::isValidPeer (peer))
        peer->removeVBlankListener (this);
    peer = nullptr;
}
