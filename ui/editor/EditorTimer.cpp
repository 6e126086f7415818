// The editor's timer, the tuner overlay, the switches it mirrors and the standalone program's steps.
#include "dsp/AmpProfile.h"
#include "dsp/PedalChainCode.h"
#include "processor/PluginProcessor.h"
#include "ui/controls/FigmaDrawing.h"
#include "ui/editor/ArtImages.h"
#include "ui/editor/DisplayRefresh.h"
#include "ui/editor/PageButton.h"
#include "ui/editor/PluginEditor.h"
#include "ui/editor/StandaloneShell.h"

#include <cmath>

namespace
{
bool isOnIn (const juce::AudioProcessorValueTreeState& state, const char* id)
{
    const auto* value = state.getRawParameterValue (id);
    return value != nullptr && value->load() > 0.5f;
}
} // namespace

void KorvexAudioProcessorEditor::setBoolParameter (const juce::String& id, bool on)
{
    if (auto* p = processor.apvts.getParameter (id))
        p->setValueNotifyingHost (on ? 1.0f : 0.0f);
}

// Takes the value in the parameter's own units and normalises it: for a choice of three, index 2
// becomes 1.0. An unknown id does nothing.
void KorvexAudioProcessorEditor::setChoiceParameter (const juce::String& id, float value)
{
    if (auto* p = dynamic_cast<juce::RangedAudioParameter*> (processor.apvts.getParameter (id)))
        p->setValueNotifyingHost (p->convertTo0to1 (value));
}

bool KorvexAudioProcessorEditor::isAmpBankOn() const
{
    return isOnIn (processor.apvts, "ampBank");
}

// startTimer restarts the countdown, and updateTunerOverlay asks for a period on each tick, so an
// unchanged period is left alone.
void KorvexAudioProcessorEditor::setTimerPeriod (int ms)
{
    if (getTimerInterval() != ms)
        startTimer (ms);
}

void KorvexAudioProcessorEditor::toggleTuner()
{
    if (pageSlide != nullptr && pageSlide->isVisible())
        pageSlide->finish();
    processor.tunerShown.store (! processor.tunerShown.load());
    updateTunerOverlay();
    updatePageButtons();
}

void KorvexAudioProcessorEditor::setSwitchImage (juce::ImageButton& button, bool on)
{
    const auto& image = on ? images.cabOn : images.cabOff;
    // One picture serves the normal, hover and pressed states. The toggle state below is set
    // silently, so mirroring a parameter does not count as a click.
    button.setImages (false, true, false, image, 1.0f, {}, image, 1.0f, {}, image, 1.0f, {});
    button.setToggleState (on, juce::dontSendNotification);
}

// Brings the switches in line with the parameters. The states it depends on are packed into one
// number, and the work is skipped while that number stays the same, which makes it cheap to call
// on each tick.
void KorvexAudioProcessorEditor::refreshFromParameters()
{
    const auto& state = processor.apvts;
    const bool irenable = isOnIn (state, "irenable");
    const auto* choiceValue = state.getRawParameterValue ("irChoice");
    const int choice = juce::jlimit (1, 4, choiceValue != nullptr ? static_cast<int> (std::lround (choiceValue->load())) : 1);
    const bool gateBypassed = isOnIn (state, "gatebypass");
    const bool bank = isOnIn (state, "ampBank");
    const bool boost = isOnIn (state, "ampBoost");
    const bool tuner = processor.tunerShown.load();
    // Each part has its own range of bits: choice adds 2 to 8 and so stays below the gate's 32,
    // and the page sits above the rest. Cabinet on, choice 2, bank on and page 1 give 1 + 4 + 64 +
    // 2048 = 2117. A further state that these controls show must be added here, or its changes go
    // unnoticed.
    const int signature = (irenable ? 1 : 0) + 2 * choice + 32 * (gateBypassed ? 1 : 0) + 64 * (bank ? 1 : 0) + 128 * (boost ? 1 : 0)
                          + 256 * (isOnIn (state, "stereo") ? 1 : 0) + 512 * (isOnIn (state, "bypass") ? 1 : 0) + 1024 * (tuner ? 1 : 0)
                          + 2048 * currentPage;
    if (signature == refreshSignature)
        return;
    refreshSignature = signature;

    // Exactly one of the five is lit: with the cabinet on, choice 1 to 4 lights its own selector;
    // with it off, the last one is lit.
    for (int k = 0; k < 4; ++k)
        setSwitchImage (cabButtons[static_cast<size_t> (k)], irenable && choice == k + 1);
    setSwitchImage (cabButtons[4], ! irenable);

    if (currentPage == ampPage || currentPage == cabPage)
        repaint();

    if (state.getParameter ("gatebypass") != nullptr)
    {
        const auto picture = QarnFigma::getToggleImage (! gateBypassed);
        gateBypassSwitch.setImages (false, true, false, picture, 1.0f, {}, picture, 1.0f, {}, picture, 1.0f, {});
        gateBypassSwitch.setToggleState (gateBypassed, juce::dontSendNotification);
    }
    if (gateKnob != nullptr && static_cast<bool> (gateKnob->getProperties().getWithDefault ("cleanInactive", false)) != gateBypassed)
    {
        gateKnob->getProperties().set ("cleanInactive", gateBypassed);
        gateKnob->repaint();
    }

    if (state.getParameter ("ampBank") != nullptr)
    {
        // Unlike the repaint above, this one does not depend on the current page, only on the bank
        // having changed.
        if ((bank ? 1 : 0) != bankSeen)
        {
            bankSeen = bank ? 1 : 0;
            repaint();
        }
        const auto& image = bank ? images.switchOn : images.switchOff;
        ampBankSwitch.setImages (false, true, false, image, 1.0f, {}, image, 1.0f, {}, image, 1.0f, {});
        ampBankSwitch.setToggleState (bank, juce::dontSendNotification);
    }
    if (state.getParameter ("ampBoost") != nullptr)
    {
        const auto& image = boost ? images.switchOnLed : images.switchOffLed;
        boostSwitch.setImages (false, true, false, image, 1.0f, {}, image, 1.0f, {}, image, 1.0f, {});
        boostSwitch.setToggleState (boost, juce::dontSendNotification);
    }
    updatePageButtons();
}

// Drives the tuner panel: notices that tunerShown changed, moves the panel, picks the timer period
// and keeps the stacking order. It can be called between ticks as well, since the slide's position
// comes from the clock and not from a count of calls.
void KorvexAudioProcessorEditor::updateTunerOverlay()
{
    const bool shown = processor.tunerShown.load();
    const double now = juce::Time::getMillisecondCounterHiRes();
    if (shown != tunerSeen)
    {
        for (auto* child : getChildren())
            if (auto* corner = dynamic_cast<juce::ResizableCornerComponent*> (child))
            {
                // An always-on-top child would stay above the dimmer however often that is raised,
                // so the corner gives up this status while the tuner shows.
                corner->setAlwaysOnTop (! shown);
                break;
            }
        tunerSeen = shown;
        // Only opening is animated; closing hides the panel at once.
        tunerSliding = shown;
        tunerSlideStartMs = now;
    }
    if (shown && rackTuner != nullptr)
    {
        const double t = juce::jlimit (0.0, 1.0, (now - tunerSlideStartMs) / 280.0);
        // Fast start, slow end: design y goes from -180, just above the canvas, to 190. Halfway,
        // at 140 ms, it is (1 - 0.0625) * 370 - 180 = 166.9, rounded to 167.
        const int designY = static_cast<int> (std::nearbyint ((1.0 - std::pow (1.0 - t, 4.0)) * 370.0 - 180.0));
        const float s = designCanvas.scale;
        rackTuner->setBounds (DesignCanvas::roundScaled (200.0f * s) + designCanvas.offsetX,
                              DesignCanvas::roundScaled (static_cast<float> (designY) * s) + designCanvas.offsetY,
                              DesignCanvas::roundScaled (1800.0f * s), DesignCanvas::roundScaled (180.0f * s));
        tunerSliding = t < 1.0;
    }
    setTimerPeriod (tunerSliding || (pageSlide != nullptr && pageSlide->isVisible()) ? 16 : 33);

    if (tunerDimmer != nullptr)
        tunerDimmer->setVisible (shown);
    if (rackTuner != nullptr)
        rackTuner->setVisible (shown);
    if (! shown || tunerDimmer == nullptr || rackTuner == nullptr)
        return;

    auto* modal = juce::Component::getCurrentlyModalComponent();
    auto keptAbove = [&] (juce::Component* c)
    {
        return c->getComponentID() == "KorvexWindowOverlay" || c == modal || c == &tooltipWindow || c == tunerButton.get()
               || c == midiButton.get() || c == valueLabel.get();
    };
    int frontmost = -1;
    for (int i = getNumChildComponents(); --i >= 0;)
        if (! keptAbove (getChildComponent (i)))
        {
            frontmost = i;
            break;
        }
    const int tunerIndex = getIndexOfChildComponent (rackTuner.get());
    // Nothing is raised when the tuner already lies above the ordinary children with the dimmer
    // directly beneath it. Without this test each tick would reorder the children.
    if (tunerIndex >= frontmost && getIndexOfChildComponent (tunerDimmer.get()) == tunerIndex - 1)
        return;
    // Each toFront call puts its component over the ones before, so the sequence gives the order
    // from back to front: dimmer, tuner, the two buttons, then overlays, modal component and
    // tooltip.
    tunerDimmer->toFront (false);
    rackTuner->toFront (false);
    if (tunerButton != nullptr)
        tunerButton->toFront (false);
    if (midiButton != nullptr)
        midiButton->toFront (false);
    for (auto* child : juce::Array<juce::Component*> (getChildren()))
        if (child->getComponentID() == "KorvexWindowOverlay" || child == modal || (child == &tooltipWindow && child->isVisible()))
            child->toFront (false);
}

void KorvexAudioProcessorEditor::updateGainLeds()
{
    if (gainLeds == nullptr)
        return;
    const auto* profile = processor.apvts.getRawParameterValue ("ampProfile");
    const int n = gainLeds->frames;
    if (profile == nullptr || n <= 1)
        return;
    const float v = profile->load();
    const float b = korvex::clampAmpProfile (v);
    const float d = juce::jlimit (0.0f, 1.0f, (b - korvex::minAmpProfile) / (korvex::maxAmpProfile - korvex::minAmpProfile));
    // The profile's place in its range picks a frame and a blend towards the next. With 10 frames
    // and a value halfway, f is 4.5, so the index is 4 and the blend 0.5. The last frame has no
    // successor, so its blend is 0.
    const float f = static_cast<float> (n - 1) * d;
    const int index = juce::jlimit (0, n - 1, static_cast<int> (std::floor (f)));
    const float blend = index + 1 >= n ? 0.0f : juce::jlimit (0.0f, 1.0f, f - static_cast<float> (index));
    // Small blend steps are not lost: the comparison is with the last value stored, so they add up
    // until they reach 0.02.
    if (index != gainLeds->frame || std::abs (blend - gainLeds->crossfade) >= 0.02f)
    {
        gainLeds->frame = index;
        gainLeds->crossfade = blend;
        gainLeds->repaint();
    }
}

void KorvexAudioProcessorEditor::timerCallback()
{
    if (repaintRate.isPending() && isShowing())
        repaintRate.check (*getTopLevelComponent());
    if (artAwaited && korvex::art::generation() != artGenerationSeen)
    {
        artAwaited = false; // the painter asks again and waits on whatever is still missing
        repaint();
    }
    if (const auto generation = processor.getStateGeneration(); generation != stateGenerationSeen)
    {
        stateGenerationSeen = generation; // a host restore or a preset: the preset label follows
        presetStore->followProcessorName();
        repaint();
    }

    if (inputKnob != nullptr)
        inputReadout.setText (juce::String (inputKnob->getValue(), 1), juce::dontSendNotification);
    if (outputKnob != nullptr)
        outputReadout.setText (juce::String (outputKnob->getValue(), 1), juce::dontSendNotification);

    // exchange reads and clears the flag in one step, so a change signalled just afterwards is
    // kept for the next tick.
    if (processor.midiLearn.bindingsChanged.exchange (false))
        processor.updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withNonParameterStateChanged (true));

    const bool learning = processor.midiLearn.learnTarget.load() >= 0;
    if (midiButton != nullptr && learning != midiButton->lit)
    {
        midiButton->lit = learning;
        midiButton->setToggleState (learning, juce::dontSendNotification);
        midiButton->setTooltip (learning ? "MIDI Learn is active. Open MIDI assignments." : "Open MIDI assignments");
        midiButton->repaint();
    }
    if (isClosing)
        return;

    syncPedalSlotsFromChain();
    refreshFromParameters();
    updatePageButtons();
    refreshTransposeControls();
    if (currentPage != ampPage)
        refreshCabPage();
    updateGainLeds();
    // Advancing the slide comes before updateTunerOverlay, which looks at the slide's visibility
    // to choose the timer period.
    advancePageSlide();
    updateTunerOverlay();

    // The order is that of levelMeters: input left and right, then output. Relaxed loads are
    // enough, since each level is shown on its own and orders no other data.
    const float levels[] = { processor.inputMeterLeft.load (std::memory_order_relaxed), processor.inputMeterRight.load (std::memory_order_relaxed),
                             processor.outputMeterLeft.load (std::memory_order_relaxed), processor.outputMeterRight.load (std::memory_order_relaxed) };
    for (size_t i = 0; i < levelMeters.size(); ++i)
        if (levelMeters[i] != nullptr)
            levelMeters[i]->setLevel (juce::jlimit (0.0f, 1.0f, levels[i]));

    // Page art for a new size, built once the size has stopped changing (never inside paint).
    if (isOnScreen())
    {
        const bool composed = preparePageArt();
        // Art for the visible page comes first; the hidden pages get their turn only on ticks
        // where nothing was composed, no slide is running and prebuildPageArt returns false.
        if (liveResize && pageArtSizeSettled)
        {
            setLiveResize (false); // the size stayed: everything again at full quality
            repaint();
        }
        else if (composed)
            repaint();
        else if ((pageSlide == nullptr || ! pageSlide->isVisible()) && ! prebuildPageArt())
            prepareHiddenPages();
    }
}

// A positive answer is reused for up to 250 ms, a negative one is checked again on each call;
// hiding the window may therefore be noticed a little late.
bool KorvexAudioProcessorEditor::isOnScreen()
{
    const double now = juce::Time::getMillisecondCounterHiRes();
    if (! onScreenSeen || now - onScreenCheckedMs >= 250.0) // a window that just appeared is seen at once
    {
        onScreenSeen = isShowing();
        onScreenCheckedMs = now;
    }
    return onScreenSeen;
}

void KorvexAudioProcessorEditor::onSettingsClicked()
{
    if (! korvex::standalone::isStandalone())
    {
        showOverlayMessage ("Settings", "Audio/MIDI settings are available in the standalone application only.");
        return;
    }
    if (auto* dialog = settingsDialog.getComponent())
    {
        dialog->toFront (true);
        return;
    }
    korvex::standalone::openSettingsDialog();
    // The opened dialog is looked up as the current modal component. Once it is stored, a second
    // click brings it forward instead of opening another.
    if (auto* dialog = dynamic_cast<juce::DialogWindow*> (juce::Component::getCurrentlyModalComponent()))
    {
        settingsDialog = dialog;
        dialog->setLookAndFeel (&look);
        dialog->setBackgroundColour (juce::Colour (0xff000000));
        // It keeps the native title bar: switched to the framework's own, its new window never
        // appears on X11 (seen under Xvfb with JUCE 7.0.5).
    }
}

void KorvexAudioProcessorEditor::postStandaloneSetup()
{
    korvex::standalone::applyStartupInputMute();
    if (! isClosing)
        hideStandaloneOptionsButton();
}

void KorvexAudioProcessorEditor::hideStandaloneOptionsButton()
{
    if (! korvex::standalone::isApplication())
        return;
    auto* top = getTopLevelComponent();
    // When the top component is the editor itself, it has no window around it and there is nothing
    // to search.
    if (top == nullptr || top == this)
        return;
    for (auto* child : top->getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child))
            if (button->getButtonText() == "Options" || button->getName() == "Options"
                || button->getName().containsIgnoreCase ("options"))
            {
                button->setVisible (false);
                button->setInterceptsMouseClicks (false, false);
                return;
            }
}
