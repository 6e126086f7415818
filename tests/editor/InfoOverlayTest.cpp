/*
 * Opens a real processor and editor, clicks the logo and examines the info overlay that appears
 * among the editor's children: its lines, layout, painting, closing and stacking order. Clicks and
 * deletions are carried out by the message loop, so the tests run it before looking for the
 * result. Until it runs, a closed overlay is hidden but still exists, and several checks depend on
 * that gap.
 */
#include "processor/PluginProcessor.h"
#include "ui/editor/InfoOverlay.h"
#include "ui/editor/ModalOverlay.h"
#include "ui/editor/PluginEditor.h"

#include <gtest/gtest.h>

namespace
{
// Gives queued work 30 ms to run. triggerClick only posts a message, so without this the overlay
// would not be there yet.
void runMessages()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
}

// The pointer is not owned and goes stale once the overlay has been closed and the messages have
// run; null means that no overlay is open.
InfoOverlay* infoOverlayOf (juce::Component& editor)
{
    for (auto* child : editor.getChildren())
        if (auto* info = dynamic_cast<InfoOverlay*> (child))
            return info;
    return nullptr;
}

// Owns a processor with its editor. The typed pointer refers to the same object as base and is
// null if the cast fails, which is why each test asserts it first.
struct OpenEditor
{
    OpenEditor()
    {
        base.reset (processor.createEditorIfNeeded());
        editor = dynamic_cast<KorvexAudioProcessorEditor*> (base.get());
    }
    ~OpenEditor()
    {
        // The processor has to hear of the closing while the editor still exists. Messages left
        // over from the editor are then run while the processor, a member, is still alive.
        processor.editorBeingDeleted (base.get());
        base.reset();
        runMessages();
    }
    KorvexAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> base;
    KorvexAudioProcessorEditor* editor = nullptr;
};
} // namespace

TEST (InfoOverlay, TheLogoOpensItsLinesStackedOnAGlassPanel)
{
    OpenEditor open;
    auto* editor = open.editor;
    ASSERT_NE (editor, nullptr);
    editor->logo().triggerClick();
    runMessages();
    auto* info = infoOverlayOf (*editor);
    ASSERT_NE (info, nullptr);
    EXPECT_EQ (info->getComponentID(), "KorvexWindowOverlay");
    EXPECT_EQ (&info->getLookAndFeel(), &editor->windowLook());
    // The overlay must not claim to be opaque, or JUCE could skip painting the editor that shows
    // through the veil.
    EXPECT_FALSE (info->isOpaque());
    // In front of everything but the always-on-top resize corner.
    for (int i = editor->getIndexOfChildComponent (info) + 1; i < editor->getNumChildComponents(); ++i)
        EXPECT_TRUE (editor->getChildComponent (i)->isAlwaysOnTop()) << i;

    // The fourth line is empty and has height 0, but it still takes its gap in the stack.
    const char* texts[] = { "Korvex", "By Velmor Sound", "Version 3.0.1", "", "https://www.velmorsound.com",
                            "VST is a trademark of Steinberg Media Technologies GmbH" };
    // Asserted, because the loop below indexes all six lines.
    ASSERT_EQ (info->numLines(), 6);
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ (info->line (i)->getText(), texts[i]) << i;
        EXPECT_EQ (info->line (i)->findColour (juce::Label::textColourId), juce::Colour (0xffdddddd)) << i;
        EXPECT_EQ (info->line (i)->getJustificationType(), juce::Justification::centred) << i;
        // Only the link takes its own clicks.
        bool self = false, children = false;
        info->line (i)->getInterceptsMouseClicks (self, children);
        EXPECT_EQ (self, i == 4) << i;
        if (i != 4)
        {
            EXPECT_FALSE (children) << i;
        }
    }
    auto* link = dynamic_cast<LinkLabel*> (info->line (4));
    ASSERT_NE (link, nullptr);
    EXPECT_EQ (link->getUrl(), "https://www.velmorsound.com");
    // Ties the line to the version string of the build; the literal in the texts above has to
    // change along with it.
    EXPECT_EQ (info->lineTable()[2].text, juce::String ("Version ") + JucePlugin_VersionString);

    // The stack at two scales: gap, first top, line heights and the panel around them.
    struct Case
    {
        int w, h, gap, firstTop;
        std::array<int, 6> heights;
        juce::Rectangle<float> panel;
        juce::Rectangle<int> designPixels;
    };
    // In the first row the tops are 278, 319, 344, 364, 368 and 385, and the last line ends at
    // 396. The panel runs from 263 to 411, 15 px beyond the stack on both sides; at double size
    // the margin is 30. The third row only widens the editor: the scale stays the same and the
    // panel moves right by half the extra 200 px.
    const Case cases[] = {
        { 1100, 675, 4, 278, { 37, 21, 16, 0, 13, 11 }, { 260.0f, 263.0f, 580.0f, 148.0f }, { 74, 208, 852, 194 } },
        { 2200, 1350, 5, 565, { 74, 42, 32, 0, 26, 21 }, { 520.0f, 535.0f, 1160.0f, 280.0f }, { 147, 415, 1704, 387 } },
        { 1300, 675, 4, 278, { 37, 21, 16, 0, 13, 11 }, { 360.0f, 263.0f, 580.0f, 148.0f }, { 174, 208, 852, 194 } },
    };
    for (const auto& c : cases)
    {
        editor->setSize (c.w, c.h);
        EXPECT_EQ (info->getBounds(), editor->getLocalBounds()) << c.w;
        EXPECT_EQ (info->lineGap(), c.gap) << c.w;
        EXPECT_EQ (info->pixelArea(), c.designPixels) << c.w;
        int top = c.firstTop;
        for (int i = 0; i < 6; ++i)
        {
            // The side margin stays at 40 px whatever the scale, hence the width minus 80.
            EXPECT_EQ (info->line (i)->getBounds(), juce::Rectangle<int> (40, top, c.w - 80, c.heights[static_cast<size_t> (i)])) << c.w << " line " << i;
            // JUCE does not let a font height fall below 0.1, so a smaller computed size is
            // expected as 0.1.
            EXPECT_FLOAT_EQ (info->line (i)->getFont().getHeight(), std::max (0.1f, InfoOverlay::lineTable()[static_cast<size_t> (i)].size * editor->canvas().scale)) << i;
            top += c.heights[static_cast<size_t> (i)] + c.gap;
        }
        EXPECT_EQ (info->panelArea(), c.panel) << c.w;
    }

    // Painted: the veil outside the panel, the glass inside it.
    editor->setSize (1100, 675);
    auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    // The overlay is also captured alone, because the alpha of the veil can be read only without
    // the editor behind it.
    auto veiled = info->createComponentSnapshot (info->getLocalBounds(), true, 1.0f);
    EXPECT_EQ (veiled.getPixelAt (5, 5).getAlpha(), 0xa8);
    EXPECT_NE (image.getPixelAt (300, 300), image.getPixelAt (5, 5));
}

TEST (InfoOverlay, ClosesOnAClickOutsideTheLinkOrEscapeOnceItsHandlerHasReturned)
{
    OpenEditor open;
    auto* editor = open.editor;
    ASSERT_NE (editor, nullptr);

    // For keys, act returns true when the overlay answered as the row expects, so the rows whose
    // key must be ignored negate keyPressed.
    struct Case
    {
        const char* name;
        std::function<bool (InfoOverlay&)> act; // whether it was used
        bool closes;
    };
    // A press delivered to `target` as the framework would (the overlay or the link under the pointer).
    const auto press = [] (juce::Component& target, juce::Point<float> at, juce::ModifierKeys buttons)
    {
        // Calls the handler directly, with the position in the target's own coordinates. No hit
        // test takes part; that is covered separately at the end of this test. mouseDown has no
        // result, so a press reports true.
        const auto now = juce::Time::getCurrentTime();
        target.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, buttons, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                            &target, &target, now, at, now, 1, false));
        return true;
    };
    const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), right = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);
    const auto escapeWith = [] (int modifiers) { return juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys (modifiers), 0); };
    const Case cases[] = {
        { "Escape", [=] (InfoOverlay& i) { return i.keyPressed (escapeWith (0), &i); }, true },
        { "Shift Escape", [=] (InfoOverlay& i) { return ! i.keyPressed (escapeWith (juce::ModifierKeys::shiftModifier), &i); }, false },
        { "Ctrl Escape", [=] (InfoOverlay& i) { return ! i.keyPressed (escapeWith (juce::ModifierKeys::ctrlModifier), &i); }, false },
        { "Alt Escape", [=] (InfoOverlay& i) { return ! i.keyPressed (escapeWith (juce::ModifierKeys::altModifier), &i); }, false },
        { "Return", [] (InfoOverlay& i) { return ! i.keyPressed (juce::KeyPress (juce::KeyPress::returnKey), &i); }, false },
        { "a press on the veil", [=] (InfoOverlay& i) { return press (i, { 5.0f, 5.0f }, left); }, true },
        { "a right press on the panel", [=] (InfoOverlay& i) { return press (i, { 550.0f, 300.0f }, right); }, true },
        { "a press on the link", [=] (InfoOverlay& i) { return press (*i.line (4), { 3.0f, 3.0f }, left); }, false },
        { "a right press on the link", [=] (InfoOverlay& i) { return press (*i.line (4), { 3.0f, 3.0f }, right); }, false },
    };
    for (const auto& c : cases)
    {
        editor->logo().triggerClick();
        runMessages();
        // A SafePointer turns null when the overlay is deleted, which is how the loop can tell a
        // hidden overlay from one that is gone.
        juce::Component::SafePointer<InfoOverlay> info (infoOverlayOf (*editor));
        ASSERT_NE (info.getComponent(), nullptr) << c.name;
        juce::StringArray opened;
        // Replacing openUrl records the address and keeps a browser from starting during the test.
        if (auto* link = dynamic_cast<LinkLabel*> (info->line (4)))
            link->openUrl = [&opened] (const juce::String& url) { opened.add (url); };
        EXPECT_TRUE (c.act (*info)) << c.name;
        // Never deleted inside its own handler: hidden at once, gone after the message loop.
        ASSERT_NE (info.getComponent(), nullptr) << c.name;
        EXPECT_EQ (info->isClosing(), c.closes) << c.name;
        EXPECT_EQ (info->isVisible(), ! c.closes) << c.name;
        runMessages();
        EXPECT_EQ (info.getComponent() == nullptr, c.closes) << c.name;
        // Either mouse button on the link opens the address exactly once, and the overlay stays.
        if (juce::String (c.name).endsWith ("on the link"))
            EXPECT_EQ (opened, juce::StringArray ("https://www.velmorsound.com"));
        else
            EXPECT_TRUE (opened.isEmpty()) << c.name;
        // Rows that do not close the overlay are tidied up here, so the next pass starts without
        // one.
        if (info != nullptr)
        {
            info->close();
            runMessages();
        }
        EXPECT_EQ (infoOverlayOf (*editor), nullptr) << c.name;
    }

    // A plain line lets the click through to the overlay; the link keeps it.
    editor->logo().triggerClick();
    runMessages();
    auto* info = infoOverlayOf (*editor);
    ASSERT_NE (info, nullptr);
    // The labels refuse mouse clicks, so a hit test at the middle of one finds the overlay behind
    // it, and a press there closes it.
    EXPECT_EQ (info->getComponentAt (info->line (0)->getBounds().getCentre()), info);
    EXPECT_EQ (info->getComponentAt (info->line (4)->getBounds().getCentre()), info->line (4));
    info->close();
    info->close(); // once only
    runMessages();
    EXPECT_EQ (infoOverlayOf (*editor), nullptr);
}

TEST (InfoOverlay, StaysAboveTheTunerAndGoesWithTheEditor)
{
    // The second pass destroys the editor while an overlay is hidden but not yet deleted.
    for (const bool closedFirst : { false, true })
    {
        OpenEditor open;
        auto* editor = open.editor;
        ASSERT_NE (editor, nullptr);
        editor->logo().triggerClick();
        runMessages();
        auto* info = infoOverlayOf (*editor);
        ASSERT_NE (info, nullptr);
        editor->toggleTuner();
        editor->updateTunerOverlay();
        // A higher child index is further in front, so the tuner must go below the overlay even
        // though it is shown later.
        EXPECT_GT (editor->getIndexOfChildComponent (info), editor->getIndexOfChildComponent (editor->tunerDisplay()));
        // A message over the info overlay, then the editor closes with both (or a closing one) still there:
        // the overlays leave the editor's listeners before it goes (AddressSanitizer checks the rest).
        editor->showOverlayMessage ("Info", "x");
        // No messages run after this, so the deletion is still pending when the editor is resized
        // and then destroyed at the end of the pass.
        if (closedFirst)
            info->close();
        editor->setSize (1300, 800);
    }
}
