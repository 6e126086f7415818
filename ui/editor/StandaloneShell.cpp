/*
 * Functions that need the standalone holder look it up on every call instead of caching it, and a
 * null result becomes a plain false.
 */
#include "ui/editor/StandaloneShell.h"

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

namespace korvex::standalone
{
bool isStandalone()
{
    return juce::StandalonePluginHolder::getInstance() != nullptr;
}

bool isApplication()
{
    return juce::JUCEApplicationBase::getInstance() != nullptr;
}

bool shouldForceInputMute (const juce::PropertySet* savedSettings)
{
    // Only the key's presence counts: a saved false and a saved true both return false here. Null
    // settings count as a first start.
    return savedSettings == nullptr || ! savedSettings->containsKey ("shouldMuteInput");
}

bool applyStartupInputMute()
{
    auto* holder = juce::StandalonePluginHolder::getInstance();
    // The null test must stay first, because the second operand dereferences holder.
    if (holder == nullptr || ! shouldForceInputMute (holder->settings.get()))
        return false;
    holder->getMuteInputValue().setValue (true);
    return true;
}

bool isInputMuted()
{
    auto* holder = juce::StandalonePluginHolder::getInstance();
    return holder != nullptr && static_cast<bool> (holder->getMuteInputValue().getValue());
}

bool openSettingsDialog()
{
    auto* holder = juce::StandalonePluginHolder::getInstance();
    if (holder == nullptr)
        return false;
    holder->showAudioSettingsDialog();
    return true;
}
} // namespace korvex::standalone
