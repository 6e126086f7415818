/*
 * Checks where the look places tooltips and menus, and how it draws menu backgrounds and button
 * outlines. The placement tests run in an open editor: asking its tooltip window for a control's
 * tip makes the look remember that control, and getTooltipBounds then places the box around it.
 * Without a usable control, the mouse position takes its place. The drawing tests paint into small
 * software images and read single pixels back.
 */
#include "processor/PluginProcessor.h"
#include "ui/controls/WindowLook.h"
#include "ui/editor/PluginEditor.h"

#include <gtest/gtest.h>

namespace
{
struct TipProbe : juce::Component, juce::SettableTooltipClient
{
};

// An open editor with one probe control; the look places tips for whatever asked last.
struct TooltipPlacement : ::testing::Test
{
    // Members are built in this order and destroyed in reverse, so the processor exists before its
    // editor and outlives it.
    KorvexAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> owned { processor.createEditorIfNeeded() };
    // A cast to a reference throws std::bad_cast for another editor type, so the tests need no
    // null check.
    KorvexAudioProcessorEditor& editor = dynamic_cast<KorvexAudioProcessorEditor&> (*owned);
    TipProbe probe;

    void SetUp() override
    {
        probe.setTooltip ("Gain");
        editor.addAndMakeVisible (probe);
    }
    // The order matters: the probe leaves while the editor still exists, and the processor is told
    // about the deletion before the editor goes, so it keeps no pointer to a dead editor.
    void TearDown() override
    {
        editor.removeChildComponent (&probe);
        processor.editorBeingDeleted (owned.get());
        owned.reset();
    }
    // getTipFor is called for its side effect, making the probe the control that asked last; its
    // returned text is ignored. The mouse is passed as 0, 0, so a correct result cannot come from
    // the mouse fallback.
    juce::Rectangle<int> tipFor (juce::Rectangle<int> control, const juce::String& text = "Gain")
    {
        probe.setBounds (control);
        editor.tooltips().getTipFor (probe);
        return editor.windowLook().getTooltipBounds (text, { 0, 0 }, editor.getLocalBounds());
    }
};
} // namespace

TEST_F (TooltipPlacement, TooltipsSitBesideTheirControlInsideTheEditor)
{
    const auto layout = QarnRevision::WindowLook::layoutTooltipText ("Gain");
    // The box is the text size rounded up, plus 18 px in width and 10 px in height.
    const int w = static_cast<int> (std::ceil (layout.getWidth())) + 18, h = static_cast<int> (std::ceil (layout.getHeight())) + 10;

    struct Case { const char* what; juce::Rectangle<int> control; std::function<void (juce::Rectangle<int>, juce::Rectangle<int>)> expect; };
    // Above is preferred: a control at y = 300 puts the tip's bottom at 295. At y = 3 the tip
    // would have to end at -2, so it goes below instead, starting at 3 + 30 + 5 = 38.
    const Case cases[] = {
        { "middle: above, 5 px clear, centred", { 500, 300, 100, 40 }, [&] (auto c, auto t) {
              EXPECT_EQ (t.getBottom(), c.getY() - 5);
              EXPECT_EQ (t.getX(), c.getX() + c.getWidth() / 2 - w / 2); } },
        { "3 px below the top edge: below the control", { 200, 3, 80, 30 }, [&] (auto c, auto t) {
              EXPECT_EQ (t.getY(), c.getBottom() + 5); } },
        { "at the right edge: pushed left to end 2 px inside", { 1060, 300, 40, 30 }, [&] (auto, auto t) {
              EXPECT_EQ (t.getRight(), 1100 - 2); } },
        { "at the left edge: pushed right to start 2 px inside", { 0, 300, 10, 30 }, [&] (auto, auto t) {
              EXPECT_EQ (t.getX(), 2); } },
        { "at the bottom: above, unchanged", { 500, 640, 100, 35 }, [&] (auto c, auto t) {
              EXPECT_EQ (t.getBottom(), c.getY() - 5); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto tip = tipFor (c.control);
        EXPECT_EQ (tip.getWidth(), w);
        EXPECT_EQ (tip.getHeight(), h);
        c.expect (c.control, tip);
    }

    // A tip wider than the editor keeps its size and starts at x = 2.
    const juce::String wide = juce::String::repeatedString ("Supercalifragilistic ", 12);
    const auto tip = editor.windowLook().getTooltipBounds (wide, { 0, 0 }, { 0, 0, 200, 675 });
    EXPECT_EQ (tip.getX(), 2);
    EXPECT_GT (tip.getWidth(), 200 - 4);
}

TEST_F (TooltipPlacement, TipsComeOnlyFromControlsInsideTheEditor)
{
    auto& look = editor.windowLook();
    // Not inside any editor: placed around the mouse position, and never offered.
    TipProbe loose;
    loose.setTooltip ("loose");
    EXPECT_TRUE (editor.tooltips().getTipFor (loose).isEmpty());
    EXPECT_TRUE (editor.tooltips().getTipFor (editor).isEmpty());
    // Set by hand, because getTipFor has just refused this control.
    look.tipComponent = &loose;
    const auto aroundMouse = look.getTooltipBounds ("x", { 400, 400 }, editor.getLocalBounds());
    EXPECT_EQ (aroundMouse.getBottom(), 400 - 5);

    // A control deeper down is converted through every parent in between.
    juce::Component panel;
    panel.setBounds (100, 200, 400, 300);
    editor.addAndMakeVisible (panel);
    TipProbe inner;
    inner.setBounds (50, 60, 40, 20);
    panel.addAndMakeVisible (inner);
    look.tipComponent = &inner;
    const auto tip = look.getTooltipBounds ("x", {}, editor.getLocalBounds());
    // The control's top in the editor is 200 + 60 = 260, so the tip ends at 255. Leaving out the
    // panel's offset would give 55.
    EXPECT_EQ (tip.getBottom(), 200 + 60 - 5);
    editor.removeChildComponent (&panel);

    // A control that has gone: placed at the mouse.
    {
        // brief dies at the end of this block while it is still the remembered control, so the
        // look has to notice the deletion before it asks for a position.
        TipProbe brief;
        look.tipComponent = &brief;
    }
    EXPECT_EQ (look.getTooltipBounds ("x", { 300, 300 }, editor.getLocalBounds()).getBottom(), 300 - 5);
}

TEST_F (TooltipPlacement, MenusOpenInsideTheEditorOnTheBlackPanel)
{
    auto& look = editor.windowLook();
    EXPECT_EQ (look.getPopupMenuBorderSize(), 5);
    // A target inside the editor makes the editor the menu's parent, an explicitly given parent
    // wins, and a target outside any editor gives none. The search starts above the component
    // passed in, so the editor does not find itself.
    EXPECT_EQ (look.getParentComponentForMenuOptions (juce::PopupMenu::Options().withTargetComponent (&probe)), &editor);
    EXPECT_EQ (look.getParentComponentForMenuOptions (juce::PopupMenu::Options().withParentComponent (&probe)), &probe);
    TipProbe loose;
    EXPECT_EQ (look.getParentComponentForMenuOptions (juce::PopupMenu::Options().withTargetComponent (&loose)), nullptr);
    EXPECT_EQ (QarnRevision::findParentEditor (&editor), nullptr);

    juce::Image img (juce::Image::ARGB, 60, 40, true, juce::SoftwareImageType());
    {
        juce::Graphics g (img);
        look.drawPopupMenuBackground (g, 60, 40);
    }
    EXPECT_EQ (img.getPixelAt (30, 20), juce::Colours::black);
    // The outline runs half a pixel in, covering the edge row: white at alpha 0.68 over black.
    EXPECT_NEAR (img.getPixelAt (30, 0).getRed(), 0.68 * 255, 12);
}

TEST (WindowLook, DisabledButtonsHaveAFainterOutline)
{
    QarnRevision::WindowLook look;
    // The image starts fully transparent, so the alpha read back comes from the drawing alone.
    auto outlineAlpha = [&look] (juce::TextButton& b)
    {
        juce::Image img (juce::Image::ARGB, 40, 20, true, juce::SoftwareImageType());
        juce::Graphics g (img);
        look.drawButtonBackground (g, b, {}, false, false);
        return img.getPixelAt (20, 0).getAlpha(); // the outline's half-covered top row
    };
    juce::TextButton plain, disabled;
    // Both buttons have the same size, leaving the enabled state as the difference between the two
    // outlines.
    plain.setSize (40, 20);
    disabled.setSize (40, 20);
    disabled.setEnabled (false);
    EXPECT_LT (outlineAlpha (disabled), outlineAlpha (plain));
}
