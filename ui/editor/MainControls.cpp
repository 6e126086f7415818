// The controls of the chrome and the amplifier page, and what their clicks write.
#include "processor/PluginProcessor.h"
#include "ui/controls/FigmaDrawing.h"
#include "ui/editor/ArtImages.h"
#include "ui/editor/InfoOverlay.h"
#include "ui/editor/PageButton.h"
#include "ui/editor/PluginEditor.h"
#include "ui/editor/StandaloneShell.h"

#include <cmath>

namespace
{
// Gives a button its three pictures, stretched to its bounds without keeping proportions. A
// missing hover or pressed picture falls back to the normal one; without a normal picture the
// button is left as it was. JUCE also shows the pressed picture while a button is toggled on, so
// latching switches pass their "on" picture as `down`.
void setButtonImages (juce::ImageButton& button, const juce::Image& normal, const juce::Image& over, const juce::Image& down)
{
    if (! normal.isValid())
        return;
    button.setImages (false, true, false, normal, 1.0f, {}, over.isValid() ? over : normal, 1.0f, {},
                      down.isValid() ? down : normal, 1.0f, {});
}

// Reads a parameter in its own units, not as 0 to 1, and returns `missing` when the id does not
// exist.
float rawValue (const juce::AudioProcessorValueTreeState& state, const char* id, float missing)
{
    const auto* value = state.getRawParameterValue (id);
    return value != nullptr ? value->load() : missing;
}
} // namespace

// Builds the knob into `member`, replacing one already there, so it must run before attachKnob
// ties an attachment to it. The range given here has no steps and lasts until an attachment
// installs the parameter's own range.
KorvexAudioProcessorEditor::MainKnob& KorvexAudioProcessorEditor::makeKnob (std::unique_ptr<MainKnob>& member, juce::LookAndFeel& lookAndFeel,
                                                                            double minimum, double maximum)
{
    member = std::make_unique<MainKnob>();
    member->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    member->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    member->setRange (minimum, maximum, 0.0);
    if (&member->getLookAndFeel() != &lookAndFeel)
        member->setLookAndFeel (&lookAndFeel);
    // The listener has to exist before the knobs are made, or they go without it.
    if (valueListener != nullptr)
        member->addListener (valueListener.get());
    addAndMakeVisible (*member);
    return *member;
}

// The attachment sets the knob to the parameter's value and range and then keeps the two in step.
// It refers to the knob, so it must be destroyed before it. An unknown id leaves the knob working
// but tied to nothing.
void KorvexAudioProcessorEditor::attachKnob (MainKnob& knob, const juce::String& parameterId)
{
    if (processor.apvts.getParameter (parameterId) != nullptr)
        knobAttachments.push_back (std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (processor.apvts, parameterId, knob));
}

// Knobs not yet created are left out, so the list is shorter, or empty, until createControls has
// run.
std::vector<juce::Slider*> KorvexAudioProcessorEditor::ampPageKnobs() const
{
    std::vector<juce::Slider*> knobs;
    for (const auto* member : { &preKnob, &ampProfileKnob, &eqLowKnob, &eqMidKnob, &eqHighKnob, &tightKnob, &tameKnob, &presenceKnob, &depthKnob })
        if (*member != nullptr)
            knobs.push_back (member->get());
    return knobs;
}

// Returns null for an id outside the table and also for a listed knob that has not been created
// yet.
juce::Slider* KorvexAudioProcessorEditor::knob (const juce::String& parameterId) const
{
    const std::pair<const char*, const std::unique_ptr<MainKnob>*> knobs[] = {
        { "input", &inputKnob }, { "gate", &gateKnob }, { "output", &outputKnob }, { "transpose", &transposeKnob },
        { "pre", &preKnob }, { "ampProfile", &ampProfileKnob }, { "eq_low", &eqLowKnob }, { "eq_mid", &eqMidKnob },
        { "eq_high", &eqHighKnob }, { "tight", &tightKnob }, { "tame", &tameKnob }, { "presence", &presenceKnob }, { "depth", &depthKnob },
    };
    for (const auto& [id, member] : knobs)
        if (parameterId == id)
            return member->get();
    return nullptr;
}

// Has to run before createControls, which copies these pictures into the buttons and captions;
// setButtonImages ignores a picture that is not loaded yet.
void KorvexAudioProcessorEditor::loadEditorImages()
{
    auto legacy = [] (const char* name) { return korvex::art::image (juce::String ("legacy/") + name); };
    // The longest decode of all: a decoder has it while the editor is built and first painted.
    ampKnobLook.setFilmStripSource ([] { return korvex::art::image ("legacy/Knob02_129.png"); });
    images.logo = legacy ("logo.png");
    images.logoHover = legacy ("logo_hover.png");
    images.logoClicked = legacy ("logo_clicked.png");
    images.switchOn = legacy ("Switch_on.png");
    images.switchOff = legacy ("Switch_off.png");
    images.switchOnLed = legacy ("Switch_on_led.png");
    images.switchOffLed = legacy ("Switch_off_led.png");
    images.cabOn = legacy ("cab_button_on.png");
    images.cabOff = legacy ("cab_button_off.png");
    // Same order as cabButtons: three built-in cabs, the custom response, then off.
    // images.captions may hold no more entries than this list.
    const char* captions[] = { "CAB A.png", "CAB B.png", "CAB C.png", "IR.png", "CAB OFF.png" };
    for (size_t i = 0; i < images.captions.size(); ++i)
        images.captions[i] = legacy (captions[i]);
}

// Creates the controls, ties them to their parameters and shows the current state. Initial switch
// states are set without notification, so opening the editor does not write parameters back.
// Children added later are painted over earlier ones, so the order of the calls also sets what
// covers what.
void KorvexAudioProcessorEditor::createControls()
{
    valueLabel->setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    valueLabel->setColour (juce::Label::textColourId, juce::Colours::white);
    valueLabel->setJustificationType (juce::Justification::centred);
    valueLabel->setFont (juce::Font (14.0f));
    valueLabel->setVisible (false);

    makeKnob (inputKnob, knobLook, 0.0, 1.0);
    makeKnob (gateKnob, knobLook, 0.0, 1.0);
    makeKnob (outputKnob, knobLook, 0.0, 1.0);
    inputKnob->getProperties().set ("figmaRing", 99);
    inputKnob->getProperties().set ("figmaFormat", 1);
    outputKnob->getProperties().set ("figmaRing", 99);
    outputKnob->getProperties().set ("figmaFormat", 1);
    gateKnob->getProperties().set ("figmaRing", 65);
    attachKnob (*inputKnob, "input");

    learnButton.setButtonText ("LEARN");
    learnButton.setTooltip ("Measure five seconds of playing and set input gain once");
    learnButton.onClick = [this] { openInputLearnPopup(); };
    addAndMakeVisible (learnButton);

    attachKnob (*gateKnob, "gate");
    attachKnob (*outputKnob, "output");
    makeKnob (transposeKnob, knobLook, 0.0, 1.0);
    transposeKnob->getProperties().set ("figmaRing", 65);
    attachKnob (*transposeKnob, "transpose");
    // Comes after attachKnob, because the attachment sets the parameter's default as the
    // double-click value and would overwrite this 0.
    transposeKnob->setDoubleClickReturnValue (true, 0.0);

    const std::pair<std::unique_ptr<MainKnob>*, const char*> ampKnobs[] = {
        { &preKnob, "pre" }, { &ampProfileKnob, "ampProfile" }, { &eqLowKnob, "eq_low" }, { &eqMidKnob, "eq_mid" }, { &eqHighKnob, "eq_high" },
        { &tightKnob, "tight" }, { &tameKnob, "tame" }, { &presenceKnob, "presence" }, { &depthKnob, "depth" },
    };
    // The profile knob runs from 1 to 9 and the other eight from 0 to 1, which matters if a
    // parameter is missing and no attachment brings its range.
    for (const auto& [member, id] : ampKnobs)
        attachKnob (makeKnob (*member, ampKnobLook, member == &ampProfileKnob ? 1.0 : 0.0, member == &ampProfileKnob ? 9.0 : 1.0), id);

    addAndMakeVisible (logoButton);
    logoButton.setClickingTogglesState (false);
    setButtonImages (logoButton, images.logo, images.logoHover, images.logoClicked);
    logoButton.onClick = [this] { onInfoClicked(); };

    addChildComponent (ampBankSwitch);
    ampBankSwitch.setClickingTogglesState (true);
    // The "on" picture goes in as the pressed one, so it stays visible while the switch is
    // latched.
    setButtonImages (ampBankSwitch, images.switchOff, images.switchOff, images.switchOn);
    ampBankSwitch.setToggleState (isAmpBankOn(), juce::dontSendNotification);
    ampBankSwitch.onClick = [this] { onAmpBankClicked(); };

    addAndMakeVisible (boostSwitch);
    boostSwitch.setClickingTogglesState (true);
    setButtonImages (boostSwitch, images.switchOffLed, images.switchOffLed, images.switchOnLed);
    boostSwitch.setToggleState (rawValue (processor.apvts, "ampBoost", 0.0f) > 0.5f, juce::dontSendNotification);
    boostSwitch.onClick = [this] { onBoostClicked(); };

    const auto toggleOn = QarnFigma::getToggleImage (true), toggleOff = QarnFigma::getToggleImage (false);
    for (auto* s : { &gateBypassSwitch, &transposeBypassSwitch })
    {
        addAndMakeVisible (*s);
        s->setClickingTogglesState (true);
        // These two switches are latched when the function is bypassed, so the pictures are
        // swapped: toggled on shows the "off" picture.
        setButtonImages (*s, toggleOn, toggleOn, toggleOff);
    }
    transposeBypassSwitch.onClick = [this] { onTransposeBypassClicked(); };
    refreshTransposeControls();
    gateBypassSwitch.onClick = [this] { onGateBypassClicked(); };

    createPageButtons();

    for (auto& b : cabButtons)
    {
        addAndMakeVisible (b);
        // Hovering shows the lit picture too.
        setButtonImages (b, images.cabOff, images.cabOn, images.cabOn);
    }
    // Buttons 0 to 2 write choices 1 to 3. The fourth leads to choice 4, the custom response, and
    // the last turns the cabinet off without touching the choice.
    cabButtons[0].onClick = [this] { selectCab (1); };
    cabButtons[1].onClick = [this] { selectCab (2); };
    cabButtons[2].onClick = [this] { selectCab (3); };
    cabButtons[3].onClick = [this] { chooseCustomIrFile(); };
    cabButtons[4].onClick = [this] { onCabOffClicked(); };

    // The dimmer goes in before the tuner so that the tuner is painted on top of it. It takes no
    // clicks, so the controls under it can still be used.
    tunerDimmer = std::make_unique<TunerDimmerComponent>();
    tunerDimmer->setName ("Tuner background dimmer");
    tunerDimmer->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (*tunerDimmer);
    rackTuner = std::make_unique<RackTunerComponent> (processor);
    addAndMakeVisible (*rackTuner);
    updateTunerOverlay();

    for (auto& m : levelMeters)
    {
        m = makeLevelMeter();
        addAndMakeVisible (*m);
    }

    gainLeds = std::make_unique<FilmStripImageComponent>();
    gainLeds->strip = korvex::art::image ("revision/common/original_gain_leds.png");
    // Nine frames give indices 0 to 8; the component clamps `frame` to that range when it paints.
    gainLeds->frames = 9;
    gainLeds->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (*gainLeds);

    // One row per preset button, in the order of presetButtons, as normal, hover and pressed. A
    // change of order here must be matched by the button indices, settingsButton among them.
    const char* presetImages[][3] = { { "open.png", "openHover.png", "openClicked.png" }, { "left.png", "leftHover.png", "leftClicked.png" },
                                      { "right.png", "rightHover.png", "rightClicked.png" }, { "save.png", "saveHover.png", "saveClicked.png" },
                                      { "remove.png", "removeHover.png", "removeClicked.png" },
                                      { "settings.png", "settingsHover.png", "settingsClicked.png" } };
    for (size_t i = 0; i < presetButtons.size(); ++i)
    {
        auto legacy = [] (const char* name) { return korvex::art::image (juce::String ("legacy/") + name); };
        setButtonImages (presetButtons[i], legacy (presetImages[i][0]), legacy (presetImages[i][1]), legacy (presetImages[i][2]));
        addChildComponent (presetButtons[i]);
        // The settings button is shown just in the standalone application; the other preset
        // buttons are visible everywhere.
        presetButtons[i].setVisible (i != settingsButton || korvex::standalone::isApplication());
    }
    presetButtons[settingsButton].onClick = [this] { onSettingsClicked(); };
    // The picture buttons share one look, so its liveResize flag switches the scaling quality for
    // the whole group. The look must outlive these buttons or be detached from them first. The
    // casts give the list a single pointer type.
    for (auto* b : { static_cast<juce::ImageButton*> (&logoButton), static_cast<juce::ImageButton*> (&ampBankSwitch), static_cast<juce::ImageButton*> (&boostSwitch),
                     static_cast<juce::ImageButton*> (&gateBypassSwitch), static_cast<juce::ImageButton*> (&transposeBypassSwitch) })
        b->setLookAndFeel (&pictureLook);
    for (auto& b : cabButtons)
        b.setLookAndFeel (&pictureLook);
    for (auto& b : presetButtons)
        b.setLookAndFeel (&pictureLook);
    presetNameLabel.setJustificationType (juce::Justification::centred);
    presetNameLabel.setColour (juce::Label::textColourId, QarnFigma::whiteAt (0.81f));
    presetNameLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (presetNameLabel);

    // Without the parameter there is no attachment to set this knob, and the fallback of 6 keeps
    // it inside its range of 1 to 9.
    if (ampProfileKnob != nullptr)
        ampProfileKnob->setValue (rawValue (processor.apvts, "ampProfile", 6.0f), juce::dontSendNotification);

    // The captions take no clicks, so a click on one reaches the control beneath it.
    for (size_t k = 0; k < cabCaptions.size(); ++k)
    {
        cabCaptions[k] = makePassiveImage (images.captions[k]);
        addAndMakeVisible (*cabCaptions[k]);
    }

    // Set silently, because the click handler is already connected and a notification could run
    // it.
    gateBypassSwitch.setToggleState (rawValue (processor.apvts, "gatebypass", 0.0f) > 0.5f, juce::dontSendNotification);
    refreshFromParameters();
    createPresetBar();
}

void KorvexAudioProcessorEditor::onAmpBankClicked()
{
    // JUCE flips a latching button before it calls onClick, so getToggleState is already the new
    // state here and in the other switch handlers.
    setBoolParameter ("ampBank", ampBankSwitch.getToggleState());
}

void KorvexAudioProcessorEditor::onBoostClicked()
{
    setBoolParameter ("ampBoost", boostSwitch.getToggleState());
    refreshSignature = -1;
    refreshFromParameters();
}

void KorvexAudioProcessorEditor::onGateBypassClicked()
{
    setBoolParameter ("gatebypass", gateBypassSwitch.getToggleState());
    refreshSignature = -1;
    refreshFromParameters();
}

void KorvexAudioProcessorEditor::onTransposeBypassClicked()
{
    // The switch means "bypassed" while the parameter means "on", hence the negation: latching the
    // switch writes false.
    setBoolParameter ("transposeon", ! transposeBypassSwitch.getToggleState());
    refreshTransposeControls();
}

// Choices 1 to 3 are the built-in cabs and 4 is the custom response. The choice is written before
// the cabinet is enabled; the other way round, the previous cab would be switched on for a moment.
void KorvexAudioProcessorEditor::selectCab (int choice)
{
    setChoiceParameter ("irChoice", static_cast<float> (choice));
    setBoolParameter ("irenable", true);
    refreshFromParameters();
}

void KorvexAudioProcessorEditor::onCabOffClicked()
{
    // irChoice keeps its value, so the last cab used is still on record while the cabinet is off.
    setBoolParameter ("irenable", false);
    refreshFromParameters();
}

void KorvexAudioProcessorEditor::onInfoClicked()
{
    // The overlay adds itself to the editor as a child and a listener, so none is opened once the
    // editor is closing.
    if (isClosing)
        return;
    if (const auto* element = legacyLayout.find ("info_background"))
        new InfoOverlay (*this, element->bounds()); // it deletes itself when closed
    else
        showOverlayMessage ("Info", "Info background element not found in layout JSON.");
}

// Either switches to the custom response or asks for a file. With a response loaded and cab 2
// active, the first click selects choice 4 and opens no dialog; a further click, now that it is
// selected, opens one to replace the file. With nothing loaded the dialog opens at once.
void KorvexAudioProcessorEditor::chooseCustomIrFile()
{
    // The raw value is a float, so it is rounded before the comparison with 4.
    const int n = static_cast<int> (std::lround (rawValue (processor.apvts, "irChoice", 1.0f)));
    const bool selected = rawValue (processor.apvts, "irenable", 0.0f) > 0.5f && n == 4;
    const auto engine = processor.customIrEngine.load();
    if (engine != nullptr && ! selected)
    {
        selectCab (4);
        return;
    }

    juce::String path;
    {
        // The lock covers just the copy of the path, so it is not held while the dialog is set up.
        const juce::ScopedLock lock (processor.cabIrLock);
        path = processor.customIrPath;
    }
    // A path saved on another platform is not absolute here: the dialog's default folder then.
    const auto start = juce::File::isAbsolutePath (path) ? juce::File (path).getParentDirectory() : juce::File();
    // Kept in a member because launchAsync returns at once and the chooser must live until the
    // dialog is done.
    irChooser = std::make_unique<juce::FileChooser> ("Load impulse response", start, "*.wav;*.aif;*.aiff;*.flac");
    juce::Component::SafePointer<KorvexAudioProcessorEditor> safeThis (this);
    irChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                            [safeThis] (const juce::FileChooser& chooser)
                            {
                                // The editor may be gone by the time the dialog ends, and then the
                                // result is dropped. Cancelling also calls back, with an empty
                                // File, which onCustomIrFileChosen receives like any other.
                                if (safeThis != nullptr)
                                    safeThis->onCustomIrFileChosen (chooser.getResult());
                            });
}
