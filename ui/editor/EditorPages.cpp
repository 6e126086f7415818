// Pages, page buttons, the page slide and the section bypass switches.
#include "processor/PluginProcessor.h"
#include "ui/controls/FigmaDrawing.h"
#include "ui/editor/PageButton.h"
#include "ui/editor/PluginEditor.h"

namespace
{
// One row per page. pageTable is indexed directly with the page number, so its rows must stay in
// the order of the page constants; icon is a separate index, which is why FX has 3 and CAB has 2.
struct PageEntry
{
    const char* caption;
    int icon;
    int dx, dy; // where the new page starts, in widths and heights of the editor
    const char* tooltip;
};

constexpr PageEntry pageTable[KorvexAudioProcessorEditor::numPages] = {
    { "PEDAL", 0, -1, 0, "Select page; right-click to bypass this section" },
    { "AMP", 1, 0, -1, "Select page; right-click to bypass this section" },
    { "FX", 3, 1, 0, "Select page; right-click to bypass this section" },
    { "CAB", 2, 0, 1, "Select cabinet page; right-click to bypass cabinet" },
    { "POST", 4, 1, 0, "Select POST page. Right-click to bypass the post rack." },
};

float rawValue (const juce::AudioProcessorValueTreeState& state, const char* id, float missing)
{
    const auto* value = state.getRawParameterValue (id);
    return value != nullptr ? value->load() : missing;
}
} // namespace

// Returns null for the cabinet as well as for unknown pages: the cabinet is switched by
// "irenable", whose sense is the opposite, and the callers handle it before asking here.
const char* KorvexAudioProcessorEditor::sectionBypassParameterId (int page)
{
    switch (page)
    {
        case pedalPage: return "pedalbypass";
        case ampPage: return "ampbypass";
        case fxPage: return "fxbypass";
        case postPage: return "postBypass";
        default: return nullptr;
    }
}

// A missing parameter reads as not bypassed: the fallback is 1 for "irenable", where on means
// active, and 0 for the others, where on means bypassed.
bool KorvexAudioProcessorEditor::isSectionBypassed (int page) const
{
    if (page == cabPage)
        return rawValue (processor.apvts, "irenable", 1.0f) < 0.5f;
    const auto* id = sectionBypassParameterId (page);
    return id != nullptr && rawValue (processor.apvts, id, 0.0f) > 0.5f;
}

void KorvexAudioProcessorEditor::toggleSectionBypass (int page)
{
    if (page == cabPage)
    {
        // Writing the present bypass state into "irenable" flips it: while the cabinet is active
        // that state is false, so "irenable" is set to false and the cabinet becomes bypassed.
        if (processor.apvts.getParameter ("irenable") != nullptr)
            setBoolParameter ("irenable", isSectionBypassed (cabPage));
        refreshFromParameters();
        updatePageButtons();
        return;
    }
    const auto* id = sectionBypassParameterId (page);
    if (id == nullptr)
        return;
    setBoolParameter (id, ! isSectionBypassed (page));
    updatePageButtons();
}

KorvexAudioProcessorEditor::PageButton* KorvexAudioProcessorEditor::pageButton (int page) const
{
    return page >= 0 && page < numPages ? pageButtons[static_cast<size_t> (page)].get() : nullptr;
}

void KorvexAudioProcessorEditor::createPageButtons()
{
    for (int page = 0; page < numPages; ++page)
    {
        auto button = std::make_unique<PageButton>();
        const auto& entry = pageTable[page];
        switch (page)
        {
            // For these three the page number is also the picture index; index 3 belongs to the
            // tuner button below. POST gets no pictures here, only its iconIndex.
            case pedalPage: case ampPage: case fxPage:
                button->litImage = CleanTopUI::iconImage (page, true);
                button->unlitImage = CleanTopUI::iconImage (page, false);
                break;
            case cabPage:
                button->litImage = CleanTopUI::cabImage (true);
                button->unlitImage = CleanTopUI::cabImage (false);
                break;
            default: break;
        }
        button->caption = entry.caption;
        button->setButtonText (entry.caption);
        button->iconIndex = entry.icon;
        button->setTooltip (entry.tooltip);
        button->onClick = [this, page] { showPage (page); };
        button->onRightClick = [this, page] { toggleSectionBypass (page); };
        pageButtons[static_cast<size_t> (page)] = std::move (button);
    }
    // The POST button joins with the device pages; the others here, in the order of the chrome.
    for (int page : { pedalPage, ampPage, fxPage })
        addAndMakeVisible (*pageButtons[static_cast<size_t> (page)]);

    tunerButton = std::make_unique<PageButton>();
    tunerButton->caption = "TUNER";
    tunerButton->setButtonText ("TUNER");
    tunerButton->iconIndex = 5;
    tunerButton->litImage = CleanTopUI::iconImage (3, true);
    tunerButton->unlitImage = CleanTopUI::iconImage (3, false);
    tunerButton->setTooltip ("Toggle tuner");
    tunerButton->onClick = [this] { toggleTuner(); };
    addAndMakeVisible (*tunerButton);

    midiButton = std::make_unique<PageButton>();
    midiButton->caption = "MIDI";
    midiButton->setButtonText ("MIDI");
    midiButton->iconIndex = 6;
    midiButton->litImage = CleanTopUI::makePedalIcon (true);
    midiButton->unlitImage = CleanTopUI::makePedalIcon (false);
    midiButton->setTooltip ("Open MIDI assignments");
    midiButton->onClick = [this] { showMidiOverview (midiButton.get()); };
    addAndMakeVisible (*midiButton);

    addAndMakeVisible (*pageButtons[cabPage]);
}

void KorvexAudioProcessorEditor::updatePageButtons()
{
    for (int page = 0; page < numPages; ++page)
        if (auto* button = pageButton (page))
            button->show (currentPage == page, isSectionBypassed (page));
    if (tunerButton != nullptr)
        tunerButton->show (processor.tunerShown.load(), false);
}

// Changes the page and starts the slide from the old picture to the new. The order matters: the
// old page is drawn while currentPage still names it, then state and visibility change, and the
// new page is drawn later through the callback handed to the slide.
void KorvexAudioProcessorEditor::showPage (int page)
{
    closeFigmaDropdown();
    page = juce::jlimit (0, numPages - 1, page);
    if (page == currentPage)
        return;

    processor.tunerShown.store (false);
    updateTunerOverlay();
    cancelPedalDrag();
    boardHover = {};

    // Taken before finish(), so when a slide is interrupted the next one starts from the
    // half-moved picture that was on the screen.
    auto old = renderPageSnapshot();
    if (pageSlide != nullptr && pageSlide->isVisible())
        pageSlide->finish();

    currentPage = page;
    // Only pages numbered up to fxPage are written to "uiPage"; CAB and POST leave the parameter
    // as it was.
    if (page <= fxPage)
        setChoiceParameter ("uiPage", static_cast<float> (page));

    updatePageButtons();
    updatePageVisibility();
    updateTunerOverlay();

    if (pageSlide != nullptr)
    {
        const auto& entry = pageTable[page];
        // The new page is drawn after the first frame (that frame shows none of it).
        auto incoming = [this]
        {
            preparePageArt(); // composed here, not inside the snapshot's paint
            return renderPage();
        };
        pageSlide->start (std::move (old), std::move (incoming), entry.dx, entry.dy, juce::Time::getMillisecondCounterHiRes());
        pageSlide->setVisible (true);
        pageSlide->repaint();
        pageSlide->toFront (false);
        // The loop runs over a copy because toFront reorders the child list. Going from back to
        // front also keeps the raised controls in their order among themselves.
        for (auto* child : juce::Array<juce::Component*> (getChildren()))
            if (child->isVisible() && staysAbovePageSlide (*child))
                child->toFront (false);
        // Set after the slide became visible; the earlier updateTunerOverlay calls could not see
        // it yet and settled on the slower 33 ms.
        setTimerPeriod (16);
    }
    else
        preparePageArt();
    if (tunerButton != nullptr)
    {
        tunerButton->setVisible (true);
        tunerButton->toFront (false);
    }
    repaint();
}

juce::Image KorvexAudioProcessorEditor::renderPageSnapshot()
{
    if (pageSlide == nullptr || ! pageSlide->isVisible())
        return renderPage();
    juce::Image image (juce::Image::RGB, juce::jmax (1, getWidth()), juce::jmax (1, getHeight()), false, juce::SoftwareImageType());
    juce::Graphics g (image);
    pageSlide->paintSlide (g);
    return image;
}

// Draws the background and the visible children that move with the page. Controls for which
// staysAbovePageSlide is true are left out, since they stay live above the slide and would
// otherwise show twice.
juce::Image KorvexAudioProcessorEditor::renderPage()
{
    juce::Image image (juce::Image::RGB, juce::jmax (1, getWidth()), juce::jmax (1, getHeight()), false, juce::SoftwareImageType());
    juce::Graphics g (image);
    paintBackground (g);
    for (auto* child : getChildren())
    {
        if (! child->isVisible() || child == pageSlide.get() || child == tunerDimmer.get() || child == rackTuner.get()
            || staysAbovePageSlide (*child))
            continue;
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (child->getBounds());
        g.setOrigin (child->getPosition());
        child->paintEntireComponent (g, true);
    }
    return image;
}

// Besides the components named here, a control stays above when its centre lies in the top band or
// the side margins of the design. The microphone panel at x 152, 394 wide, has its centre at 349
// and so moves with the page, although its left edge is within the margin.
bool KorvexAudioProcessorEditor::staysAbovePageSlide (const juce::Component& c) const
{
    if (&c == tunerButton.get() || &c == midiButton.get() || c.getComponentID() == "KorvexWindowOverlay")
        return true;
    if (&c == valueLabel.get())
        return true;
    const auto b = c.getBounds();
    const auto design = toDesignPoint ({ b.getX() + b.getWidth() / 2, b.getY() + b.getHeight() / 2 });
    return design.y <= 199 || design.x < 174 || design.x > 2032;
}

void KorvexAudioProcessorEditor::advancePageSlide()
{
    if (pageSlide == nullptr || ! pageSlide->isVisible())
        return;
    pageSlide->takeIncoming();
    const double p = (juce::Time::getMillisecondCounterHiRes() - pageSlide->startMs) / 300.0;
    // A slide lasts 300 ms, so p is 0.5 after 150 ms. The negated test catches NaN as well as a
    // start time still ahead; either way the slide waits at its beginning.
    if (! (p >= 0.0))
    {
        pageSlide->progress = 0.0f;
        pageSlide->repaint();
        return;
    }
    pageSlide->progress = static_cast<float> (juce::jmin (p, 1.0));
    if (p >= 1.0)
        pageSlide->finish();
    else
        pageSlide->repaint();
}

void KorvexAudioProcessorEditor::onPageSlidePaint (juce::Graphics& g)
{
    paintMeterCaptions (g);
}

void KorvexAudioProcessorEditor::updatePageVisibility()
{
    const int page = currentPage;
    const bool amp = page == ampPage;
    for (auto* c : std::initializer_list<juce::Component*> { &ampBankSwitch, &boostSwitch })
        c->setVisible (amp);
    for (auto& b : cabButtons)
        b.setVisible (amp || page == cabPage);
    for (auto& caption : cabCaptions)
        if (caption != nullptr)
            caption->setVisible (amp || page == cabPage);
    for (auto* knob : ampPageKnobs())
        knob->setVisible (amp);
    if (gainLeds != nullptr)
        gainLeds->setVisible (amp);
    logoButton.setVisible (true);
    logoButton.toFront (false);

    // Real signatures are positive, so -1 makes the next refreshFromParameters do its full work.
    // On the amp and cabinet pages that happens at once, elsewhere on a later timer tick.
    refreshSignature = -1;
    updateTunerOverlay();
    if (page == ampPage || page == cabPage)
        refreshFromParameters();
    refreshCabPage();
}

void KorvexAudioProcessorEditor::refreshTransposeControls()
{
    const bool on = rawValue (processor.apvts, "transposeon", 0.0f) > 0.5f;
    // The switch shows the bypass, so its toggle state is the inverse of "transposeon".
    if (transposeBypassSwitch.getToggleState() != ! on)
        transposeBypassSwitch.setToggleState (! on, juce::dontSendNotification);
    if (transposeKnob == nullptr)
        return;
    // The knob's property doubles as the memory of the state last shown, so the pictures are
    // swapped only on a change. An unset property reads as false, meaning active.
    if (static_cast<bool> (transposeKnob->getProperties().getWithDefault ("cleanInactive", false)) != ! on)
    {
        transposeKnob->getProperties().set ("cleanInactive", ! on);
        transposeKnob->repaint();
        const auto picture = QarnFigma::getToggleImage (on);
        transposeBypassSwitch.setImages (false, true, false, picture, 1.0f, {}, picture, 1.0f, {}, picture, 1.0f, {});
    }
}
