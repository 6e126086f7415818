#pragma once

#include <JuceHeader.h>

namespace QarnRevision
{
// The black panel with a faint white outline that menus, tooltips and value labels sit on.
void drawRevisionPanel (juce::Graphics& g, juce::Rectangle<float> area, float corner);

// The nearest audio-processor editor above `component` (its parent first); null when there is none.
juce::AudioProcessorEditor* findParentEditor (const juce::Component* component);

// The editor-wide look: a dark scheme with its own menus, buttons, tooltips, call-outs and window frame.
class WindowLook : public juce::LookAndFeel_V4
{
public:
    WindowLook();
    ~WindowLook() override;

    // The component whose tooltip was asked for last (set by EditorTips).
    juce::Component::SafePointer<juce::Component> tipComponent;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool highlighted, bool down) override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    int getPopupMenuBorderSize() override;
    juce::Component* getParentComponentForMenuOptions (const juce::PopupMenu::Options&) override;

    void drawResizableWindowBorder (juce::Graphics&, int width, int height, const juce::BorderSize<int>&, juce::ResizableWindow&) override;
    void drawDocumentWindowTitleBar (juce::DocumentWindow&, juce::Graphics&, int width, int height,
                                     int titleSpaceX, int titleSpaceW, const juce::Image* icon, bool textOnLeft) override;
    void drawCallOutBoxBackground (juce::CallOutBox&, juce::Graphics&, const juce::Path&, juce::Image&) override;

    // In the coordinates of the tooltip window's parent: centred over the tip component, 5 px above it
    // (below when there is no room), kept 2 px inside the parent.
    juce::Rectangle<int> getTooltipBounds (const juce::String& text, juce::Point<int> position, juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    static juce::TextLayout layoutTooltipText (const juce::String& text);
};

// The editor's tooltip window: remembers which control asked, so the look can place the tip beside it.
// It hears the clicks and wheel moves that dismiss a tip from the editor's own components rather than
// from the whole desktop, whose listeners keep a 100 ms timer polling the pointer even while idle.
class EditorTips : public juce::TooltipWindow
{
public:
    EditorTips (juce::Component& owningEditor, WindowLook& look);
    ~EditorTips() override;

    juce::String getTipFor (juce::Component&) override;

private:
    struct DismissRelay : juce::MouseListener
    {
        explicit DismissRelay (juce::MouseListener& target) : tips (target) {}
        void mouseDown (const juce::MouseEvent& e) override { tips.mouseDown (e); }
        void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& w) override { tips.mouseWheelMove (e, w); }
        juce::MouseListener& tips;
    };

    juce::Component& editor;
    WindowLook& windowLook;
    DismissRelay dismissRelay { *this };
};

// A label drawn on the black panel (the knob value readout).
class ValueLabel : public juce::Label
{
public:
    using juce::Label::Label;
    void paint (juce::Graphics&) override;
};
} // namespace QarnRevision
