#pragma once

#include <JuceHeader.h>

// One named rectangle of the design tool's layout description, in design units.
struct LayoutElement
{
    juce::String name, group, type, style;
    int x = 0, y = 0, width = 0, height = 0;

    juce::Rectangle<int> bounds() const { return { x, y, width, height }; }
};

// The table of layout elements in file order, and the lookups by name the editor places controls with.
class LegacyLayout
{
public:
    // Clears the table and reads a JSON array of element objects; anything else leaves it empty.
    void load (const juce::MemoryBlock& jsonBytes);
    void loadText (const juce::String& jsonText);
    // The shipped description, "legacy/Korvex_GUI.json".
    void loadEmbedded();

    // The first element whose trimmed name equals the trimmed name, ignoring case.
    const LayoutElement* find (const juce::String& name) const;
    // As find, and the element's group contains `group` ignoring case.
    const LayoutElement* findInGroup (const juce::String& name, const juce::String& group) const;
    // The first element whose name contains the text ignoring case (an empty text: the first element).
    const LayoutElement* findContaining (const juce::String& text) const;

    int size() const noexcept { return static_cast<int> (elements.size()); }
    const std::vector<LayoutElement>& all() const noexcept { return elements; }

private:
    std::vector<LayoutElement> elements;
};
