/*
 * Opens the editor's microphone list over a real processor and editor, and drives it through its
 * own callbacks instead of mouse events. A choice travels from the list's onSelect to the combo
 * box handed in, and in the second test on to the cabinet parameter. Closing is deferred to the
 * message loop, so the tests run that loop briefly before they expect the list to be gone. The
 * editor is announced to the processor as closing before it is destroyed.
 */
#include "processor/PluginProcessor.h"
#include "ui/editor/PluginEditor.h"

#include <gtest/gtest.h>

TEST (DropdownHost, MicrophoneListOpensBelowItsAnchorAndChoosesOnce)
{
    KorvexAudioProcessor p;
    std::unique_ptr<juce::AudioProcessorEditor> base (p.createEditorIfNeeded());
    auto* editor = dynamic_cast<KorvexAudioProcessorEditor*> (base.get());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (KorvexAudioProcessorEditor::micTypeNames().joinIntoString ("|"), "57|MD421|121|M160|U87|KM84");

    juce::ComboBox typeBox;
    // Combo box ids start at 1 because JUCE reserves 0 for no selection, while list rows start at
    // 0. Id 3 is therefore the row at index 2, the one marked current below.
    for (int i = 0; i < 6; ++i)
        typeBox.addItem (KorvexAudioProcessorEditor::micTypeNames()[i], i + 1);
    typeBox.setSelectedId (3, juce::dontSendNotification);
    int changes = 0;
    typeBox.onChange = [&] { ++changes; };

    editor->showMicTypeDropdown (0, &typeBox);
    auto* list = editor->figmaDropdown();
    ASSERT_NE (list, nullptr);
    // The list component covers the whole editor; listArea is the smaller part where the rows are,
    // six of 33.5 pixels, 201 in total.
    EXPECT_EQ (list->getBounds(), editor->getLocalBounds());
    EXPECT_EQ (list->visibleRowCount(), 6); // 1100 x 675: all six fit
    EXPECT_EQ (list->listArea(), juce::Rectangle<float> (76.0f, 169.5f, 197.0f, 6 * 33.5f));
    EXPECT_TRUE (list->getItems()[2].current);

    // A close posted by an earlier list never closes a newer one.
    auto* first = list;
    // This only posts the close. The next call replaces the list before the message is handled, so
    // the close has to recognise that its own list is no longer the open one.
    first->onDismiss();
    editor->showMicTypeDropdown (7, &typeBox); // clamped to strip 1, replaces the first at once
    list = editor->figmaDropdown();
    ASSERT_NE (list, nullptr);
    EXPECT_FLOAT_EQ (list->listArea().getX(), 827.0f);
    // Lets the posted close arrive; the second list must still be there afterwards.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    EXPECT_EQ (editor->figmaDropdown(), list);

    // onSelect takes an item id, not a row index. The counter shows that the box reports the
    // choice once, not once for the list and again for the box.
    list->onSelect (5);
    EXPECT_EQ (typeBox.getSelectedId(), 5);
    EXPECT_EQ (changes, 1);
    EXPECT_NE (editor->figmaDropdown(), nullptr); // the list outlives its own handler
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    EXPECT_EQ (editor->figmaDropdown(), nullptr);

    // A page change or a resize closes an open list; so does closing the editor.
    editor->showMicTypeDropdown (0, &typeBox);
    editor->showPage (KorvexAudioProcessorEditor::cabPage);
    EXPECT_EQ (editor->figmaDropdown(), nullptr);
    // A list can be opened without a combo box behind it, and the resize must still close it.
    editor->showMicTypeDropdown (0, nullptr);
    editor->setSize (1300, 800);
    EXPECT_EQ (editor->figmaDropdown(), nullptr);
    // Left open on purpose: the editor is destroyed under it, and the loop then runs so that a
    // message still queued would find its target gone.
    editor->showMicTypeDropdown (1, &typeBox);
    p.editorBeingDeleted (editor);
    base.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
}

TEST (DropdownHost, AStripsTypeClickOpensTheListAndAChoiceSetsItsMicrophone)
{
    KorvexAudioProcessor p;
    std::unique_ptr<juce::AudioProcessorEditor> base (p.createEditorIfNeeded());
    auto* editor = dynamic_cast<KorvexAudioProcessorEditor*> (base.get());
    ASSERT_NE (editor, nullptr);
    for (const int mic : { 0, 1 })
    {
        auto* strip = editor->cabMicPanel (mic);
        ASSERT_NE (strip, nullptr);
        ASSERT_TRUE (strip->onMicTypeClicked != nullptr);
        strip->onMicTypeClicked (mic);
        auto* list = editor->figmaDropdown();
        ASSERT_NE (list, nullptr);
        // Id 4 becomes parameter value 3, since the parameter counts its choices from 0. The box,
        // its text and the parameter must all agree after the loop has run.
        list->onSelect (4);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
        const char* id = mic == 0 ? "cabMic1Type" : "cabMic2Type";
        ASSERT_NE (p.apvts.getRawParameterValue (id), nullptr);
        EXPECT_EQ (p.apvts.getRawParameterValue (id)->load(), 3.0f) << id; // the fourth microphone
        EXPECT_EQ (strip->typeBox().getSelectedId(), 4) << id;
        EXPECT_EQ (strip->typeBox().getText(), KorvexAudioProcessorEditor::micTypeNames()[3]) << id;
        EXPECT_EQ (editor->figmaDropdown(), nullptr);
    }
    p.editorBeingDeleted (base.get());
}
