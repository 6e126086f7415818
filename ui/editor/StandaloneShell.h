#pragma once

#include <JuceHeader.h>

// What the editor does only inside the framework's standalone program: the holder's input mute,
// its audio/MIDI settings dialog and the window's own "Options" button. Every call does nothing
// (or answers false) in a plug-in.
namespace korvex::standalone
{
// The framework's standalone holder exists (false in both plug-ins).
bool isStandalone();
// An application object exists (the standalone program).
bool isApplication();

// The framework mutes the input on a first start (no saved choice) against feedback through a
// laptop's speakers and microphone; a choice the user saved is honoured on later starts.
bool shouldForceInputMute (const juce::PropertySet* savedSettings);
// Applies that rule to the holder; true when it muted the input.
bool applyStartupInputMute();
bool isInputMuted();

// Opens the holder's audio/MIDI settings dialog (asynchronously); false when there is no holder.
bool openSettingsDialog();
} // namespace korvex::standalone
