#pragma once

#include <JuceHeader.h>

#include "ui/controls/DeviceDescription.h"
#include "ui/controls/MidiLearnControl.h"

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace QarnRevision
{
// A learnable widget whose clickable part is a rectangle in fractions of its size.
template <typename T>
class ArtworkControl : public MidiLearnControl<T>
{
public:
    ArtworkControl() = default;
    ~ArtworkControl() override = default;

    juce::Rectangle<float> hitRect { 0.0f, 0.0f, 1.0f, 1.0f };

    bool hitTest (int x, int y) override
    {
        const float fx = static_cast<float> (x) / static_cast<float> (juce::jmax (1, this->getWidth()));
        const float fy = static_cast<float> (y) / static_cast<float> (juce::jmax (1, this->getHeight()));
        return hitRect.getX() <= fx && fx < hitRect.getRight() && hitRect.getY() <= fy && fy < hitRect.getBottom();
    }
};

// One photographic device panel built from its "device.json": the artwork and control shadows, a
// child widget per control bound to its parameter, and for Delay and Reverb a seven-segment screen.
class Device : public juce::Component
{
public:
    using LearnCallback = std::function<void (const juce::String& parameterId)>;
    // Resolves an asset name to its image; an invalid image while it is not there (yet). The panel
    // draws what it has and takes the rest on later refreshes and paints.
    using ArtSource = std::function<juce::Image (const juce::String& assetName)>;

    // `art` empty: loadRevisionImage, which waits for each image.
    Device (juce::AudioProcessorValueTreeState& state, const juce::String& panelName, LearnCallback learn,
            juce::Slider::Listener* sliderListener, const std::atomic<float>* gainReductionDb, ArtSource art = {});
    // The same from a description already read (tests, the fuzz target).
    Device (juce::AudioProcessorValueTreeState& state, const juce::String& panelName, const DeviceDescription& description,
            LearnCallback learn, juce::Slider::Listener* sliderListener, const std::atomic<float>* gainReductionDb, ArtSource art = {});
    ~Device() override;

    void paint (juce::Graphics&) override;
    // Resamples the panel art to the component's size unless it is already; true when it did.
    bool prepareScaledBase();
    void resized() override;

    // Frames of toggles and LEDs from their parameters, then the screen text.
    void refreshControls();
    // The pedal's contact shadow for the panel shown in `area` of `g`.
    void drawPedalShadow (juce::Graphics& g, juce::Rectangle<int> area);
    // The pixels drawPedalShadow touches for `area` (empty when the pedal has no shadow).
    juce::Rectangle<int> pedalShadowArea (juce::Rectangle<int> area) const;

    std::function<float()> tempoSource;
    juce::Rectangle<int> pageBounds;

    // Film-strip knob, fader cap and fader layout of one control.
    class Skin : public juce::LookAndFeel_V4
    {
    public:
        Skin (Device& owner, StripDescription strip, bool linearFader, float capFraction);
        ~Skin() override;

        void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                               float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
        int getSliderThumbRadius (juce::Slider&) override { return 0; }
        void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                               float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
        juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;

        const juce::Image& stripImage();
        juce::Rectangle<int> cell (int index);

        StripDescription strip;
        bool isLinearFader = false;
        float capFraction = 1.0f;

    private:
        Device& device;
        juce::Image image;
    };

    // Read-only views for the editor and the tests.
    const juce::String& panelName() const noexcept { return name; }
    float pageWidth() const noexcept { return pageW; }
    float pageHeight() const noexcept { return pageH; }
    int numControls() const noexcept { return static_cast<int> (controls.size()); }
    juce::Slider* sliderFor (const juce::String& parameterId) const;
    juce::Button* buttonFor (const juce::String& parameterId) const;
    // By control key; -1 when there is no such control.
    int frameOf (const juce::String& controlKey) const;
    juce::Component* widgetOf (const juce::String& controlKey) const;
    juce::Rectangle<float> controlBounds (const juce::String& controlKey) const;
    const juce::String& screenMainLine() const noexcept { return screenLines[0]; }
    const juce::String& screenSecondLine() const noexcept { return screenLines[1]; }
    const juce::String& rangeLabelText() const noexcept { return rangeLabel; }
    juce::Rectangle<float> screenArea() const noexcept { return screenRect; }
    // The description's screen rectangles, in page units.
    const std::vector<juce::Rectangle<float>>& screenRectangles() const noexcept { return screens; }
    // The panel's area of the screen in component pixels (what a screen change repaints).
    juce::Rectangle<int> screenRepaintArea() const;

private:
    struct DeviceControl;

    juce::Image art (const juce::String& assetName);
    const juce::Image& baseImage();
    void patchPostRackBase (const juce::Image& loaded);
    void buildControl (const ControlDescription&, const DeviceDescription&, juce::Slider::Listener*);
    void toggleParameter (DeviceControl&);
    void applyImages (DeviceControl&);
    void drawShadows (juce::Graphics&);
    void updateScreenText();
    void drawScreens (juce::Graphics&);
    void drawScreenLine (juce::Graphics&, const juce::String& text, juce::Rectangle<float> area, float fontHeight, bool lit);

    ArtSource artSource;
    LearnCallback learnCallback;
    std::vector<juce::Rectangle<float>> screens;
    juce::AudioProcessorValueTreeState& parameters;
    juce::String name;
    juce::String rangeLabel;
    juce::String baseAsset;
    juce::Image base;
    bool baseReady = false;
    bool patchBase = false;
    juce::Rectangle<int> patchArea; // Post_Rack: the EQ power LED's printed area, and its move
    juce::Point<int> patchMove;
    const std::atomic<float>* level = nullptr;
    const std::atomic<float>* dechugOn = nullptr;
    const std::atomic<float>* postBypass = nullptr;
    juce::String pedalShadowAsset;
    juce::Image pedalShadow;
    juce::Rectangle<float> pedalShadowRect;
    // The shadow drawn once at the last area's size (its fraction of a pixel included), then blitted.
    juce::Image scaledPedalShadow;
    juce::Image scaledBase; // the panel art at the component's size
    juce::Point<int> scaledPedalShadowFor;
    juce::Rectangle<float> screenRect { 685.0f, 895.0f, 1030.0f, 285.0f };
    juce::String screenLines[2];
    bool screenFlags[5] {};
    bool screenTextSet = false;
    juce::Typeface::Ptr screenTypeface;
    float pageW = 1.0f, pageH = 1.0f;
    std::vector<std::unique_ptr<DeviceControl>> controls;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Device)
};
} // namespace QarnRevision
