#pragma once

#include <JuceHeader.h>

#include <functional>

class KorvexAudioProcessor;

// The input-learn card shown in a call-out box: arms the processor's input analyser for one request
// (its ticket), follows its progress and writes the suggested gain into "input" when the result is good.
// Message thread; the analyser's words are its only link to the audio thread.
class InputLearnPopup : public juce::Component,
                        public juce::Timer
{
public:
    InputLearnPopup (KorvexAudioProcessor& processor, juce::Component& anchor);
    ~InputLearnPopup() override;

    void startLearning();
    void finishLearning (const juce::String& message);
    void close();

    void timerCallback() override;
    void paint (juce::Graphics&) override;
    void resized() override;

    // High-resolution milliseconds; tests drive their own clock.
    std::function<double()> now = [] { return juce::Time::getMillisecondCounterHiRes(); };

    int currentTicket() const noexcept { return ticket; }
    bool isArmed() const noexcept { return armed; }
    float shownProgress() const noexcept { return progressShown; }
    juce::String messageText() const { return messageLabel.getText(); }
    juce::TextButton& learnButtonControl() noexcept { return learnButton; }
    juce::TextButton& closeButtonControl() noexcept { return closeButton; }

private:
    float currentInput() const;
    void setInput (float decibels);
    void cancelTicket();

    KorvexAudioProcessor& processor;
    juce::Component::SafePointer<juce::Component> anchor;
    juce::Label titleLabel, messageLabel;
    juce::TextButton learnButton { "LEARN" }, closeButton { "CLOSE" };
    int ticket = 0;
    bool armed = false;
    float progressShown = 0.0f;
    float startInput = 0.0f;
    double startTime = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InputLearnPopup)
};

// The LEARN button beside the input knob: a design-kit outline glow and caption.
class InputLearnButton : public juce::TextButton
{
public:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};
