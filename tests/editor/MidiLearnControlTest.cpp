/*
 * Tests the wrapper that adds a right-click MIDI learn callback to JUCE sliders and buttons, and
 * the texts that describe learn entries. The first test feeds hand-made mouse events straight to
 * the handlers in the order JUCE would send them, and checks both the callback count and that the
 * wrapped control did not react. The second writes binding keys and the pedal chain into a real
 * processor and reads the names and binding texts built from them.
 */
#include "processor/PluginProcessor.h"
#include "ui/controls/MidiLearnControl.h"

#include <gtest/gtest.h>

namespace
{
// Event and mouse-down share one position and one time, and the event is marked as not dragged.
// The component is both target and originator, so coordinates are relative to it.
juce::MouseEvent mouseEvent (juce::Component& c, juce::ModifierKeys mods, int clicks, juce::Point<float> at = { 10.0f, 10.0f })
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (source, at, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, at, now, clicks, false);
}
} // namespace

TEST (MidiLearnControl, RightButtonLearnsAndNeverMovesOrResetsTheSlider)
{
    MidiLearnControl<juce::Slider> slider;
    slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    slider.setRange (0.0, 1.0);
    slider.setDoubleClickReturnValue (true, 0.5);
    slider.setValue (0.2);
    slider.setBounds (0, 0, 100, 100);
    int learns = 0;
    slider.onLearn = [&] { ++learns; };
    const auto right = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);
    const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);

    slider.mouseDown (mouseEvent (slider, right, 1));
    // 100 pixels upwards would move a rotary slider if the right-button drag reached juce::Slider.
    slider.mouseDrag (mouseEvent (slider, right, 1, { 10.0f, -90.0f }));
    slider.mouseUp (mouseEvent (slider, right, 1, { 10.0f, -90.0f }));
    EXPECT_EQ (learns, 1);
    EXPECT_DOUBLE_EQ (slider.getValue(), 0.2);
    // The second click of a right double-click: learn again, no reset.
    slider.mouseDown (mouseEvent (slider, right, 2));
    slider.mouseUp (mouseEvent (slider, right, 2));
    // JUCE sends the double-click after the second mouse-up, when rightClickHeld is already
    // cleared. The handler therefore has to look at the event's own button to avoid the reset to
    // 0.5.
    slider.mouseDoubleClick (mouseEvent (slider, right, 2));
    EXPECT_EQ (learns, 2);
    EXPECT_DOUBLE_EQ (slider.getValue(), 0.2);
    EXPECT_FALSE (slider.rightClickHeld);
    // A left double-click still resets.
    slider.mouseDoubleClick (mouseEvent (slider, left, 2));
    EXPECT_DOUBLE_EQ (slider.getValue(), 0.5);

    MidiLearnControl<juce::Slider> silent; // no callback: a right click does nothing at all
    silent.setRange (0.0, 1.0);
    silent.setValue (0.3);
    silent.setBounds (0, 0, 100, 100);
    silent.mouseDown (mouseEvent (silent, right, 1));
    silent.mouseUp (mouseEvent (silent, right, 1));
    EXPECT_DOUBLE_EQ (silent.getValue(), 0.3);

    MidiLearnControl<juce::ImageButton> button;
    button.setBounds (0, 0, 40, 40);
    int clicks = 0;
    button.onClick = [&] { ++clicks; };
    button.onLearn = [&] { ++learns; };
    button.mouseDown (mouseEvent (button, right, 1));
    button.mouseUp (mouseEvent (button, right, 1));
    // The learn count carries on from the slider's two, and the right click must not fire the
    // button's normal action.
    EXPECT_EQ (clicks, 0);
    EXPECT_EQ (learns, 3);
    EXPECT_EQ (button.getName(), "");
}

TEST (MidiLearnControl, TargetNamesAndBindingTexts)
{
    KorvexAudioProcessor p;
    auto& learn = p.midiLearn;
    const int first = learn.firstSlotEntry();
    // Entries for plain parameters come first in the table, followed by those for the pedal
    // blocks.
    ASSERT_GT (first, 0);

    const int input = learn.indexOfId ("input");
    ASSERT_GE (input, 0);
    EXPECT_EQ (midiTargetDisplayName (learn, input), learn.getParameterAt (input)->getName (60));
    EXPECT_EQ (midiTargetDisplayName (learn, -1), "");
    EXPECT_EQ (midiBindingText (learn, -1), "");
    EXPECT_EQ (midiBindingText (learn, learn.entryCount()), "");

    // The low byte holds the controller or note number plus 1, so that CC 0 (key 1) differs from
    // unassigned (key 0). The channel minus 1 sits from bit 8 up, 0x1000 marks a note and 0x2000 a
    // toggle. Thus 0x2000 | 0x100 | 0x41 is a toggle on channel 2 with 65 - 1 = CC 64.
    struct Binding { int key; const char* text; };
    const Binding bindings[] = {
        { 0, "Unassigned" },
        { 7 + 1, "Ch 1 CC 7 (absolute)" },
        { 0x2000 | 0x1000 | (9 << 8) | (60 + 1), "Ch 10 Note 60 (toggle)" },
        { 1, "Ch 1 CC 0 (absolute)" },
        { 0x2000 | 0x100 | 0x41, "Ch 2 CC 64 (toggle)" },
    };
    for (const auto& b : bindings)
    {
        learn.entry (input).key.store (b.key);
        EXPECT_EQ (midiBindingText (learn, input), b.text);
    }
    learn.entry (input).key.store (0);

    // Block 2's third row (its second knob), with and without a pedal in the block.
    auto* chain = p.apvts.getParameter ("pedalChain");
    chain->setValueNotifyingHost (chain->convertTo0to1 (0.0f));
    EXPECT_EQ (midiTargetDisplayName (learn, first + 8 + 2), "Block 2 Knob 2 (not available)");
    // Each block takes 4 bits, holding the pedal's number plus 1, with 0 for an empty block.
    chain->setValueNotifyingHost (chain->convertTo0to1 (static_cast<float> (1 + (2 << 4)))); // SCREAM, then SNARL
    // Looked up after the chain is set, because the parameter behind a block's entry depends on
    // the pedal now in that block.
    const auto* knob = learn.getParameterAt (first + 8 + 2);
    ASSERT_NE (knob, nullptr);
    EXPECT_EQ (midiTargetDisplayName (learn, first + 8 + 2), "Block 2 Knob 2 (" + knob->getName (50) + ")");
    EXPECT_EQ (midiTargetDisplayName (learn, first), juce::String ("Block 1 On (") + learn.getParameterAt (first)->getName (50) + ")");
}
