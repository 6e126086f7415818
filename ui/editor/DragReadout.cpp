/*
 * Writes and places the value readout that follows a dragged slider. A drag start stores the
 * slider in draggedSlider, and until the drag ends only that slider's changes reach the label.
 * Sliders with the "revisionParam" property get their text by parameter id, the others from their
 * range and interval. The label is placed anew at each change, in editor pixels.
 */
#include "ui/editor/DragReadout.h"

#include "processor/PluginProcessor.h"
#include "ui/editor/DesignCanvas.h"
#include "ui/editor/PluginEditor.h"

#include <cmath>

namespace korvex
{
namespace
{
// Nearest integer, an exact half to the even neighbour.
juce::String evenRounded (double v)
{
    // With the default rounding mode 2.5 gives "2" and 3.5 gives "4". A value that isn't finite
    // reads as 0, and the limits keep the cast within the integer's range.
    return juce::String (static_cast<long long> (std::nearbyint (juce::jlimit (-1.0e15, 1.0e15, std::isfinite (v) ? v : 0.0))));
}
} // namespace

juce::String revisionValueText (const juce::String& id, double v, const juce::RangedAudioParameter* parameter)
{
    // The small margin lets a value just beside the end stop still read as off: 20.005 is "Off",
    // 20.02 is "20 Hz".
    if (id == "eqHighPass")
        return v <= 20.01 ? juce::String ("Off") : evenRounded (v) + " Hz";
    if (id == "eqLowPass")
        return v >= 19999.9 ? juce::String ("Off") : evenRounded (v) + " Hz";
    if (id == "dechugBand" || id == "deharshBand")
        return evenRounded (v) + " Hz";
    if (id.startsWith ("fx3b"))
        return juce::String (v, 1) + " dB";
    if (id.startsWith ("cabMic") && id.endsWith ("Distance"))
        return evenRounded (v);
    if (id.startsWith ("cabMic") && id.endsWith ("Position"))
    {
        if (v >= 0.999)
            return "CAP";
        if (v <= 0.001)
            return "EDGE";
        // 1 is the cap and 0 the edge, so the share is turned round: 0.75 reads "25% toward edge".
        return evenRounded ((1.0 - v) * 100.0) + "% toward edge";
    }
    // This text comes from the parameter itself, not from `v`, so it shows what the parameter
    // holds at the time of the call.
    return parameter != nullptr ? parameter->getCurrentValueAsText() : juce::String();
}

juce::String plainKnobText (juce::Slider& slider)
{
    const double v = slider.getValue();
    juce::String text;
    // An interval of 0 means a continuous slider, so it gets two decimals like any other step
    // below 1.
    if (slider.getMaximum() - slider.getMinimum() <= 0.0 || slider.getInterval() < 1.0)
        text = juce::String (v, 2);
    else
        text = juce::String (static_cast<long long> (std::llround (juce::jlimit (-1.0e15, 1.0e15, v))));

    // The slider's own text wins only when it holds more than digits, commas, dots and minus
    // signs: "3.0 dB" is kept, a bare "3.000" gives way to the text above.
    const auto own = slider.getTextFromValue (v);
    const bool numeric = own.containsOnly ("0123456789,-.");
    if (own.isNotEmpty() && ! numeric)
        text = own;
    return text;
}

// Puts the label above the slider, or below when there is no room. At scale 0.5 in an 1100 x 675
// editor, a 40 x 40 slider at (100, 10) gets a 100 x 24 label: above would be y = -18, so it goes
// to (70, 54).
juce::Rectangle<int> valueLabelBounds (juce::Rectangle<int> r, float s, int W, int H)
{
    const int w = juce::jmin (juce::jmax (100, DesignCanvas::roundScaled (180.0f * s)), W - 8);
    const int h = juce::jmax (24, DesignCanvas::roundScaled (36.0f * s));
    const int gap = juce::jmax (4, DesignCanvas::roundScaled (8.0f * s));
    int y = r.getY() - gap - h;
    if (y < 4)
        y = r.getBottom() + gap;
    y = y < 4 ? 4 : juce::jmin (y, H - h - 4);
    int x = r.getX() + (r.getWidth() / 2 - w / 2);
    x = x < 4 ? 4 : juce::jmin (x, W - w - 4);
    return { x, y, w, h };
}
} // namespace korvex

void KorvexAudioProcessorEditor::formatRevisionValue (juce::Slider* slider)
{
    if (slider == nullptr || valueLabel == nullptr || draggedSlider.getComponent() != slider)
        return;
    juce::String text;
    if (slider->getProperties().contains ("revisionParam"))
    {
        const auto id = slider->getProperties()["revisionParam"].toString();
        text = korvex::revisionValueText (id, slider->getValue(), processor.apvts.getParameter (id));
    }
    else
    {
        text = korvex::plainKnobText (*slider);
    }
    valueLabel->setText (text, juce::dontSendNotification);
    if (valueLabel->isVisible())
    {
        placeValueLabel (slider);
        valueLabel->toFront (false);
    }
}

void KorvexAudioProcessorEditor::placeValueLabel (juce::Slider* slider)
{
    if (slider == nullptr || valueLabel == nullptr)
        return;
    // getLocalArea converts through all parents, so sliders nested in panels are placed correctly
    // too.
    const auto r = getLocalArea (slider, slider->getLocalBounds());
    const float s = canvas().scale;
    valueLabel->setFont (juce::Font (juce::jmax (13.0f, 22.0f * s), juce::Font::plain));
    valueLabel->setBounds (korvex::valueLabelBounds (r, s, getWidth(), getHeight()));
}

void SliderValueListenerImpl::sliderValueChanged (juce::Slider* slider)
{
    if (editor != nullptr && slider != nullptr && editor->draggedSlider.getComponent() == slider)
        editor->formatRevisionValue (slider);
}

void SliderValueListenerImpl::sliderDragStarted (juce::Slider* slider)
{
    if (editor == nullptr || slider == nullptr || editor->valueLabel == nullptr)
        return;
    // Must be stored first: formatRevisionValue() ignores any slider but this one.
    editor->draggedSlider = slider;
    editor->tooltips().hideTip();
    editor->formatRevisionValue (slider);
    editor->placeValueLabel (slider);
    editor->valueLabel->setVisible (true);
    editor->valueLabel->toFront (false);
}

void SliderValueListenerImpl::sliderDragEnded (juce::Slider*)
{
    if (editor == nullptr)
        return;
    // Cleared even without a label, so later changes made outside a drag are not taken for
    // dragging.
    editor->draggedSlider = nullptr;
    if (editor->valueLabel != nullptr)
        editor->valueLabel->setVisible (false);
}
