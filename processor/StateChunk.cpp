#include "processor/StateChunk.h"

#include "processor/XmlDepthCheck.h"

#include <cmath>
#include <locale>
#include <optional>
#include <sstream>

namespace
{
constexpr int maxXmlBytes = 16 * 1024 * 1024;
constexpr int maxNesting = 16;

// Where the document element starts: after the declaration, other processing instructions,
// comments and the document type. -1 when there is none.
int documentElementStart (const juce::String& text)
{
    for (int i = text.indexOfChar ('<'); i >= 0; i = text.indexOfChar (i + 1, '<'))
    {
        int end = -2;
        if (text[i + 1] == '?')
            end = text.indexOf (i, "?>");
        else if (text.substring (i, i + 4) == "<!--")
            end = text.indexOf (i, "-->");
        else if (text[i + 1] == '!')
            end = text.indexOfChar (i, '>');
        if (end == -2)
            return i;
        if (end < 0)
            return -1;
        i = end;
    }
    return -1;
}

// JUCE keeps a repeated attribute twice, and a value tree made from it then holds two properties of
// one name that readers and writers disagree about: keep the first, as readers see it.
void dropRepeatedAttributes (juce::XmlElement& element)
{
    juce::StringArray names, values;
    for (int i = 0; i < element.getNumAttributes(); ++i)
        if (! names.contains (element.getAttributeName (i)))
        {
            names.add (element.getAttributeName (i));
            values.add (element.getAttributeValue (i));
        }
    if (names.size() != element.getNumAttributes())
    {
        element.removeAllAttributes();
        for (int i = 0; i < names.size(); ++i)
            element.setAttribute (names[i], values[i]);
    }
    for (auto* child : element.getChildIterator())
        dropRepeatedAttributes (*child);
}

// The value as a finite number, or nothing. Text is read here, not by JUCE's reader, whose exponent
// overflows on a long run of digits ("1e-99999999999").
std::optional<double> finiteNumber (const juce::var& v)
{
    if (v.isDouble() || v.isInt() || v.isInt64() || v.isBool())
    {
        const auto d = static_cast<double> (v);
        return std::isfinite (d) ? std::optional<double> (d) : std::nullopt;
    }
    const auto text = v.toString().trim();
    if (text.isEmpty() || text.length() > 64 || ! text.containsOnly ("0123456789+-.eE"))
        return std::nullopt;
    std::istringstream in (text.toStdString());
    in.imbue (std::locale::classic());
    double d = 0.0;
    char rest = 0;
    if (! (in >> d) || (in >> rest) || ! std::isfinite (d))
        return std::nullopt;
    return d;
}
} // namespace

std::unique_ptr<juce::XmlElement> parseStateXml (const juce::String& text)
{
    if (text.length() > maxXmlBytes || text.containsIgnoreCase ("<!DOCTYPE") || text.containsIgnoreCase ("<!ENTITY"))
        return {};
    // JUCE's parser can loop for ever on a processing instruction inside the document element; a
    // literal "<?" is never valid there anyway.
    if (const int root = documentElementStart (text); root >= 0 && text.indexOf (root, "<?") >= 0)
        return {};
    if (! xmlParsesWithinDepth (text, maxNesting))
        return {};
    auto xml = juce::parseXML (text);
    if (xml != nullptr)
        dropRepeatedAttributes (*xml);
    return xml;
}

juce::ValueTree readStateChunk (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8)
        return {};

    const auto* bytes = static_cast<const char*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != 0x21324356)
        return {};

    const auto length = static_cast<int> (juce::ByteOrder::littleEndianInt (bytes + 4));
    if (length <= 0)
        return {};

    const int available = juce::jmin (length, sizeInBytes - 8);
    if (available > maxXmlBytes)
        return {};

    const auto textBytes = static_cast<int> (strnlen (bytes + 8, static_cast<size_t> (available)));
    if (! juce::CharPointer_UTF8::isValidString (bytes + 8, textBytes))
        return {};
    const auto text = juce::String::fromUTF8 (bytes + 8, textBytes);
    if (auto xml = parseStateXml (text))
        return juce::ValueTree::fromXml (*xml);
    return {};
}

void sanitiseParameterTree (juce::ValueTree& tree)
{
    juce::StringArray seen;
    for (int i = 0; i < tree.getNumChildren();)
    {
        auto child = tree.getChild (i);
        if (! child.hasType ("PARAM"))
        {
            // The parameter state binds an id to the first child carrying it, whatever its type.
            if (child.hasProperty ("id"))
                tree.removeChild (i, nullptr);
            else
                ++i;
            continue;
        }
        const auto id = child.getProperty ("id").toString();
        if (seen.contains (id))
        {
            tree.removeChild (i, nullptr);
            continue;
        }
        seen.add (id);
        if (child.hasProperty ("value"))
        {
            // Text is replaced by the number read, so no other reader parses it again.
            const auto original = child.getProperty ("value");
            if (const auto value = finiteNumber (original))
            {
                if (original.isString())
                    child.setProperty ("value", *value, nullptr);
            }
            else
            {
                child.removeProperty ("value", nullptr);
            }
        }
        ++i;
    }
}

void addLayoutDefaults (juce::ValueTree& tree, juce::AudioProcessorValueTreeState& state)
{
    for (auto* p : state.processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        if (ranged == nullptr)
            continue;

        const auto id = ranged->getParameterID();
        auto child = tree.getChildWithProperty ("id", id);
        if (! child.isValid() || ! child.hasType ("PARAM"))
        {
            child = juce::ValueTree ("PARAM");
            child.setProperty ("id", id, nullptr);
            tree.appendChild (child, nullptr);
        }
        if (! child.hasProperty ("value"))
            child.setProperty ("value", ranged->convertFrom0to1 (ranged->getDefaultValue()), nullptr);
    }
}
