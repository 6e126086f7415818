/*
 * Builds, places and draws one microphone strip and ties its knobs and switches to the plug-in's
 * parameters. User moves travel through the attachments into the parameter state, while refresh
 * reads that state back, sets toggles and enablement and repaints on a difference. The switches
 * and the click area paint nothing themselves, so paint draws them from their toggle states, in
 * the same 394-unit frame that resized uses for placing them. Both microphones share this code,
 * but the third, fourth and fifth switches change jobs with the microphone index, which is why
 * drawing and layout reach them through stereoSwitch and enableSwitch.
 */
#include "ui/controls/CabMicPanel.h"

#include "ui/controls/FigmaArt.h"
#include "ui/controls/FigmaDrawing.h"

#include <cmath>

namespace QarnRevision
{
using QarnFigma::whiteAt;

// Callers compute indices into this list, so an entry that moves would silently bind a control to
// another parameter. For microphone 2 (m = 1), 4m + 2 = 6 gives its position and 10 + m = 11 its
// level. The enable and stereo entries at 8, 9 and 14 lie outside those formulas.
const std::array<const char*, 15>& cabMicParameterIds()
{
    static const std::array<const char*, 15> ids { "cabMic1Type", "cabMic1Distance", "cabMic1Position", "cabMic1OffAxis",
                                                   "cabMic2Type", "cabMic2Distance", "cabMic2Position", "cabMic2OffAxis",
                                                   "cabMic2Enabled", "cabMicStereo", "cabMic1Level", "cabMic2Level",
                                                   "cabMic1Phase", "cabMic2Phase", "cabMic1Enabled" };
    return ids;
}

// The order is tied to the type parameter: item IDs in the combo box are the index plus 1, and the
// sprite's model table uses the same indices for its pictures.
const juce::StringArray& micTypeNames()
{
    static const juce::StringArray names { "57", "MD421", "121", "M160", "U87", "KM84" };
    return names;
}

HorizontalGateSwitch::HorizontalGateSwitch() : juce::Button ("Switch")
{
    setClickingTogglesState (true);
}

// Decides at press time whether a gesture may reach juce::Button at all. A right-click only calls
// onRightClick. In a side mode the pressed half names the wanted state, and the press is passed on
// only if that differs from the current state, so the button's ordinary toggle then lands on it.
void HorizontalGateSwitch::mouseDown (const juce::MouseEvent& e)
{
    pressDropped = false;
    if (e.mods.isRightButtonDown())
    {
        pressDropped = true;
        if (onRightClick)
            onRightClick();
        return;
    }
    if (sideMode != 0)
    {
        const bool clickedRight = e.x >= getWidth() / 2;
        // With mode 2 and a width of 100, a press at x = 70 wants on and one at x = 30 wants off;
        // mode 1 is the mirror image.
        const bool target = sideMode == 2 ? clickedRight : ! clickedRight;
        if (target == getToggleState())
        {
            pressDropped = true; // its drag and release must not click either
            return;
        }
    }
    juce::Button::mouseDown (e);
}

void HorizontalGateSwitch::mouseDrag (const juce::MouseEvent& e)
{
    if (! pressDropped)
        juce::Button::mouseDrag (e);
}

void HorizontalGateSwitch::mouseUp (const juce::MouseEvent& e)
{
    // The exchange clears the flag along with the test, so a dropped press ends with its own
    // release.
    if (! std::exchange (pressDropped, false))
        juce::Button::mouseUp (e);
}

void HorizontalGateSwitch::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (! pressDropped)
        juce::Button::mouseDoubleClick (e);
}

// Mirrors the knob's travel without changing the stored value: when reversed, a quarter turn
// (0.25) is looked up as 0.75. It must stay the exact inverse of valueToProportionOfLength, or the
// drawn angle and the dragged value would part.
double CabMicPanel::MicKnob::proportionOfLengthToValue (double proportion)
{
    return juce::Slider::proportionOfLengthToValue (reversed ? 1.0 - proportion : proportion);
}

double CabMicPanel::MicKnob::valueToProportionOfLength (double value)
{
    const double p = juce::Slider::valueToProportionOfLength (value);
    return reversed ? 1.0 - p : p;
}

namespace
{
const char* const stereoTip = "Mono: both microphones mixed on both outputs. Stereo: mic 1 left, mic 2 right on stereo channels.";
} // namespace

// Adds the items, callbacks and attachments in an order that matters. An out-of-range microphone
// index is clamped to 0 or 1, and the callbacks test onChange because the owner can only assign it
// after construction.
CabMicPanel::CabMicPanel (juce::AudioProcessorValueTreeState& s, int mic, LearnCallback learn, juce::Slider::Listener* knobListener)
    : micIndex (juce::jlimit (0, 1, mic)), state (s), learnCallback (std::move (learn))
{
    const auto& ids = cabMicParameterIds();
    const int m = micIndex;
    // The items must be there before the attachment is made, since it maps the parameter's range
    // onto the number of items.
    type.addItemList (micTypeNames(), 1);
    // Added without being made visible: the box only holds the selection for the attachment and
    // paint, while the click area on the same bounds takes the mouse.
    addChildComponent (type);
    if (state.getParameter (ids[static_cast<size_t> (4 * m)]) != nullptr)
        typeAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (state, ids[static_cast<size_t> (4 * m)], type);

    addAndMakeVisible (clickArea);
    clickArea.onClick = [this]
    {
        if (onMicTypeClicked)
            onMicTypeClicked (micIndex);
    };

    setupMicKnob (distance, 2, 0.0, ids[static_cast<size_t> (4 * m + 1)]);
    // The parameter's 1 is the cap and 0 the edge, the opposite of the scale in the tooltip, so
    // this knob runs backwards.
    position.reversed = true;
    setupMicKnob (position, 4, m == 0 ? 0.9 : 0.5, ids[static_cast<size_t> (4 * m + 2)]);
    setupMicKnob (level, 3, 0.0, ids[static_cast<size_t> (10 + m)]);
    if (knobListener != nullptr)
        for (auto* k : { &distance, &position, &level })
            k->addListener (knobListener);
    distance.setTooltip ("Distance: 0 is close, 100 is far. A very subtle room sound appears at longer distances.");
    position.setTooltip ("Position: 0 is the bright cap, 100 the darker speaker edge. Centre keeps the original position response.");
    level.setTooltip ("Microphone level in dB before blending or stereo routing. Double-click for 0 dB.");
    distanceAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, ids[static_cast<size_t> (4 * m + 1)], distance);
    positionAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, ids[static_cast<size_t> (4 * m + 2)], position);
    levelAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, ids[static_cast<size_t> (10 + m)], level);

    auto repaintPanel = [this] { repaint(); };
    setupSwitch (phase, 0, "Invert this microphone's polarity before blending or stereo routing.", ids[static_cast<size_t> (12 + m)], phaseAttachment);
    phase.onClick = repaintPanel;
    setupSwitch (offAxis, 1, "Off-axis or on-axis response", ids[static_cast<size_t> (4 * m + 3)], offAxisAttachment);
    offAxis.onClick = repaintPanel;
    if (m == 0)
        setupSwitch (third, 2, stereoTip, "cabMicStereo", thirdAttachment);
    else
        setupSwitch (third, 0, "Enable or disable microphone 2", "cabMic2Enabled", thirdAttachment);
    // The attachment hears the click before onClick runs, so the parameter already holds the new
    // state when it is read here. Only on microphone 2 is this the enable switch, hence the index
    // test. The refresh then brings the strip's enablement in line at once.
    third.onClick = [this]
    {
        if (micIndex == 1)
            enableMicIfAllOff();
        refresh (cabActive);
        repaint();
        if (onChange)
            onChange();
    };
    if (m == 0)
    {
        setupSwitch (fifth, 0, "Enable or disable microphone 1", "cabMic1Enabled", fifthAttachment);
        fifth.onClick = [this]
        {
            enableMicIfAllOff();
            refresh (cabActive);
            repaint();
            if (onChange)
                onChange();
        };
    }
    else
    {
        // Both strips attach a stereo switch to the same parameter, so a click on one also moves
        // the other.
        setupSwitch (fourth, 2, stereoTip, "cabMicStereo", fourthAttachment);
        fourth.onClick = [this]
        {
            repaint();
            if (onChange)
                onChange();
        };
    }
    type.onChange = repaintPanel;
    clickArea.setTooltip ("Real close-mic capture of this cab. The common phase basis keeps normal-polarity blends coherent; Phase deliberately allows cancellation.");
}

// knobLook is declared after the knobs and is therefore destroyed before them, so they must let go
// of it first. A knob that has been given another look is left as it is.
CabMicPanel::~CabMicPanel()
{
    for (auto* k : { &distance, &position, &level })
        if (&k->getLookAndFeel() == &knobLook)
            k->setLookAndFeel (nullptr);
}

void CabMicPanel::setupMicKnob (MicKnob& knob, int format, double doubleClickValue, const char* parameterId)
{
    knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    knob.setLookAndFeel (&knobLook);
    knob.setDoubleClickReturnValue (true, doubleClickValue);
    knob.getProperties().set ("revisionParam", juce::String (parameterId));
    knob.getProperties().set ("figmaRing", 149);
    knob.getProperties().set ("figmaFormat", format);
    knob.onValueChange = [this]
    {
        repaint();
        if (onChange)
            onChange();
    };
    // The callbacks keep their own copy of the ID, so they do not depend on the caller's pointer.
    const juce::String id (parameterId);
    knob.onLearn = [this, id]
    {
        if (learnCallback)
            learnCallback (id);
    };
    addAndMakeVisible (knob);
}

void CabMicPanel::setupSwitch (HorizontalGateSwitch& button, int sideMode, const juce::String& tooltip, const char* parameterId,
                               std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>& attachment)
{
    button.sideMode = sideMode;
    button.setTooltip (tooltip);
    const juce::String id (parameterId);
    button.onRightClick = [this, id]
    {
        if (learnCallback)
            learnCallback (id);
    };
    // Without a matching parameter the button stays unattached but is still shown, and refresh
    // then reads its state as 0, which means off.
    if (state.getParameter (id) != nullptr)
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (state, id, button);
    addAndMakeVisible (button);
}

// Returns the plain value, not the normalised one; an unknown ID yields 0.
float CabMicPanel::parameter (const char* id) const
{
    const auto* v = state.getRawParameterValue (id);
    return v != nullptr ? v->load() : 0.0f;
}

// Keeps at least one microphone on after a click on an enable switch. If both are off, it turns on
// the one that does not belong to this strip: switching microphone 1 off while 2 is off switches 2
// on. Turning this strip's own microphone back on would undo the user's click.
void CabMicPanel::enableMicIfAllOff()
{
    const auto* one = state.getRawParameterValue ("cabMic1Enabled");
    const auto* two = state.getRawParameterValue ("cabMic2Enabled");
    if (one == nullptr || two == nullptr || one->load() > 0.5f || two->load() > 0.5f)
        return;
    if (auto* other = state.getParameter (micIndex == 0 ? "cabMic2Enabled" : "cabMic1Enabled"))
    {
        // The gesture pair lets the host record this as one complete edit.
        other->beginChangeGesture();
        other->setValueNotifyingHost (1.0f);
        other->endChangeGesture();
    }
}

// Mirrors a parameter into a button without notifying, so neither the attachment nor onClick takes
// it for a user's click and writes it back. A disabled button is enabled just for the change and
// then returned to its former state.
void CabMicPanel::setSwitchState (juce::Button& button, bool on)
{
    if (button.getToggleState() == on)
        return;
    const bool wasEnabled = button.isEnabled();
    if (! wasEnabled)
        button.setEnabled (true);
    button.setToggleState (on, juce::dontSendNotification);
    if (! wasEnabled)
        button.setEnabled (false);
    button.repaint();
}

// Brings the strip in line with the parameters; cheap enough to call repeatedly, because unchanged
// switches, enablement and signature cause no repaint.
void CabMicPanel::refresh (bool active)
{
    const bool stereo = parameter ("cabMicStereo") > 0.5f;
    setSwitchState (offAxis, parameter (cabMicParameterIds()[static_cast<size_t> (4 * micIndex + 3)]) > 0.5f);
    setSwitchState (phase, parameter (cabMicParameterIds()[static_cast<size_t> (12 + micIndex)]) > 0.5f);
    setSwitchState (third, parameter (micIndex == 0 ? "cabMicStereo" : "cabMic2Enabled") > 0.5f);
    if (micIndex == 1)
        setSwitchState (fourth, stereo);
    else
        setSwitchState (fifth, parameter ("cabMic1Enabled") > 0.5f);

    // The members start as cab inactive with microphone active, a pair this line cannot produce,
    // so the first call takes the branch below and sets the enablement.
    const bool mic = active && parameter (micIndex == 0 ? "cabMic1Enabled" : "cabMic2Enabled") > 0.5f;
    if (active != cabActive || mic != micActive)
    {
        cabActive = active;
        micActive = mic;
        for (juce::Component* c : { static_cast<juce::Component*> (&clickArea), static_cast<juce::Component*> (&distance),
                                    static_cast<juce::Component*> (&position), static_cast<juce::Component*> (&level),
                                    static_cast<juce::Component*> (&offAxis), static_cast<juce::Component*> (&phase) })
            c->setEnabled (mic);
        // These follow the cabinet alone. If they also followed the microphone, one that was
        // switched off could not be switched on again here.
        for (auto* b : { &third, &fourth, &fifth })
            b->setEnabled (active);
        repaint();
        if (onChange)
            onChange();
    }
    // Packs what paint shows into one number: five flag bits, then the item ID from bit 5 upwards.
    // Microphone 1 in mono with off-axis on, enabled and the second type gives 1 + 16 + 64 = 81.
    // The starting value of -1 matches no such sum, so the first call repaints. A new visible
    // state needs its own bit here, and the ID's shift must stay above the flags.
    const int signature = (offAxis.getToggleState() ? 1 : 0) | (phase.getToggleState() ? 2 : 0) | (third.getToggleState() ? 4 : 0)
                          | (stereo ? 8 : 0) | (fifth.getToggleState() ? 16 : 0) | (type.getSelectedId() << 5);
    if (signature != paintSignature)
    {
        paintSignature = signature;
        repaint();
    }
}

// The scale comes from the width alone, so the owner has to keep the frame's proportions. At a
// width of 788 the scale is 2 and the distance knob sits at (244, 588) with a side of 298. The
// numbers must match those in paint, or clicks would miss the drawn controls.
void CabMicPanel::resized()
{
    const float s = static_cast<float> (getWidth()) / 394.0f;
    auto place = [s] (juce::Component& c, float x, float y, float w, float h)
    {
        c.setBounds (juce::roundToInt (x * s), juce::roundToInt (y * s), juce::roundToInt (w * s), juce::roundToInt (h * s));
    };
    place (clickArea, 0, 43, 394, 77);
    place (type, 0, 43, 394, 77);
    place (offAxis, 40, 151, 314, 40);
    place (distance, 122, 294, 149, 149);
    place (position, 122, 503, 149, 149);
    place (level, 122, 712, 149, 149);
    place (phase, 175, 891, 44, 44);
    place (enableSwitch(), 175, 192, 44, 44);
    place (stereoSwitch(), 40, 936, 314, 42);
}

namespace
{
// The 3000-unit box only serves to centre the text on centreX; it is far wider than the strip, so
// the text is not cut to fit.
void centredText (juce::Graphics& g, const juce::String& text, float centreX, float top, float height, const juce::Font& font, juce::Colour colour)
{
    g.setColour (colour);
    g.setFont (font);
    g.drawText (text, juce::Rectangle<float> (centreX - 1500.0f, top, 3000.0f, height), juce::Justification::centred, false);
}
} // namespace

// The selected side gets the glow and the higher opacity. The dimmed pair (0.4 and 0.18) still
// shows which side is selected while the strip is inactive.
void CabMicPanel::drawSwitchLabels (juce::Graphics& g, const juce::String& left, const juce::String& right, float rightCentreX, float y,
                                    float leftWidth, float rightWidth, bool leftSelected, bool bright)
{
    const float hi = bright ? 0.9f : 0.4f, lo = bright ? 0.4f : 0.18f;
    const float cx = leftSelected ? 105.5f : rightCentreX, w = leftSelected ? leftWidth : rightWidth;
    QarnFigma::drawOutlineGlow (g, { cx - w / 2.0f, y - 9.0f, w, 39.0f }, hi, 1.0f);
    QarnFigma::drawFigmaText (g, left, 105.5f, y, 17.0f, juce::Font::plain, 1.7f, whiteAt (leftSelected ? hi : lo), true, 1.0f);
    QarnFigma::drawFigmaText (g, right, rightCentreX, y, 17.0f, juce::Font::plain, 1.7f, whiteAt (leftSelected ? lo : hi), true, 1.0f);
}

void CabMicPanel::paint (juce::Graphics& g)
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;
    const float s = static_cast<float> (getWidth()) / 394.0f;
    // From here on the coordinates are frame units, whatever the component's real size.
    g.addTransform (juce::AffineTransform::scale (s));
    const bool a = micActive;
    const juce::Colour black (0xff000000);

    centredText (g, "MIC " + juce::String (micIndex + 1), 197.0f, 10.33f, 22.34f, QarnFigma::makeFigmaFont (20.0f, juce::Font::bold, 2.0f, 1.0f),
                 whiteAt (a ? 0.81f : 0.36f));
    juce::ColourGradient header (black.withAlpha (a ? 0.208f : 0.088f), 0.0f, 43.0f, black.withAlpha (a ? 0.26f : 0.11f), 0.0f, 120.0f, false);
    g.setGradientFill (header);
    g.fillRoundedRectangle (0.0f, 43.0f, 394.0f, 77.0f, 15.0f);
    // Item IDs start at 1, and an empty selection has ID 0; the clamp turns the resulting -1 into
    // the first name instead of an invalid index.
    const int typeIndex = juce::jlimit (0, 5, type.getSelectedId() - 1);
    centredText (g, micTypeNames()[typeIndex], 198.0f, 70.8f, 22.34f, QarnFigma::makeFigmaFont (20.0f, juce::Font::plain, 2.0f, 1.0f),
                 whiteAt (a ? 0.63f : 0.28f));
    const auto arrow = QarnFigma::createFigmaDrawable ("dropdown_arrow.png");
    if (arrow.isValid())
    {
        g.setOpacity (a ? 0.3f : 0.13f);
        g.drawImage (arrow, { 345.0f, 66.47f, 30.0f, 30.0f }, juce::RectanglePlacement::stretchToFit);
        // Restores full opacity so the arrow's fade does not carry over into later drawing.
        g.setOpacity (1.0f);
    }
    g.setColour (juce::Colour (0xff3f3f3f).withAlpha (a ? 0.26f : 0.11f));
    g.fillRoundedRectangle (0.0f, 138.0f, 394.0f, 858.0f, 15.0f);

    drawSwitchLabels (g, "OFF AXIS", "ON AXIS", 288.5f, 162.0f, 111.0f, 103.0f, offAxis.getToggleState(), a);

    // The enable symbol fades with the cabinet, not the microphone, because its switch remains
    // usable while the microphone is off.
    const float cabOpacity = cabActive ? 1.0f : 0.44f;
    const juce::Rectangle<float> symbol (175.0f, 192.0f, 44.0f, 44.0f);
    if (enableSwitch().getToggleState())
        QarnFigma::stretchDrawFigmaSvg (g, "mic_on.svg", symbol, cabOpacity);
    else
    {
        juce::Path clip;
        clip.addRectangle (symbol);
        QarnFigma::drawFigmaSvg (g, "mic_off.svg", symbol, clip, cabOpacity);
        centredText (g, "OFF", 197.3f, 207.68f, 12.153f, QarnFigma::makeFigmaFont (10.88f, juce::Font::plain, 0.544f, 1.0f),
                     whiteAt (cabActive ? 0.6f : 0.26f));
    }
    QarnFigma::stretchDrawFigmaSvg (g, "mic_frame.svg", { 19.0f, 212.0f, 356.0f, 705.0f }, a ? 1.0f : 0.44f);

    const struct { const char* text; float spacing, top; } captions[] = { { "DISTANCE", 0.85f, 264.28f }, { "POSITION", 0.85f, 473.28f }, { "LEVEL", 1.7f, 682.28f } };
    for (const auto& c : captions)
        centredText (g, c.text, 197.0f, c.top, 18.989f, QarnFigma::makeFigmaFont (17.0f, juce::Font::bold, c.spacing, 1.0f), whiteAt (a ? 0.9f : 0.4f));

    const float f = a ? 1.0f : 0.44f;
    if (phase.getToggleState())
    {
        g.setColour (whiteAt (0.3f * f));
        g.fillEllipse (176.6f, 892.6f, 40.8f, 40.8f);
    }
    // An inverted phase brightens the symbol by 1.6, capped at 1: an active strip stays at 1, a
    // dimmed one rises from 0.44 to 0.704.
    QarnFigma::stretchDrawFigmaSvg (g, "phase.svg", { 175.0f, 891.0f, 44.0f, 44.0f }, phase.getToggleState() ? juce::jmin (1.6f * f, 1.0f) : f);
    // Mono is the left label and the parameter means stereo, so the toggle state is negated here,
    // unlike for off-axis above.
    drawSwitchLabels (g, "MONO", "STEREO", 292.5f, 946.0f, 99.0f, 111.0f, ! stereoSwitch().getToggleState(), cabActive);
}
} // namespace QarnRevision
