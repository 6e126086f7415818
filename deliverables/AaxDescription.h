#pragma once

#include <JuceHeader.h>

#include <cstdint>
#include <optional>
#include <vector>

// What the AAX deliverable registers with a host, worked out from the processor and the product identity
// as plain data. Only the adapter that hands it to the host's collection needs the AAX SDK.
namespace korvex::aax
{
using FourCharCode = std::uint32_t;

// Packs four characters, the first in the highest byte (a shorter text is padded with zero bytes).
FourCharCode fourCharCode (const char* text) noexcept;
juce::String fourCharText (FourCharCode code);

// The framework's ordered channel layouts (disabled, mono, stereo, then the multichannel ones). A layout's
// position here advances the identifier characters, so the order is fixed for good.
const std::vector<juce::AudioChannelSet>& orderedChannelLayouts();
int layoutPosition (const juce::AudioChannelSet& layout); // -1 when not listed

// The stem formats offered to the processor's bus-layout check: every ordered layout but "disabled".
std::vector<juce::AudioChannelSet> stemFormats();

inline constexpr const char* identifierAlphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
inline constexpr FourCharCode nativeIdentifierBase = 0x6A636161;     // "jcaa"
inline constexpr FourCharCode audioSuiteIdentifierBase = 0x6A796161; // "jyaa"

// The third character advanced by inputPosition and the fourth by outputPosition in identifierAlphabet;
// a character whose advanced position falls outside the alphabet stays as it is.
FourCharCode pluginIdentifier (FourCharCode base, int inputPosition, int outputPosition) noexcept;

// "major.minor.patch": major in bits 16 and up, minor in bits 8 to 15, patch in bits 0 to 7.
std::uint32_t versionWord (const juce::String& dottedVersion);

// The product identity as the build configured it (the same values the VST3 wrapper registers).
struct ProductIdentity
{
    juce::String name, description, manufacturer, effectIdentifier, version;
    FourCharCode manufacturerCode = 0, productCode = 0;
    std::uint32_t category = 0;
    bool bypassSupported = true, multiMonoAllowed = true;

    static ProductIdentity fromBuild();
};

struct MidiNode
{
    juce::String name;
    std::uint32_t channelMask = 0;
};

enum class Procedure
{
    editorFactory,
    effectParametersFactory
};

// One per supported main-bus channel configuration.
struct Component
{
    FourCharCode manufacturerId = 0, productId = 0;
    bool bypassSupported = false;
    juce::AudioChannelSet inputStem, outputStem;
    bool hostEditorRequested = false;
    FourCharCode nativeId = 0, audioSuiteId = 0;
    bool multiMonoAllowed = false;
    bool observesTransport = false;
    bool sideChainInput = false;
    std::vector<juce::AudioChannelSet> auxOutputStems;
    std::optional<MidiNode> midiInput, midiOutput;
};

struct EffectDescriptor
{
    juce::StringArray names;
    std::uint32_t category = 0;
    std::vector<Procedure> procedures;
    std::vector<Component> components;
};

// The collection, its items in the order they are registered.
struct Collection
{
    juce::String effectIdentifier;
    juce::String manufacturerName;
    juce::StringArray packageNames;
    std::uint32_t packageVersion = 0;
    EffectDescriptor effect;
};

Collection describe (const juce::AudioProcessor& processor, const ProductIdentity& identity);

// Asks a temporary processor from the plug-in creation function, as the host's description call does.
Collection describe();
} // namespace korvex::aax
