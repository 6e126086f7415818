#pragma once

#include <JuceHeader.h>

class KorvexAudioProcessorEditor;

// The value readout shown beside a knob or fader while it is dragged.
namespace korvex
{
// The readout of a device or microphone control (a slider with the property "revisionParam"): units
// by parameter, else the parameter's own text (empty when `parameter` is null).
juce::String revisionValueText (const juce::String& parameterId, double value, const juce::RangedAudioParameter* parameter);
// The readout of one of the editor's plain knobs.
juce::String plainKnobText (juce::Slider&);
// Where the readout goes for a slider at `slider` (editor pixels) in an editor of that size and scale.
juce::Rectangle<int> valueLabelBounds (juce::Rectangle<int> slider, float scale, int editorWidth, int editorHeight);
} // namespace korvex

// Shows the readout while a knob that reports to it is dragged, and hides it when the drag ends.
class SliderValueListenerImpl : public juce::Slider::Listener
{
public:
    explicit SliderValueListenerImpl (KorvexAudioProcessorEditor* owner) : editor (owner) {}
    ~SliderValueListenerImpl() override = default;

    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;

private:
    KorvexAudioProcessorEditor* editor;
};
