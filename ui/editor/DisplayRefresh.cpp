#include "ui/editor/DisplayRefresh.h"

#include <JuceHeader.h>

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
    }
}
