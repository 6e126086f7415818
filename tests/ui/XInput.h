#pragma once

#include <JuceHeader.h>

// Real X input through xdotool (the display is the process's DISPLAY), the message loop pumped
// while it runs so the editor sees the events as they come.
namespace xinput
{
bool run (const juce::StringArray& xdotoolArguments);
bool moveTo (juce::Point<int> screen);
bool press (int button);
bool release (int button);
bool click (int button);

// Runs the message loop for `ms` milliseconds.
void pump (int ms);
// Runs the message loop until `done` answers true or `timeoutMs` pass; the answer.
bool pumpUntil (const std::function<bool()>& done, int timeoutMs);
} // namespace xinput
