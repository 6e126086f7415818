#include "XInput.h"

namespace xinput
{
void pump (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

bool pumpUntil (const std::function<bool()>& done, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);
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
    if (! child.start (command, 0))
        return false;
    if (! pumpUntil ([&child] { return ! child.isRunning(); }, 5000))
    {
        child.kill();
        return false;
    }
    pump (30); // let the server's events reach the editor
    return child.getExitCode() == 0;
}

bool moveTo (juce::Point<int> screen)
{
    // xdotool reads a negative number as an option; the pointer stops at the screen's edge anyway.
    return run ({ "mousemove", "--sync", juce::String (juce::jmax (0, screen.x)), juce::String (juce::jmax (0, screen.y)) });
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
    pumpUntil ([peer] { return peer->isFocused(); }, 3000);
    juce::StringArray command { "key" };
    command.addTokens (keys, " ", "");
    return run (command);
}
} // namespace xinput
