#include "ui/editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "processor/StateChunk.h"

KorvexAudioProcessorEditor::KorvexAudioProcessorEditor (KorvexAudioProcessor& p)
    : juce::AudioProcessorEditor (p), processor (p)
{
    setResizable (true, true);
    setResizeLimits (400, 250, 3200, 2000);
    setSize (800, 500);
    startTimer (33);
}

KorvexAudioProcessorEditor::~KorvexAudioProcessorEditor()
{
    processor.tunerShown.store (false);
    InputLevelAnalyser::disarm (processor.inputAnalyser.requestWord);
    stopTimer();
}

void KorvexAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff15161a));
    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (static_cast<float> (getHeight()) * 0.12f, juce::Font::bold));
    g.drawText ("Korvex", getLocalBounds(), juce::Justification::centred);
}

void KorvexAudioProcessorEditor::toggleTuner()
{
    processor.tunerShown.store (! processor.tunerShown.load());
}

void KorvexAudioProcessorEditor::showPage (int)
{
    processor.tunerShown.store (false);
}

void KorvexAudioProcessorEditor::onCustomIrFileChosen (const juce::File& file)
{
    if (! file.existsAsFile())
        return;
    if (! processor.loadCustomIr (file.getFullPathName()))
        return;

    if (auto* choice = processor.apvts.getParameter ("irChoice"))
        choice->setValueNotifyingHost (choice->convertTo0to1 (4.0f));
    if (auto* enable = processor.apvts.getParameter ("irenable"))
        enable->setValueNotifyingHost (1.0f);
}

void KorvexAudioProcessorEditor::applyPresetState (const juce::ValueTree& preset, const juce::String& presetName)
{
    auto copy = preset.createCopy();
    migrateParameterTree (copy, processor.apvts);
    copy.setProperty ("korvexCurrentPresetName", presetName, nullptr);

    processor.apvts.replaceState (copy); // takes the parameter state's lock
    processor.setCurrentPresetName (presetName);
}

bool KorvexAudioProcessorEditor::writePresetFile (const juce::File& file, const juce::String& presetName)
{
    auto state = processor.apvts.copyState();
    state.setProperty ("korvexCurrentPresetName", presetName, nullptr);
    auto xml = state.createXml();
    if (xml == nullptr || ! xml->writeTo (file))
        return false;
    processor.setCurrentPresetName (presetName);
    return true;
}

bool KorvexAudioProcessorEditor::offersToggleLearn (int row) const
{
    const auto& learn = processor.midiLearn;
    if (row >= learn.firstSlotRow && learn.firstSlotRow >= 0)
    {
        const int slot = (row - learn.firstSlotRow) % 8;
        return slot == 0 || slot == 6 || slot == 7;
    }
    const auto* p = learn.entries[static_cast<size_t> (row)].parameter;
    return p != nullptr && p->isBoolean();
}

void KorvexAudioProcessorEditor::showMidiMenu (const juce::String& parameterId)
{
    auto& learn = processor.midiLearn;
    const int row = learn.indexForParameter (parameterId);
    if (row < 0 || learn.isPedalParameterAt (row))
        return;

    juce::PopupMenu menu;
    menu.addItem (learnAbsolute, "MIDI Learn: absolute / expression");
    if (offersToggleLearn (row))
        menu.addItem (learnToggle, "MIDI Learn: toggle footswitch");
    menu.addItem (clearAssignment, "Clear assignment");
    menu.addItem (cancelLearn, "Cancel MIDI Learn", learn.learnTarget.load() >= 0);

    juce::Component::SafePointer<KorvexAudioProcessorEditor> safeThis (this);
    menu.showMenuAsync (juce::PopupMenu::Options(), [safeThis, row] (int result)
    {
        if (safeThis != nullptr)
            safeThis->onMidiMenuResult (row, result);
    });
}

void KorvexAudioProcessorEditor::onMidiMenuResult (int row, int itemId)
{
    auto& learn = processor.midiLearn;
    const bool rowValid = row >= 0 && row < learn.rowCount;

    switch (itemId)
    {
        case learnAbsolute:
        case learnToggle:
            learn.learnTarget.exchange (rowValid ? (itemId == learnToggle ? (row | MidiLearnManager::toggleBit) : row) : -1);
            break;
        case clearAssignment:
            if (rowValid)
                learn.entries[static_cast<size_t> (row)].key.exchange (0);
            learn.bindingsChanged.exchange (true);
            learn.learnTarget.exchange (-1);
            break;
        case cancelLearn:
            learn.learnTarget.exchange (-1);
            break;
        default:
            break;
    }
}

void KorvexAudioProcessorEditor::onMidiOverviewResult (int itemId)
{
    auto& learn = processor.midiLearn;
    if (itemId == 1)
        learn.learnTarget.exchange (-1);
    else if (itemId >= 100 && itemId - 100 < learn.rowCount)
        showMidiMenu (learn.getIdAt (itemId - 100));
}

void KorvexAudioProcessorEditor::openInputLearnPopup()
{
    InputLevelAnalyser::disarm (processor.inputAnalyser.requestWord);
}

void KorvexAudioProcessorEditor::timerCallback()
{
    if (processor.midiLearn.bindingsChanged.exchange (false))
        processor.updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withNonParameterStateChanged (true));

    const bool learning = processor.midiLearn.learnTarget.load() >= 0;
    if (learning != learnIndicatorOn)
    {
        learnIndicatorOn = learning;
        repaint();
    }
}
