/*
 * Reads a JSON array of named rectangles into a table and answers lookups by name with a linear
 * search in file order, so the first of several matches wins. The embedded file and raw bytes both
 * pass through loadText, which replaces the whole table. The lookups return pointers into that
 * table, so a pointer must not be kept across another load.
 */
#include "ui/editor/LegacyLayout.h"

#include "ui/editor/ArtImages.h"
#include "ui/editor/CheckedJson.h"

void LegacyLayout::load (const juce::MemoryBlock& jsonBytes)
{
    // The length is passed explicitly, so the bytes need no terminating zero.
    loadText (juce::String::fromUTF8 (static_cast<const char*> (jsonBytes.getData()), static_cast<int> (jsonBytes.getSize())));
}

void LegacyLayout::loadText (const juce::String& jsonText)
{
    // Cleared before parsing, so text that is not an array leaves no elements of the previous
    // layout behind.
    elements.clear();
    const auto parsed = korvex::json::parse (jsonText, "layout description");
    const auto* array = parsed.getArray();
    if (array == nullptr)
        return;

    elements.reserve (static_cast<size_t> (array->size()));
    for (const auto& item : *array)
    {
        auto* object = item.getDynamicObject();
        // An array item that is not an object is skipped, and the rest still load.
        if (object == nullptr)
            continue;
        LayoutElement e;
        e.name = korvex::json::toString (object->getProperty ("name"));
        e.group = korvex::json::toString (object->getProperty ("group"));
        e.type = korvex::json::toString (object->getProperty ("type"));
        e.style = korvex::json::toString (object->getProperty ("style"));
        e.x = korvex::json::toInt (object->getProperty ("x"));
        e.y = korvex::json::toInt (object->getProperty ("y"));
        e.width = korvex::json::toInt (object->getProperty ("width"));
        e.height = korvex::json::toInt (object->getProperty ("height"));
        elements.push_back (std::move (e));
    }
}

void LegacyLayout::loadEmbedded()
{
    load (korvex::art::bytes ("legacy/Korvex_GUI.json"));
}

const LayoutElement* LegacyLayout::find (const juce::String& name) const
{
    const auto wanted = name.trim();
    for (const auto& e : elements)
        if (e.name.trim().equalsIgnoreCase (wanted))
            return &e;
    return nullptr;
}

const LayoutElement* LegacyLayout::findInGroup (const juce::String& name, const juce::String& group) const
{
    const auto wanted = name.trim();
    // The name must match in full, but the group needs just to contain the text: "amp" accepts an
    // element in group "Main Amp".
    for (const auto& e : elements)
        if (e.name.trim().equalsIgnoreCase (wanted) && e.group.containsIgnoreCase (group))
            return &e;
    return nullptr;
}

const LayoutElement* LegacyLayout::findContaining (const juce::String& text) const
{
    for (const auto& e : elements)
        if (text.isEmpty() || e.name.containsIgnoreCase (text))
            return &e;
    return nullptr;
}
