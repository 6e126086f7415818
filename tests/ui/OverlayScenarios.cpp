// Real X input on the editor's in-window overlays: the message, confirmation and text cards, and the
// info overlay opened from the logo.
#include "OverlayScenarios.h"

#include "EditorWindow.h"
#include "ImageCompare.h"
#include "ScenarioKit.h"
#include "XInput.h"

#include "ui/editor/InfoOverlay.h"
#include "ui/editor/ModalOverlay.h"

#include <cstdio>
#include <optional>
#include <vector>

namespace harness
{
namespace
{
// Collects the visible overlays of one type among the editor's direct children. JUCE lists
// children from back to front, so the last entry is the one drawn on top; an overlay nested deeper
// in another component is not found.
template <typename Overlay>
std::vector<Overlay*> shownOverlays (KorvexAudioProcessorEditor& editor)
{
    std::vector<Overlay*> found;
    for (auto* child : editor.getChildren())
        if (auto* overlay = dynamic_cast<Overlay*> (child); overlay != nullptr && overlay->isVisible())
            found.push_back (overlay);
    return found;
}

// Relies on the back-to-front order of shownOverlays: the last entry is the topmost. Returns null
// when none is visible, so callers check the pointer before using it.
template <typename Overlay>
Overlay* topOverlay (KorvexAudioProcessorEditor& editor)
{
    const auto found = shownOverlays<Overlay> (editor);
    return found.empty() ? nullptr : found.back();
}

// Stricter than an empty shownOverlays: visibility is not asked, so a card that is hidden but
// still a child of the editor counts as present. True means the overlay has really left the
// editor.
template <typename Overlay>
bool noOverlay (KorvexAudioProcessorEditor& editor)
{
    for (auto* child : editor.getChildren())
        if (dynamic_cast<Overlay*> (child) != nullptr)
            return false;
    return true;
}

// `local` is in the component's own coordinates and is turned into a screen position. The short
// pump lets the editor handle the motion before the button goes down. It does not wait for hover,
// so it also suits points covered by another component.
bool clickOn (juce::Component& c, juce::Point<int> local, int button = 1)
{
    xinput::moveTo (c.localPointToGlobal (local));
    xinput::pump (50);
    return xinput::click (button);
}

bool clickOn (juce::Component& c)
{
    return clickOn (c, c.getLocalBounds().getCentre());
}

// A button clicked once the editor has seen the pointer over it (events queue behind a busy machine).
bool clickOn (juce::Button& b)
{
    xinput::moveTo (b.localPointToGlobal (b.getLocalBounds().getCentre()));
    // If the pointer is not seen within 5 seconds the click is sent all the same; the scenario's
    // next check then reports the missing effect.
    xinput::pumpUntil ([&] { return b.isOver(); }, 5000);
    return xinput::click (1);
}


// Keys and typed text go to the editor's window (without a window manager the focus follows the pointer).
juce::Component* keyWindow = nullptr;

// Needs keyWindow to be set: runOverlayScenario points it at each new editor before the first key
// is sent.
bool key (const juce::String& keys)
{
    return xinput::key (*keyWindow, keys);
}

bool type (const juce::String& text, int delayMs)
{
    // The focus command takes the native window handle as a decimal number, hence the cast through
    // an integer. The && means nothing is typed when the window could not be focused.
    auto* peer = keyWindow->getPeer();
    const auto id = juce::String (static_cast<juce::int64> (reinterpret_cast<juce::pointer_sized_int> (peer->getNativeHandle())));
    return xinput::run ({ "windowfocus", "--sync", id }) && xinput::run ({ "type", "--delay", juce::String (delayMs), text });
}

// A scale of 1 gives an image with exactly the editor's width and height, which the goldens need
// to be comparable.
juce::Image snapshot (const EditorWindow& w)
{
    return w->createComponentSnapshot (w->getLocalBounds(), true, 1.0f);
}

// What a message or confirmation card answered.
struct Answer
{
    // Empty until the callback runs, so an unanswered card equals neither true nor false in the
    // checks: `accepted == false` holds for a real refusal, not for silence.
    std::optional<bool> accepted;
    juce::String text;
    // Counted rather than flagged, so a callback that ran twice fails the `calls == 1` checks.
    int calls = 0;
};

// The callback keeps a reference to `answer`, which must therefore outlive the card. The card is
// not deleted here: callers wait until it has left the editor.
ModalOverlay* openConfirm (EditorWindow& w, Answer& answer, const juce::String& cancelText = "Cancel")
{
    auto* overlay = new ModalOverlay (*w.get(), "Remove Preset", "Are you sure you want to remove \"Clean 1\"?", "Remove", cancelText,
                                      [&answer] (bool ok) { answer.accepted = ok; ++answer.calls; });
    // Return and Space act on the focused button, so a key sent before the focus arrives could be
    // lost.
    xinput::pumpUntil ([&] { return overlay->acceptButton().hasKeyboardFocus (false); }, 10000);
    return overlay;
}

// `initial` is the raw name; the field can show a cleaned version of it. Unlike the confirmation,
// this card is ready when its text field, not its button, has the focus. The same lifetime rule
// holds for `answer`.
ModalOverlay* openText (EditorWindow& w, Answer& answer, const juce::String& initial)
{
    auto* overlay = new ModalOverlay (*w.get(), "Save Preset", initial,
                                      [&answer] (bool ok, const juce::String& text) { answer.accepted = ok; answer.text = text; ++answer.calls; });
    xinput::pumpUntil ([&] { return overlay->textField().hasKeyboardFocus (false); }, 10000);
    return overlay;
}

// Message, confirmation and text cards answered with real clicks and keys; goldens of each kind.
int modalOverlayScenario (Checks& check, const Options& o, EditorWindow& w, Rig& rig)
{
    auto& editor = *w.get();

    // The plug-in's settings message: golden, then closed with Space.
    editor.onSettingsClicked();
    auto* message = topOverlay<ModalOverlay> (editor);
    if (! check (message != nullptr && message->titleLabel().getText() == "Settings", "the settings button shows its message"))
        return check.failed;
    check (xinput::pumpUntil ([&] { return message->acceptButton().hasKeyboardFocus (false); }, 10000), "its OK button has the keyboard focus");
    xinput::pump (200);
    compareGolden (check, o, snapshot (w), "overlay_message_" + juce::String (o.size.x) + "x" + juce::String (o.size.y) + ".png");
    // A click on the dark layer and on the controls underneath does nothing.
    const float ampBank = rig.value ("ampBank");
    // The button's position is clicked through the editor, not through the button overload: that
    // one waits for the button to see the pointer, which the layer on top is meant to prevent.
    clickOn (editor, editor.ampBankButton().getBounds().getCentre());
    clickOn (editor, { 30, 30 });
    xinput::pump (200);
    // Comparing the pointer shows it is still the same card. The parameter is compared exactly
    // because nothing should have written to it.
    check (topOverlay<ModalOverlay> (editor) == message && rig.value ("ampBank") == ampBank,
           "clicks beside the card neither close it nor reach the controls under it");
    key ("space");
    check (xinput::pumpUntil ([&] { return noOverlay<ModalOverlay> (editor); }, 10000), "Space closes the message");

    // Pairs one way of answering with the result it must give. The key entries ignore the card
    // because keys go to the window.
    struct Case
    {
        const char* name;
        std::function<void (ModalOverlay&)> answer;
        bool accepted;
    };
    const Case confirmCases[] = {
        { "a click on Remove", [] (ModalOverlay& m) { clickOn (m.acceptButton()); }, true },
        { "a click on Cancel", [] (ModalOverlay& m) { clickOn (m.cancelButton()); }, false },
        { "Return", [] (ModalOverlay&) { key ("Return"); }, true },
        { "Space", [] (ModalOverlay&) { key ("space"); }, true },
        { "Escape", [] (ModalOverlay&) { key ("Escape"); }, false },
    };
    // The cards of all five cases look the same, so a picture of the first is enough.
    bool goldenTaken = false;
    for (const auto& c : confirmCases)
    {
        // A new Answer for each case keeps the count of calls to this one card.
        Answer answer;
        auto* confirm = openConfirm (w, answer);
        xinput::pump (100);
        if (! goldenTaken)
        {
            goldenTaken = true;
            compareGolden (check, o, snapshot (w), "overlay_confirm_" + juce::String (o.size.x) + "x" + juce::String (o.size.y) + ".png");
        }
        c.answer (*confirm);
        // Waits for both the callback and the removal, as either can come first. A timeout is not
        // reported here; the check below repeats the conditions and fails with the case's name.
        xinput::pumpUntil ([&] { return answer.calls > 0 && noOverlay<ModalOverlay> (editor); }, 10000);
        check (answer.calls == 1 && answer.accepted == c.accepted && noOverlay<ModalOverlay> (editor),
               juce::String ("the confirmation answered by ") + c.name + " gives " + (c.accepted ? "true" : "false") + " once and closes");
    }
    {
        Answer answer;
        openConfirm (w, answer);
        key ("shift+Escape");
        // Nothing is expected to happen, so there is no condition to wait for: a fixed time passes
        // before the count is read. The plain Escape afterwards clears the card away before
        // `answer` goes out of scope.
        xinput::pump (300);
        check (answer.calls == 0 && topOverlay<ModalOverlay> (editor) != nullptr, "Shift+Escape leaves the confirmation open");
        key ("Escape");
        xinput::pumpUntil ([&] { return noOverlay<ModalOverlay> (editor); }, 10000);
    }

    // Text: typed characters outside the set are dropped; Save hands over the text.
    {
        Answer answer;
        auto* text = openText (w, answer, "Crunch-Lead (take two)");
        // The hyphen and both brackets are dropped and the spaces kept. The whole text must be
        // selected, because the typing below relies on replacing it.
        check (text->textField().getText() == "CrunchLead take two" && text->textField().getHighlightedText() == "CrunchLead take two",
               "the text card shows the cleaned name, selected: \"" + text->textField().getText() + "\"");
        xinput::pump (200);
        compareGolden (check, o, snapshot (w), "overlay_text_" + juce::String (o.size.x) + "x" + juce::String (o.size.y) + ".png");
        type ("Lead-Tone 2!", 40);
        xinput::pumpUntil ([&] { return text->textField().getText() == "LeadTone 2"; }, 10000);
        check (text->textField().getText() == "LeadTone 2", "typing replaced the selection, without '-' and '!': \"" + text->textField().getText() + "\"");
        // The field holds 10 characters, so of these 26 letters the 13 from a to m fit before the
        // limit of 23.
        type ("abcdefghijklmnopqrstuvwxyz", 20);
        xinput::pump (200);
        check (text->textField().getText() == "LeadTone 2abcdefghijklm", "the field stops at 23 characters: \"" + text->textField().getText() + "\"");
        // The same keys answer a confirmation, but here the focused field takes them and the card
        // stays.
        key ("Return");
        key ("Escape");
        xinput::pump (200);
        check (answer.calls == 0 && topOverlay<ModalOverlay> (editor) == text, "Return and Escape in the field do nothing");
        clickOn (text->acceptButton());
        xinput::pumpUntil ([&] { return answer.calls > 0 && noOverlay<ModalOverlay> (editor); }, 10000);
        check (answer.calls == 1 && answer.accepted == true && answer.text == "LeadTone 2abcdefghijklm", "a click on Save gives true and the text");
    }
    {
        Answer answer;
        auto* text = openText (w, answer, "Clean");
        clickOn (text->cancelButton());
        xinput::pumpUntil ([&] { return answer.calls > 0; }, 10000);
        check (answer.calls == 1 && answer.accepted == false && answer.text == "Clean", "a click on Cancel gives false and the text");
    }
    {
        Answer answer;
        auto* text = openText (w, answer, "Drive");
        clickOn (editor, { 30, 30 }); // the dark layer takes the focus from the field
        // Waits for the overlay itself to hold the focus, not one of its children; with the focus
        // still in the field, Escape would do nothing, as checked above.
        xinput::pumpUntil ([&] { return text->hasKeyboardFocus (false); }, 10000);
        key ("Escape");
        xinput::pumpUntil ([&] { return answer.calls > 0; }, 10000);
        check (answer.calls == 1 && answer.accepted == false && answer.text == "Drive", "after a click on the dark layer Escape cancels");
    }
    {
        // Save, then the overwrite question from inside the Save callback, answered by a click.
        int writes = 0;
        // The second card is created while the first is still inside its own callback, so for a
        // moment both exist. `writes` is captured by reference and has to outlive both.
        auto* save = new ModalOverlay (editor, "Save Preset", "Clean", [&] (bool ok, const juce::String& name)
        {
            if (ok)
                new ModalOverlay (editor, "Overwrite preset?", "A preset named \"" + name + "\" already exists. Overwrite?", "Overwrite", "Cancel",
                                  [&] (bool yes) { writes += yes ? 1 : 0; });
        });
        xinput::pump (200);
        clickOn (save->acceptButton());
        // One card left and of the message kind means the Save card has gone and the question has
        // stayed. The size is tested first, so the top card is not null when it is dereferenced.
        xinput::pumpUntil ([&] { return shownOverlays<ModalOverlay> (editor).size() == 1 && noOverlay<ModalOverlay> (editor) == false
                                        && topOverlay<ModalOverlay> (editor)->isMessageKind(); }, 10000);
        auto* overwrite = topOverlay<ModalOverlay> (editor);
        if (check (overwrite != nullptr && overwrite->isMessageKind(), "Save opens the overwrite question on top"))
        {
            clickOn (overwrite->acceptButton());
            xinput::pumpUntil ([&] { return noOverlay<ModalOverlay> (editor); }, 10000);
            check (writes == 1 && noOverlay<ModalOverlay> (editor), "Overwrite writes once and both cards are gone (writes " + juce::String (writes)
                                                                        + ", cards " + juce::String (static_cast<int> (shownOverlays<ModalOverlay> (editor).size())) + ")");
        }
    }
    return check.failed;
}

// The info overlay: opened by a click on the logo, a click on its link opens the address and leaves
// it open, a click outside closes it, Escape closes it; at two sizes as goldens.
int infoOverlayScenario (Checks& check, const Options& o, EditorWindow& w)
{
    auto& editor = *w.get();
    // The cast picks the button overload, which waits for hover. Waiting for the keyboard focus as
    // well matters because Escape is sent to the overlay later.
    auto openByLogo = [&]
    {
        clickOn (static_cast<juce::Button&> (editor.logo()));
        return xinput::pumpUntil ([&] { auto* info = topOverlay<InfoOverlay> (editor); return info != nullptr && info->hasKeyboardFocus (false); }, 10000);
    };
    if (! check (openByLogo(), "a click on the logo opens the info overlay with the keyboard focus"))
        return check.failed;
    auto* info = topOverlay<InfoOverlay> (editor);
    check (info->getComponentID() == "KorvexWindowOverlay" && info->getBounds() == editor.getLocalBounds(), "it covers the editor");
    xinput::pump (200);
    compareGolden (check, o, snapshot (w), "overlay_info_" + juce::String (o.size.x) + "x" + juce::String (o.size.y) + ".png");

    // The link: opened (not in a browser here), the overlay stays.
    juce::StringArray opened;
    // Lines count from zero, so index 4 is the fifth line.
    auto* link = dynamic_cast<LinkLabel*> (info->line (4));
    if (check (link != nullptr, "line 5 is the link"))
    {
        // Replaces the action of the link, so the address is recorded and no browser starts.
        // `opened` is captured by reference and lives until the end of the function.
        link->openUrl = [&opened] (const juce::String& url) { opened.add (url); };
        clickOn (*link);
        xinput::pump (300);
        check (opened.size() == 1 && opened[0] == link->getText() && topOverlay<InfoOverlay> (editor) == info,
               "a click on the link opens " + opened.joinIntoString (",") + " and leaves the overlay open");
    }
    key ("shift+Escape");
    xinput::pump (200);
    check (topOverlay<InfoOverlay> (editor) == info, "Shift+Escape leaves it open");
    clickOn (*info->line (0)); // a plain line lets the click through to the overlay
    // From here on `info` points at an overlay that has gone, so the later steps look it up again
    // or ask noOverlay.
    check (xinput::pumpUntil ([&] { return noOverlay<InfoOverlay> (editor); }, 10000), "a click on a text line closes it");

    check (openByLogo(), "the logo opens it again");
    clickOn (editor, { 15, 15 });
    check (xinput::pumpUntil ([&] { return noOverlay<InfoOverlay> (editor); }, 10000), "a click outside the panel closes it");

    check (openByLogo(), "and again");
    key ("Escape");
    check (xinput::pumpUntil ([&] { return noOverlay<InfoOverlay> (editor); }, 10000), "Escape closes it");
    return check.failed;
}
} // namespace

// A return of 0 also stands for "not my scenario", so the caller has to read `known` along with
// it.
int runOverlayScenario (const Options& o, bool& known)
{
    known = o.scenario == "overlays";
    if (! known)
        return 0;
    Checks check;
    Rig rig (o);
    // Both rounds share one processor, so parameter values carry over, while each gets its own
    // editor. The cards run at the size from the options; the info overlay runs at both.
    for (const auto size : { o.size, juce::Point<int> (2200, 1350) })
    {
        Options at = o;
        // The copy carries this round's size into the golden file names.
        at.size = size;
        EditorWindow w (rig.processor, size, o.page);
        if (! check (w.get() != nullptr, "the editor opens"))
            return check.failed;
        // Must be renewed in each round, since the previous editor was closed at the end of its
        // round.
        keyWindow = w.get();
        xinput::pump (400);
        clickOn (*w.get(), { 5, 5 }); // the window takes the focus (a click on the bare corner)
        if (size == o.size)
            modalOverlayScenario (check, at, w, rig);
        infoOverlayScenario (check, at, w);

        // Closing the editor with the info overlay, a message and a text card open.
        clickOn (static_cast<juce::Button&> (w->logo()));
        // The result is not checked here; the count of three overlays below fails if the info
        // overlay did not open.
        xinput::pumpUntil ([&] { return topOverlay<InfoOverlay> (*w.get()) != nullptr; }, 10000);
        w->showOverlayMessage ("Remove Preset", "No user preset is currently loaded.");
        Answer answer;
        openText (w, answer, "Open");
        check (shownOverlays<InfoOverlay> (*w.get()).size() == 1 && shownOverlays<ModalOverlay> (*w.get()).size() == 2, "three overlays are open");
        // Closed while `answer` is still in scope, so a callback run by the teardown would write
        // to a live object and show up in `calls`.
        w.close();
        xinput::pump (300);
        check (answer.calls == 0, "the editor closed with the overlays open, no callback ran");
    }
    return check.failed;
}
} // namespace harness
