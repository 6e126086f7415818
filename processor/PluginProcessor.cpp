#include "processor/PluginProcessor.h"
#include "ui/editor/PluginEditor.h"

KorvexAudioProcessor::KorvexAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
}

KorvexAudioProcessor::~KorvexAudioProcessor() = default;

juce::AudioProcessorEditor* KorvexAudioProcessor::createEditor()
{
    return new KorvexAudioProcessorEditor (*this);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new KorvexAudioProcessor();
}
