/*
 * Keeps left and right presses on separate paths and paints the button from state that show
 * stores. A right press sets a flag that holds the rest of that press back from juce::Button, so
 * the base class gets no release without its press. show packs the wanted state into one key and
 * repaints just when that key changes.
 */
#include "ui/editor/PageButton.h"

#include "ui/controls/FigmaDrawing.h"

KorvexAudioProcessorEditor::PageButton::~PageButton() = default;

void KorvexAudioProcessorEditor::PageButton::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
    {
        // Set before the callback runs, because the drag and release that follow test it.
        rightClickActive = true;
        if (onRightClick)
            onRightClick();
        return;
    }
    rightClickActive = false;
    juce::Button::mouseDown (e);
}

void KorvexAudioProcessorEditor::PageButton::mouseDrag (const juce::MouseEvent& e)
{
    if (! rightClickActive)
        juce::Button::mouseDrag (e);
}

void KorvexAudioProcessorEditor::PageButton::mouseUp (const juce::MouseEvent& e)
{
    if (! rightClickActive)
        juce::Button::mouseUp (e);
    else
        rightClickActive = false;
}

void KorvexAudioProcessorEditor::PageButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto area = getLocalBounds().toFloat();
    if (iconIndex >= 0)
    {
        QarnFigma::drawPageIcon (g, area, iconIndex, caption, getToggleState(), lit, bypassed, highlighted, down);
        return;
    }
    const auto& face = lit ? litImage : unlitImage;
    g.setOpacity (bypassed ? 0.45f : down ? 0.8f : 1.0f);
    const auto textHeight = juce::jmax (8.0f, area.getHeight() * 0.2f);
    if (face.isValid())
        g.drawImage (face, area.withTrimmedBottom (textHeight), juce::RectanglePlacement::centred);
    g.setOpacity (1.0f);
    g.setColour (juce::Colours::white);
    g.setFont (juce::Font ("Arial", textHeight, juce::Font::bold));
    g.drawText (caption, area.withTrimmedTop (area.getHeight() - textHeight), juce::Justification::centred, false);
}

bool KorvexAudioProcessorEditor::PageButton::show (bool selected, bool isBypassed)
{
    // Keys run from 0 to 3, so the initial stateKey of -1 makes the first call apply its state.
    // Selected and bypassed gives 1 + 2 = 3: toggled on but not lit.
    const int key = (selected ? 1 : 0) + 2 * (isBypassed ? 1 : 0);
    if (key == stateKey)
        return false;
    stateKey = key;
    lit = selected && ! isBypassed;
    bypassed = isBypassed;
    setToggleState (selected, juce::dontSendNotification);
    repaint();
    return true;
}
