/*
 * Drives the modal overlay through its layout, its buttons and keys, its text field and its
 * lifetime, first on a bare parent component and then inside the plug-in editor. An overlay is
 * created with a raw new, attaches itself to the parent it is given, and reports its result
 * through a callback. It hides at once when finished but is deleted by a posted message, so the
 * tests hold it by SafePointer and pump the message loop before checking that it has gone.
 * Expected rectangles are literal pixel values in the parent's coordinates.
 */
#include "processor/PluginProcessor.h"
#include "ui/editor/ModalOverlay.h"
#include "ui/editor/PluginEditor.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
// Runs the message loop for 30 ms. Button::triggerClick only posts its click, and a finished
// overlay is deleted by a posted message, so neither effect can be checked until this has run.
void runMessages()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
}

// Looks at direct children and returns them in z-order, back to front, because getChildren lists
// the front-most child last. The raw pointers dangle as soon as an overlay is deleted, so a result
// must not be kept across runMessages after a finish.
std::vector<ModalOverlay*> overlaysOf (juce::Component& parent)
{
    std::vector<ModalOverlay*> found;
    for (auto* child : parent.getChildren())
        if (auto* overlay = dynamic_cast<ModalOverlay*> (child))
            found.push_back (overlay);
    return found;
}

const juce::KeyPress returnKey (juce::KeyPress::returnKey), spaceKey (juce::KeyPress::spaceKey), escapeKey (juce::KeyPress::escapeKey);
} // namespace

// Builds the three forms side by side on one parent: two buttons, a single button, and a text
// field. None of them is finished here, so null callbacks are enough.
TEST (ModalOverlay, CardsButtonsAndFieldAreLaidOutInEditorPixels)
{
    juce::Component parent;
    parent.setSize (1100, 675);
    // A SafePointer watches but does not own. The overlay belongs to its parent from the
    // constructor on, which is why nothing here deletes it directly.
    juce::Component::SafePointer<ModalOverlay> confirm (new ModalOverlay (parent, "Remove Preset", "Sure?", "Remove", "Cancel", nullptr));
    juce::Component::SafePointer<ModalOverlay> message (new ModalOverlay (parent, "Info", "Text", "", "", nullptr));
    juce::Component::SafePointer<ModalOverlay> text (new ModalOverlay (parent, "Save Preset", "MID GAIN PUNK", nullptr));

    EXPECT_EQ (confirm->getComponentID(), "KorvexWindowOverlay");
    EXPECT_EQ (text->getComponentID(), "KorvexWindowOverlay");
    EXPECT_FALSE (confirm->isOpaque());
    // Each new overlay lies above the ones before.
    EXPECT_LT (parent.getIndexOfChildComponent (confirm), parent.getIndexOfChildComponent (message));
    // The child index doubles as z-order: a higher index is painted later and receives clicks
    // first.
    EXPECT_LT (parent.getIndexOfChildComponent (message), parent.getIndexOfChildComponent (text));

    EXPECT_EQ (confirm->getBounds(), parent.getLocalBounds());
    // Centred with the half pixel dropped: x = (1100 - 520) / 2 = 290 and y = (675 - 160) / 2 =
    // 257.5, giving 257.
    EXPECT_EQ (confirm->cardBounds(), juce::Rectangle<int> (290, 257, 520, 160));
    // The content is inset 12 px from the card: 290 + 12 = 302, 257 + 12 = 269, and 520 - 24 = 496
    // wide. The message starts right under the 22 px title, at 269 + 22 = 291.
    EXPECT_EQ (confirm->titleLabel().getBounds(), juce::Rectangle<int> (302, 269, 496, 22));
    EXPECT_EQ (confirm->messageLabel().getBounds(), juce::Rectangle<int> (302, 291, 496, 72));
    // The button row begins 4 px under the message, 291 + 72 + 4 = 367. Two 240 px buttons with an
    // 8 px gap fill 306 to 794, which leaves 4 px on each side of the content.
    EXPECT_EQ (confirm->acceptButton().getBounds(), juce::Rectangle<int> (306, 367, 240, 28));
    EXPECT_EQ (confirm->cancelButton().getBounds(), juce::Rectangle<int> (554, 367, 240, 28));
    EXPECT_EQ (confirm->acceptButton().getButtonText(), "Remove");
    EXPECT_TRUE (confirm->cancelButton().isVisible());
    EXPECT_EQ (confirm->titleLabel().getText(), "Remove Preset");
    EXPECT_EQ (confirm->messageLabel().getText(), "Sure?");

    // One button: "OK" when no text is given, 122 px wide and centred under the message.
    EXPECT_EQ (message->acceptButton().getButtonText(), "OK");
    EXPECT_FALSE (message->cancelButton().isVisible());
    // Centre check by numbers: 489 + 122 / 2 = 550, the same as the card's 290 + 520 / 2.
    EXPECT_EQ (message->acceptButton().getBounds(), juce::Rectangle<int> (489, 367, 122, 28));
    EXPECT_EQ (message->acceptButton().getBounds().getCentreX(), message->cardBounds().getCentreX());

    EXPECT_FALSE (text->isMessageKind());
    // The text form is 50 px lower in height, so y = (675 - 110) / 2 = 282 after rounding down.
    // The field follows the title at 282 + 12 + 22 = 316, and the buttons come at 316 + 28 + 4 =
    // 348.
    EXPECT_EQ (text->cardBounds(), juce::Rectangle<int> (290, 282, 520, 110));
    EXPECT_EQ (text->textField().getBounds(), juce::Rectangle<int> (302, 316, 496, 28));
    EXPECT_EQ (text->acceptButton().getBounds(), juce::Rectangle<int> (306, 348, 240, 28));
    EXPECT_EQ (text->acceptButton().getButtonText(), "Save");
    EXPECT_EQ (text->cancelButton().getButtonText(), "Cancel");
    // The control that a form does not use exists but is never added to the overlay, so its
    // accessor stays valid while it has no parent.
    EXPECT_EQ (text->messageLabel().getParentComponent(), nullptr);
    EXPECT_EQ (confirm->textField().getParentComponent(), nullptr);

    // The overlays follow their parent's size; the card stays centred and at most 520 px wide.
    struct Size { int w, h; juce::Rectangle<int> card; };
    // The first two sizes keep the 520 px card. At 400 px it no longer fits and shrinks to 320,
    // leaving 40 px on both sides, while the height stays 160 and y becomes (300 - 160) / 2 = 70.
    const Size sizes[] = { { 1300, 800, { 390, 320, 520, 160 } }, { 2200, 1350, { 840, 595, 520, 160 } }, { 400, 300, { 40, 70, 320, 160 } } };
    for (const auto& s : sizes)
    {
        // The overlays are not resized by the test; they must pick up the change from the parent
        // themselves.
        parent.setSize (s.w, s.h);
        EXPECT_EQ (confirm->getBounds(), parent.getLocalBounds()) << s.w;
        EXPECT_EQ (text->getBounds(), parent.getLocalBounds()) << s.w;
        EXPECT_EQ (confirm->cardBounds(), s.card) << s.w;
    }

    // Painting: the dark layer, then the black card with its outline.
    parent.setSize (1100, 675);
    // The overlay is not opaque, so the snapshot has an alpha channel and starts out transparent.
    // The pixel at (10, 10) lies outside the card and therefore shows the dark layer alone: black
    // at alpha 0xa6, about 65 percent.
    auto image = confirm->createComponentSnapshot (confirm->getLocalBounds(), true, 1.0f);
    EXPECT_EQ (image.getPixelAt (10, 10).getAlpha(), 0xa6);
    EXPECT_EQ (image.getPixelAt (10, 10).getRed(), 0);
    // The card's top is 257 and the title starts at 269, so y = 262 falls in the empty band
    // between them, where no text can change the colour.
    EXPECT_EQ (image.getPixelAt (400, 262).getARGB(), 0xff000000u); // inside the card, above the title

    // Deletes the overlays while the parent is still whole; the pump afterwards lets messages that
    // may still be queued run out inside this test.
    parent.deleteAllChildren();
    runMessages();
}

// Each row gets a fresh parent and overlay, performs one act, and then checks the callback's value
// and whether the overlay still exists.
TEST (ModalOverlay, EachButtonAndKeyEndsAMessageWithItsResult)
{
    struct Case
    {
        const char* name;
        juce::String cancelText;
        // Rows for keys that must be refused negate keyPressed, so true means that the row behaved
        // as expected, not that the overlay took the key.
        std::function<bool (ModalOverlay&)> act; // whether the act was taken
        std::optional<bool> result;              // empty: the overlay stays open
    };
    // Wraps a key as an act. The accept button is passed as the originating component, as if the
    // key had been pressed while that button had the focus.
    const auto press = [] (juce::KeyPress key) { return [key] (ModalOverlay& o) { return o.keyPressed (key, &o.acceptButton()); }; };
    // An empty cancel text gives the one-button form. Escape still yields false there, although no
    // cancel button is visible. The last four rows show that a modifier or an unrelated key
    // neither finishes nor hides the overlay.
    const Case cases[] = {
        { "accept click", "Cancel", [] (ModalOverlay& o) { o.acceptButton().triggerClick(); runMessages(); return true; }, true },
        { "cancel click", "Cancel", [] (ModalOverlay& o) { o.cancelButton().triggerClick(); runMessages(); return true; }, false },
        { "lone OK click", "", [] (ModalOverlay& o) { o.acceptButton().triggerClick(); runMessages(); return true; }, true },
        { "Return", "Cancel", press (returnKey), true },
        { "Space", "Cancel", press (spaceKey), true },
        { "Escape", "Cancel", press (escapeKey), false },
        { "Escape, one button", "", press (escapeKey), false },
        { "shift Escape", "Cancel", [] (ModalOverlay& o) { return ! o.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0), &o); }, std::nullopt },
        { "ctrl Return", "Cancel", [] (ModalOverlay& o) { return ! o.keyPressed (juce::KeyPress (juce::KeyPress::returnKey, juce::ModifierKeys::ctrlModifier, 0), &o); }, std::nullopt },
        { "alt Space", "Cancel", [] (ModalOverlay& o) { return ! o.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey, juce::ModifierKeys::altModifier, 0), &o); }, std::nullopt },
        { "other key", "Cancel", [] (ModalOverlay& o) { return ! o.keyPressed (juce::KeyPress ('a'), &o); }, std::nullopt },
    };
    for (const auto& c : cases)
    {
        juce::Component parent;
        parent.setSize (1100, 675);
        std::vector<bool> results;
        // The callback appends instead of assigning, so a second call would show up as a size of 2
        // rather than overwrite the first result unnoticed.
        juce::Component::SafePointer<ModalOverlay> overlay (
            new ModalOverlay (parent, "T", "M", "Yes", c.cancelText, [&results] (bool ok) { results.push_back (ok); }));
        EXPECT_TRUE (c.act (*overlay)) << c.name;
        // Key acts have not pumped the loop yet. Without this the result would be there but the
        // overlay would still await its deletion.
        runMessages();
        if (c.result)
        {
            // Must be an ASSERT, since the next line reads results[0].
            ASSERT_EQ (results.size(), 1u) << c.name;
            EXPECT_EQ (results[0], *c.result) << c.name;
            EXPECT_EQ (overlay.getComponent(), nullptr) << c.name;
        }
        else
        {
            EXPECT_TRUE (results.empty()) << c.name;
            ASSERT_NE (overlay.getComponent(), nullptr) << c.name;
            EXPECT_TRUE (overlay->isVisible()) << c.name;
        }
        parent.deleteAllChildren();
        runMessages();
        EXPECT_LE (results.size(), 1u) << c.name; // deleting an open overlay calls nothing
    }
}

// Filtering is checked at both entries, the constructor's initial text and later insertion into
// the field, and then the same callback is used to check what each way of ending returns.
TEST (ModalOverlay, TextInputFiltersItsTextAndReturnsIt)
{
    struct Initial { const char* given; const char* shown; };
    // Hyphens, parentheses and non-ASCII characters are dropped, while letters, digits and spaces
    // stay. The alphabet is cut after w, its 23rd letter. The UTF-8 row holds two accented
    // letters, a t, a space and a symbol, and leaves the t and the space.
    const Initial initials[] = {
        { "MID GAIN PUNK", "MID GAIN PUNK" },
        { "Crunch-Lead (take two)", "CrunchLead take two" },
        { "abcdefghijklmnopqrstuvwxyz", "abcdefghijklmnopqrstuvw" },
        { "\xc3\xa9t\xc3\xa9 \xe2\x98\x83", "t " },
        { "", "" },
    };
    for (const auto& i : initials)
    {
        juce::Component parent;
        parent.setSize (1100, 675);
        // The bytes are wrapped as UTF-8 because a juce::String made from a plain char pointer
        // expects ASCII.
        auto* overlay = new ModalOverlay (parent, "Save Preset", juce::CharPointer_UTF8 (i.given), nullptr);
        EXPECT_EQ (overlay->textField().getText(), juce::String (i.shown)) << i.given;
        parent.deleteAllChildren();
    }

    // Typed or pasted characters outside the set, and a 24th character, are dropped.
    juce::Component parent;
    parent.setSize (1100, 675);
    std::vector<std::pair<bool, juce::String>> results;
    auto record = [&results] (bool ok, const juce::String& text) { results.emplace_back (ok, text); };
    juce::Component::SafePointer<ModalOverlay> overlay (new ModalOverlay (parent, "Save Preset", "Lead", record));
    auto& field = overlay->textField();
    field.moveCaretToEnd();
    // The hyphen and parentheses go, so "2 x" is appended and the text is 7 characters long. The
    // alphabet that follows has room for 23 - 7 = 16 letters, a to p.
    field.insertTextAtCaret ("-2 (x)");
    EXPECT_EQ (field.getText(), "Lead2 x");
    field.insertTextAtCaret ("abcdefghijklmnopqrstuvwxyz");
    EXPECT_EQ (field.getText(), "Lead2 xabcdefghijklmnop");
    EXPECT_EQ (field.getText().length(), ModalOverlay::maxTextLength);
    // At the limit an insertion adds nothing; it does not push out earlier text.
    field.insertTextAtCaret ("Z");
    EXPECT_EQ (field.getText().length(), ModalOverlay::maxTextLength);

    // Cancel still hands over the typed text.
    field.setText ("My Tone", false);
    // field refers to a member of this overlay, so it must not be used once the messages below
    // have run and the overlay is deleted.
    overlay->cancelButton().triggerClick();
    runMessages();
    ASSERT_EQ (results.size(), 1u);
    EXPECT_EQ (results[0], std::make_pair (false, juce::String ("My Tone")));
    EXPECT_EQ (overlay.getComponent(), nullptr);

    // Save, Return, Space and Escape (the keys reach it once the field has let them go).
    struct Case { const char* name; std::function<void (ModalOverlay&)> act; bool accepted; };
    // Unlike the message form's rows, these call the overlay directly with itself as origin, which
    // bypasses the focused text editor.
    const Case cases[] = {
        { "Save", [] (ModalOverlay& o) { o.acceptButton().triggerClick(); }, true },
        { "Return", [] (ModalOverlay& o) { EXPECT_TRUE (o.keyPressed (returnKey, &o)); }, true },
        { "Space", [] (ModalOverlay& o) { EXPECT_TRUE (o.keyPressed (spaceKey, &o)); }, true },
        { "Escape", [] (ModalOverlay& o) { EXPECT_TRUE (o.keyPressed (escapeKey, &o)); }, false },
    };
    for (const auto& c : cases)
    {
        // record keeps appending to the same vector, so it has to be emptied for the size check to
        // count this row alone.
        results.clear();
        juce::Component::SafePointer<ModalOverlay> o (new ModalOverlay (parent, "Save Preset", "Clean 1", record));
        c.act (*o);
        runMessages();
        ASSERT_EQ (results.size(), 1u) << c.name;
        EXPECT_EQ (results[0], std::make_pair (c.accepted, juce::String ("Clean 1"))) << c.name;
        EXPECT_EQ (o.getComponent(), nullptr) << c.name;
    }
    // The parent was reused for all these overlays, so a leftover from any row would be found
    // here.
    EXPECT_TRUE (overlaysOf (parent).empty());
}

// Follows a chain of two overlays, where the second is created while the first is still executing
// its callback, and then checks the order of hiding, finishing and deletion without the loop.
TEST (ModalOverlay, DeletionWaitsUntilItsOwnHandlerHasReturned)
{
    juce::Component parent;
    parent.setSize (1100, 675);
    int writes = 0;
    bool aliveInCallback = false, hiddenInCallback = false;
    // Declared ahead of the overlays so that the callbacks can capture them by reference and see
    // the pointer assigned after construction.
    juce::Component::SafePointer<ModalOverlay> save;
    juce::Component::SafePointer<ModalOverlay> confirm;
    // Save, then the overwrite question opened from inside the Save callback, then Overwrite.
    save = new ModalOverlay (parent, "Save Preset", "Clean", [&] (bool ok, const juce::String& name)
    {
        // The callback runs with the overlay still alive, since it is called from that overlay's
        // own button handler, but already hidden, so a new overlay is not shown together with the
        // old one.
        aliveInCallback = save != nullptr;
        hiddenInCallback = save != nullptr && ! save->isVisible();
        if (ok)
            confirm = new ModalOverlay (parent, "Overwrite preset?", "A preset named \"" + name + "\" already exists. Overwrite?",
                                        "Overwrite", "Cancel", [&] (bool yes) { writes += yes ? 1 : 0; });
    });
    save->acceptButton().triggerClick();
    // One pump covers the click, the callback that opens the question, and the deletion of the
    // Save overlay.
    runMessages();
    EXPECT_TRUE (aliveInCallback);
    EXPECT_TRUE (hiddenInCallback);
    EXPECT_EQ (save.getComponent(), nullptr);
    ASSERT_NE (confirm.getComponent(), nullptr);
    EXPECT_EQ (overlaysOf (parent).size(), 1u);
    // The last child is the front-most, so the question lies on top and can be answered.
    EXPECT_EQ (parent.getChildren().getLast(), confirm.getComponent());
    EXPECT_EQ (confirm->messageLabel().getText(), "A preset named \"Clean\" already exists. Overwrite?");

    // The button's click and a key arriving before the posted deletion act once.
    confirm->acceptButton().triggerClick();
    // The click above is only queued, so the key arrives first and finishes the overlay. The click
    // that is delivered afterwards must not count a second write.
    EXPECT_TRUE (confirm->keyPressed (returnKey, confirm));
    runMessages();
    // The overlay has been deleted by now, so the null test short-circuits and keyPressed is not
    // called. If it were still there, it would have to refuse the key.
    EXPECT_FALSE (confirm != nullptr && confirm->keyPressed (escapeKey, confirm));
    runMessages();
    EXPECT_EQ (writes, 1);
    EXPECT_EQ (confirm.getComponent(), nullptr);

    // Synchronously: hidden and finished at once, gone only after the message loop has run.
    juce::Component::SafePointer<ModalOverlay> pending (new ModalOverlay (parent, "T", "M", "OK", "", nullptr));
    // finish may be called with a null callback; hiding and the posted deletion happen all the
    // same.
    pending->finish (true);
    ASSERT_NE (pending.getComponent(), nullptr);
    EXPECT_TRUE (pending->hasFinished());
    EXPECT_FALSE (pending->isVisible());
    pending->finish (false); // nothing more
    runMessages();
    EXPECT_EQ (pending.getComponent(), nullptr);
}

// Covers the parent going away in three states: overlay open, overlay finished with its deletion
// pending, and overlay in the middle of its callback.
TEST (ModalOverlay, ParentDeletionDeletesItWithoutItsCallback)
{
    int calls = 0;
    juce::Component::SafePointer<ModalOverlay> open, finishing;
    {
        auto parent = std::make_unique<juce::Component>();
        parent->setSize (1100, 675);
        open = new ModalOverlay (*parent, "T", "M", "OK", "Cancel", [&] (bool) { ++calls; });
        finishing = new ModalOverlay (*parent, "T", "Name", [&] (bool, const juce::String&) { ++calls; });
        // Calls the callback synchronously, hence one call already, and leaves the deletion
        // queued. The parent is destroyed before that message is handled.
        finishing->finishTextInput (true);
        EXPECT_EQ (calls, 1);
        parent.reset();
    }
    // An open overlay goes together with its parent, with no message loop needed and no result
    // reported.
    EXPECT_EQ (open.getComponent(), nullptr);
    runMessages();
    // Checked only after the pump, because a finished overlay may outlive its parent until the
    // queued deletion runs.
    EXPECT_EQ (finishing.getComponent(), nullptr);
    EXPECT_EQ (calls, 1);

    // A callback that deletes the parent: the overlay goes with the posted deletion.
    auto parent = std::make_unique<juce::Component>();
    parent->setSize (1100, 675);
    juce::Component::SafePointer<ModalOverlay> overlay (new ModalOverlay (*parent, "T", "M", "OK", "", [&] (bool) { parent.reset(); }));
    // The parent is destroyed while the overlay's keyPressed is still on the call stack. If the
    // overlay were deleted along with it, the handler would return into freed memory.
    overlay->keyPressed (spaceKey, overlay);
    EXPECT_EQ (parent, nullptr);
    runMessages();
    EXPECT_EQ (overlay.getComponent(), nullptr);
}

// Uses the real editor as parent. The processor is declared before the editor so that it is
// destroyed after it.
TEST (ModalOverlay, EditorShowsMessagesKeepsThemAboveTheTunerAndDeletesThemWhenItCloses)
{
    KorvexAudioProcessor p;
    std::unique_ptr<juce::AudioProcessorEditor> base (p.createEditorIfNeeded());
    auto* editor = dynamic_cast<KorvexAudioProcessorEditor*> (base.get());
    ASSERT_NE (editor, nullptr);

    // The settings button of a plug-in explains where the settings are.
    editor->onSettingsClicked();
    auto overlays = overlaysOf (*editor);
    ASSERT_EQ (overlays.size(), 1u);
    EXPECT_EQ (overlays[0]->titleLabel().getText(), "Settings");
    EXPECT_EQ (overlays[0]->messageLabel().getText(), "Audio/MIDI settings are available in the standalone application only.");
    EXPECT_EQ (overlays[0]->acceptButton().getButtonText(), "OK");
    EXPECT_FALSE (overlays[0]->cancelButton().isVisible());
    // Compares addresses: the overlay must resolve to the editor's own look-and-feel object, not
    // just to one of the same kind.
    EXPECT_EQ (&overlays[0]->getLookAndFeel(), &editor->windowLook());
    EXPECT_EQ (overlays[0]->getBounds(), editor->getLocalBounds());
    editor->setSize (1300, 800);
    EXPECT_EQ (overlays[0]->getBounds(), editor->getLocalBounds());
    EXPECT_EQ (overlays[0]->cardBounds(), juce::Rectangle<int> (390, 320, 520, 160));

    // The tuner panel slides in behind the overlay.
    editor->toggleTuner();
    // Updates the panel directly instead of waiting for the editor to do so. The tuner must end up
    // with a lower child index than the overlay that was opened before it.
    editor->updateTunerOverlay();
    ASSERT_TRUE (p.tunerShown.load());
    EXPECT_GT (editor->getIndexOfChildComponent (overlays[0]), editor->getIndexOfChildComponent (editor->tunerDisplay()));

    // Closing with a message, a text overlay and one whose deletion is posted: no callback, nothing left.
    int calls = 0;
    editor->showOverlayMessage ("Remove Preset", "No user preset is currently loaded.");
    new ModalOverlay (*editor, "Save Preset", "X", [&] (bool, const juce::String&) { ++calls; });
    auto* finishing = new ModalOverlay (*editor, "Remove Preset", "Sure?", "Remove", "Cancel", [&] (bool) { ++calls; });
    finishing->finish (false);
    EXPECT_EQ (calls, 1);
    // Settings, Remove Preset, the text form and the finished one, which is hidden but still a
    // child until the loop runs.
    EXPECT_EQ (overlaysOf (*editor).size(), 4u);
    // The processor must forget its active editor before the editor is destroyed; JUCE asserts
    // this in the editor's destructor.
    p.editorBeingDeleted (editor);
    base.reset();
    runMessages();
    // Still the single call made by finish above; closing the editor reports nothing for the open
    // overlays.
    EXPECT_EQ (calls, 1);
}
