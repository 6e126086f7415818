/*
 * Exercises the editor's pages, section bypasses, cabinet row, cached page pictures and slide
 * animation, plus the standalone input-mute rule. Most tests open a real editor through a small
 * fixture, change parameters or call the editor directly, then compare the controls with the
 * parameter values. Work the editor normally leaves to its timer, such as refreshing switches or
 * composing art, is called by hand so that the order is fixed. Button clicks are posted messages,
 * so the message loop runs after each one. The slide component and the mute rule are tested
 * without an editor.
 */
#include "processor/PluginProcessor.h"
#include "ui/editor/PageButton.h"
#include "ui/editor/PluginEditor.h"
#include "ui/editor/StandaloneShell.h"

#include <gtest/gtest.h>

namespace
{
// Owns a processor and the editor opened on it for the length of one test. Members are destroyed
// in reverse order, so the editor goes before the processor it refers to.
struct OpenEditor
{
    OpenEditor()
    {
        owned.reset (processor.createEditorIfNeeded());
        editor = dynamic_cast<KorvexAudioProcessorEditor*> (owned.get());
    }
    ~OpenEditor()
    {
        // The destructor body runs before the members are destroyed, so the processor hears of the
        // closing while the editor still exists.
        processor.editorBeingDeleted (owned.get());
    }
    // Returns the plain value, for example 3 for the third choice of irChoice, not the 0 to 1
    // form. The id must exist, as the pointer is used unchecked.
    float value (const char* id) const { return processor.apvts.getRawParameterValue (id)->load(); }
    // Takes a plain value and converts it to the 0 to 1 form that setValueNotifyingHost expects,
    // so the change travels the same way as one made by a control.
    void set (const char* id, float plain)
    {
        auto* p = processor.apvts.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (plain));
    }
    KorvexAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> owned;
    KorvexAudioProcessorEditor* editor = nullptr;
};
} // namespace

TEST (EditorPages, ShowPageClampsWritesTheUiPageAndLeavesTheTuner)
{
    OpenEditor e;
    ASSERT_NE (e.editor, nullptr);
    auto& ed = *e.editor;
    EXPECT_EQ (ed.shownPage(), 1);

    // The current page: nothing at all, not even the tuner closes.
    e.processor.tunerShown.store (true);
    ed.showPage (1);
    EXPECT_TRUE (e.processor.tunerShown.load());

    struct Case { int asked, shown; float uiPage; };
    // The rows depend on their order, since uiPage keeps its last value on pages 3 and 4. Asking
    // for 7 clamps to page 4 and still reads 2 from the first row, while the last row reads the 1
    // written just before it. No row asks for the page already shown, which would do nothing.
    const Case cases[] = { { 2, 2, 2.0f }, { 3, 3, 2.0f }, { 7, 4, 2.0f }, { -2, 0, 0.0f }, { 1, 1, 1.0f }, { 4, 4, 1.0f } };
    for (const auto& c : cases)
    {
        // Set again for each row, because the page change before it has closed the tuner.
        e.processor.tunerShown.store (true);
        ed.showPage (c.asked);
        EXPECT_EQ (ed.shownPage(), c.shown) << c.asked;
        EXPECT_EQ (e.value ("uiPage"), c.uiPage) << c.asked; // pages 3 and 4 leave it
        EXPECT_FALSE (e.processor.tunerShown.load()) << c.asked;
        ASSERT_NE (ed.pageSlideOverlay(), nullptr);
        EXPECT_TRUE (ed.pageSlideOverlay()->isVisible()) << c.asked;
        // During a slide the timer runs every 16 ms, about 60 frames a second.
        EXPECT_EQ (ed.timerPeriodMs(), 16) << c.asked;
        // Exactly one page button is on, also when the page asked for was clamped.
        for (int page = 0; page < KorvexAudioProcessorEditor::numPages; ++page)
            EXPECT_EQ (ed.pageButton (page)->getToggleState(), page == c.shown) << c.asked << " " << page;
    }
}

TEST (EditorPages, SectionBypassFollowsEachPagesParameter)
{
    OpenEditor e;
    auto& ed = *e.editor;
    struct Case { int page; const char* id; float bypassedWhen; };
    // The cabinet is the odd one: its parameter says enabled, so it is bypassed at 0 where the
    // others are bypassed at 1.
    const Case cases[] = { { 0, "pedalbypass", 1.0f }, { 1, "ampbypass", 1.0f }, { 2, "fxbypass", 1.0f }, { 3, "irenable", 0.0f }, { 4, "postBypass", 1.0f } };
    for (const auto& c : cases)
    {
        const float before = e.value (c.id);
        EXPECT_FALSE (ed.isSectionBypassed (c.page)) << c.id;
        // Toggled twice, so both directions are covered and each section is back at its starting
        // value before the next row.
        ed.toggleSectionBypass (c.page);
        EXPECT_EQ (e.value (c.id), c.bypassedWhen) << c.id;
        EXPECT_TRUE (ed.isSectionBypassed (c.page)) << c.id;
        // The button flags must be right as soon as the toggle returns; no timer tick or message
        // loop runs in between.
        EXPECT_TRUE (ed.pageButton (c.page)->bypassed) << c.id;
        EXPECT_FALSE (ed.pageButton (c.page)->lit) << c.id;
        ed.toggleSectionBypass (c.page);
        EXPECT_EQ (e.value (c.id), before) << c.id;
        EXPECT_FALSE (ed.pageButton (c.page)->bypassed) << c.id;
    }
    EXPECT_EQ (ed.shownPage(), 1); // a bypass never changes the page
    EXPECT_TRUE (ed.pageButton (1)->lit);

    // POST reads its raw value: 0.7 counts as on, 0.5 as off.
    e.processor.apvts.getParameter ("postBypass")->setValueNotifyingHost (0.7f);
    // 0.7 is taken as bypassed, so the toggle switches the bypass off and writes 0 rather than 1.
    ed.toggleSectionBypass (4);
    EXPECT_EQ (e.value ("postBypass"), 0.0f);
}

TEST (EditorPages, SwitchesMirrorTheCabinetParameters)
{
    OpenEditor e;
    auto& ed = *e.editor;
    struct Case { float irenable, irChoice; int lit; };
    // Cab off lights only the off selector whatever the choice; choices out of range clamp.
    const Case cases[] = { { 1, 1, 0 }, { 1, 2, 1 }, { 1, 3, 2 }, { 1, 4, 3 }, { 0, 2, 4 }, { 0, 4, 4 } };
    for (const auto& c : cases)
    {
        e.set ("irenable", c.irenable);
        e.set ("irChoice", c.irChoice);
        // Called directly, so the result does not depend on when the editor's timer next fires.
        ed.refreshFromParameters();
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ (ed.cabButton (k).getToggleState(), k == c.lit) << c.irenable << " " << c.irChoice << " " << k;
    }

    // Clicks write the parameters; cab off keeps the choice.
    e.set ("irChoice", 2);
    ed.cabButton (4).triggerClick();
    // triggerClick only posts the click; without running the loop the parameter would still hold
    // its old value.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (e.value ("irenable"), 0.0f);
    EXPECT_EQ (e.value ("irChoice"), 2.0f);
    // One click does two things: it turns the cabinet back on and writes the choice, index 2 plus
    // 1 = 3.
    ed.cabButton (2).triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (e.value ("irenable"), 1.0f);
    EXPECT_EQ (e.value ("irChoice"), 3.0f);
    EXPECT_TRUE (ed.cabButton (2).getToggleState());

    // Gate bypass on means the gate is bypassed; the transposer switch is on while it is bypassed.
    ed.gateBypassButton().triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (e.value ("gatebypass"), 1.0f);
    e.set ("transposeon", 1.0f);
    // The transposer switch is the inverse of its parameter: transposeon at 1 shows the switch
    // off, and the click that turns it on writes 0.
    ed.refreshTransposeControls();
    EXPECT_FALSE (ed.transposeBypassButton().getToggleState());
    ed.transposeBypassButton().triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (e.value ("transposeon"), 0.0f);
    EXPECT_TRUE (ed.transposeBypassButton().getToggleState());
}

TEST (EditorPages, CabinetRowAndChromeFollowTheScale)
{
    OpenEditor e;
    auto& ed = *e.editor;
    struct Case { int w, h; int cabX[5]; int cabW, cabH; };
    // Neighbours are 151 design pixels apart. At half size the second one sits at 877 / 2 = 438.5,
    // rounded to 439, and the height 147 / 2 = 73.5 becomes 74, so the gaps alternate between 76
    // and 75.
    const Case cases[] = {
        { 2200, 1350, { 726, 877, 1028, 1179, 1330 }, 146, 147 },
        { 1100, 675, { 363, 439, 514, 590, 665 }, 73, 74 },
    };
    for (const auto& c : cases)
    {
        ed.setSize (c.w, c.h);
        for (int k = 0; k < 5; ++k)
        {
            EXPECT_EQ (ed.cabButton (k).getX(), c.cabX[k]) << c.w << " " << k;
            EXPECT_EQ (ed.cabButton (k).getWidth(), c.cabW) << c.w;
            EXPECT_EQ (ed.cabButton (k).getHeight(), c.cabH) << c.w;
        }
        const auto a = ed.cabButton (0).getBounds();
        // Mapped back to design coordinates the row's centre is the same at both sizes; the
        // tolerance of 1 takes up the rounding to whole pixels.
        EXPECT_NEAR (ed.toDesignPoint (a.getCentre()).y, 1227, 1) << c.w;
        // The shadow reaches 12 design pixels past the button on each side, 12 at full size and 6
        // at half, and never less than 2. That is why the area grows by twice the pad.
        const auto pad = juce::jmax (2, juce::roundToInt (12.0f * ed.canvas().scale));
        EXPECT_EQ (ed.cabShadowArea(), juce::Rectangle<int> (a.getWidth() + 2 * pad, a.getHeight() + 2 * pad)) << c.w;
        // The rectangles from here on are in design coordinates, so the same numbers serve both
        // window sizes.
        EXPECT_EQ (ed.tunerPageButton()->getBounds(), ed.toEditorBounds ({ 181, 78, 66, 82 })) << c.w;
        EXPECT_EQ (ed.pageButton (4)->getBounds(), ed.toEditorBounds ({ 1934, 68, 99, 99 })) << c.w;
        EXPECT_EQ (ed.knob ("transpose")->getBounds(), ed.toEditorBounds ({ 589, 80, 65, 65 })) << c.w;
        EXPECT_TRUE (ed.knob ("transpose")->isVisible());
        EXPECT_EQ (ed.knob ("ampProfile")->getBounds(), ed.toEditorBounds ({ 563, 798, 160, 186 })) << c.w;
        EXPECT_EQ (ed.boostButton().getBounds(), ed.toEditorBounds ({ 1133, 818, 90, 105 })) << c.w;
    }
}

TEST (EditorPages, PageArtIsComposedOncePerSizePageAndVariant)
{
    OpenEditor e;
    auto& ed = *e.editor;
    ed.setSize (1100, 675);
    auto paint = [&] { return ed.createComponentSnapshot (ed.getLocalBounds()); };
    paint();
    // Taken after a first paint, which leaves a picture ready; from here the counter shows any
    // further composition.
    const int first = ed.pageArtBuilds();

    paint();
    ed.setSize (1100, 675);
    paint();
    EXPECT_EQ (ed.pageArtBuilds(), first) << "a repaint or a resize to the same size composes nothing";

    // A live resize: every paint draws the kept picture stretched; one composition once the size stays.
    for (int w : { 1200, 1300, 1400, 1500 })
    {
        ed.setSize (w, w * 1350 / 2200);
        paint();
    }
    EXPECT_EQ (ed.pageArtBuilds(), first);
    // Composing waits until two calls in a row see the same size. The first call notes the change,
    // the second composes and returns true, and the third finds nothing to do.
    EXPECT_FALSE (ed.preparePageArt()); // the size was seen changing
    EXPECT_TRUE (ed.preparePageArt());  // and then stayed
    EXPECT_FALSE (ed.preparePageArt());
    EXPECT_EQ (ed.pageArtBuilds(), first + 1);

    // The amp bank changes the amplifier page's picture, not the cabinet page's.
    const int beforeBank = ed.pageArtBuilds();
    e.set ("ampBank", 1.0f);
    paint();
    EXPECT_EQ (ed.pageArtBuilds(), beforeBank) << "paint draws the kept picture; the timer composes the new one";
    // The size has not changed here, so the new bank is composed on the first call without the
    // extra wait.
    EXPECT_TRUE (ed.preparePageArt());
    EXPECT_FALSE (ed.preparePageArt());
    EXPECT_EQ (ed.pageArtBuilds(), beforeBank + 1);
    ed.showPage (3);
    // Counted after the switch to the cabinet page, so a picture composed for the page change
    // itself is not mistaken for one caused by the bank.
    const int onCab = ed.pageArtBuilds();
    e.set ("ampBank", 0.0f);
    paint();
    EXPECT_EQ (ed.pageArtBuilds(), onCab);

    // Pages 0 and 2 share one picture.
    ed.showPage (0);
    const int onPedal = ed.pageArtBuilds();
    ed.showPage (2);
    paint();
    EXPECT_EQ (ed.pageArtBuilds(), onPedal);
}

TEST (EditorPages, PostIconAndSlideFrames)
{
    const auto lit = KorvexAudioProcessorEditor::makePostPageIcon (true), dim = KorvexAudioProcessorEditor::makePostPageIcon (false);
    EXPECT_EQ (lit.getBounds(), juce::Rectangle<int> (100, 82));
    EXPECT_EQ (lit.getPixelAt (25, 40).getAlpha(), 255); // the first track
    // The dim icon has the same shape at 115 of 255, about 45 percent opacity.
    EXPECT_EQ (dim.getPixelAt (25, 40).getAlpha(), 115);
    EXPECT_EQ (lit.getPixelAt (50, 56).getAlpha(), 255); // the second cap at y 51..61
    // Left of the first track the icon is transparent, so whatever lies behind the button shows
    // through.
    EXPECT_EQ (lit.getPixelAt (10, 40).getAlpha(), 0);

    // The new page enters from the right (FX): at p the offset is round(W (1 - p)^4).
    PageSlideComponent slide;
    slide.setSize (100, 50);
    juce::Image from (juce::Image::RGB, 100, 50, true), to (juce::Image::RGB, 100, 50, true);
    from.clear (from.getBounds(), juce::Colours::red);
    to.clear (to.getBounds(), juce::Colours::blue);
    slide.start (from, to, 1, 0, 0.0);
    struct Case { float p; int edge; };
    // The edge is the first column of the new page in a width of 100. At p = 0.25 it is 100 *
    // 0.75^4 = 31.6, rounded to 32; at 0.5 it is 6.25, rounded to 6.
    for (const auto& c : { Case { 0.0f, 100 }, Case { 0.5f, 6 }, Case { 0.25f, 32 }, Case { 1.0f, 0 } })
    {
        // Progress is set by hand, so the frames do not depend on elapsed time.
        slide.progress = c.p;
        juce::Image frame (juce::Image::RGB, 100, 50, true);
        {
            juce::Graphics g (frame);
            slide.paintSlide (g);
        }
        // At an edge of 0 the old page has no column left, and at 100 the new one has none yet, so
        // each side is sampled only where it exists.
        if (c.edge > 0)
        {
            EXPECT_EQ (frame.getPixelAt (c.edge - 1, 25), juce::Colours::red) << c.p;
        }
        if (c.edge < 100)
        {
            EXPECT_EQ (frame.getPixelAt (c.edge, 25), juce::Colours::blue) << c.p;
        }
    }
    slide.finish();
    EXPECT_FALSE (slide.isSliding());

    // A new page drawn on demand: not for the first frame (it shows none of it), once after it.
    int drawn = 0;
    slide.start (from, [&] { ++drawn; return to; }, 1, 0, 0.0);
    EXPECT_TRUE (slide.isSliding());
    // Before a frame has been painted this call must do nothing, so the cost of drawing the new
    // page does not delay the start of the slide.
    slide.takeIncoming();
    EXPECT_EQ (drawn, 0) << "before the first frame";
    juce::Image frame (juce::Image::RGB, 100, 50, true);
    {
        juce::Graphics g (frame);
        // Painted as a whole component, the way the window does it. This counts as the first frame
        // and allows the next takeIncoming to draw.
        slide.paintEntireComponent (g, true);
    }
    EXPECT_EQ (drawn, 0) << "for the first frame";
    EXPECT_EQ (frame.getPixelAt (99, 25), juce::Colours::red);
    // The first call draws the page and keeps the image; the second finds it there, so the counter
    // stops at 1. The frame painted at 0.5 uses the kept image too.
    slide.takeIncoming();
    slide.takeIncoming();
    EXPECT_EQ (drawn, 1);
    slide.progress = 0.5f;
    {
        juce::Graphics g (frame);
        slide.paintSlide (g);
    }
    EXPECT_EQ (drawn, 1);
    EXPECT_EQ (frame.getPixelAt (6, 25), juce::Colours::blue);
    // Drawn by the frame that first shows it when nothing took it before.
    slide.start (from, [&] { ++drawn; return to; }, 1, 0, 0.0);
    // Jumps past the first frame without takeIncoming. The paint then needs the new page's pixels
    // and has to fetch them itself, which takes the counter from 1 to 2.
    slide.progress = 0.5f;
    {
        juce::Graphics g (frame);
        slide.paintSlide (g);
    }
    EXPECT_EQ (drawn, 2);
    EXPECT_EQ (frame.getPixelAt (6, 25), juce::Colours::blue);
    slide.finish();
}

TEST (StandaloneShell, InputMuteIsForcedOnlyWithoutASavedChoice)
{
    // No settings at all is treated like settings without the key: both force the mute.
    EXPECT_TRUE (korvex::standalone::shouldForceInputMute (nullptr));
    juce::PropertySet settings;
    EXPECT_TRUE (korvex::standalone::shouldForceInputMute (&settings));
    settings.setValue ("shouldMuteInput", false);
    // A stored value ends the forcing whichever way it points. A saved true also gives false here,
    // because the mute then comes from the user's own setting.
    EXPECT_FALSE (korvex::standalone::shouldForceInputMute (&settings));
    settings.setValue ("shouldMuteInput", true);
    EXPECT_FALSE (korvex::standalone::shouldForceInputMute (&settings));
    // A plug-in has no holder: nothing is muted, nothing opens.
    EXPECT_FALSE (korvex::standalone::isStandalone());
    EXPECT_FALSE (korvex::standalone::applyStartupInputMute());
    EXPECT_FALSE (korvex::standalone::openSettingsDialog());
}
