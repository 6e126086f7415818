/*
 * Builds a skinned panel from a description: each control becomes a slider, button or LED image
 * drawn from strip art, placed in page units and scaled in resized(). Sliders follow their
 * parameters through attachments. Buttons and LEDs have none, so they show a new state only when
 * refreshControls() runs, which also retries art that was not ready before. paint() blits a base
 * cached for the current size, then draws shadows and screens beneath the child widgets.
 */
#include "ui/controls/RevisionDevice.h"

#include "ui/controls/RevisionAssets.h"

#include <cmath>

namespace QarnRevision
{
// One built control. Exactly one of slider, button and led is set once buildControl() is done, and
// widget() returns it. Both rectangles are in page units. A level LED has no parameter and lights
// by its threshold instead.
struct Device::DeviceControl
{
    juce::String parameterId, key;
    juce::Rectangle<float> bounds;
    juce::Rectangle<float> shadowBounds;
    juce::String shadowAsset;
    juce::Image shadowImage;
    int shadowFrames = 1;
    juce::RangedAudioParameter* parameter = nullptr;
    const std::atomic<float>* modeValue = nullptr;
    int modeLowFrame = 1, modeHighFrame = 2;
    bool isLed = false, isFootswitch = false, invert = false;
    // Starts at -1, so the first refresh counts as a change and sets the images.
    int currentFrame = -1;
    int threshold = -1;
    // Members are destroyed in reverse order, so this order matters: the attachment goes before
    // its slider, and the slider and button before the skin they draw from.
    std::unique_ptr<Skin> skin;
    std::unique_ptr<ArtworkControl<juce::Slider>> slider;
    std::unique_ptr<ArtworkControl<juce::ImageButton>> button;
    std::unique_ptr<juce::ImageComponent> led;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
    bool imagesApplied = false;
    // The pressed state last seen, so that hovering doesn't repaint the panel.
    bool wasDown = false;

    juce::Component* widget() const
    {
        if (slider != nullptr)
            return slider.get();
        if (button != nullptr)
            return button.get();
        return led.get();
    }
};

namespace
{
bool isScreenPanel (const juce::String& name)
{
    return name == "Delay" || name == "Reverb";
}

// Returns a reference, and for most parameters it is the caller's own name, so the result must not
// outlive that argument.
const juce::String& tooltipFor (const juce::String& parameterId, const juce::String& name)
{
    static const juce::String intensity ("Intensity: 0-50% wet in Chorus; 0-100% wet in Vibrato. Full Chorus is an equal dry/wet blend.");
    static const juce::String level ("Output level. Full LO matches dry guitar level; full HI is approximately +4 dB.");
    if (parameterId == "p10Intensity")
        return intensity;
    if (parameterId == "p10Level")
        return level;
    return name;
}

// A band of a vertically stacked strip, or an empty image.
juce::Image verticalCell (const juce::Image& image, int frames, int index)
{
    if (! image.isValid())
        return {};
    const auto cell = stripCell (image.getWidth(), image.getHeight(), frames, 1, index);
    return cell.isEmpty() ? juce::Image() : image.getClippedImage (cell);
}

// The shadow's rectangle inside a panel area of width `areaWidth`, and its whole-pixel origin.
struct ShadowPlace
{
    juce::Rectangle<float> inArea;
    juce::Point<int> origin;
    juce::Point<int> size() const
    {
        // Measured from the whole-pixel origin and rounded up: a shadow at x = 10.4 and 5.3 wide
        // has its origin at 10, ends at 5.7 and needs 6 pixels. At least 1, so that an image can
        // be made.
        const auto local = inArea - origin.toFloat();
        return { juce::jmax (1, static_cast<int> (std::ceil (local.getRight()))), juce::jmax (1, static_cast<int> (std::ceil (local.getBottom()))) };
    }
};

ShadowPlace shadowPlace (juce::Rectangle<float> r, int areaWidth, float pageW)
{
    // One scale, taken from the width, serves both axes; the area's height plays no part.
    const float k = static_cast<float> (areaWidth) / pageW;
    const juce::Rectangle<float> inArea (k * r.getX(), k * r.getY(), k * r.getWidth(), k * r.getHeight());
    return { inArea, { static_cast<int> (std::floor (inArea.getX())), static_cast<int> (std::floor (inArea.getY())) } };
}
} // namespace

// ---------------------------------------------------------------------------------------------- Skin

Device::Skin::Skin (Device& owner, StripDescription s, bool linearFader, float cap)
    : strip (std::move (s)), isLinearFader (linearFader), capFraction (cap), device (owner)
{
}

Device::Skin::~Skin() = default;

const juce::Image& Device::Skin::stripImage()
{
    // Art that isn't available yet gives a null image, so the lookup is repeated on later calls
    // until it succeeds.
    if (! image.isValid() && strip.asset.isNotEmpty())
        image = device.art (strip.asset);
    return image;
}

juce::Rectangle<int> Device::Skin::cell (int index)
{
    const auto& img = stripImage();
    return img.isValid() ? stripCell (img.getWidth(), img.getHeight(), strip.frames, strip.columns, index) : juce::Rectangle<int>();
}

// Ignores the rectangle and angles it is given and stretches one strip frame over the whole
// widget. With 101 frames, a proportion of 0.25 picks frame 25.
void Device::Skin::drawRotarySlider (juce::Graphics& g, int, int, int, int, float proportion, float, float, juce::Slider& slider)
{
    const int frames = juce::jmax (1, strip.frames);
    const int frame = juce::jlimit (0, frames - 1, juce::roundToInt (static_cast<float> (frames - 1) * proportion));
    const auto source = cell (frame);
    if (source.isEmpty())
        return;
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImage (stripImage(), 0, 0, slider.getWidth(), slider.getHeight(), source.getX(), source.getY(), source.getWidth(), source.getHeight());
}

void Device::Skin::drawLinearSlider (juce::Graphics& g, int, int, int, int, float, float, float, juce::Slider::SliderStyle, juce::Slider& slider)
{
    const auto source = cell (0);
    if (source.isEmpty())
        return;
    const float H = static_cast<float> (slider.getHeight()), W = static_cast<float> (slider.getWidth());
    const float p = static_cast<float> (slider.valueToProportionOfLength (slider.getValue()));
    // The cap travels over the height it leaves free, with 1 at the top: at H = 100, capFraction =
    // 0.2 and p = 0.25 its top is at 80 * 0.75 = 60.
    const juce::Rectangle<float> cap (0.0f, (H - H * capFraction) * (1.0f - p), W, H * capFraction);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImage (stripImage().getClippedImage (source), cap);
}

juce::Slider::SliderLayout Device::Skin::getSliderLayout (juce::Slider& slider)
{
    juce::Slider::SliderLayout layout;
    layout.sliderBounds = slider.getLocalBounds();
    if (isLinearFader)
    {
        // Half a cap is taken off each end, so the slider's mouse range follows the cap's centre.
        // At height 100 and capFraction 0.2 the range is 10 to 90, and p = 0.25 falls at 70, the
        // middle of the cap drawn from 60 to 80.
        const int c = juce::roundToInt (static_cast<float> (slider.getHeight()) * capFraction / 2.0f);
        layout.sliderBounds = { 0, c, slider.getWidth(), juce::jmax (0, slider.getHeight() - 2 * c) };
    }
    return layout;
}

// -------------------------------------------------------------------------------------------- Device

namespace
{
DeviceDescription readDescription (const juce::String& panelName)
{
    const auto file = panelName + "/device.json";
    return DeviceDescription::parse (loadRevisionAsset (file), file);
}
} // namespace

Device::Device (juce::AudioProcessorValueTreeState& state, const juce::String& panelName, LearnCallback learn,
                juce::Slider::Listener* sliderListener, const std::atomic<float>* gainReductionDb, ArtSource artFunction)
    : Device (state, panelName, readDescription (panelName), std::move (learn), sliderListener, gainReductionDb, std::move (artFunction))
{
}

Device::Device (juce::AudioProcessorValueTreeState& state, const juce::String& panelName, const DeviceDescription& description,
                LearnCallback learn, juce::Slider::Listener* sliderListener, const std::atomic<float>* gainReductionDb, ArtSource artFunction)
    : artSource (std::move (artFunction)), learnCallback (std::move (learn)), parameters (state), name (panelName), level (gainReductionDb)
{
    setName (name);
    // Clicks on the bare panel pass through; only its child widgets take them.
    setInterceptsMouseClicks (false, true);
    if (isScreenPanel (name))
        screenTypeface = createScreenTypeface();

    baseAsset = description.base;

    if (name == "Post_Rack")
    {
        const auto* led = description.find ("EQ POWER LED");
        const auto* power = description.find ("EQ POWER");
        if (led != nullptr && power != nullptr && ! description.screens.empty())
        {
            const auto L = led->bounds, E = power->bounds, S = description.screens.front();
            // The piece of base art around the LED, with a margin of 5 units. patchPostRackBase()
            // moves it by patchMove, which is worked out from the same target as the fx3On LED in
            // buildControl(): 4 units left of the screen, centred 0.3 of the way down the power
            // control. The two sums must stay in step, or the widget and the art behind it drift
            // apart.
            patchArea = L.expanded (5.0f).getSmallestIntegerContainer();
            patchArea.setSize (juce::jmax (0, patchArea.getWidth()), juce::jmax (0, patchArea.getHeight()));
            patchMove = { juce::roundToInt (S.getX() - 4.0f - L.getX()),
                          juce::roundToInt (E.getY() + E.getHeight() - 0.7f * E.getHeight() - (L.getY() + L.getHeight() / 2.0f)) };
            patchBase = true;
        }
        if (const auto* band = description.find ("DECHUGGER BAND"))
            if (const auto* p = state.getParameter ("dechugBand"))
            {
                const auto& range = p->getNormalisableRange();
                const auto& shown = band->representedRange;
                // The label is made only when the parameter's range differs from the one the
                // description gives for the art; left empty, the base is used as drawn.
                if (shown.size() != 2 || shown[0] != static_cast<double> (range.start) || shown[1] != static_cast<double> (range.end))
                    rangeLabel = juce::String (juce::roundToInt (range.start)) + " - " + juce::String (juce::roundToInt (range.end)) + " Hz";
            }
        // Looked up for this panel alone. On the others both stay null, which keeps a level LED
        // dark.
        dechugOn = state.getRawParameterValue ("dechugOn");
        postBypass = state.getRawParameterValue ("postBypass");
    }

    pageBounds = description.pageBounds;
    pageW = static_cast<float> (pageBounds.getWidth());
    pageH = static_cast<float> (pageBounds.getHeight());

    if (name != "Post_Rack")
    {
        pedalShadowAsset = description.pedalShadowAsset;
        pedalShadowRect = description.pedalShadowBounds;
    }
    screens = description.screens;
    // Without the face the screen is drawn in the default sans, still in its window.
    if (isScreenPanel (name) && ! screens.empty())
        screenRect = screens.front();

    for (const auto& c : description.controls)
        buildControl (c, description, sliderListener);
    // Gives the buttons and LEDs their first frame now instead of at the owner's next refresh.
    refreshControls();
}

Device::~Device()
{
    // Attachments go first, as they listen to the sliders; then the sliders let go of their skins,
    // since a look-and-feel must not be deleted while a component still uses it.
    for (auto& c : controls)
        c->attachment.reset();
    for (auto& c : controls)
        if (c->slider != nullptr)
            c->slider->setLookAndFeel (nullptr);
}

juce::Image Device::art (const juce::String& assetName)
{
    if (assetName.isEmpty())
        return {};
    // A source passed to the constructor replaces the archives completely: its null images are not
    // looked up elsewhere.
    return artSource ? artSource (assetName) : loadRevisionImage (assetName);
}

// Takes one description through fixed steps: find the parameter, copy the geometry, adjust the
// post rack's power parts, make the widget, then work out its hit area. The adjustments must come
// before the widget, because faders, hit areas and resized() use the final bounds.
void Device::buildControl (const ControlDescription& d, const DeviceDescription& description, juce::Slider::Listener* sliderListener)
{
    auto c = std::make_unique<DeviceControl>();
    c->key = d.key;
    if (d.isLevelLed)
    {
        c->threshold = d.threshold;
    }
    else
    {
        c->parameter = parameters.getParameter (d.parameterId);
        // A control whose parameter the state doesn't have is left out altogether, so lookups by
        // its key find nothing.
        if (c->parameter == nullptr)
            return;
        c->parameterId = d.parameterId;
    }
    if (d.modeParameterId.isNotEmpty())
        c->modeValue = parameters.getRawParameterValue (d.modeParameterId);
    c->modeLowFrame = d.modeLowFrame;
    c->modeHighFrame = d.modeHighFrame;
    c->bounds = d.bounds;
    c->invert = d.invert;
    c->shadowAsset = d.shadowAsset;
    c->shadowBounds = d.shadowBounds;
    c->shadowFrames = d.shadowFrames;
    c->isLed = d.kind == "led";
    c->isFootswitch = d.kind == "footswitch";
    const bool isKnob = d.kind == "knob", isFader = d.kind == "linear_fader";

    if (name == "Post_Rack" && c->parameterId == "fx3On")
    {
        const auto* power = description.find ("EQ POWER");
        auto moved = c->bounds;
        if (c->isLed && ! description.screens.empty() && power != nullptr)
        {
            const auto S = description.screens.front(), E = power->bounds;
            moved.setPosition (S.getX() - 4.0f, E.getY() + 0.3f * E.getHeight() - c->bounds.getHeight() / 2.0f);
        }
        else if (d.kind == "rocker")
        {
            // Swaps only which frame is shown for on and off; toggleParameter() writes the
            // parameter without looking at this flag.
            c->invert = ! c->invert;
            const auto b = c->bounds;
            // Grows the rocker by 1.4 about its centre: x = 100 and width 50 become 90 and 70,
            // both centred on 125.
            moved = { b.getX() - 0.2f * b.getWidth(), b.getY() - 0.4f * b.getHeight(), 1.4f * b.getWidth(), 1.4f * b.getHeight() };
        }
        if (moved != c->bounds)
        {
            const auto old = c->bounds;
            // The shadow gets the same move and scaling, measured from the control's old corner.
            // With the rocker above, a shadow at x = 95 lands at -5 * 1.4 + 90 = 83. A control
            // without width or height is moved but not scaled.
            const float kx = old.getWidth() > 0.0f ? moved.getWidth() / old.getWidth() : 1.0f;
            const float ky = old.getHeight() > 0.0f ? moved.getHeight() / old.getHeight() : 1.0f;
            const auto s = c->shadowBounds;
            c->shadowBounds = { (s.getX() - old.getX()) * kx + moved.getX(), (s.getY() - old.getY()) * ky + moved.getY(),
                                s.getWidth() * kx, s.getHeight() * ky };
            c->bounds = moved;
        }
    }

    const auto label = c->parameter != nullptr ? c->parameter->getName (100) : juce::String();
    // Stays valid after the move into the list below, because only the owning pointer moves, not
    // the object.
    auto* self = c.get();
    if (isKnob || isFader)
    {
        float cap = 1.0f;
        if (isFader && d.travel > 0.0f)
        {
            const float t = d.travel;
            // The description gives the cap's rectangle at mid-travel; the widget must cover the
            // whole path. A cap 20 high with a travel of 80 becomes a widget 100 high that starts
            // 40 further up, with the cap as 0.2 of it.
            cap = c->bounds.getHeight() / (c->bounds.getHeight() + t);
            c->bounds = { c->bounds.getX(), c->bounds.getY() - t / 2.0f, c->bounds.getWidth(), c->bounds.getHeight() + t };
        }
        c->skin = std::make_unique<Skin> (*this, d.strip, isFader, cap);
        c->slider = std::make_unique<ArtworkControl<juce::Slider>>();
        auto& s = *c->slider;
        s.setSliderStyle (isKnob ? juce::Slider::RotaryVerticalDrag : juce::Slider::LinearVertical);
        s.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        s.setLookAndFeel (c->skin.get());
        s.setName (label);
        s.setTooltip (tooltipFor (c->parameterId, label));
        // Lets code that is handed just the slider read which parameter it belongs to.
        s.getProperties().set ("revisionParam", c->parameterId);
        s.onLearn = [learn = learnCallback, id = c->parameterId] { if (learn) learn (id); };
        if (sliderListener != nullptr)
            s.addListener (sliderListener);
        addAndMakeVisible (s);
        c->attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (parameters, c->parameterId, s);
        // The fader's shadow is painted by the panel, not the slider, so the panel has to repaint
        // as the cap moves.
        if (isFader)
            s.onValueChange = [this] { repaint(); };
    }
    else if (c->isLed)
    {
        c->led = std::make_unique<juce::ImageComponent>();
        c->led->setInterceptsMouseClicks (false, false);
        c->skin = std::make_unique<Skin> (*this, d.strip, false, 1.0f);
        addAndMakeVisible (*c->led);
    }
    else
    {
        c->skin = std::make_unique<Skin> (*this, d.strip, false, 1.0f);
        c->button = std::make_unique<ArtworkControl<juce::ImageButton>>();
        auto& b = *c->button;
        b.setName (label);
        b.setTooltip (label);
        // The button keeps no state of its own: a click goes to toggleParameter(), and the frame
        // shown is read back from the parameter.
        b.setClickingTogglesState (false);
        b.onLearn = [learn = learnCallback, id = c->parameterId] { if (learn) learn (id); };
        b.onClick = [this, self] { toggleParameter (*self); };
        // The panel draws a footswitch's shadow by whether it is pressed, so it must repaint on
        // press and release. This callback also fires on hover, which wasDown filters out.
        b.onStateChange = [this, self]
        {
            const bool down = self->button != nullptr && self->button->isDown();
            if (down != self->wasDown)
            {
                self->wasDown = down;
                repaint();
            }
        };
        addAndMakeVisible (b);
    }

    if (d.hasHitBounds && ! isFader && ! c->isLed && c->bounds.getWidth() > 0.0f && c->bounds.getHeight() > 0.0f)
    {
        const auto b = c->bounds, h = d.hitBounds;
        // Stored as a fraction of the bounds so that it holds at any panel size: for a control 100
        // wide, a hit area from 25 to 75 becomes x = 0.25 and width 0.5.
        const juce::Rectangle<float> fraction ((h.getX() - b.getX()) / b.getWidth(), (h.getY() - b.getY()) / b.getHeight(),
                                               h.getWidth() / b.getWidth(), h.getHeight() / b.getHeight());
        if (c->slider != nullptr)
            c->slider->hitRect = fraction;
        if (c->button != nullptr)
            c->button->hitRect = fraction;
    }
    controls.push_back (std::move (c));
}

void Device::toggleParameter (DeviceControl& c)
{
    if (c.parameter == nullptr)
        return;
    // The gesture pair lets the host record the click as one complete change.
    c.parameter->beginChangeGesture();
    c.parameter->setValueNotifyingHost (c.parameter->getValue() > 0.5f ? 0.0f : 1.0f);
    c.parameter->endChangeGesture();
    refreshControls();
}

void Device::refreshControls()
{
    for (auto& cp : controls)
    {
        auto& c = *cp;
        // Sliders draw themselves from their own value and need nothing here.
        if (c.button == nullptr && c.led == nullptr)
            continue;
        // A parameter lights its control above 0.5, or at 0.5 and below when inverted. A level LED
        // needs the dechugger on, the rack not bypassed and the published level at its threshold
        // or above; if one of those pointers is missing it stays dark.
        bool on = false;
        if (c.parameter != nullptr)
            on = (c.parameter->getValue() > 0.5f) != c.invert;
        else
            on = c.threshold >= 0 && dechugOn != nullptr && postBypass != nullptr && level != nullptr
                 && dechugOn->load (std::memory_order_relaxed) > 0.5f && postBypass->load (std::memory_order_relaxed) < 0.5f
                 && level->load (std::memory_order_relaxed) >= static_cast<float> (c.threshold);
        int wanted = on ? 1 : 0;
        // A lit LED with a mode parameter shows one of two frames by that mode; unlit, it keeps
        // frame 0.
        if (c.isLed && on && c.modeValue != nullptr)
            wanted = c.modeValue->load (std::memory_order_relaxed) > 0.5f ? c.modeHighFrame : c.modeLowFrame;
        // Held to the frames the strip has: frame 2 asked of a two-frame strip gives 1.
        const int frame = wanted < 0 ? 0 : juce::jmin (juce::jmax (1, c.skin->strip.frames) - 1, wanted);
        if (frame != c.currentFrame)
        {
            c.currentFrame = frame;
            c.imagesApplied = false;
            repaint();
        }
        // Outside the frame check on purpose: a control whose art was missing is tried again even
        // though its frame hasn't changed.
        if (! c.imagesApplied)
            applyImages (c);
    }
    if (isScreenPanel (name))
        updateScreenText();
}

void Device::applyImages (DeviceControl& c)
{
    auto& skin = *c.skin;
    if (! skin.stripImage().isValid())
        return; // not decoded yet (or missing): tried again at the next refresh
    c.imagesApplied = true;
    auto cellImage = [&skin] (int index)
    {
        const auto r = skin.cell (index);
        return r.isEmpty() ? juce::Image() : skin.stripImage().getClippedImage (r);
    };
    if (c.led != nullptr)
    {
        c.led->setImage (cellImage (c.currentFrame), juce::RectanglePlacement::stretchToFit);
        return;
    }
    juce::Image normal, pressed;
    // Four frames are pairs of normal and pressed, first for off, then for on: on uses frames 2
    // and 3.
    if (skin.strip.frames == 4)
    {
        normal = cellImage (2 * c.currentFrame);
        pressed = cellImage (2 * c.currentFrame + 1);
    }
    else if (c.isFootswitch)
    {
        // A two-state footswitch strip shows up and down rather than off and on, so the
        // parameter's state isn't visible on the switch itself.
        normal = cellImage (0);
        pressed = cellImage (1);
    }
    else
    {
        normal = pressed = cellImage (c.currentFrame);
    }
    // Hover looks the same as normal. The images stretch to the button, and with an alpha
    // threshold of 0 transparent pixels can be clicked too.
    c.button->setImages (false, true, false, normal, 1.0f, {}, normal, 1.0f, {}, pressed, 1.0f, {}, 0.0f);
}

const juce::Image& Device::baseImage()
{
    // Loaded and patched once; as long as the art is missing, the next call tries again.
    if (! baseReady && baseAsset.isNotEmpty())
    {
        const auto loaded = art (baseAsset);
        if (loaded.isValid())
        {
            baseReady = true;
            base = loaded;
            if (patchBase)
                patchPostRackBase (loaded);
        }
    }
    return base;
}

void Device::patchPostRackBase (const juce::Image& loaded)
{
    // The art kit shares its images: the patch goes onto a private copy. Panel units map onto the
    // image's pixels (the art is drawn at one pixel per unit, or a multiple).
    base = loaded.createCopy();
    // An image 1600 pixels wide for a page of 800 units gives a factor of 2.
    const float kx = pageW > 0.0f ? static_cast<float> (loaded.getWidth()) / pageW : 1.0f;
    const float ky = pageH > 0.0f ? static_cast<float> (loaded.getHeight()) / pageH : 1.0f;
    auto px = [&] (juce::Rectangle<int> r)
    {
        return juce::Rectangle<float> (static_cast<float> (r.getX()) * kx, static_cast<float> (r.getY()) * ky,
                                       static_cast<float> (r.getWidth()) * kx, static_cast<float> (r.getHeight()) * ky).toNearestInt();
    };
    // The source, the art 60 units to its left that will cover it, and the place it moves to, all
    // in image pixels.
    const auto R = px (patchArea), left = px (patchArea.translated (-60, 0)), moved = px (patchArea + patchMove);
    juce::Graphics g (base);
    g.drawImage (loaded, R.getX(), R.getY(), R.getWidth(), R.getHeight(), left.getX(), left.getY(), left.getWidth(), left.getHeight());
    // Reads from the untouched original, because the step before has already painted over this
    // spot in the copy.
    g.drawImage (loaded, moved.getX(), moved.getY(), moved.getWidth(), moved.getHeight(), R.getX(), R.getY(), R.getWidth(), R.getHeight());
}

// Returns true only when it has rebuilt the cache. False covers both a cache that already fits and
// a panel that can't be drawn yet, so paint() checks the image itself.
bool Device::prepareScaledBase()
{
    if (pageW <= 0.0f || pageH <= 0.0f || getWidth() <= 0 || getHeight() <= 0)
        return false;
    if (scaledBase.isValid() && scaledBase.getWidth() == getWidth() && scaledBase.getHeight() == getHeight())
        return false;
    const auto& b = baseImage();
    if (! b.isValid())
        return false;
    scaledBase = juce::Image (juce::Image::ARGB, getWidth(), getHeight(), true, juce::SoftwareImageType());
    juce::Graphics cache (scaledBase);
    cache.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    cache.addTransform (juce::AffineTransform::scale (static_cast<float> (getWidth()) / pageW, static_cast<float> (getHeight()) / pageH));
    cache.drawImage (b, { 0.0f, 0.0f, pageW, pageH });
    if (rangeLabel.isNotEmpty())
    {
        // Art from ten rows further down covers the printed range before the new text is drawn in
        // its place.
        cache.drawImage (b, 510, 688, 60, 12, 510, 698, 60, 12);
        cache.setColour (juce::Colour (0xffe1deda));
        cache.setFont (juce::Font (10.0f, juce::Font::bold));
        cache.drawText (rangeLabel, juce::Rectangle<int> (510, 688, 60, 12), juce::Justification::centred, true);
    }
    return true;
}

void Device::paint (juce::Graphics& g)
{
    if (pageW <= 0.0f || pageH <= 0.0f)
        return;
    // The panel art changes only with the size: resampled once per size, then blitted.
    prepareScaledBase();
    // If the base couldn't be loaded after a resize, the cache still has the old size; it is then
    // skipped rather than drawn wrongly.
    if (scaledBase.isValid() && scaledBase.getWidth() == getWidth() && scaledBase.getHeight() == getHeight())
        g.drawImageAt (scaledBase, 0, 0);

    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.addTransform (juce::AffineTransform::scale (static_cast<float> (getWidth()) / pageW, static_cast<float> (getHeight()) / pageH));
    drawShadows (g);
    if (isScreenPanel (name))
        drawScreens (g);
}

void Device::drawShadows (juce::Graphics& g)
{
    for (auto& cp : controls)
    {
        auto& c = *cp;
        if (c.shadowAsset.isEmpty())
            continue;
        if (! c.shadowImage.isValid())
            c.shadowImage = art (c.shadowAsset);
        if (! c.shadowImage.isValid())
            continue;
        auto destination = c.shadowBounds;
        if (c.slider != nullptr && c.skin != nullptr && c.skin->isLinearFader)
        {
            const float p = static_cast<float> (c.slider->valueToProportionOfLength (c.slider->getValue()));
            // The shadow's rectangle belongs to the cap at mid-travel, so p = 0.5 means no shift.
            // With bounds 100 high and capFraction 0.2, p = 1 moves it up by 40, the same way the
            // cap goes.
            destination.translate (0.0f, (1.0f - c.skin->capFraction) * (0.5f - p) * c.bounds.getHeight());
        }
        int cell = 0;
        // A footswitch's shadow follows the press, other shadows the frame shown. Sliders keep
        // currentFrame at -1, which becomes band 0.
        if (c.shadowFrames >= 2)
            cell = c.isFootswitch ? (c.button != nullptr && c.button->isDown() ? 1 : 0) : juce::jmax (0, c.currentFrame);
        cell = juce::jmin (cell, c.shadowFrames - 1);
        const auto band = verticalCell (c.shadowImage, c.shadowFrames, cell);
        if (band.isValid())
            g.drawImage (band, destination);
    }
}

void Device::resized()
{
    if (pageW <= 0.0f || pageH <= 0.0f)
        return;
    const float sx = static_cast<float> (getWidth()) / pageW, sy = static_cast<float> (getHeight()) / pageH;
    // Widgets get whole-pixel bounds from the adjusted page bounds, which for a fader include its
    // travel.
    for (auto& c : controls)
        if (auto* w = c->widget())
            w->setBounds (juce::roundToInt (c->bounds.getX() * sx), juce::roundToInt (c->bounds.getY() * sy),
                          juce::roundToInt (c->bounds.getWidth() * sx), juce::roundToInt (c->bounds.getHeight() * sy));
}

juce::Rectangle<int> Device::pedalShadowArea (juce::Rectangle<int> area) const
{
    if (pedalShadowAsset.isEmpty() || pageW <= 0.0f)
        return {};
    const auto place = shadowPlace (pedalShadowRect, area.getWidth(), pageW);
    const auto size = place.size();
    // Uses the same shadowPlace() and size as drawPedalShadow(), so this rectangle is exactly what
    // that method blits.
    return { area.getX() + place.origin.x, area.getY() + place.origin.y, size.x, size.y };
}

// Draws into the caller's graphics at the caller's area, since the shadow may reach beyond this
// component.
void Device::drawPedalShadow (juce::Graphics& g, juce::Rectangle<int> area)
{
    if (pedalShadowAsset.isEmpty() || pageW <= 0.0f)
        return;
    if (! pedalShadow.isValid())
        pedalShadow = art (pedalShadowAsset);
    if (! pedalShadow.isValid())
        return;
    // Its place inside the area depends on the area's size only: resampled once per size.
    const auto place = shadowPlace (pedalShadowRect, area.getWidth(), pageW);
    const auto origin = place.origin;
    if (! scaledPedalShadow.isValid() || scaledPedalShadowFor != juce::Point<int> (area.getWidth(), area.getHeight()))
    {
        // The fraction lost in rounding the origin is kept inside the cached image, so a
        // whole-pixel blit still puts the shadow at its exact position.
        const auto local = place.inArea - origin.toFloat();
        const auto size = place.size();
        scaledPedalShadow = juce::Image (juce::Image::ARGB, size.x, size.y, true, juce::SoftwareImageType());
        juce::Graphics cache (scaledPedalShadow);
        cache.drawImage (pedalShadow, local);
        scaledPedalShadowFor = { area.getWidth(), area.getHeight() };
    }
    g.drawImageAt (scaledPedalShadow, area.getX() + origin.x, area.getY() + origin.y);
}

juce::Slider* Device::sliderFor (const juce::String& parameterId) const
{
    for (const auto& c : controls)
        if (c->slider != nullptr && c->parameterId == parameterId)
            return c->slider.get();
    return nullptr;
}

juce::Button* Device::buttonFor (const juce::String& parameterId) const
{
    for (const auto& c : controls)
        if (c->button != nullptr && c->parameterId == parameterId)
            return c->button.get();
    return nullptr;
}

// Gives -1 for an unknown key and also for a slider, as refreshControls() sets frames for buttons
// and LEDs only.
int Device::frameOf (const juce::String& controlKey) const
{
    for (const auto& c : controls)
        if (c->key == controlKey)
            return c->currentFrame;
    return -1;
}

juce::Component* Device::widgetOf (const juce::String& controlKey) const
{
    for (const auto& c : controls)
        if (c->key == controlKey)
            return c->widget();
    return nullptr;
}

// In page units, after the post rack's moves and the faders' added travel, so it can differ from
// the description; empty for an unknown key.
juce::Rectangle<float> Device::controlBounds (const juce::String& controlKey) const
{
    for (const auto& c : controls)
        if (c->key == controlKey)
            return c->bounds;
    return {};
}
} // namespace QarnRevision
