/*
 * Runs a timed measurement of the input level and sets the "input" parameter from its result.
 * Pressing Learn arms a request in the processor's analyser and keeps its number as the ticket; a
 * timer then polls the analyser's atomics until that ticket completes, is replaced or times out.
 * Each of those outcomes goes through finishLearning, which retires the request and readies the
 * popup for another try. After construction the processor is used only while anchor is non-null.
 */
#include "ui/controls/InputLearnPopup.h"

#include "processor/PluginProcessor.h"
#include "ui/controls/FigmaDrawing.h"

#include <cmath>

InputLearnPopup::InputLearnPopup (KorvexAudioProcessor& p, juce::Component& anchorComponent)
    : processor (p), anchor (&anchorComponent)
{
    titleLabel.setText ("INPUT LEARN", juce::dontSendNotification);
    titleLabel.setFont (juce::Font ("Arial", 15.0f, juce::Font::bold));
    messageLabel.setText ("Play hard for 5 seconds after pressing Learn.", juce::dontSendNotification);
    messageLabel.setFont (juce::Font ("Arial", 13.0f, juce::Font::plain));
    for (auto* label : { &titleLabel, &messageLabel })
        label->setColour (juce::Label::textColourId, QarnFigma::whiteAt (0.85f));
    learnButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff353535));
    closeButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff262626));
    learnButton.onClick = [this] { startLearning(); };
    closeButton.onClick = [this] { close(); };
    for (auto* c : std::initializer_list<juce::Component*> { &titleLabel, &messageLabel, &learnButton, &closeButton })
        addAndMakeVisible (c);
    setSize (320, 156);
    // Polls about 30 times a second for the popup's whole life; the callback returns early while
    // nothing is armed.
    startTimer (33);
}

InputLearnPopup::~InputLearnPopup()
{
    stopTimer();
    // Covers a popup that is destroyed without close() having run, so that its request does not
    // stay armed.
    if (armed && anchor != nullptr)
        cancelTicket();
    armed = false;
}

float InputLearnPopup::currentInput() const
{
    const auto* value = processor.apvts.getRawParameterValue ("input");
    return value != nullptr ? value->load() : 0.0f;
}

void InputLearnPopup::setInput (float decibels)
{
    auto* parameter = processor.apvts.getParameter ("input");
    if (parameter == nullptr)
        return;
    // The gesture pair lets the host treat the change as one edit. The parameter takes a
    // normalised value, hence the conversion from decibels.
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (decibels));
    parameter->endChangeGesture();
}

// Only our own request: a newer one made by someone else stays armed.
void InputLearnPopup::cancelTicket()
{
    int expected = ticket;
    // Clears the two lowest bits and moves on to the next multiple of four: ticket 9 becomes 12.
    // The sum is unsigned so that it wraps at the top instead of overflowing.
    const int cancelled = static_cast<int> ((static_cast<unsigned> (ticket) & ~3u) + 4u);
    processor.inputAnalyser.requestWord.compare_exchange_strong (expected, cancelled);
}

void InputLearnPopup::startLearning()
{
    if (anchor == nullptr)
        return;
    if (armed)
        cancelTicket();
    armed = false;
    // timerCallback compares against this value to notice an input change made during the
    // measurement.
    startInput = currentInput();
    ticket = InputLevelAnalyser::arm (processor.inputAnalyser.requestWord);
    armed = true;
    progressShown = 0.0f;
    startTime = now();
    learnButton.setEnabled (false);
    closeButton.setButtonText ("CANCEL");
    messageLabel.setText ("Play hard for 5 seconds...", juce::dontSendNotification);
    repaint();
}

void InputLearnPopup::finishLearning (const juce::String& message)
{
    // Must run before armed is cleared, as the flag is what marks the ticket as still ours to
    // cancel.
    if (armed && anchor != nullptr)
        cancelTicket();
    armed = false;
    learnButton.setEnabled (true);
    learnButton.setButtonText ("LEARN AGAIN");
    closeButton.setButtonText ("CLOSE");
    messageLabel.setText (message, juce::dontSendNotification);
    repaint();
}

void InputLearnPopup::close()
{
    if (armed && anchor != nullptr)
        cancelTicket();
    armed = false;
    // Outside a CallOutBox there is nothing to dismiss, and only the request is cancelled.
    if (auto* box = findParentComponentOfClass<juce::CallOutBox>())
        box->dismiss();
}

void InputLearnPopup::timerCallback()
{
    if (anchor == nullptr)
    {
        armed = false;
        stopTimer();
        return;
    }
    if (! armed)
        return;

    auto& analyser = processor.inputAnalyser;
    // Another value in the word means that our request was cancelled or replaced, so its result is
    // no longer waited for.
    if (analyser.requestWord.load() != ticket)
    {
        finishLearning ("Learning cancelled. Input unchanged.");
        return;
    }
    // A result measured across two input settings would not fit either of them. The popup's own
    // setInput does not trip this, because learning ends in the same callback.
    if (std::abs (currentInput() - startInput) > 0.011f)
    {
        finishLearning ("Input changed during learning. Please try again.");
        return;
    }

    // Checked before and after the two reads below. If a new request arrives in between, the
    // values may belong to another run and are dropped; a later tick then reports the
    // cancellation. The acquire load keeps those reads from moving ahead of it.
    auto ours = [&] { return analyser.requestWord.load() == ticket && analyser.completedGeneration.load (std::memory_order_acquire) == ticket; };
    if (ours())
    {
        const int result = analyser.status.load();
        const float suggested = analyser.suggestedGainDb.load();
        if (ours())
        {
            progressShown = 1.0f;
            juce::String message;
            switch (result)
            {
                case 0:
                    // Only status 0 changes the parameter; the other outcomes leave the input as
                    // it was.
                    setInput (suggested);
                    message = "Input learned. Ready to play.";
                    break;
                case 1: message = "Signal too quiet. Check input routing and try again."; break;
                case 2: message = "Input clipped. Lower interface gain and try again."; break;
                default: message = "Invalid input signal. Input unchanged."; break;
            }
            finishLearning (message);
            return;
        }
    }

    // Progress past the end draws a full bar.
    progressShown = analyser.progressGeneration.load (std::memory_order_acquire) == ticket
                        ? juce::jlimit (0.0f, 1.0f, analyser.progress.load())
                        : 0.0f;
    // Half-way through, 5 x 0.5 = 2.5 rounds up to 3 seconds. The count stops at 1 while the
    // result is still awaited.
    const int remaining = juce::jmax (1, static_cast<int> (std::ceil (5.0f * (1.0f - progressShown))));
    messageLabel.setText ("Play hard... " + juce::String (remaining) + " seconds remaining", juce::dontSendNotification);

    // Tested last, so a result that has already arrived wins over the timeout. The 9 seconds leave
    // slack beyond the 5 being measured.
    if (now() - startTime > 9000.0)
        finishLearning ("No audio arriving. Enable input monitoring and retry.");
    else
        repaint();
}

void InputLearnPopup::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
    const float trackWidth = static_cast<float> (getWidth() - 32);
    g.setColour (juce::Colours::white.withAlpha (0.15f));
    g.fillRect (16.0f, 96.0f, trackWidth, 4.0f);
    g.setColour (juce::Colours::white.withAlpha (0.8f));
    // The bar lies in the gap between the message, which ends at 90, and the buttons, which start
    // at 112.
    g.fillRect (16.0f, 96.0f, juce::jmax (0.0f, trackWidth * juce::jmin (1.0f, progressShown)), 4.0f);
}

void InputLearnPopup::resized()
{
    const int w = getWidth();
    titleLabel.setBounds (12, 8, w - 24, 26);
    messageLabel.setBounds (12, 36, w - 24, 54);
    learnButton.setBounds (16, 112, 136, 28);
    // At the set width of 320 this comes to 136, the same as the Learn button, with 16 left at the
    // right edge.
    closeButton.setBounds (168, 112, w - 184, 28);
}

void InputLearnButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const float o = down ? 1.0f : (highlighted || hasKeyboardFocus (true)) ? 0.9f : 0.5f;
    const auto w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight());
    // Only the height sets the scale, so a wider button gets a longer frame and not larger text.
    const float s = h / 32.0f;
    QarnFigma::drawOutlineGlow (g, { 0.0f, 0.0f, w, h }, o, s);
    // The shift of 0.7 to the right is about half the letter spacing of 1.44.
    QarnFigma::drawFigmaText (g, "LEARN", w / 2.0f + 0.7f * s, 7.2f * s, 14.4f, juce::Font::plain, 1.44f, QarnFigma::whiteAt (o), true, s);
}
