#pragma once

#include <JuceHeader.h>

class KorvexAudioProcessor;

class KorvexAudioProcessorEditor : public juce::AudioProcessorEditor,
                                   private juce::Timer
{
public:
    explicit KorvexAudioProcessorEditor (KorvexAudioProcessor&);
    ~KorvexAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;

    void toggleTuner();
    void showPage (int page);

    void onCustomIrFileChosen (const juce::File& file);
    void applyPresetState (const juce::ValueTree& preset, const juce::String& presetName);
    bool writePresetFile (const juce::File& file, const juce::String& presetName);

    void showMidiMenu (const juce::String& parameterId);
    void onMidiMenuResult (int row, int itemId);
    void onMidiOverviewResult (int itemId);

    void openInputLearnPopup();

    enum MidiMenuItem { learnAbsolute = 1, learnToggle = 2, clearAssignment = 3, cancelLearn = 4 };

protected:
    KorvexAudioProcessor& processor;

private:
    void timerCallback() override;
    bool offersToggleLearn (int row) const;

    bool learnIndicatorOn = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KorvexAudioProcessorEditor)
};
