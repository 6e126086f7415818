/*
 * Shows the product page as a child laid over the whole editor. The constructor captures and blurs
 * the editor, registers for its size changes and for key presses, and builds one label per row of
 * lineTable. Each resize of the editor leads through resized to layoutLines, which recomputes
 * fonts and positions, and paint derives the glass panel from where the first and last labels
 * ended up. A click on the overlay or Escape goes to close, which hides it at once and deletes it
 * later from the message loop.
 */
#include "ui/editor/InfoOverlay.h"
#include "ui/controls/FigmaDrawing.h"
#include "ui/editor/ModalOverlay.h"
#include "ui/editor/PluginEditor.h"

namespace
{
const juce::Colour textColour (0xffdddddd);

// The floor of 0.1 keeps the font height positive for the spacer row, whose size is 0.
juce::Font lineFont (float size, float scale)
{
    // Arial, or its metric twin where it is not installed.
    return juce::Font (QarnFigma::figmaTypefaceName(), juce::jmax (0.1f, size * scale), juce::Font::bold);
}
} // namespace

LinkLabel::LinkLabel (const juce::String& text, const juce::String& linkUrl)
    : juce::Label ({}, text), url (linkUrl)
{
    openUrl = [] (const juce::String& address) { juce::URL (address).launchInDefaultBrowser(); };
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

// The link takes the click itself, so the overlay's mouseDown does not run and the page stays
// open.
void LinkLabel::mouseDown (const juce::MouseEvent&)
{
    if (url.isNotEmpty() && openUrl)
        openUrl (url);
}

std::vector<InfoOverlay::Line> InfoOverlay::lineTable()
{
    // Rows run from top to bottom. The empty row of size 0 has no height of its own but still gets
    // a gap on each side, which separates the two blocks of text.
    return {
        { "Korvex", 70.0f, false, {} },
        { "By Velmor Sound", 40.0f, false, {} },
        { juce::String ("Version ") + JucePlugin_VersionString, 30.0f, false, {} },
        { {}, 0.0f, false, {} },
        { JucePlugin_ManufacturerWebsite, 25.0f, true, {} },
        { "VST is a trademark of Steinberg Media Technologies GmbH", 20.0f, false, {} },
    };
}

InfoOverlay::InfoOverlay (KorvexAudioProcessorEditor& e, juce::Rectangle<int> designArea)
    : editor (&e), designRect (designArea)
{
    setOpaque (false);

    // The editor as it looks now, darkened and blurred: the glass panel shows it.
    auto snapshot = e.createComponentSnapshot (e.getLocalBounds(), true, 1.0f);
    // The snapshot is taken before this overlay becomes a child, so the page is not in its own
    // backdrop. The inner scope ends the Graphics context, finishing its drawing before the image
    // is blurred.
    if (snapshot.isValid())
    {
        juce::Graphics g (snapshot);
        g.fillAll (juce::Colour (0xa8000000));
    }
    backdrop = snapshot.isValid() ? QarnFigma::makeFrostedBackdrop (snapshot) : juce::Image();

    setComponentID (ModalOverlay::overlayId);
    setLookAndFeel (&e.windowLook());
    setVisible (true);
    e.addChildComponent (this);
    setBounds (e.getLocalBounds());
    e.addComponentListener (this);
    pixelRect = e.toEditorBounds (designRect);

    createLines();

    setWantsKeyboardFocus (true);
    // The overlay listens to its own keys, and toFront (true) asks for the keyboard focus that
    // brings Escape here.
    addKeyListener (this);
    toFront (true);
    repaint();
}

InfoOverlay::~InfoOverlay()
{
    // Unregistered before the editor can call a listener that is gone.
    removeKeyListener (this);
    if (auto* e = editor.getComponent())
        e->removeComponentListener (this);
    labels.clear();
    // The look belongs to the editor and must not stay referenced here.
    setLookAndFeel (nullptr);
}

void InfoOverlay::close()
{
    // A second click or key press must not post a second deletion.
    if (closing)
        return;
    closing = true;
    removeKeyListener (this);
    if (auto* e = editor.getComponent())
        e->removeComponentListener (this);
    // Hidden now; deleted once the handler that closed it has returned.
    setVisible (false);
    // If the editor deletes the overlay before the message runs, this pointer is null and the
    // delete does nothing.
    juce::Component::SafePointer<InfoOverlay> safeThis (this);
    juce::MessageManager::callAsync ([safeThis] { delete safeThis.getComponent(); });
}

void InfoOverlay::mouseDown (const juce::MouseEvent&)
{
    close();
}

bool InfoOverlay::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    const auto mods = key.getModifiers();
    // Returning false lets the key travel on to other handlers; Escape with Shift, Ctrl or Alt
    // held is left to them as well.
    if (closing || ! key.isKeyCode (juce::KeyPress::escapeKey) || mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown())
        return false;
    close();
    return true;
}

void InfoOverlay::componentMovedOrResized (juce::Component& component, bool, bool)
{
    if (&component == editor.getComponent())
        resized();
}

float InfoOverlay::editorScale() const noexcept
{
    return editor != nullptr ? editor->canvas().scale : 1.0f;
}

void InfoOverlay::resized()
{
    if (auto* e = editor.getComponent())
    {
        // Setting bounds that are already in place does not call resized again, so this nesting
        // ends by itself.
        setBounds (e->getLocalBounds());
        pixelRect = e->toEditorBounds (designRect);
    }
    layoutLines();
}

void InfoOverlay::createLines()
{
    labels.clear();
    lineSizes.clear();
    const float s = editorScale();
    // labels and lineSizes grow together, one entry per row, because layoutLines pairs them by
    // index.
    for (const auto& row : lineTable())
    {
        juce::Label* label = row.isLink ? new LinkLabel (row.text, row.url.isNotEmpty() ? row.url : row.text) : new juce::Label ({}, row.text);
        label->setJustificationType (juce::Justification::centred);
        label->setColour (juce::Label::textColourId, textColour);
        label->setFont (lineFont (row.size, s));
        label->setBorderSize ({}); // the line box is only 1.05 font heights: no inset, or descenders are cut
        // Clicks on plain text fall through to the overlay and close it.
        if (! row.isLink)
            label->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (label);
        labels.add (label);
        lineSizes.push_back (row.size);
    }
    layoutLines();
}

int InfoOverlay::lineGap() const noexcept
{
    const int gap = DesignCanvas::roundScaled (5.1f * editorScale());
    // Any rounded gap under 5, even 0 in a tiny window, becomes 4 pixels.
    return gap < 5 ? 4 : gap;
}

// Stacks the rows and centres the stack. At scale 1 the table's heights are 74, 42, 32, 0, 26 and
// 21, 195 in all; five gaps of 5 make 220, so in an 800 pixel high overlay the first row starts at
// 290.
void InfoOverlay::layoutLines()
{
    if (labels.size() != static_cast<int> (lineSizes.size()))
        return;
    const float s = editorScale();
    const int w = getWidth(), h = getHeight();
    const int gap = lineGap();
    const int lw = juce::jmax (200, w - 80);
    const int x = (w - lw) / 2;
    std::vector<int> heights;
    int total = 0;
    for (size_t i = 0; i < lineSizes.size(); ++i)
    {
        labels.getUnchecked (static_cast<int> (i))->setFont (lineFont (lineSizes[i], s));
        // In double: 1.05 x 10 is a tie, which goes up.
        const float fontHeight = lineSizes[i] * s;
        heights.push_back (lineSizes[i] > 0.0f ? static_cast<int> (std::lround (1.05 * static_cast<double> (fontHeight))) : 0);
        total += heights.back() + (i > 0 ? gap : 0);
    }
    int top = (h - total) / 2;
    for (size_t i = 0; i < heights.size(); ++i)
    {
        labels.getUnchecked (static_cast<int> (i))->setBounds (x, top, lw, heights[i]);
        top += heights[i] + gap;
    }
}

juce::Rectangle<float> InfoOverlay::panelArea() const
{
    if (labels.isEmpty())
        return {};
    const float s = editorScale();
    const auto w = static_cast<float> (getWidth());
    // Leaves at least 12 pixels on each side: at scale 1 an overlay 1000 wide gets a panel 976
    // wide, and from 1184 on it stays at 1160.
    const float pw = juce::jmin (w - 24.0f, 1160.0f * s);
    const float top = static_cast<float> (labels.getFirst()->getY()) - 30.0f * s;
    const float bottom = static_cast<float> (labels.getLast()->getBottom()) + 30.0f * s;
    return { (w - pw) / 2.0f, top, pw, bottom - top };
}

void InfoOverlay::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xa8000000));
    if (labels.isEmpty())
        return;
    QarnFigma::drawGlassPanel (g, panelArea(), editorScale(), backdrop, getLocalBounds().toFloat(), true);
}
