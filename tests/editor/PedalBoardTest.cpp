/*
 * Checks the pedal board at two levels: first the free functions that encode, measure and reorder
 * four slots, then the editor that uses them. A slot holds a pedal index from 0 to 9, or -1 when
 * empty, while the stored code keeps index + 1 in four bits per slot. The editor tests share a
 * fixture that feeds synthetic mouse events straight into the editor and logs parameter gestures
 * and writes, so they can tell what is shown from what has been written.
 */
#include "processor/PluginProcessor.h"
#include "ui/editor/PedalBoard.h"
#include "ui/editor/PluginEditor.h"

#include <gtest/gtest.h>

#include <map>

namespace board = korvex::board;

// The first value packs the slots with slot 0 in the lowest four bits. For { 1, -1, 0, 3 } the
// digits are 2, 0, 1 and 4, so the code is 2 + 0 * 16 + 1 * 256 + 4 * 4096 = 16642.
TEST (PedalBoard, WritesTheFourCodesOfABoard)
{
    struct Case { PedalChainSlots slots; std::array<int, 4> values; };
    const Case cases[] = {
        { { 1, -1, 0, 3 }, { 16642, 1423, 527, 7 } },
        { { -1, -1, -1, -1 }, { 0, 0, 0, 0 } },
        { { 6, 7, 8, 9 }, { 7 + 8 * 16 + 9 * 256 + 10 * 4096, 0, 0, 0 } },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (board::parameterValues (c.slots), c.values);
        // Decoding the first value alone must return the same slots, so encoder and decoder cannot
        // drift apart.
        EXPECT_EQ (decodePedalChain (c.values[0], 16), c.slots);
    }
}

TEST (PedalBoard, GeometryHitTestAndReorder)
{
    // Left edges are 418 apart, so the midpoint is 266 + 209 = 475; a tie goes to the lower slot.
    EXPECT_EQ (board::nearestSlot (475), 0); // halfway between 266 and 684
    EXPECT_EQ (board::nearestSlot (476), 1);
    EXPECT_EQ (board::nearestSlot (1520), 3);
    // An index past the end is clamped to slot 3, at 266 + 3 * 418 = 1520.
    EXPECT_EQ (board::slotX (9), 1520);

    std::array<int, board::numPedals> widths;
    // Button positions depend on the panel's width, so a fixed 300 for each pedal makes the
    // expected numbers independent of the real artwork.
    widths.fill (300);
    const PedalChainSlots slots { 2, -1, -1, -1 };
    // Slot 0's panel: x 325..625, R = 610, remove at 576, replace at 530, both at y 343.
    EXPECT_EQ (board::slotButtonBounds (0, 1, 300), juce::Rectangle<int> (576, 343, 34, 34));
    EXPECT_EQ (board::slotButtonBounds (0, 0, 300), juce::Rectangle<int> (530, 343, 34, 34));
    struct Case { juce::Point<int> p; int slot, part; };
    // Buttons react 4 px beyond their bounds: (572, 339) is just inside, and with the bottom at
    // 343 + 34 = 377, y = 380 hits while 381 misses. The slot body covers y 389 up to but not
    // including 1170. At (998, 350) a pedal in slot 1 would have its remove button, but that slot
    // is empty.
    const Case cases[] = {
        { { 580, 350 }, 0, 1 }, { { 572, 339 }, 0, 1 }, { { 535, 380 }, 0, 0 }, { { 535, 381 }, -1, -1 },
        { { 400, 389 }, 0, -1 }, { { 400, 1169 }, 0, -1 }, { { 400, 1170 }, -1, -1 }, { { 700, 500 }, 1, -1 },
        // An empty slot has no buttons.
        { { 998, 350 }, -1, -1 }, { { 265, 500 }, -1, -1 }, { { 1938, 500 }, -1, -1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (board::hitTest (c.p, slots, widths), (board::Hit { c.slot, c.part })) << c.p.toString();

    PedalChainSlots s { 4, -1, 6, 7 };
    // The pedal is taken out and inserted again, not swapped: the entries between shift by one
    // place, and an empty slot shifts like a pedal.
    board::movePedal (s, 0, 3);
    EXPECT_EQ (s, (PedalChainSlots { -1, 6, 7, 4 }));
    board::movePedal (s, 3, 1);
    EXPECT_EQ (s, (PedalChainSlots { -1, 4, 6, 7 }));

    // The point (1103, 775) on the board sits at (1103, 730) in the design, and scaling happens
    // around it. So x = 1103 is unchanged below while a width of 100 grows to 104.14.
    EXPECT_EQ (board::toBoardPoint ({ 1103, 730 }), juce::Point<int> (1103, 775));
    const auto r = board::toDesign ({ 1103, 775, 100, 10 });
    EXPECT_FLOAT_EQ (r.getX(), 1103.0f);
    EXPECT_FLOAT_EQ (r.getWidth(), 104.14333f);
}

namespace
{
// Counts the gestures and writes of every parameter.
struct GestureLog : juce::AudioProcessorParameter::Listener
{
    // operator[] creates an entry on first use, so an empty map means that no parameter was
    // written since the last reset.
    void parameterValueChanged (int index, float) override { ++writes[index]; }
    void parameterGestureChanged (int index, bool starting) override { ++(starting ? begins : ends)[index]; }
    std::map<int, int> begins, ends, writes;
};

// Owns a processor with an open editor, and offers board-to-pixel conversion and mouse events for
// the tests.
struct BoardEditor
{
    BoardEditor()
    {
        owned.reset (processor.createEditorIfNeeded());
        editor = dynamic_cast<KorvexAudioProcessorEditor*> (owned.get());
        // At 2200 x 1350 one design unit is one pixel, which the pixel function relies on.
        editor->setSize (2200, 1350);
        editor->setVisible (true);
        // Listening starts after the editor has been created and sized, so writes made during
        // set-up are not logged.
        for (auto* p : processor.getParameters())
            p->addListener (&log);
    }
    // The listeners go first, because the log is a member that dies before the processor. The
    // processor is then told about the editor before owned deletes it.
    ~BoardEditor()
    {
        for (auto* p : processor.getParameters())
            p->removeListener (&log);
        processor.editorBeingDeleted (owned.get());
    }
    float value (const char* id) const { return processor.apvts.getRawParameterValue (id)->load(); }
    // Writes of the board's four codes and the pedals' on-parameters (a page switch writes "uiPage").
    int boardWrites()
    {
        // Reading through operator[] adds zero entries to the map, so writes.empty() is no longer
        // meaningful after this until the log is reset.
        int n = 0;
        for (const auto* id : board::parameterIds())
            n += log.writes[index (id)];
        for (int p = 0; p < board::numPedals; ++p)
            n += log.writes[index (board::onParameterId (p))];
        return n;
    }
    int index (const char* id) const { return dynamic_cast<juce::AudioProcessorParameterWithID*> (processor.apvts.getParameter (id))->getParameterIndex(); }
    // Plays the host changing the chain, then synchronises the editor at once instead of waiting
    // for it. The log is cleared last so that this write is not counted; each test's checks
    // therefore start from here.
    void setChain (int code)
    {
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (processor.apvts.getParameter ("pedalChain"));
        // setValueNotifyingHost takes a normalised value, so the code is first mapped into 0 to 1.
        p->setValueNotifyingHost (p->convertTo0to1 (static_cast<float> (code)));
        editor->syncPedalSlotsFromChain();
        log = {};
    }
    // An editor pixel of a board point at scale 1.
    static juce::Point<float> pixel (int bx, int by)
    {
        // The inverse of the editor's own mapping: board (1103, 775) becomes pixel (1103, 730),
        // and distances from there are multiplied by the scale.
        return { (static_cast<float> (bx) - 1103.0f) * board::scale + 1103.0f, (static_cast<float> (by) - 775.0f) * board::scale + 730.0f };
    }
    // Both the current and the press position are given, since drag distance and button releases
    // are judged against where the press happened.
    juce::MouseEvent event (juce::Point<float> at, juce::Point<float> down, bool right = false) const
    {
        const auto now = juce::Time::getCurrentTime();
        const auto mods = right ? juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier) : juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
        return { juce::Desktop::getInstance().getMainMouseSource(), at, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, editor, editor, now, down, now, 1, false };
    }
    void drag (juce::Point<float> from, std::initializer_list<juce::Point<float>> path)
    {
        editor->mouseDown (event (from, from));
        auto last = from;
        for (auto p : path)
            editor->mouseDrag (event (last = p, from));
        // Releases at the last point of the path, or at the press point if the path is empty.
        editor->mouseUp (event (last, from));
    }
    // Members are destroyed in reverse order, so the editor is deleted before the processor it
    // refers to.
    KorvexAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> owned;
    KorvexAudioProcessorEditor* editor = nullptr;
    GestureLog log;
};
} // namespace

TEST (PedalBoardEditor, SynchronisesFromTheChainParameter)
{
    BoardEditor b;
    struct Case { int code; PedalChainSlots slots; };
    // Codes may be malformed. 0x1111 names pedal 0 four times and only the first is kept. In 65535
    // each digit is 15, which is no pedal, and in 0x0B21 the digit 11 would mean pedal 10, so
    // those slots become empty.
    const Case cases[] = { { 0x1111, { 0, -1, -1, -1 } }, { 16642, { 1, -1, 0, 3 } }, { 65535, { -1, -1, -1, -1 } }, { 0x0B21, { 0, 1, -1, -1 } } };
    for (const auto& c : cases)
    {
        b.setChain (c.code);
        EXPECT_EQ (b.editor->pedalSlots(), c.slots) << c.code;
    }
    // The on-parameters are not touched by a synchronisation.
    EXPECT_TRUE (b.log.writes.empty());
}

TEST (PedalBoardEditor, ADragWritesTheFourCodesOnceInsideGesturesAndOnlyPastSixPixels)
{
    BoardEditor b;
    b.editor->showPage (KorvexAudioProcessorEditor::pedalPage);
    b.setChain (encodePedalChain ({ 4, -1, 6, 7 }));
    // A point on the body of slot 0, away from its buttons, so that the press picks up the pedal.
    const auto start = BoardEditor::pixel (266 + 200, 700);

    // 5 pixels: a press, not a drag; nothing is written.
    b.drag (start, { start + juce::Point<float> (3.0f, 0.0f), start + juce::Point<float> (5.0f, 0.0f) });
    EXPECT_TRUE (b.log.writes.empty());
    EXPECT_EQ (b.editor->pedalSlots(), (PedalChainSlots { 4, -1, 6, 7 }));

    // Slot 0 to the right end, through every slot and out of the window.
    std::vector<juce::Point<float>> path;
    // Starts at exactly 6 px, the first distance that counts as a drag. Past 1000 px the path also
    // drops 900 px, which takes it below the 1350 px high window; the hold must survive that.
    for (float dx = 6.0f; dx < 2400.0f; dx += 40.0f)
        path.push_back (start + juce::Point<float> (dx, dx > 1000.0f ? 900.0f : 0.0f));
    // Sent by hand instead of through drag(), so that the state between press and release can be
    // checked.
    b.editor->mouseDown (b.event (start, start));
    for (auto p : path)
    {
        b.editor->mouseDrag (b.event (p, start));
        EXPECT_TRUE (b.log.writes.empty()); // nothing before the release
    }
    EXPECT_TRUE (b.editor->isPedalDragInProgress());
    EXPECT_FALSE (b.editor->pedalDevice (4)->isVisible()); // the board draws the lifted pedal
    b.editor->mouseUp (b.event (path.back(), start));
    EXPECT_EQ (b.editor->pedalSlots(), (PedalChainSlots { -1, 6, 7, 4 }));
    const auto expected = board::parameterValues ({ -1, 6, 7, 4 });
    for (size_t i = 0; i < 4; ++i)
    {
        const int index = b.index (board::parameterIds()[i]);
        EXPECT_EQ (b.value (board::parameterIds()[i]), static_cast<float> (expected[i])) << i;
        EXPECT_EQ (b.log.begins[index], 1) << i;
        EXPECT_EQ (b.log.ends[index], 1) << i;
        // A code whose value stays the same may go unwritten, but its gesture must still be opened
        // and closed once.
        EXPECT_LE (b.log.writes[index], 1) << i;
    }
    // Four entries mean that no parameter besides the four codes saw a gesture.
    EXPECT_EQ (b.log.begins.size(), 4u);
    EXPECT_EQ (b.editor->heldPedal(), -1);
    EXPECT_TRUE (b.editor->pedalDevice (4)->isVisible());
}

TEST (PedalBoardEditor, ACancelledDragLeavesNoHoldAndReadsTheBoardBack)
{
    BoardEditor b;
    b.editor->showPage (KorvexAudioProcessorEditor::pedalPage);
    b.setChain (encodePedalChain ({ 4, -1, 6, 7 }));
    const auto start = BoardEditor::pixel (266 + 200, 700);
    b.editor->mouseDown (b.event (start, start));
    b.editor->mouseDrag (b.event (start + juce::Point<float> (1300.0f, 0.0f), start));
    // The order changes on screen during the drag, before anything is written, so a cancelled drag
    // has something to take back.
    EXPECT_NE (b.editor->pedalSlots(), (PedalChainSlots { 4, -1, 6, 7 }));

    // The host moves the board meanwhile; the page switch drops the hold, and the board follows.
    b.setChain (encodePedalChain ({ 1, 2, -1, -1 }));
    b.editor->showPage (KorvexAudioProcessorEditor::ampPage);
    EXPECT_EQ (b.editor->heldPedal(), -1);
    EXPECT_EQ (b.editor->pedalSlots(), (PedalChainSlots { 1, 2, -1, -1 }));
    // Counts the board's own parameters because the page switch is a write of its own, which makes
    // an empty log the wrong test.
    EXPECT_EQ (b.boardWrites(), 0);

    // The same for a window hidden mid-drag, with no host change: the written board comes back.
    b.editor->showPage (KorvexAudioProcessorEditor::pedalPage);
    const auto second = BoardEditor::pixel (266 + 200, 700);
    b.editor->mouseDown (b.event (second, second));
    b.editor->mouseDrag (b.event (second + juce::Point<float> (500.0f, 0.0f), second));
    // 500 px are about 480 board units, which brings the left edge from 266 to 746, nearest to
    // slot 1 at 684. The pedals in slots 0 and 1 therefore trade places.
    EXPECT_EQ (b.editor->pedalSlots(), (PedalChainSlots { 2, 1, -1, -1 }));
    b.editor->setVisible (false);
    EXPECT_EQ (b.editor->heldPedal(), -1);
    EXPECT_EQ (b.editor->pedalSlots(), (PedalChainSlots { 1, 2, -1, -1 }));
    EXPECT_EQ (b.boardWrites(), 0);
}

TEST (PedalBoardEditor, PlaceRemoveAndTheButtons)
{
    BoardEditor b;
    b.editor->showPage (KorvexAudioProcessorEditor::pedalPage);
    b.setChain (encodePedalChain ({ 0, -1, -1, -1 }));
    b.editor->placePedalInSlot (2, 0); // already on the board
    // Slot 4 and pedal 10 are one past their ranges; both calls must leave the board and the
    // parameters alone.
    b.editor->placePedalInSlot (4, 3);
    b.editor->placePedalInSlot (1, 10);
    EXPECT_TRUE (b.log.writes.empty());

    b.editor->placePedalInSlot (2, 7);
    EXPECT_EQ (b.editor->pedalSlots(), (PedalChainSlots { 0, -1, 7, -1 }));
    EXPECT_EQ (b.value ("bigOrseOn"), 1.0f);
    // Pedal 0 in slot 0 gives 1, and pedal 7 in slot 2 gives 8 * 256.
    EXPECT_EQ (b.value ("pedalChain"), static_cast<float> (1 + 8 * 256));
    // Replacing switches the old pedal off.
    b.editor->placePedalInSlot (2, 8);
    EXPECT_EQ (b.value ("bigOrseOn"), 0.0f);
    EXPECT_EQ (b.value ("p9On"), 1.0f);

    // The remove button: pressed and released on it removes; released on the replace button does not.
    const int width = b.editor->pedalDevice (8)->pageBounds.getWidth();
    auto centre = [&] (int part) { const auto r = board::slotButtonBounds (2, part, width); return BoardEditor::pixel (r.getCentreX(), r.getCentreY()); };
    b.editor->mouseDown (b.event (centre (1), centre (1)));
    // Pressed on remove but released on replace: neither button acts.
    b.editor->mouseUp (b.event (centre (0), centre (1)));
    EXPECT_EQ (b.editor->pedalSlots()[2], 8);
    b.editor->mouseDown (b.event (centre (1), centre (1)));
    b.editor->mouseUp (b.event (centre (1), centre (1)));
    EXPECT_EQ (b.editor->pedalSlots(), (PedalChainSlots { 0, -1, -1, -1 }));
    EXPECT_EQ (b.value ("p9On"), 0.0f);
    EXPECT_EQ (b.value ("pedalChain"), 1.0f);
}

TEST (PedalSlotMenus, ItemsAndStaleResults)
{
    BoardEditor b;
    b.setChain (encodePedalChain ({ 0, 1, -1, 3 }));
    // Flattens a menu into strings, "# text" for a header, "--" for a separator and "id text" for
    // an item, so that a whole menu can be compared at once.
    auto items = [] (const juce::PopupMenu& menu)
    {
        juce::StringArray texts;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            texts.add (item.isSectionHeader ? "# " + item.text : item.isSeparator ? juce::String ("--") : juce::String (item.itemID) + " " + item.text);
        }
        return texts;
    };
    // Item ids are 100 + the pedal index. Pedals 0, 1 and 3 are on the board and so are left out,
    // and the header counts slots from 1.
    EXPECT_EQ (items (b.editor->makeAddPedalMenu (2)).joinIntoString ("|"),
               "# ADD A PEDAL TO SLOT 3|102 HYPER   (orange fuzz)|104 RARAVERED UDAVO   (Teskel Audio, hot overdrive)"
               "|105 ZAVADUZIZ IZ-I   (Teskel Audio, modified overdrive)|106 SWOLE   (swollen pickle fuzz)"
               "|107 BIG ORSE   (Centaur circuit overdrive)|108 MOG   (polyphonic octaves)|109 QARN CHORUS   (chorus / vibrato)");
    const auto replace = items (b.editor->makePedalSlotMenu (0));
    EXPECT_EQ (replace[0], "# REPLACE SCREAM WITH");
    // One header, the seven pedals that are not on the board, then a separator and the remove
    // item.
    EXPECT_EQ (replace.size(), 1 + 7 + 2);
    EXPECT_EQ (replace[replace.size() - 1], "200 Remove SCREAM from the board");
    // An empty slot has nothing to replace or remove, so its menu has no items.
    EXPECT_EQ (b.editor->makePedalSlotMenu (2).getNumItems(), 0);

    // Stale choices do nothing: the slot changed, the pedal came onto the board, a dismissal.
    b.editor->onPedalMenuResult (0, 1, 105);
    // Slot 0 is already taken. The calls after it try pedal 1, which is on the board, then 0,
    // which stands for a dismissed menu, and 300, which matches no item.
    b.editor->onAddPedalMenuResult (0, 105);
    b.editor->onAddPedalMenuResult (2, 101);
    b.editor->onAddPedalMenuResult (2, 0);
    b.editor->onPedalMenuResult (1, 1, 0);
    b.editor->onPedalMenuResult (1, 1, 300);
    EXPECT_TRUE (b.log.writes.empty());
    EXPECT_EQ (b.editor->pedalSlots(), (PedalChainSlots { 0, 1, -1, 3 }));

    b.editor->onAddPedalMenuResult (2, 105);
    // The second argument is the pedal the menu was opened for, and the choice counts only while
    // the slot still holds it. Here pedal 9 replaces pedal 0, and below, id 200 removes pedal 1.
    b.editor->onPedalMenuResult (0, 0, 109);
    b.editor->onPedalMenuResult (1, 1, 200);
    EXPECT_EQ (b.editor->pedalSlots(), (PedalChainSlots { 9, -1, 5, 3 }));
    // Replaced and removed pedals are switched off and new ones on. These parameter names count
    // from 1, so pedal 5 is p6On and pedal 9 is p10On.
    EXPECT_EQ (b.value ("p1On"), 0.0f);
    EXPECT_EQ (b.value ("p2On"), 0.0f);
    EXPECT_EQ (b.value ("p6On"), 1.0f);
    EXPECT_EQ (b.value ("p10On"), 1.0f);
}
