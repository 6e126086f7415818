#pragma once

#include <JuceHeader.h>

// The skinned panels' assets: names such as "SCREAM/base.png" resolve to the skin archive's entry of
// that name when it has one, else to the main archive's "revision/" entry. Message thread.
namespace QarnRevision
{
// The asset's bytes; an empty block when neither archive has it. Valid until process exit.
const juce::MemoryBlock& loadRevisionAsset (const juce::String& name);
// The art kit's path of the asset ("skin:Chorus/base.png" or "revision/SCREAM/base.png").
juce::String revisionArtPath (const juce::String& name);
// The decoded image, shared by every caller (copy it before drawing onto it); null when missing or
// not decodable. Waits for a background decode of it.
juce::Image loadRevisionImage (const juce::String& name);

// The Delay and Reverb screens' seven-segment face, made once per process; null when the embedded
// font can't be read.
juce::Typeface::Ptr createScreenTypeface();
} // namespace QarnRevision
