/*
 * Builds the plain-data description of what an AAX host registers for a processor. The describe
 * overload without arguments creates a temporary processor and hands it to the other one, which
 * tries main input and output layouts against the processor's own bus check and has makeComponent
 * fill a Component for each accepted pair. The identifiers of a component come from the positions
 * of its two layouts in orderedChannelLayouts, so the list's order and pluginIdentifier together
 * decide them. Apart from that constant list, built on first use, nothing is kept between calls.
 */
#include "deliverables/AaxDescription.h"

#include <cstring>

namespace korvex::aax
{
// Reads four characters at most, so a longer text is cut. "ab" gives 0x61620000.
FourCharCode fourCharCode (const char* text) noexcept
{
    FourCharCode code = 0;
    bool ended = false;
    for (int i = 0; i < 4; ++i)
    {
        // The short circuit stops reading text once its terminator was seen, so a short text isn't
        // read past its end.
        ended = ended || text[i] == 0;
        // Without the unsigned char cast a character above 0x7F could sign-extend and overwrite
        // the bytes already packed.
        code = (code << 8) | (ended ? 0u : static_cast<unsigned char> (text[i]));
    }
    return code;
}

juce::String fourCharText (FourCharCode code)
{
    const char text[5] { static_cast<char> (code >> 24), static_cast<char> (code >> 16), static_cast<char> (code >> 8),
                         static_cast<char> (code), 0 };
    // Four is an upper limit: a zero byte ends the text sooner, so a code padded by fourCharCode
    // comes back as the shorter text.
    return juce::String (text, 4);
}

const std::vector<juce::AudioChannelSet>& orderedChannelLayouts()
{
    using S = juce::AudioChannelSet;
    // Positions count from 0: disabled is 0, mono 1, stereo 2, third-order ambisonics 18. An entry
    // inserted in the middle would change the identifiers of the layouts after it.
    static const std::vector<S> layouts {
        S::disabled(),          S::mono(),
        S::stereo(),            S::createLCR(),
        S::createLCRS(),        S::quadraphonic(),
        S::create5point0(),     S::create5point1(),
        S::create6point0(),     S::create6point1(),
        S::create7point0(),     S::create7point1(),
        S::create7point0SDDS(), S::create7point1SDDS(),
        S::create7point0point2(), S::create7point1point2(),
        S::ambisonic (1),       S::ambisonic (2),
        S::ambisonic (3),
    };
    return layouts;
}

int layoutPosition (const juce::AudioChannelSet& layout)
{
    const auto& layouts = orderedChannelLayouts();
    const auto it = std::find (layouts.begin(), layouts.end(), layout);
    return it == layouts.end() ? -1 : static_cast<int> (it - layouts.begin());
}

std::vector<juce::AudioChannelSet> stemFormats()
{
    const auto& layouts = orderedChannelLayouts();
    // Starts at position 1 to leave out "disabled", so that entry has to stay first in the list.
    return { layouts.begin() + 1, layouts.end() };
}

namespace
{
// Moves one character along identifierAlphabet: 'a' by 2 gives 'c', while '9' by 1 runs off the
// end and stays '9'.
unsigned char advanced (unsigned char c, int steps)
{
    const auto length = static_cast<int> (std::strlen (identifierAlphabet));
    // strchr also matches the terminator, so a zero character has to be kept away from it.
    const char* found = c != 0 ? std::strchr (identifierAlphabet, c) : nullptr;
    if (found == nullptr)
        return c;
    const auto position = static_cast<int> (found - identifierAlphabet) + steps;
    return position >= 0 && position < length ? static_cast<unsigned char> (identifierAlphabet[position]) : c;
}
} // namespace

// Mono in (1) and stereo out (2) turn "jcaa" into "jcbc". The upper two characters are masked
// through unchanged, which keeps the native and AudioSuite identifiers apart.
FourCharCode pluginIdentifier (FourCharCode base, int inputPosition, int outputPosition) noexcept
{
    const auto third = advanced (static_cast<unsigned char> (base >> 8), inputPosition);
    const auto fourth = advanced (static_cast<unsigned char> (base), outputPosition);
    return (base & 0xFFFF0000u) | (static_cast<FourCharCode> (third) << 8) | fourth;
}

std::uint32_t versionWord (const juce::String& dottedVersion)
{
    const auto parts = juce::StringArray::fromTokens (dottedVersion, ".", {});
    // A missing part reads as 0 and each part is limited to its field, so none spills into its
    // neighbour: "1.2" gives 0x00010200, and a patch of 300 becomes 255.
    const auto part = [&] (int i, int limit) { return static_cast<std::uint32_t> (juce::jlimit (0, limit, parts[i].getIntValue())); };
    return (part (0, 0x7FFF) << 16) | (part (1, 255) << 8) | part (2, 255);
}

ProductIdentity ProductIdentity::fromBuild()
{
    ProductIdentity identity;
    identity.name = JucePlugin_Name;
    identity.description = JucePlugin_Desc;
    identity.manufacturer = JucePlugin_Manufacturer;
    identity.effectIdentifier = JUCE_STRINGIFY (JucePlugin_AAXIdentifier);
    identity.version = JucePlugin_VersionString;
    identity.manufacturerCode = static_cast<FourCharCode> (JucePlugin_AAXManufacturerCode);
    identity.productCode = static_cast<FourCharCode> (JucePlugin_AAXProductId);
    identity.category = static_cast<std::uint32_t> (JucePlugin_AAXCategory);
    // The build flags say "disable" while the fields say "allowed", hence the negations here and
    // below.
    identity.bypassSupported = ! JucePlugin_AAXDisableBypass;
    identity.multiMonoAllowed = ! JucePlugin_AAXDisableMultiMono;
    return identity;
}

namespace
{
// One bit for each of the sixteen MIDI channels.
constexpr std::uint32_t allMidiChannels = 0xFFFF;

// Expects in and out to be set already as the main buses of layout, from which only the buses
// after the main ones are read here.
Component makeComponent (const juce::AudioProcessor& processor, const ProductIdentity& identity,
                         const juce::AudioProcessor::BusesLayout& layout, const juce::AudioChannelSet& in,
                         const juce::AudioChannelSet& out)
{
    Component c;
    c.manufacturerId = identity.manufacturerCode;
    c.productId = identity.productCode;
    c.bypassSupported = identity.bypassSupported;
    c.inputStem = in;
    c.outputStem = out;
    // The host is asked for an editor only when the processor has none of its own.
    c.hostEditorRequested = ! processor.hasEditor();
    c.nativeId = pluginIdentifier (nativeIdentifierBase, layoutPosition (in), layoutPosition (out));
    c.audioSuiteId = pluginIdentifier (audioSuiteIdentifierBase, layoutPosition (in), layoutPosition (out));
    c.multiMonoAllowed = identity.multiMonoAllowed;
    c.observesTransport = true;
    c.sideChainInput = layout.inputBuses.size() > 1;
    // Bus 0 is the main output, already stored as outputStem. The further ones are added in bus
    // order.
    for (int bus = 1; bus < layout.outputBuses.size(); ++bus)
        c.auxOutputStems.push_back (layout.outputBuses.getReference (bus));
    if (processor.acceptsMidi())
        c.midiInput = MidiNode { identity.name, allMidiChannels };
    if (processor.producesMidi())
        c.midiOutput = MidiNode { identity.name + " Out", allMidiChannels };
    return c;
}
} // namespace

Collection describe (const juce::AudioProcessor& processor, const ProductIdentity& identity)
{
    Collection collection;
    collection.effectIdentifier = identity.effectIdentifier;
    collection.manufacturerName = identity.manufacturer;
    collection.packageNames = { identity.description, identity.name };
    collection.packageVersion = versionWord (identity.version);

    auto& effect = collection.effect;
    effect.names.add (identity.name);
    effect.names.addArray (processor.getAlternateDisplayNames());
    // Drops an alternate name equal to the product name, comparing case, and keeps the first
    // occurrence, so the product name stays in front.
    effect.names.removeDuplicates (false);
    effect.category = identity.category;
    effect.procedures = { Procedure::editorFactory, Procedure::effectParametersFactory };

    // A processor without a main bus on one side offers only "disabled" there.
    const bool hasInput = processor.getBusCount (true) > 0, hasOutput = processor.getBusCount (false) > 0;
    const auto formats = stemFormats();
    const std::vector<juce::AudioChannelSet> none { juce::AudioChannelSet::disabled() };
    // A working copy: the loops overwrite only its main buses, so side-chain and auxiliary buses
    // are checked with the processor's current layout.
    auto layout = processor.getBusesLayout();
    for (const auto& in : hasInput ? formats : none)
        for (const auto& out : hasOutput ? formats : none)
        {
            // Bus 0 may be written only where it exists, so a side without buses is left alone.
            if (hasInput)
                layout.getChannelSet (true, 0) = in;
            if (hasOutput)
                layout.getChannelSet (false, 0) = out;
            if (processor.checkBusesLayoutSupported (layout))
                effect.components.push_back (makeComponent (processor, identity, layout, in, out));
        }
    return collection;
}

Collection describe()
{
    const std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    // Without a processor the result is an empty collection with no components.
    if (processor == nullptr)
        return {};
    return describe (*processor, ProductIdentity::fromBuild());
}
} // namespace korvex::aax
