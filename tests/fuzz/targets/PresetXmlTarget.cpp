#include "FuzzTarget.h"

#include "processor/PluginProcessor.h"
#include "processor/StateChunk.h"
#include "processor/XmlDepthCheck.h"
#include "ui/editor/PresetStore.h"

#include <algorithm>
#include <cmath>

namespace
{
// Preset or state XML text through the reader, the value guards, the migrations and the layout
// defaults: every parameter must come out with one finite value.
class PresetXmlTarget : public korvex::fuzz::Target
{
public:
    void run (const std::uint8_t* data, size_t size) override
    {
        // A preset file is read as UTF-8 text; anything else is not a preset (and JUCE asserts on it).
        const auto* text = reinterpret_cast<const char*> (data);
        if (! juce::CharPointer_UTF8::isValidString (text, static_cast<int> (size)))
            return;
        const auto utf8 = juce::String::fromUTF8 (text, static_cast<int> (size));
        checkDepthWalk (utf8);
        // The editor's preset reader: the same guards, then only PARAM children and the name.
        auto preset = korvex::presets::presetTreeFromText (utf8);
        // Read from a file, the same bytes give the same preset (a leading byte-order mark is skipped).
        const bool bom = size >= 3 && data[0] == 0xef && data[1] == 0xbb && data[2] == 0xbf;
        if (! bom && size > 0 && file.getFile().replaceWithData (data, size))
            if (! korvex::presets::readPresetFile (file.getFile()).isEquivalentTo (preset))
                korvex::fuzz::fail ("a preset file reads differently from its text");
        if (preset.isValid())
        {
            for (int i = 0; i < preset.getNumProperties(); ++i)
                if (preset.getPropertyName (i).toString() != korvex::presets::nameAttribute)
                    korvex::fuzz::fail ("a preset kept a root property other than its name");
            for (const auto& child : preset)
                if (! child.hasType ("PARAM"))
                    korvex::fuzz::fail ("a preset kept a child that is not a PARAM");
            migrateParameterTree (preset, processor.apvts);
            checkEveryParameter (preset);
        }

        auto xml = parseStateXml (utf8);
        if (xml == nullptr)
            return;
        if (depthOf (*xml) > 16)
            korvex::fuzz::fail ("a parsed document nests deeper than the reader allows");
        auto tree = juce::ValueTree::fromXml (*xml);
        if (! tree.isValid())
            return;
        migrateParameterTree (tree, processor.apvts);
        checkEveryParameter (tree);
    }

private:
    // Where JUCE's parser is safe to run directly (short, no document type, no processing
    // instruction after the start, no "&#x" that can run off the end, no entity that reads as
    // elements): what the depth walk accepts, the parser parses within the depth; what the parser
    // parses within the depth without a single error, the walk accepts. (It refuses a document at
    // its first error, where the parser notes it, reads on and may clear it at a later, milder one.)
    static void checkDepthWalk (const juce::String& text)
    {
        if (text.length() > 2000 || text.containsIgnoreCase ("<!DOCTYPE") || text.indexOf (1, "<?") >= 0
            || text.containsIgnoreCase ("&#x") || text.contains ("&<"))
            return;
        juce::XmlDocument document (text);
        const auto parsed = document.getDocumentElement();
        const bool within = parsed != nullptr && depthOf (*parsed) <= 16;
        const bool walked = xmlParsesWithinDepth (text, 16);
        if (walked && ! within)
            korvex::fuzz::fail ("the depth walk accepts what the parser refuses or nests deeper");
        if (within && document.getLastParseError().isEmpty() && ! walked)
            korvex::fuzz::fail ("the depth walk refuses a document the parser reads without an error");
    }

    static int depthOf (const juce::XmlElement& element)
    {
        int deepest = 0;
        for (const auto* child : element.getChildIterator())
            if (! child->isTextElement())
                deepest = std::max (deepest, depthOf (*child));
        return deepest + 1;
    }

    void checkEveryParameter (const juce::ValueTree& tree)
    {
        for (auto* p : processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            {
                const auto child = tree.getChildWithProperty ("id", ranged->getParameterID());
                if (! child.isValid())
                    korvex::fuzz::fail ("a parameter is missing after the layout defaults");
                const auto value = child.getProperty ("value");
                if (! std::isfinite (static_cast<double> (value)))
                    korvex::fuzz::fail ("a parameter value is not finite after the guards");
            }
    }

    KorvexAudioProcessor processor;
    juce::TemporaryFile file { ".preset" };
};
} // namespace

KORVEX_FUZZ_TARGET (presetXml, { "preset_xml", [] { return std::make_unique<PresetXmlTarget>(); },
                                 { "<PARAMS", "</PARAMS>", "<PARAM id=\"", "\" value=\"", "\"/>", "<MidiMappings>", "<?xml version=\"1.0\"?>",
                                   "<!DOCTYPE", "<!ENTITY", "nan", "inf", "1e39", "0x10", "pedalChain", "ampBoost", "transposeon",
                                   "fx1On", "p1On", "<PEDALS", "<EFFECTS", "&lt;", "&#x41;", "<![CDATA[" }, {} });
