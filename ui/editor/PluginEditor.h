#pragma once

#include <JuceHeader.h>

#include "ui/controls/RevisionDevice.h"
#include "ui/controls/WindowLook.h"
#include "ui/editor/DesignCanvas.h"
#include "ui/editor/DragReadout.h"
#include "ui/editor/FilmStrip.h"
#include "ui/editor/LegacyLayout.h"

class KorvexAudioProcessor;

class KorvexAudioProcessorEditor : public juce::AudioProcessorEditor,
                                   private juce::Timer
{
public:
    explicit KorvexAudioProcessorEditor (KorvexAudioProcessor&);
    ~KorvexAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // The design canvas: 2200 x 1350 design units scaled into the window and centred.
    const DesignCanvas& canvas() const noexcept { return designCanvas; }
    void updateScale();
    juce::Rectangle<int> toEditorBounds (juce::Rectangle<int> design) const noexcept { return designCanvas.toEditorBounds (design); }
    juce::Point<int> toDesignPoint (juce::Point<int> editor) const noexcept { return designCanvas.toDesignPoint (editor); }
    // Places a component on a design rectangle; a null component is ignored.
    void placeScaled (juce::Component* component, juce::Rectangle<int> design);
    // The same for a layout element moved by the amp page art's offset (+103, -33).
    void placeScaledShifted (juce::Component* component, const LayoutElement* element);

    // The design tool's layout and the placements by element name (no element: the component stays).
    const LegacyLayout& layout() const noexcept { return legacyLayout; }
    void placeAtElement (juce::Component* component, const LayoutElement* element);
    void placeByName (juce::Component* component, const juce::String& name);
    void placeByExactName (juce::Component* component, const juce::String& name);

    void paintBackground (juce::Graphics&);
    // Art of a page other than the first: the image when it is decoded, else an invalid image, and the
    // timer repaints once more of the art has arrived. Never waits for a decode.
    juce::Image artWhenReady (const juce::String& archivePath);
    // The fixed layer over the page art: corner glows, captions and the preset name box.
    void paintMeterCaptions (juce::Graphics&);

    // Art for the device panels: what is decoded already (the timer repaints as the rest arrives).
    QarnRevision::Device::ArtSource deviceArt();

    // The main knobs' strips and pictures.
    using FilmStripLookAndFeel = korvex::FilmStripLookAndFeel;
    using FilmStripImageComponent = korvex::FilmStripImageComponent;
    static std::unique_ptr<juce::Component> makePassiveImage (const juce::Image& image) { return korvex::makePassiveImage (image); }

    // The drag readout: knobs and faders that report to this listener show their value beside them
    // while dragged.
    juce::Slider::Listener* sliderValueListener() const noexcept { return valueListener.get(); }
    void formatRevisionValue (juce::Slider* slider);
    void placeValueLabel (juce::Slider* slider);
    std::unique_ptr<QarnRevision::ValueLabel> valueLabel;
    juce::Component::SafePointer<juce::Slider> draggedSlider;

    // The processor's state generation last seen; the timer repaints when a restore changes it.
    std::uint32_t seenStateGeneration() const noexcept { return stateGenerationSeen; }

    void toggleTuner();
    void showPage (int page);

    void onCustomIrFileChosen (const juce::File& file);
    void applyPresetState (const juce::ValueTree& preset, const juce::String& presetName);
    bool writePresetFile (const juce::File& file, const juce::String& presetName);

    void showMidiMenu (const juce::String& parameterId);
    void onMidiMenuResult (int row, int itemId);
    void onMidiOverviewResult (int itemId);

    void openInputLearnPopup();
    // Shows the input-learn call-out over a design-space area of the editor; the editor dismisses it
    // when it closes.
    juce::CallOutBox& launchInputLearnCallOut (std::unique_ptr<juce::Component> content, juce::Rectangle<int> designArea);
    juce::CallOutBox* inputLearnCallOutBox() const noexcept { return inputLearnCallOut.get(); }
    void closeInputLearnCallOut();

    QarnRevision::WindowLook& windowLook() noexcept { return look; }
    QarnRevision::EditorTips& tooltips() noexcept { return tooltipWindow; }
    // Documents/Korvex/Presets; under the temporary folder when there is no usable Documents folder.
    const juce::File& presetFolderPath() const noexcept { return presetFolder; }
    static juce::File presetFolderFor (const juce::File& documents);

    enum MidiMenuItem { learnAbsolute = 1, learnToggle = 2, clearAssignment = 3, cancelLearn = 4 };

protected:
    KorvexAudioProcessor& processor;

private:
    void timerCallback() override;
    bool offersToggleLearn (int row) const;

    void detachLooks();

    bool learnIndicatorOn = false;
    bool isClosing = false;
    bool repaintRateNudgePending = false; // the window's repaint timer still runs at the display's old rate
    QarnRevision::WindowLook look;
    juce::Component::SafePointer<juce::DialogWindow> settingsDialog;
    QarnRevision::EditorTips tooltipWindow { *this, look };
    // Before every knob: knobs report to it until they go.
    std::unique_ptr<SliderValueListenerImpl> valueListener;
    // Owned here (not by the framework's asynchronous call-out), so neither outlives the editor.
    std::unique_ptr<juce::Component> inputLearnContent;
    std::unique_ptr<juce::CallOutBox> inputLearnCallOut;
    juce::File presetFolder;
    DesignCanvas designCanvas;
    LegacyLayout legacyLayout;
    juce::Image scaledBackground;
    std::uint32_t stateGenerationSeen = 0;
    std::uint32_t artGenerationSeen = 0;
    bool artAwaited = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KorvexAudioProcessorEditor)
};
