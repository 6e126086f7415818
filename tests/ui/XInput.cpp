/*
 * Simulates pointer and keyboard input by running xdotool as a child process while the JUCE
 * message loop keeps turning. The pointer and key helpers build an argument list for run, which
 * waits through pumpUntil, and that advances in slices of pump. Since waiting dispatches messages,
 * component callbacks can run inside these calls.
 */
#include "XInput.h"

#include <cstdio>

namespace xinput
{
void pump (int ms)
{
    // A negative ms counts as zero, which still dispatches the queued X events once before
    // returning.
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (juce::jmax (0, ms));
    for (;;)
    {
        dispatchQueuedXEvents();
        const auto now = juce::Time::getMillisecondCounter();
        if (now >= end)
            return;
        // Slices of at most 10 ms bring the loop back to the queued X events; 25 ms take about
        // three slices of 10, 10 and 5.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (static_cast<int> (juce::jmin<juce::uint32> (end - now, 10)));
    }
}

bool pumpUntil (const std::function<bool()>& done, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);
    // The condition is tested before the deadline, so one that already holds succeeds even with a
    // zero timeout.
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return false;
        pump (20);
    }
    return true;
}

bool run (const juce::StringArray& xdotoolArguments)
{
    juce::StringArray command ("xdotool");
    command.addArray (xdotoolArguments);
    juce::ChildProcess child;
    // With no stream flags the child's output is not captured, so it cannot block on a pipe nobody
    // reads.
    if (! child.start (command, 0))
        return false;
    if (! pumpUntil ([&child] { return ! child.isRunning(); }, 5000))
    {
        child.kill();
        std::printf ("[ info ] xdotool %s: no answer in 5 s\n", xdotoolArguments.joinIntoString (" ").toRawUTF8());
        return false;
    }
    pump (30); // let the server's events reach the editor
    const auto code = child.getExitCode();
    if (code != 0)
        std::printf ("[ info ] xdotool %s: exit code %u\n", xdotoolArguments.joinIntoString (" ").toRawUTF8(), code);
    return code == 0;
}

bool moveTo (juce::Point<int> screen)
{
    // xdotool reads a negative number as an option; the pointer stops at the screen's edge anyway.
    const juce::Point<int> target (juce::jmax (0, screen.x), juce::jmax (0, screen.y));
    // With --sync it would wait for a movement that never comes.
    if (juce::Desktop::getMousePosition() == target)
        return true;
    return run ({ "mousemove", "--sync", juce::String (target.x), juce::String (target.y) });
}

bool press (int button)
{
    return run ({ "mousedown", juce::String (button) });
}

bool release (int button)
{
    return run ({ "mouseup", juce::String (button) });
}

bool click (int button)
{
    return run ({ "click", juce::String (button) });
}

bool key (const juce::Component& window, const juce::String& keys)
{
    auto* peer = window.getTopLevelComponent()->getPeer();
    if (peer == nullptr)
        return false;
    const auto id = juce::String (static_cast<juce::int64> (reinterpret_cast<juce::pointer_sized_int> (peer->getNativeHandle())));
    if (! run ({ "windowfocus", "--sync", id }))
        return false;
    // The peer learns of the focus change through an event, so the loop has to run until it
    // arrives.
    pumpUntil ([peer] { return peer->isFocused(); }, 3000);
    juce::StringArray command { "key" };
    // Names separated by spaces become separate arguments, so "ctrl+a Delete" presses two keys in
    // turn.
    command.addTokens (keys, " ", "");
    return run (command);
}
} // namespace xinput
