#pragma once

#include <JuceHeader.h>

#include "ui/controls/CleanTopUI.h"
#include "ui/controls/MidiLearnControl.h"

#include <array>
#include <functional>
#include <memory>

namespace QarnRevision
{
// The 15 cabinet-microphone parameters in their fixed order: for microphone m, type 4m, distance
// 4m + 1, position 4m + 2, off-axis 4m + 3, level 10 + m, phase 12 + m.
const std::array<const char*, 15>& cabMicParameterIds();
const juce::StringArray& micTypeNames();

// A switch drawn by its panel. Side modes: 0 toggles; 1 the left half means on, 2 the right half.
// A press on the half that already shows the state is dropped with its drag and release.
class HorizontalGateSwitch : public juce::Button
{
public:
    HorizontalGateSwitch();
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paintButton (juce::Graphics&, bool, bool) override {}

    std::function<void()> onRightClick;
    int sideMode = 0;

private:
    bool pressDropped = false;
};

// One microphone strip of the cabinet page, drawn in a frame 394 units wide.
class CabMicPanel : public juce::Component
{
public:
    using LearnCallback = std::function<void (const juce::String& parameterId)>;

    // A knob whose right-click (with its drag, release and double-click) only asks for MIDI learn.
    class MicKnob : public MidiLearnControl<juce::Slider>
    {
    public:
        bool reversed = false;
        double proportionOfLengthToValue (double proportion) override;
        double valueToProportionOfLength (double value) override;
    };

    struct ClickArea : juce::Button
    {
        ClickArea() : juce::Button ("Microphone") {}
        void paintButton (juce::Graphics&, bool, bool) override {}
    };

    CabMicPanel (juce::AudioProcessorValueTreeState& state, int micIndex, LearnCallback learn, juce::Slider::Listener* knobListener);
    ~CabMicPanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void refresh (bool cabActive);

    std::function<void()> onChange;
    std::function<void (int micIndex)> onMicTypeClicked;

    int micNumber() const noexcept { return micIndex; }
    bool isCabActive() const noexcept { return cabActive; }
    bool isMicActive() const noexcept { return micActive; }
    MicKnob& distanceKnob() noexcept { return distance; }
    MicKnob& positionKnob() noexcept { return position; }
    MicKnob& levelKnob() noexcept { return level; }
    HorizontalGateSwitch& offAxisSwitch() noexcept { return offAxis; }
    HorizontalGateSwitch& phaseSwitch() noexcept { return phase; }
    // Microphone 1: the stereo switch; microphone 2: its enable switch.
    HorizontalGateSwitch& switchThree() noexcept { return third; }
    HorizontalGateSwitch& stereoSwitch() noexcept { return micIndex == 0 ? third : fourth; }
    HorizontalGateSwitch& enableSwitch() noexcept { return micIndex == 0 ? fifth : third; }
    ClickArea& typeArea() noexcept { return clickArea; }
    juce::ComboBox& typeBox() noexcept { return type; }

    static void setSwitchState (juce::Button&, bool state);

private:
    void setupMicKnob (MicKnob&, int format, double doubleClickValue, const char* parameterId);
    void setupSwitch (HorizontalGateSwitch&, int sideMode, const juce::String& tooltip, const char* parameterId,
                      std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>&);
    void enableMicIfAllOff();
    void drawSwitchLabels (juce::Graphics&, const juce::String& left, const juce::String& right, float rightCentreX, float y,
                           float leftWidth, float rightWidth, bool leftSelected, bool bright);
    float parameter (const char* id) const;

    juce::ComboBox type;
    MicKnob distance, position, level;
    HorizontalGateSwitch offAxis, phase, third, fourth, fifth;
    ClickArea clickArea;
    CleanTopUI::KnobLookAndFeel knobLook;
    const int micIndex;
    juce::AudioProcessorValueTreeState& state;
    LearnCallback learnCallback;
    bool cabActive = false, micActive = true;
    int paintSignature = -1;

    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> typeAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> distanceAttachment, positionAttachment, levelAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> offAxisAttachment, phaseAttachment, thirdAttachment,
        fourthAttachment, fifthAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CabMicPanel)
};
} // namespace QarnRevision
