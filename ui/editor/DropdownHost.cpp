/*
 * Opens and closes the editor's single dropdown list. showFigmaDropdown() turns an anchor in
 * design units into editor pixels, fits the number of rows to the space below it, and gives the
 * list a blurred picture of what it covers. The editor owns the list through openDropdown, and
 * opening another replaces it. showMicTypeDropdown() is one user of this, passing the choice on to
 * a combo box.
 */
#include "ui/editor/PluginEditor.h"
#include "ui/controls/FigmaDrawing.h"

#include <cmath>

// The order matters: a name's id is its index plus one, since a combo box uses 0 for no selection.
const juce::StringArray& KorvexAudioProcessorEditor::micTypeNames()
{
    static const juce::StringArray names { "57", "MD421", "121", "M160", "U87", "KM84" };
    return names;
}

void KorvexAudioProcessorEditor::showFigmaDropdown (std::vector<QarnFigma::DropdownItem> items, juce::Rectangle<int> anchor,
                                                    QarnFigma::DropdownStyle style, std::function<void (int)> onChosen,
                                                    std::function<void (int, bool)> onStar)
{
    // The old list has to go before the snapshot below, or it would show up in the new list's
    // backdrop.
    closeFigmaDropdown();

    const float s = designCanvas.scale;
    const auto ox = static_cast<float> (designCanvas.offsetX), oy = static_cast<float> (designCanvas.offsetY);
    // Halves round away from zero.
    auto scaled = [s] (int v) { return static_cast<float> (std::lround (static_cast<double> (v) * static_cast<double> (s))); };
    const float left = scaled (anchor.getX()) + ox, top = scaled (anchor.getY()) + oy;
    const float width = scaled (anchor.getWidth()), height = scaled (anchor.getHeight());
    const float hh = style.showFavouritesHeader ? 56.0f * s : 0.0f;
    const float y0 = top + height + 5.0f * s;
    // The factor is 1/67, for rows 67 design units high. At scale 0.5, with an editor height of
    // 675, y0 at 250 and no header, 675 - 6 - 250 = 419 pixels hold 12 rows of 33.5.
    int fit = static_cast<int> ((static_cast<float> (getHeight()) - 12.0f * s - y0 - hh) * (0.014925373f / s));
    // At least one row is kept even when nothing fits, so the list may then reach past the
    // editor's lower edge.
    fit = juce::jmin (juce::jmax (1, fit), juce::jmax (1, style.maxVisibleRows));
    const int count = static_cast<int> (items.size());
    const int rows = count < 1 ? 1 : juce::jmin (count, fit);
    const juce::Rectangle<float> list (left, y0, width, static_cast<float> (rows) * 67.0f * s + hh);

    juce::Image backdrop;
    // Only the part inside the editor can be captured; if none is, the backdrop stays a null
    // image.
    const auto area = list.getSmallestIntegerContainer().getIntersection (getLocalBounds());
    if (! area.isEmpty())
    {
        auto snapshot = createComponentSnapshot (area, true, 1.0f);
        if (snapshot.isValid())
            backdrop = QarnFigma::makeFrostedBackdrop (snapshot).rescaled (snapshot.getWidth(), snapshot.getHeight(),
                                                                          juce::Graphics::highResamplingQuality);
    }

    openDropdown = std::make_unique<QarnFigma::Dropdown> (std::move (items), list, s, style, std::move (backdrop));
    auto* dropdown = openDropdown.get();
    // Closes are posted, so no list is deleted inside its own handler; each closes only its own list.
    juce::Component::SafePointer<KorvexAudioProcessorEditor> safeThis (this);
    juce::Component::SafePointer<QarnFigma::Dropdown> safeList (dropdown);
    auto postClose = [safeThis, safeList]
    {
        juce::MessageManager::callAsync ([safeThis, safeList]
        {
            if (safeThis != nullptr && safeList != nullptr && safeThis->openDropdown.get() == safeList.getComponent())
                safeThis->closeFigmaDropdown();
        });
    };
    dropdown->onDismiss = postClose;
    dropdown->onSelect = [postClose, onChosen] (int id)
    {
        // The close is only queued here, so `onChosen` runs while the list still exists.
        postClose();
        if (onChosen)
            onChosen (id);
    };
    dropdown->onFavouriteToggle = std::move (onStar);

    addAndMakeVisible (*dropdown);
    // The component covers the whole editor; `list` says where in it the rows are drawn.
    dropdown->setBounds (getLocalBounds());
    dropdown->toFront (false);
    // Focus to the list, so Escape reaches it (an editor not on screen has no focus to give).
    if (dropdown->isShowing())
        dropdown->grabKeyboardFocus();
}

void KorvexAudioProcessorEditor::closeFigmaDropdown()
{
    if (openDropdown != nullptr)
    {
        openDropdown->setLookAndFeel (nullptr);
        openDropdown.reset();
    }
}

void KorvexAudioProcessorEditor::showMicTypeDropdown (int micIndex, juce::ComboBox* typeBox)
{
    const int m = juce::jlimit (0, 1, micIndex);
    // Without a box the id is 0, which matches no item, so none is marked as selected.
    const int selected = typeBox != nullptr ? typeBox->getSelectedId() : 0;
    std::vector<QarnFigma::DropdownItem> items;
    for (int i = 0; i < micTypeNames().size(); ++i)
        items.push_back ({ i + 1, micTypeNames()[i], i + 1 == selected, false, true, false });

    QarnFigma::DropdownStyle style;
    style.centreText = true;
    style.textOffsetY = 20.0f;
    style.fillColour = juce::Colour (0x9e2b2b2b);
    style.outlineColour = juce::Colour (0xff4c4c4c);
    style.separatorColour = juce::Colour (0xff454545);
    style.maxVisibleRows = 14;

    juce::Component::SafePointer<juce::ComboBox> safeBox (typeBox);
    // The two anchors mirror each other on the 2200 wide canvas: one starts 152 from the left, the
    // other ends at 1654 + 394 = 2048, 152 from the right.
    showFigmaDropdown (std::move (items), { m == 0 ? 152 : 1654, 256, 394, 77 }, style, [safeBox] (int id)
    {
        // The box may have been deleted while the list was open, hence the safe pointer. The
        // synchronous notification lets its listeners react before this returns.
        if (auto* box = safeBox.getComponent())
            box->setSelectedId (id, juce::sendNotificationSync);
    }, {});
}
