#pragma once

#include <JuceHeader.h>

#include <functional>
#include <vector>

namespace QarnFigma
{
struct DropdownItem
{
    int id = 0;
    juce::String text;
    bool current = false;
    bool favourite = false;
    bool enabled = true;
    bool isHeader = false;
};

struct DropdownStyle
{
    bool showStars = false;
    bool showFavouritesHeader = false;
    bool favouritesOnly = false;
    bool centreText = false;
    float textOffsetY = 20.0f;
    juce::Colour fillColour { 0x9e2b2b2b };
    juce::Colour outlineColour { 0xff4c4c4c };
    juce::Colour separatorColour { 0xff454545 };
    int maxVisibleRows = 14;
};

// The in-window list: numbered rows 67 design units high in a frosted panel. It never closes
// itself; its host deletes it when a callback asks for that.
class Dropdown : public juce::Component
{
public:
    Dropdown (std::vector<DropdownItem> items, juce::Rectangle<float> list, float scale, DropdownStyle style, juce::Image backdrop);

    void paint (juce::Graphics&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    bool keyPressed (const juce::KeyPress&) override;

    // The item under a point, or -1: outside the list, in the header strip, or below the last drawn row.
    int rowAt (juce::Point<float> point) const;

    std::function<void (int id)> onSelect;
    std::function<void (int id, bool newState)> onFavouriteToggle;
    std::function<void()> onDismiss;
    std::function<void()> onHeaderClick;

    int visibleRowCount() const noexcept { return visibleRows; }
    int firstRow() const noexcept { return firstVisibleRow; }
    int hoveredRow() const noexcept { return hoverRow; }
    const std::vector<DropdownItem>& getItems() const noexcept { return items; }
    juce::Rectangle<float> listArea() const noexcept { return list; }

private:
    float headerHeight() const noexcept { return style.showFavouritesHeader ? 56.0f * scale : 0.0f; }
    float rowTop (int r) const noexcept { return list.getY() + headerHeight() + static_cast<float> (r) * 67.0f * scale; }
    int itemCount() const noexcept { return static_cast<int> (items.size()); }

    std::vector<DropdownItem> items;
    juce::Rectangle<float> list;
    float scale;
    DropdownStyle style;
    juce::Image backdrop;
    int visibleRows = 1, firstVisibleRow = 0, hoverRow = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Dropdown)
};
} // namespace QarnFigma
