/*
 * Paints the editor's controls in black, white and greys, and places each tooltip by the control
 * it describes. Panels share one routine that fills a black rounded rectangle and strokes a faint
 * outline just inside its edge. For a tooltip, EditorTips::getTipFor stores the component in the
 * look, getTooltipBounds measures the text and positions the box from that component, and
 * drawTooltip lays the same text out again to paint it. The look and the editor must both outlive
 * the EditorTips that refers to them.
 */
#include "ui/controls/WindowLook.h"

namespace QarnRevision
{
namespace
{
const juce::Colour panelOutline = juce::Colours::white.withAlpha (0.68f);

// A 1 px stroke is centred on its path, so the path moves half a pixel inwards to cover whole
// pixels. An area of 100 x 20 at the origin becomes 99 x 19 at (0.5, 0.5), and its stroke stays
// inside the area. An area thinner than 1 px gets size zero, not a negative one.
juce::Rectangle<float> insetHalfPixel (juce::Rectangle<float> r)
{
    return { r.getX() + 0.5f, r.getY() + 0.5f, juce::jmax (0.0f, r.getWidth() - 1.0f), juce::jmax (0.0f, r.getHeight() - 1.0f) };
}

// Strict: the walk starts at the parent, so a component is not inside itself.
bool isInside (const juce::Component& c, const juce::Component& ancestor)
{
    for (auto* p = c.getParentComponent(); p != nullptr; p = p->getParentComponent())
        if (p == &ancestor)
            return true;
    return false;
}
} // namespace

void drawRevisionPanel (juce::Graphics& g, juce::Rectangle<float> area, float corner)
{
    g.setColour (juce::Colours::black);
    g.fillRoundedRectangle (area, corner);
    g.setColour (panelOutline);
    g.drawRoundedRectangle (insetHalfPixel (area), corner, 1.0f);
}

juce::AudioProcessorEditor* findParentEditor (const juce::Component* component)
{
    for (auto* p = component != nullptr ? component->getParentComponent() : nullptr; p != nullptr; p = p->getParentComponent())
        if (auto* editor = dynamic_cast<juce::AudioProcessorEditor*> (p))
            return editor;
    return nullptr;
}

// The base class takes the nine scheme colours by position, so their order matters. The setColour
// calls run afterwards and replace what the base derived from the scheme for those ids.
WindowLook::WindowLook()
    : juce::LookAndFeel_V4 ({ 0xff000000, 0xff171717, 0xff000000, 0xff999999, 0xffeeeeee,
                              0xff888888, 0xffffffff, 0xff444444, 0xffeeeeee })
{
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xff000000));
    setColour (juce::PopupMenu::textColourId, juce::Colour (0xffffffff));
    setColour (juce::PopupMenu::headerTextColourId, juce::Colour (0xffbbbbbb));
    setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xff383838));
    setColour (juce::PopupMenu::highlightedTextColourId, juce::Colour (0xffffffff));
    setColour (juce::TextButton::textColourOffId, juce::Colour (0xffffffff));
    setColour (juce::TextButton::textColourOnId, juce::Colour (0xffffffff));
    setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff121212));
    setColour (juce::TextEditor::outlineColourId, juce::Colour (0xff888888));
    setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0xffffffff));
    setColour (juce::TextEditor::textColourId, juce::Colour (0xffffffff));
    setColour (juce::TextEditor::highlightColourId, juce::Colour (0xff555555));
    setColour (juce::TextEditor::highlightedTextColourId, juce::Colour (0xffffffff));
}

WindowLook::~WindowLook()
{
    tipComponent = nullptr;
}

void WindowLook::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool highlighted, bool down)
{
    const auto r = insetHalfPixel (button.getLocalBounds().toFloat());
    g.setColour (juce::Colour (down ? 0xff444444 : highlighted ? 0xff303030 : 0xff151515));
    g.fillRoundedRectangle (r, 4.0f);
    // Focus is tested before the enabled state, so a focused button gets the full white outline
    // whatever else holds; `true` counts focus held by a child as well.
    const float alpha = button.hasKeyboardFocus (true) ? 1.0f : ! button.isEnabled() ? 0.25f : 0.58f;
    g.setColour (juce::Colours::white.withAlpha (alpha));
    g.drawRoundedRectangle (r, 4.0f, 1.0f);
}

void WindowLook::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    // The rounded panel leaves its four corners unpainted, so the whole rectangle is filled first.
    g.fillAll (juce::Colours::black);
    drawRevisionPanel (g, { 0.0f, 0.0f, static_cast<float> (width), static_cast<float> (height) }, 5.0f);
}

int WindowLook::getPopupMenuBorderSize()
{
    return 5;
}

juce::Component* WindowLook::getParentComponentForMenuOptions (const juce::PopupMenu::Options& options)
{
    // An explicit parent wins. Otherwise the menu becomes a child of the target's editor; with no
    // target, or no editor above it, the null result leaves the menu in a desktop window of its
    // own.
    if (auto* parent = options.getParentComponent())
        return parent;
    if (auto* target = options.getTargetComponent())
        return findParentEditor (target);
    return nullptr;
}

void WindowLook::drawResizableWindowBorder (juce::Graphics& g, int width, int height, const juce::BorderSize<int>&, juce::ResizableWindow&)
{
    g.setColour (panelOutline);
    g.drawRect (0, 0, width, height, 1);
}

void WindowLook::drawDocumentWindowTitleBar (juce::DocumentWindow& window, juce::Graphics& g, int, int height,
                                             int titleSpaceX, int titleSpaceW, const juce::Image*, bool)
{
    const juce::Rectangle<int> title (titleSpaceX, 0, titleSpaceW, height);
    g.setColour (juce::Colours::black);
    g.fillRect (title);
    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (15.0f, juce::Font::plain));
    g.drawText (window.getName(), title, juce::Justification::centred, true);
}

void WindowLook::drawCallOutBoxBackground (juce::CallOutBox&, juce::Graphics& g, const juce::Path& path, juce::Image&)
{
    g.setColour (juce::Colours::black);
    g.fillPath (path);
    // The outline is skipped when nothing of it could show; the box is repainted from the path
    // each time, without the cached image.
    if (g.isClipEmpty() || path.isEmpty())
        return;
    g.setColour (panelOutline);
    g.strokePath (path, juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

// Measuring and painting both go through here, so the lines break at the same words in both.
juce::TextLayout WindowLook::layoutTooltipText (const juce::String& text)
{
    juce::AttributedString s;
    s.setJustification (juce::Justification::left);
    s.setWordWrap (juce::AttributedString::byWord);
    s.append (text, juce::Font (14.0f, juce::Font::plain), juce::Colours::white);
    juce::TextLayout layout;
    layout.createLayout (s, 300.0f); // the layout's size is the bounds of its lines
    return layout;
}

juce::Rectangle<int> WindowLook::getTooltipBounds (const juce::String& text, juce::Point<int> position, juce::Rectangle<int> parentArea)
{
    const auto layout = layoutTooltipText (text);
    // Rounded up so that no glyph is cut, plus 9 px left and right and 5 px above and below, the
    // insets drawTooltip uses. Text of 120.3 x 16.4 gives a box of 139 x 27.
    const int w = static_cast<int> (std::ceil (layout.getWidth())) + 18;
    const int h = static_cast<int> (std::ceil (layout.getHeight())) + 10;

    // The pointer position serves as a 1 x 1 reference when the tip component is gone or has no
    // editor above it.
    juce::Rectangle<int> reference (position.x, position.y, 1, 1);
    if (auto* tip = tipComponent.getComponent())
        if (auto* editor = findParentEditor (tip))
            reference = editor->getLocalArea (tip, tip->getLocalBounds());

    // For a control at (200, 100) sized 40 x 20 and a 139 x 27 box, x is 200 + 20 - 69 = 151 and y
    // is 100 - 27 - 5 = 68. With the control at y = 20, y would be -12, so the box goes below it,
    // at 45.
    const int x = reference.getX() + reference.getWidth() / 2 - w / 2;
    int y = reference.getY() - h - 5;
    if (y < parentArea.getY() + 2)
        y = reference.getBottom() + 5;

    // Moved, never resized: a tip wider than the area starts at its left edge.
    const auto inside = parentArea.reduced (2);
    // The outer jmax decides when the box doesn't fit, which keeps the start of the text visible.
    const int left = juce::jmax (inside.getX(), juce::jmin (x, inside.getRight() - w));
    const int top = juce::jmax (inside.getY(), juce::jmin (y, inside.getBottom() - h));
    return { left, top, w, h };
}

void WindowLook::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    drawRevisionPanel (g, { 0.0f, 0.0f, static_cast<float> (width), static_cast<float> (height) }, 5.0f);
    layoutTooltipText (text).draw (g, { 9.0f, 5.0f, juce::jmax (0.0f, width - 18.0f), juce::jmax (0.0f, height - 10.0f) });
}

EditorTips::EditorTips (juce::Component& owningEditor, WindowLook& look)
    : juce::TooltipWindow (&owningEditor, 700), editor (owningEditor), windowLook (look)
{
    setLookAndFeel (&windowLook);
    // Lets the editor show through outside the panel's rounded corners.
    setOpaque (false);
    // Undoes the registration made by the base constructor; the relay below takes over its clicks
    // and wheel moves. `true` includes nested children, without which only events on the editor's
    // bare surface would arrive.
    juce::Desktop::getInstance().removeGlobalMouseListener (this);
    editor.addMouseListener (&dismissRelay, true);
}

EditorTips::~EditorTips()
{
    // The relay is a member, so the editor must drop its pointer to it before it is destroyed.
    editor.removeMouseListener (&dismissRelay);
    setLookAndFeel (nullptr);
}

juce::String EditorTips::getTipFor (juce::Component& component)
{
    // A component outside this editor gets no tip and leaves the remembered one unchanged. The
    // editor itself counts as outside.
    if (! isInside (component, editor))
        return {};
    windowLook.tipComponent = &component;
    return juce::TooltipWindow::getTipFor (component);
}

void ValueLabel::paint (juce::Graphics& g)
{
    // The panel goes first because the label's text is drawn on top of it; the stock drawLabel
    // also fills the label's background colour, so an opaque one would hide the panel.
    drawRevisionPanel (g, getLocalBounds().toFloat(), 5.0f);
    getLookAndFeel().drawLabel (g, *this);
}
} // namespace QarnRevision
