#pragma once

#include <JuceHeader.h>

#include <functional>

// The editor's in-window dialog: a dark layer over the whole parent with a centred card holding a title,
// a message or a one-line text field, and one or two buttons. It owns itself: create it with `new` and
// keep no pointer. It ends after a button, an accepting or cancelling key, or its parent's deletion; its
// callback runs first (and may open another overlay, which goes on top), and the overlay itself is
// hidden at once and deleted by a posted message, never inside its own handler.
class ModalOverlay : public juce::Component,
                     public juce::KeyListener,
                     public juce::ComponentListener
{
public:
    static constexpr const char* overlayId = "KorvexWindowOverlay";
    // The text field's characters and length.
    static constexpr const char* allowedCharacters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ";
    static constexpr int maxTextLength = 23;

    // Message or confirmation: the accept button ("OK" when the text is empty) and, when `cancelText`
    // is not empty, a cancel button. The callback (may be empty) gets true for accept.
    ModalOverlay (juce::Component& parent, const juce::String& title, const juce::String& message,
                  const juce::String& acceptText, const juce::String& cancelText, std::function<void (bool)> onResult);
    // Text input with Save and Cancel; the callback gets the choice and the field's text.
    ModalOverlay (juce::Component& parent, const juce::String& title, const juce::String& initialText,
                  std::function<void (bool, const juce::String&)> onText);
    ~ModalOverlay() override;

    void finish (bool accepted);
    void finishTextInput (bool accepted);

    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&, juce::Component* originatingComponent) override;
    using juce::Component::keyPressed;
    void componentMovedOrResized (juce::Component& parent, bool wasMoved, bool wasResized) override;
    void componentBeingDeleted (juce::Component& parent) override;

    // `text` without the characters the field refuses, cut to its length.
    static juce::String sanitiseText (const juce::String& text);

    bool isMessageKind() const noexcept { return messageKind; }
    // True once a button or key has ended it (it is hidden and its deletion posted).
    bool hasFinished() const noexcept { return finished; }
    juce::Rectangle<int> cardBounds() const { return card.getBounds(); }
    juce::Label& titleLabel() noexcept { return title; }
    juce::Label& messageLabel() noexcept { return message; }
    juce::TextEditor& textField() noexcept { return field; }
    juce::TextButton& acceptButton() noexcept { return accept; }
    juce::TextButton& cancelButton() noexcept { return cancel; }

    // The card: the shared black panel with its faint outline.
    class Card : public juce::Component
    {
    public:
        void paint (juce::Graphics&) override;
    };

private:
    ModalOverlay (juce::Component& parent, const juce::String& title, bool isMessage);
    void end();

    Card card;
    juce::Label title, message;
    juce::TextEditor field;
    juce::TextButton accept { "OK" }, cancel { "Cancel" };
    std::function<void (bool, const juce::String&)> textCallback;
    std::function<void (bool)> resultCallback;
    bool messageKind = true;
    bool finished = false, inCallback = false;
    juce::Component::SafePointer<juce::Component> parentComponent;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModalOverlay)
};

// A message with an "OK" button and no callback.
void showOverlayMessage (juce::Component& parent, const juce::String& title, const juce::String& message);
