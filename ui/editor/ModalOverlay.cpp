/*
 * Shows a modal card over a parent component and reports the user's choice once. Both public
 * constructors delegate to a private one that covers the parent and listens to it, then add their
 * own widgets and key handling. Buttons and keys lead to finish or finishTextInput, which take the
 * callback out, hide the overlay and post its deletion through end, then run the callback. The
 * overlay follows the parent's size, and the parent's deletion deletes it directly unless a
 * callback is running. The finished flag turns later endings into no-ops.
 */
#include "ui/editor/ModalOverlay.h"
#include "ui/controls/WindowLook.h"
#include "ui/editor/PluginEditor.h"

ModalOverlay::ModalOverlay (juce::Component& parent, const juce::String& titleText, bool isMessage)
    : messageKind (isMessage), parentComponent (&parent)
{
    setOpaque (false);
    setComponentID (overlayId);
    // The editor's look styles the labels, field and buttons.
    if (auto* editor = dynamic_cast<KorvexAudioProcessorEditor*> (&parent))
        setLookAndFeel (&editor->windowLook());

    parent.addComponentListener (this);
    setVisible (true);
    parent.addChildComponent (this);
    toFront (false);
    // This can already run resized, before the public constructors have added their widgets and
    // settled whether cancel is visible, so both call resized again.
    setBounds (parent.getLocalBounds());

    addAndMakeVisible (card);
    addAndMakeVisible (title);
    title.setText (titleText, juce::dontSendNotification);
    title.setJustificationType (juce::Justification::centred);
    title.setColour (juce::Label::textColourId, juce::Colour (0xffffffff));

    field.setMultiLine (false);
    field.setReturnKeyStartsNewLine (false);
    field.setScrollbarsShown (false);
    field.setCaretVisible (true);
    setWantsKeyboardFocus (true);
}

ModalOverlay::ModalOverlay (juce::Component& parent, const juce::String& titleText, const juce::String& messageText,
                            const juce::String& acceptText, const juce::String& cancelText, std::function<void (bool)> onResult)
    : ModalOverlay (parent, titleText, true)
{
    resultCallback = std::move (onResult);

    addAndMakeVisible (message);
    message.setText (messageText, juce::dontSendNotification);
    message.setJustificationType (juce::Justification::centredLeft);
    message.setColour (juce::Label::textColourId, juce::Colour (0xffffffff));

    addAndMakeVisible (accept);
    accept.setButtonText (acceptText.isNotEmpty() ? acceptText : juce::String ("OK"));
    addChildComponent (cancel);
    cancel.setButtonText (cancelText);
    cancel.setVisible (cancelText.isNotEmpty());

    resized();
    accept.onClick = [this] { finish (true); };
    cancel.onClick = [this] { finish (false); };

    addKeyListener (this);
    if (isShowing()) // the framework gives the focus only on screen
    {
        grabKeyboardFocus();
        accept.grabKeyboardFocus();
    }
}

ModalOverlay::ModalOverlay (juce::Component& parent, const juce::String& titleText, const juce::String& initialText,
                            std::function<void (bool, const juce::String&)> onText)
    : ModalOverlay (parent, titleText, false)
{
    textCallback = std::move (onText);

    addAndMakeVisible (field);
    field.setInputRestrictions (maxTextLength, allowedCharacters);
    // The input restrictions act on what is typed or pasted, so the initial text is filtered
    // separately. Passing false sends no change notification.
    field.setText (sanitiseText (initialText), false);
    field.setSelectAllWhenFocused (true);

    addAndMakeVisible (accept);
    accept.setButtonText ("Save");
    addAndMakeVisible (cancel);
    cancel.setButtonText ("Cancel");
    accept.onClick = [this] { finishTextInput (true); };
    cancel.onClick = [this] { finishTextInput (false); };

    addKeyListener (this);
    resized();
    if (isShowing())
    {
        grabKeyboardFocus();
        field.grabKeyboardFocus();
    }
}

ModalOverlay::~ModalOverlay()
{
    removeKeyListener (this);
    // Null once componentBeingDeleted has run, which has then already removed the listener.
    if (auto* parent = parentComponent.getComponent())
        parent->removeComponentListener (this);
    resultCallback = nullptr;
    textCallback = nullptr;
    setLookAndFeel (nullptr);
}

juce::String ModalOverlay::sanitiseText (const juce::String& text)
{
    // Refused characters go first so they don't use up the length: 25 letters with 3 symbols among
    // them give 23 letters, where cutting first could leave 20.
    return text.retainCharacters (allowedCharacters).substring (0, maxTextLength);
}

void ModalOverlay::end()
{
    // Hidden now, so it takes no more clicks or keys; deleted once this handler has returned.
    finished = true;
    setVisible (false);
    juce::Component::SafePointer<ModalOverlay> safeThis (this);
    // If the parent's deletion has removed the overlay before the message arrives, the pointer is
    // null and the delete does nothing.
    juce::MessageManager::callAsync ([safeThis] { delete safeThis.getComponent(); });
}

void ModalOverlay::finish (bool accepted)
{
    // messageKind is fixed at construction, so a call of the other kind is forwarded once and
    // can't bounce back.
    if (! messageKind)
    {
        finishTextInput (accepted);
        return;
    }
    if (finished)
        return;
    // Moved to a local so the callback stays alive if the overlay is deleted while it runs, for
    // instance by a message loop inside it that delivers the posted deletion. safeThis then
    // prevents the write to inCallback.
    auto callback = std::move (resultCallback);
    textCallback = nullptr;
    end();
    if (callback)
    {
        juce::Component::SafePointer<ModalOverlay> safeThis (this);
        inCallback = true;
        callback (accepted);
        if (safeThis != nullptr)
            safeThis->inCallback = false;
    }
}

void ModalOverlay::finishTextInput (bool accepted)
{
    if (messageKind)
    {
        finish (accepted);
        return;
    }
    if (finished)
        return;
    auto callback = std::move (textCallback);
    resultCallback = nullptr;
    // Copied before the callback runs, which gets the text on cancel as well.
    const auto text = field.getText();
    end();
    if (callback)
    {
        juce::Component::SafePointer<ModalOverlay> safeThis (this);
        inCallback = true;
        callback (accepted, text);
        if (safeThis != nullptr)
            safeThis->inCallback = false;
    }
}

void ModalOverlay::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xa6000000));
}

void ModalOverlay::Card::paint (juce::Graphics& g)
{
    QarnRevision::drawRevisionPanel (g, getLocalBounds().toFloat(), 5.0f);
}

void ModalOverlay::resized()
{
    const int w = getWidth(), h = getHeight();
    // A parent 1000 wide gives a card of 520 at x = 240, one of 300 gives 220, and below 80 the
    // width stays at 0.
    const int cw = juce::jmax (0, juce::jmin (w - 80, 520));
    const int ch = messageKind ? 160 : 110;
    const int x0 = (w - cw) / 2, y0 = (h - ch) / 2;
    card.setBounds (x0, y0, cw, ch);

    const int xi = x0 + 12, iw = juce::jmax (0, cw - 24);
    title.setBounds (xi, y0 + 12, iw, 22);
    const int hc = messageKind ? juce::jmin (72, ch - 46) : 28;
    if (messageKind)
        message.setBounds (xi, y0 + 34, iw, hc);
    else
        field.setBounds (xi, y0 + 34, iw, hc);

    // The buttons take the height left over, at most 36, less 8 of spacing. A text card leaves 110
    // - 46 - 28 = 36 and a message card 160 - 46 - 72 = 42, so both get buttons 28 high.
    const int hb = juce::jmax (0, juce::jmin (36, ch - 46 - hc) - 8);
    const int yb = y0 + 34 + hc + 4;
    if (cancel.isVisible())
    {
        const int half = iw / 2;
        accept.setBounds (xi + 4, yb, juce::jmax (0, half - 8), hb);
        cancel.setBounds (xi + half + 4, yb, juce::jmax (0, iw - half - 8), hb);
    }
    else
    {
        accept.setBounds (xi + (iw - 130) / 2 + 4, yb, 122, hb);
        cancel.setBounds (xi + 4, yb, juce::jmax (0, iw - 8), hb);
    }
}

bool ModalOverlay::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    if (finished)
        return false;
    const auto mods = key.getModifiers();
    // Any of these modifiers leaves the key unhandled, so Shift+Return does not accept and travels
    // on.
    if (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown())
        return false;
    if (key.isKeyCode (juce::KeyPress::returnKey) || key.isKeyCode (juce::KeyPress::spaceKey))
    {
        messageKind ? finish (true) : finishTextInput (true);
        return true;
    }
    if (key.isKeyCode (juce::KeyPress::escapeKey))
    {
        messageKind ? finish (false) : finishTextInput (false);
        return true;
    }
    return false;
}

void ModalOverlay::componentMovedOrResized (juce::Component& parent, bool, bool wasResized)
{
    // A plain move needs nothing, since the bounds are relative to the parent.
    if (wasResized && &parent == parentComponent.getComponent())
        setBounds (parent.getLocalBounds());
}

void ModalOverlay::componentBeingDeleted (juce::Component& parent)
{
    parent.removeComponentListener (this);
    parentComponent = nullptr;
    // Inside its own callback the posted deletion does it; the callback's caller still runs.
    if (! inCallback)
        delete this;
}

void showOverlayMessage (juce::Component& parent, const juce::String& title, const juce::String& message)
{
    // The empty cancel text leaves a single button, and with a null callback each ending just
    // closes the card.
    new ModalOverlay (parent, title, message, "OK", {}, nullptr);
}
