#include "ui/editor/PluginEditor.h"
#include "processor/PluginProcessor.h"

KorvexAudioProcessorEditor::KorvexAudioProcessorEditor (KorvexAudioProcessor& p)
    : juce::AudioProcessorEditor (p), processor (p)
{
    setResizable (true, true);
    setSize (800, 500);
}

KorvexAudioProcessorEditor::~KorvexAudioProcessorEditor() = default;

void KorvexAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
    g.setColour (juce::Colours::white);
    g.setFont (32.0f);
    g.drawText ("Korvex", getLocalBounds(), juce::Justification::centred);
}
