#pragma once

#include <JuceHeader.h>

class KorvexAudioProcessor;

class KorvexAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit KorvexAudioProcessorEditor (KorvexAudioProcessor&);
    ~KorvexAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;

private:
    KorvexAudioProcessor& processor;
};
