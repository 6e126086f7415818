/*
 * Drives MIDI learn from the editor's menus to the processor and back, with a real processor and
 * editor per test. Menu choices are passed to the result handlers as item ids, so no popup is
 * shown; these arm learnTarget or clear a key in the shared learn table. A controller sent through
 * processBlock then completes an armed learn, and running the message loop lets the editor update
 * its button and tell the host. Menus are rebuilt and flattened to strings to check what the user
 * would see.
 */
#include "dsp/PedalChainCode.h"
#include "processor/PluginProcessor.h"
#include "ui/editor/PageButton.h"
#include "ui/editor/PluginEditor.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
using Editor = KorvexAudioProcessorEditor;

// Plays the host's part: counts only notices that non-parameter state changed, which is how a new
// binding is reported. Parameter moves are ignored so that they can't blur the count.
struct HostDisplayLog : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        stateChanges += details.nonParameterStateChanged ? 1 : 0;
    }
    int stateChanges = 0;
};

// Owns a prepared processor with its editor and a listening host. The processor is declared before
// the editor, because the editor refers to it for its whole life.
struct LearnEditor
{
    LearnEditor()
    {
        processor.prepareToPlay (48000.0, 512);
        owned.reset (processor.createEditorIfNeeded());
        editor = dynamic_cast<Editor*> (owned.get());
        // Added last, so notices sent while preparing or building the editor are not counted.
        processor.addListener (&host);
    }
    ~LearnEditor()
    {
        // The host member is destroyed before the processor, so it has to be taken off the
        // listener list first.
        processor.removeListener (&host);
        // JUCE expects the processor to forget its active editor before that editor is deleted;
        // its destructor asserts this.
        processor.editorBeingDeleted (owned.get());
        owned.reset();
        processor.releaseResources();
    }
    MidiLearnManager& learn() { return processor.midiLearn; }
    int key (int row) { return learn().entry (row).key.load(); }
    // Slots hold pedal indices counted from 0, with -1 for an empty block: { 0, 1, -1, -1 } puts
    // the p1 pedal in block 1 and the p2 pedal in block 2.
    void setChain (const PedalChainSlots& slots)
    {
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (processor.apvts.getParameter ("pedalChain"));
        p->setValueNotifyingHost (p->convertTo0to1 (static_cast<float> (encodePedalChain (slots))));
    }
    // Sends one controller message inside a silent block, the way a host delivers MIDI. Channels
    // count from 1. Processing runs on the calling thread, so its effect on the learn table can be
    // read right after the call.
    void sendController (int channel, int number, int value)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        buffer.clear();
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (channel, number, value), 17);
        processor.processBlock (buffer, midi);
    }
    // Dispatches messages for 120 ms, since the editor's timer can't fire while a test holds the
    // message thread.
    static void runTimer() { juce::MessageManager::getInstance()->runDispatchLoopUntil (120); }

    KorvexAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> owned;
    Editor* editor = nullptr;
    HostDisplayLog host;
};

// Flattens one menu level into texts: "# " before a header, otherwise the item id, "(off)" if
// disabled, the text, and the number of entries of a submenu in brackets. Submenus are not
// entered.
juce::StringArray menuItems (const juce::PopupMenu& menu)
{
    juce::StringArray texts;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        texts.add (item.isSectionHeader ? "# " + item.text
                                        : juce::String (item.itemID) + (item.isEnabled ? " " : " (off) ") + item.text
                                              + (item.subMenu != nullptr ? " [" + juce::String (item.subMenu->getNumItems()) + "]" : ""));
    }
    return texts;
}
} // namespace

TEST (MidiLearnMenus, EachChoiceWritesTheLearnTable)
{
    LearnEditor e;
    auto& learn = e.learn();
    const int input = learn.indexOfId ("input"), boost = learn.indexOfId ("ampBoost");
    // A block has 8 rows: on, knobs 1 to 5, switches 1 and 2. Skipping two blocks and adding 6
    // gives block 3's first switch.
    const int slot = learn.firstSlotEntry() + 8 * 2 + 6; // block 3, switch 1
    const int outside = learn.entryCount();
    constexpr int toggle = MidiLearnManager::toggleBit, idle = -1;

    // The "before" fields are written to the table ahead of the choice; target, key and changed
    // are what must be found afterwards. An armed toggle learn is the row with toggleBit set in
    // the same integer.
    struct Case
    {
        int row, choice, targetBefore, keyBefore;
        int target, key;
        bool changed;
    };
    // Key 0x20C is channel 3, CC 11. Arming a learn leaves the old key in place and doesn't flag a
    // change, so a cancelled learn loses nothing. Clearing also drops a learn armed for another
    // row.
    const Case cases[] = {
        { input, Editor::learnAbsolute, idle, 0x20C, input, 0x20C, false },
        { boost, Editor::learnToggle, input, 0, boost | toggle, 0, false },  // a new learn replaces the armed one
        { slot, Editor::learnToggle, idle, 0, slot | toggle, 0, false },
        { input, Editor::clearAssignment, boost, 0x20C, idle, 0, true },
        { input, Editor::clearAssignment, idle, 0, idle, 0, true },          // unassigned: cleared again, flagged
        { slot, Editor::cancelLearn, slot, 0x2105, idle, 0x2105, false },
        { input, 0, input, 0x20C, input, 0x20C, false },                     // dismissed: nothing
        { input, 99, input, 0x20C, input, 0x20C, false },
        { outside, Editor::learnAbsolute, input, 0, idle, 0, false },        // an entry outside the table arms nothing
        { -1, Editor::learnToggle, input, 0, idle, 0, false },
        { outside, Editor::clearAssignment, input, 0, idle, 0, false },      // and clears nothing
    };
    for (const auto& c : cases)
    {
        // Rows outside the table are checked against the nearest real entry: -1 looks at entry 0
        // and entryCount() at the last one. That entry must keep its key.
        const int stored = juce::jlimit (0, outside - 1, c.row);
        learn.learnTarget = c.targetBefore;
        learn.entry (stored).key = c.keyBefore;
        learn.bindingsChanged = false;
        e.editor->onMidiMenuResult (c.row, c.choice);
        EXPECT_EQ (learn.learnTarget.load(), c.target) << c.row << " " << c.choice;
        EXPECT_EQ (e.key (stored), c.key) << c.row << " " << c.choice;
        EXPECT_EQ (learn.bindingsChanged.load(), c.changed) << c.row << " " << c.choice;
    }
    learn.bindingsChanged = false;

    learn.learnTarget = input;
    e.editor->onMidiOverviewResult (Editor::cancelOverviewLearn);
    EXPECT_EQ (learn.learnTarget.load(), idle);
    // An overview item's id is firstOverviewEntry plus the row, so these are a dismissal, one past
    // the last row and one before the first.
    for (const int dismissed : { 0, Editor::firstOverviewEntry + outside, Editor::firstOverviewEntry - 1 })
        e.editor->onMidiOverviewResult (dismissed); // no entry: nothing opens
}

TEST (MidiLearnMenus, PerControlMenuOffersToggleOnlyForSwitchesAndCancelOnlyWhileArmed)
{
    LearnEditor e;
    auto& learn = e.learn();
    e.setChain ({ 0, 1, -1, -1 });
    const int first = learn.firstSlotEntry();

    // Item 2 is missing because input is no switch, while item 4 is listed but disabled as nothing
    // is armed. Ids stay fixed whichever items are shown.
    EXPECT_EQ (menuItems (e.editor->makeMidiMenu (e.editor->midiMenuRow ("input"))).joinIntoString ("|"),
               "# Input - Unassigned|1 MIDI Learn: absolute / expression|3 Clear assignment|4 (off) Cancel MIDI Learn");
    learn.entry (learn.indexOfId ("ampBoost")).key = 0x2000 | 0x100 | 0x41;
    // An armed target is what enables item 4 in the next menu.
    learn.learnTarget = 0;
    EXPECT_EQ (menuItems (e.editor->makeMidiMenu (e.editor->midiMenuRow ("ampBoost"))).joinIntoString ("|"),
               "# Boost - Ch 2 CC 64 (toggle)|1 MIDI Learn: absolute / expression|2 MIDI Learn: toggle footswitch|3 Clear assignment"
               "|4 Cancel MIDI Learn");

    // A pedal's control names its block's entry; its switches and on switch offer toggle learning.
    struct Case { const char* id; int row; const char* header; bool toggle; };
    const Case cases[] = {
        { "p2Dist", first + 8 + 1, "# Block 2 Knob 1 (Snarl Dist) - Unassigned", false },
        { "p2On", first + 8, nullptr, true },
        { "p2Mode", first + 8 + 6, nullptr, true },
        { "p1Drive", first + 1, nullptr, false },
        { "midiBlock4Switch2", first + 31, "# Block 4 Switch 2 (not available) - Unassigned", true },
        { "p5Level", -1, nullptr, false },   // its pedal is on no block: no menu
        { "noSuchControl", -1, nullptr, false },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (e.editor->midiMenuRow (c.id), c.row) << c.id;
        // Built from the expected row, so a wrong midiMenuRow result doesn't carry over into the
        // menu checks.
        const auto items = menuItems (e.editor->makeMidiMenu (c.row));
        if (c.row < 0)
        {
            EXPECT_TRUE (items.isEmpty()) << c.id;
            continue;
        }
        if (c.header != nullptr)
        {
            EXPECT_EQ (items[0], c.header);
        }
        EXPECT_EQ (items.contains ("2 MIDI Learn: toggle footswitch"), c.toggle) << c.id;
    }
    learn.learnTarget = -1;
}

TEST (MidiLearnMenus, OverviewGroupsEveryListedEntry)
{
    LearnEditor e;
    auto& learn = e.learn();
    const auto menu = e.editor->makeMidiOverview();
    const auto top = menuItems (menu);
    EXPECT_EQ (top[0], "# Right-click a knob or switch to learn MIDI");
    EXPECT_EQ (top[1], "1 (off) Cancel MIDI Learn");
    // Header, cancel item, Amp / Global, four blocks and FX make 8. The assert stops the test
    // before the indexing below could run past the end.
    ASSERT_EQ (top.size(), 8);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (top[3 + i], "0 Block " + juce::String (i + 1) + " [8]");
    EXPECT_TRUE (top[2].startsWith ("0 Amp / Global [")) << top[2];
    EXPECT_TRUE (top[7].startsWith ("0 FX [")) << top[7];

    // Maps each parameter id to the submenu it was found in, for the membership checks after the
    // loop.
    std::map<juce::String, juce::String> groupOf;
    juce::StringArray groupNames;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (const auto* sub = it.getItem().subMenu.get())
        {
            const auto group = it.getItem().text;
            for (juce::PopupMenu::MenuItemIterator entry (*sub); entry.next();)
            {
                const auto& item = entry.getItem();
                // Turns the item id back into a table row, the reverse of how the overview numbers
                // its entries.
                const auto id = learn.getIdAt (item.itemID - Editor::firstOverviewEntry);
                EXPECT_TRUE (item.isEnabled && ! item.isTicked);
                EXPECT_EQ (item.text, midiTargetDisplayName (learn, item.itemID - Editor::firstOverviewEntry) + " - Unassigned");
                groupOf[id] = group;
            }
        }
    // Pedal parameters such as p1Drive must not appear under their own ids, as they are learned
    // through block entries. count() is used because operator[] would add the missing id to the
    // map.
    for (const auto* hidden : { "pedalChain", "pedalOrder", "pedalSlots", "pedalBoard", "stereo", "p1Drive", "p10Rate", "bigOrseGain" })
        EXPECT_EQ (groupOf.count (hidden), 0u) << hidden;
    // An id that was not listed yields an empty group here, which fails the comparison.
    EXPECT_EQ (groupOf["fxEchoStereo"], "FX");
    EXPECT_EQ (groupOf["input"], "Amp / Global");
    EXPECT_EQ (groupOf["presence"], "Amp / Global");
    for (const auto* slot : { "midiBlock4On", "midiBlock4Knob1", "midiBlock4Knob5", "midiBlock4Switch2" })
        EXPECT_EQ (groupOf[slot], "Block 4") << slot;
    EXPECT_EQ (groupOf["midiBlock1On"], "Block 1");

    // The menu shows the state at the time it is built, so it is made again after arming.
    learn.learnTarget = 3;
    EXPECT_EQ (menuItems (e.editor->makeMidiOverview())[1], "1 Cancel MIDI Learn");
    learn.learnTarget = -1;
}

// A learn completed by a controller through the processor: the host hears of the new binding once,
// the menu's header shows it and the MIDI button goes dark again.
TEST (MidiLearnMenus, ControllerCompletesTheLearnAndTheHostIsTold)
{
    LearnEditor e;
    auto& learn = e.learn();
    const int input = e.editor->midiMenuRow ("input");
    e.editor->onMidiMenuResult (input, Editor::learnAbsolute);
    // The button is read only after the message loop has run, so that a timer update is included.
    e.runTimer();
    EXPECT_TRUE (e.editor->midiPageButton()->lit);
    EXPECT_EQ (e.editor->midiPageButton()->getTooltip(), "MIDI Learn is active. Open MIDI assignments.");
    // Arming changes no binding, so the host has nothing to save yet.
    EXPECT_EQ (e.host.stateChanges, 0);

    e.sendController (3, 11, 90);
    EXPECT_EQ (learn.learnTarget.load(), -1);
    // Channel 3 gives 0x200 and CC 11 is stored as 12, or 0x0C.
    EXPECT_EQ (e.key (input), 0x20C);
    e.runTimer();
    EXPECT_EQ (e.host.stateChanges, 1);
    EXPECT_FALSE (e.editor->midiPageButton()->lit);
    EXPECT_EQ (e.editor->midiPageButton()->getTooltip(), "Open MIDI assignments");
    EXPECT_EQ (menuItems (e.editor->makeMidiMenu (input))[0], "# Input - Ch 3 CC 11 (absolute)");

    // The binding moves the control; no further learn, nothing more for the host.
    e.sendController (3, 11, 127);
    // The controller's top value, 127, sets input to 24.
    EXPECT_FLOAT_EQ (e.processor.chainValues.find ("input")->load(), 24.0f);
    e.runTimer();
    EXPECT_EQ (e.host.stateChanges, 1);
    // The second message must not be taken as another learn that spills into the next row.
    EXPECT_EQ (learn.entry (input + 1).key.load(), 0);
}

// A pedal's knob learned through its block: the binding stays with the block and drives the pedal that
// is put there later.
TEST (MidiLearnMenus, BlockBindingFollowsTheBlock)
{
    LearnEditor e;
    auto& learn = e.learn();
    // The p2 pedal has to be on a block before its knob has a row to learn.
    e.setChain ({ 0, 1, -1, -1 });
    const int row = e.editor->midiMenuRow ("p2Dist");
    ASSERT_EQ (row, learn.firstSlotEntry() + 8 + 1);
    e.editor->onMidiMenuResult (row, Editor::learnAbsolute);
    // Sent with value 0 on purpose: if the learning message were also applied, p2Dist would fall
    // from 0.5 to 0.
    e.sendController (1, 20, 0);
    EXPECT_EQ (e.key (row), 0x015); // channel 1, controller 20
    EXPECT_FLOAT_EQ (e.processor.chainValues.find ("p2Dist")->load(), 0.5f); // the learning message moves nothing

    // Puts pedal index 4, whose ids start with p5, in block 2. The key belongs to the row, not to
    // p2Dist, so it now drives the new pedal's first knob.
    e.setChain ({ 0, 4, -1, -1 });
    EXPECT_EQ (e.editor->midiMenuRow ("p2Dist"), -1);
    EXPECT_EQ (e.editor->midiMenuRow ("p5Level"), row);
    EXPECT_EQ (menuItems (e.editor->makeMidiMenu (row))[0], "# Block 2 Knob 1 (Merciless Level) - Ch 1 CC 20 (absolute)");
    e.sendController (1, 20, 0);
    EXPECT_FLOAT_EQ (e.processor.chainValues.find ("p5Level")->load(), 0.0f);
    // p2Dist is on no block now, so the same controller must leave its value alone.
    EXPECT_FLOAT_EQ (e.processor.chainValues.find ("p2Dist")->load(), 0.5f);
}

// Every learnable control of the editor opens the menu of its own parameter on a right press.
TEST (MidiLearnMenus, EditorControlsAreBound)
{
    LearnEditor e;
    for (const char* id : { "input", "gate", "output", "pre", "ampProfile", "eq_low", "eq_mid", "eq_high", "tight", "tame", "presence", "depth",
                            "transpose" })
    {
        // The cast fails for a slider that isn't the learnable kind, and the assert stops before
        // onLearn is read through null.
        auto* knob = dynamic_cast<MidiLearnControl<juce::Slider>*> (e.editor->knob (id));
        ASSERT_NE (knob, nullptr) << id;
        EXPECT_TRUE (static_cast<bool> (knob->onLearn)) << id;
    }
    for (auto* button : { &e.editor->ampBankButton(), &e.editor->boostButton(), &e.editor->gateBypassButton(), &e.editor->transposeBypassButton() })
    {
        auto* learnable = dynamic_cast<MidiLearnControl<juce::ImageButton>*> (button);
        ASSERT_NE (learnable, nullptr);
        EXPECT_TRUE (static_cast<bool> (learnable->onLearn));
    }
    // A control that is no learnable slider is left alone.
    juce::Slider plain;
    // No expectation follows: both calls just have to return, for a slider of the wrong type and
    // for a null pointer.
    e.editor->bindMidiControl (&plain, "input");
    e.editor->bindMidiControl (nullptr, "input");
}
