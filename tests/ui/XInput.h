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
// Gives `window`'s top-level X window the input focus, then types `keys` (xdotool key names) into it.
// Without a window manager the server's focus follows the pointer, so a key sent without this goes
// wherever the pointer happens to be.
bool key (const juce::Component& window, const juce::String& keys);

// Hands the X events that Xlib has already read off the connection to the framework: it sleeps until
// the socket is readable, so on a quiet display an event read inside another call's round trip
// (painting, a pointer query) would wait for the next one. `pump` calls it between slices.
void dispatchQueuedXEvents();

// Runs the message loop for `ms` milliseconds.
void pump (int ms);
// Runs the message loop until `done` answers true or `timeoutMs` pass; the answer.
bool pumpUntil (const std::function<bool()>& done, int timeoutMs);
} // namespace xinput
