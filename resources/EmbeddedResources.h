#pragma once

#include "resources/AssetArchive.h"
#include "resources/LegacyAssetHandles.h"

// The process's main asset archive, built on first use.
AssetArchive& getAssetArchive();

// The main archive's entry of exactly that path ("extras/clean/dot_on.png"); an empty block when
// it is missing. The reference stays valid and unchanged until process exit. Any thread.
const juce::MemoryBlock& getAssetArchiveEntry (const juce::String& name);

// The skin archive's entry of exactly that path ("Chorus/device.json"), or null. A returned pointer
// stays valid until process exit. Any thread.
const juce::MemoryBlock* getSkinArchiveEntry (const juce::String& name);

// The legacy table's handle and size for an exact resource name ("IR_png"); null and 0 otherwise.
const char* findEmbeddedResource (const char* resourceName, int& size);
