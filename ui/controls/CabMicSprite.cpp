/*
 * Shows a microphone picture in front of the speaker and lets the user drag it to change its
 * position and distance parameters. update reads the parameters and turns them into bounds, a
 * scale and an offset within the bounds; paint and hitTest depend on these results, so nothing is
 * drawn or hit before the first placement. A drag runs the same geometry backwards, writes the
 * parameters inside a host gesture and calls update at once. The pictures and their shadows live
 * in one library shared by the sprites and loaded on first need.
 */
#include "ui/controls/CabMicSprite.h"

#include "ui/controls/RevisionAssets.h"
#include "ui/editor/CheckedJson.h"

#include <cmath>
#include <mutex>

namespace QarnRevision
{
namespace
{
// The index is the type parameter's value, and the names also form the picture file names and the
// keys in the JSON, so order and spelling both matter.
const char* const models[6] = { "SM57", "MD421", "R121", "M160", "U87", "KM84" };
const char* const poseNames[3] = { "Straight", "45L", "45R" };
const float anchors[3][2][2] = { { { 881.111f, 550.895f }, { 1324.506f, 550.792f } },
                                 { { 881.153f, 550.950f }, { 1324.597f, 550.872f } },
                                 { { 881.135f, 550.926f }, { 1324.526f, 550.792f } } };

// RGB pixels carry no alpha and count as solid; the other two formats are read directly from the
// pixel data.
juce::uint8 alphaAt (const juce::Image::BitmapData& d, juce::Image::PixelFormat format, int x, int y)
{
    if (format == juce::Image::RGB)
        return 255;
    const auto* p = d.getPixelPointer (x, y);
    return format == juce::Image::SingleChannel ? p[0] : reinterpret_cast<const juce::PixelARGB*> (p)->getAlpha();
}
} // namespace

const char* CabMicSprite::modelName (int t) noexcept { return models[juce::jlimit (0, 5, t)]; }
const char* CabMicSprite::poseName (int p) noexcept { return poseNames[juce::jlimit (0, 2, p)]; }

juce::Point<float> CabMicSprite::speakerAnchor (int cabinet, int mic) noexcept
{
    const auto& a = anchors[juce::jlimit (1, 3, cabinet) - 1][juce::jlimit (0, 1, mic)];
    return { a[0], a[1] };
}

// Maps distance 0 to 100 onto a downward shift in frame units: 0.6 per step up to 50, then only
// 0.12, so 50 gives 30, 80 gives 33.6 and 100 gives 36. The two pieces meet at 30, which keeps the
// movement free of jumps.
float CabMicSprite::distanceOffset (float distance) noexcept
{
    const float w = juce::jlimit (0.0f, 100.0f, distance);
    return w <= 50.0f ? 0.6f * w : 30.0f + 0.12f * (w - 50.0f);
}

// The inverse of distanceOffset: 33.6 gives 3.6 / 0.12 + 50 = 80. Offsets below 0 or above 36 end
// at 0 or 100. Change both functions together, or a drag would jump at its first move.
float CabMicSprite::distanceForOffset (float e) noexcept
{
    return juce::jlimit (0.0f, 100.0f, e > 30.0f ? (e - 30.0f) / 0.12f + 50.0f : e / 0.6f);
}

// Derives an outline and two shadows from the sprite once, so that paint only has to draw finished
// images. They have a 16-pixel margin on each side, which holds the 2-pixel outline plus a blur of
// 12, or a blur of 7 with an offset of 5. An empty sprite leaves the three images invalid, and
// paint skips them.
void CabMicSprite::PoseLibrary::prepareShadows (CabMicSpritePose& p)
{
    const int w = p.sprite.getWidth(), h = p.sprite.getHeight();
    if (w <= 0 || h <= 0)
        return;
    p.outline = juce::Image (juce::Image::ARGB, w + 32, h + 32, true, juce::SoftwareImageType());
    {
        const juce::Image::BitmapData src (p.sprite, juce::Image::BitmapData::readOnly);
        juce::Image::BitmapData dst (p.outline, juce::Image::BitmapData::writeOnly);
        const auto format = p.sprite.getFormat();
        // Sprite pixel (0, 0) lies at (16, 16) in the outline, so the loops cover the sprite and 2
        // pixels around it.
        for (int y = 14; y < h + 18; ++y)
            for (int x = 14; x < w + 18; ++x)
            {
                const int sx = x - 16, sy = y - 16;
                juce::uint8 best = 0;
                for (int j = -2; j <= 2; ++j)
                    for (int i = -2; i <= 2; ++i)
                    {
                        const int px = sx + i, py = sy + j;
                        // The squared distance test makes the brush a disc of radius 2. Taking the
                        // highest alpha under it widens the shape while keeping soft edges soft.
                        if (i * i + j * j <= 4 && px >= 0 && py >= 0 && px < w && py < h)
                            best = std::max (best, alphaAt (src, format, px, py));
                    }
                if (best > 0)
                    dst.setPixelColour (x, y, juce::Colours::black.withAlpha (best));
            }
    }
    auto shadow = [&p] (float alpha, int radius, juce::Point<int> offset)
    {
        juce::Image image (juce::Image::ARGB, p.outline.getWidth(), p.outline.getHeight(), true, juce::SoftwareImageType());
        juce::Graphics g (image);
        juce::DropShadow (juce::Colours::black.withAlpha (alpha), radius, offset).drawForImage (g, p.outline);
        return image;
    };
    p.nearShadow = shadow (0.7f, 7, { 3, 5 });
    // Has no offset of its own because paint moves it with the distance.
    p.farShadow = shadow (0.85f, 12, { 0, 0 });
}

void CabMicSprite::PoseLibrary::load()
{
    poses = {};
    rasterScale = 1.0f;
    const juce::String source ("microphones/anchors.json");
    const auto& bytes = loadRevisionAsset (source);
    const auto json = korvex::json::parse (bytes, source);
    const auto raster = json.getProperty ("raster_scale", {});
    // Other JSON types, such as a string or a missing entry, keep the scale at 1.
    if (raster.isDouble() || raster.isInt() || raster.isInt64())
    {
        const auto v = static_cast<float> (static_cast<double> (raster));
        rasterScale = std::isfinite (v) && v > 0.0f ? v : 1.0f; // a scale of 0 would place the sprite at infinity
    }
    const auto sprites = json.getProperty ("sprites", {});
    for (int t = 0; t < 6; ++t)
        for (int q = 0; q < 3; ++q)
        {
            auto& p = poses[static_cast<size_t> (t)][static_cast<size_t> (q)];
            const juce::String name = juce::String (models[t]) + "_" + poseNames[q];
            auto image = loadRevisionImage ("microphones/" + name + ".png");
            // Conversion to ARGB gives the later alpha tests one known format; a picture that did
            // not load stays an invalid image.
            p.sprite = image.isValid() ? image.convertedToFormat (juce::Image::ARGB) : juce::Image();
            const auto pickup = sprites.getProperty (juce::Identifier (name), {}).getProperty ("pickup_in_1x_px", {});
            const auto what = source + " " + name;
            p.pickupX = korvex::json::floatAt (pickup, 0, 0.5f * static_cast<float> (p.sprite.getWidth()), what);
            p.pickupY = korvex::json::floatAt (pickup, 1, 0.5f * static_cast<float> (p.sprite.getHeight()), what);
            prepareShadows (p);
        }
}

// The weak pointer lets the pictures go when the last sprite using them is gone, and a later call
// loads them again. The lock is held during loading so that two callers cannot both load, and the
// library is published only once load has returned.
std::shared_ptr<CabMicSprite::PoseLibrary> CabMicSprite::PoseLibrary::shared()
{
    static juce::SpinLock lock;
    static std::weak_ptr<PoseLibrary> current;
    const juce::SpinLock::ScopedLockType hold (lock);
    if (auto live = current.lock())
        return live;
    auto library = std::make_shared<PoseLibrary>();
    library->load();
    current = library;
    return library;
}

const CabMicSprite::PoseLibrary& CabMicSprite::lib() const
{
    if (poses == nullptr)
        poses = PoseLibrary::shared();
    return *poses;
}

CabMicSprite::CabMicSprite (juce::AudioProcessorValueTreeState& s, int mic)
    : state (s), micIndex (juce::jlimit (0, 1, mic))
{
    positionParameter = dynamic_cast<juce::RangedAudioParameter*> (state.getParameter (micIndex == 0 ? "cabMic1Position" : "cabMic2Position"));
    distanceParameter = dynamic_cast<juce::RangedAudioParameter*> (state.getParameter (micIndex == 0 ? "cabMic1Distance" : "cabMic2Distance"));
    setTooltip ("Drag left/right for Cap / Edge. Drag down to move away from the cabinet; up to move closer.");
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
}

// Closes an open gesture so the host is not left waiting for its end.
CabMicSprite::~CabMicSprite()
{
    endDrag();
}

// The index picks type, distance, position or off-axis, in that order, and the result is the plain
// value.
float CabMicSprite::parameterValue (int k) const
{
    static const char* const ids[2][4] = { { "cabMic1Type", "cabMic1Distance", "cabMic1Position", "cabMic1OffAxis" },
                                           { "cabMic2Type", "cabMic2Distance", "cabMic2Position", "cabMic2OffAxis" } };
    const auto* v = state.getRawParameterValue (ids[micIndex][juce::jlimit (0, 3, k)]);
    return v != nullptr ? v->load() : 0.0f;
}

// May be called at any time: the flag makes sure that one begin is answered by one end.
void CabMicSprite::endDrag()
{
    if (! dragging)
        return;
    dragging = false;
    for (auto* p : { positionParameter, distanceParameter })
        if (p != nullptr)
            p->endChangeGesture();
}

// Gives the pickup in the parent's coordinates. Adding ox and oy restores the fraction that was
// lost when the bounds were rounded to whole pixels.
juce::Point<float> CabMicSprite::pickupPoint() const noexcept
{
    const auto& p = lib().poses[static_cast<size_t> (type)][static_cast<size_t> (pose)];
    return { static_cast<float> (getX()) + ox + unit * p.pickupX, static_cast<float> (getY()) + oy + unit * p.pickupY };
}

// Compares the parameters with the last placement and moves the sprite only if something differs;
// returns whether anything changed. A hidden sprite keeps its old placement values, so changes
// made meanwhile are noticed when it shows again.
bool CabMicSprite::update (float S, bool pageShown, bool cabActive)
{
    const int t = juce::jlimit (0, 5, static_cast<int> (std::lround (parameterValue (0))));
    // Off-axis turns microphone 1 to pose 45L and microphone 2 to 45R.
    const int q = parameterValue (3) <= 0.5f ? 0 : micIndex == 0 ? 1 : 2;
    const float position = parameterValue (2), distance = parameterValue (1);
    const auto* enabled = state.getRawParameterValue (micIndex == 0 ? "cabMic1Enabled" : "cabMic2Enabled");
    const bool micOn = enabled != nullptr && enabled->load() > 0.5f;
    // A drag cannot go on once the sprite is hidden or its microphone is off, so its gesture is
    // closed first.
    if (! (pageShown && cabActive && micOn))
        endDrag();
    // A microphone that is switched off stays visible but disabled; paint then draws it faded.
    const bool shown = pageShown && cabActive, usable = micOn && cabActive;
    const auto* choice = state.getRawParameterValue ("irChoice");
    const int cabinet = juce::jlimit (1, 3, choice != nullptr ? static_cast<int> (std::lround (choice->load())) : 1);

    const bool needsPlacement = ! placement.placed || S != scale || t != type || q != pose || position != placement.position
                                || distance != placement.distance || cabinet != placement.cabinet
                                || canvasOffset != placedOffset;
    const bool changed = shown != isVisible() || usable != isEnabled();
    if (! shown)
    {
        // Placed (and its pictures loaded) when it shows.
        setVisible (false);
        setEnabled (usable);
        return changed;
    }
    if (! needsPlacement && ! changed)
        return false;
    setVisible (shown);
    setEnabled (usable);
    if (needsPlacement)
    {
        scale = S;
        type = t;
        pose = q;
        placement.position = position;
        placement.distance = distance;
        // Screen pixels per sprite pixel. Dividing by the raster scale keeps the size on screen
        // the same for pictures stored at a higher resolution.
        unit = S * 0.75f / lib().rasterScale;
        const auto anchor = speakerAnchor (cabinet, micIndex);
        const float d = distanceOffset (distance), o = micIndex == 0 ? -1.0f : 1.0f;
        placedOffset = canvasOffset;
        // Position 1 puts the pickup on the anchor and 0 puts it 145 units outwards, left for
        // microphone 1 and right for 2. Microphone 1 on cabinet 1 at position 0.5 and scale 1,
        // without a canvas offset, lands at 881.111 - 72.5 = 808.611.
        float px = canvasOffset.x + S * (anchor.x + o * 145.0f * (1.0f - position));
        if (q != 0)
            px += S * o * 10.0f;
        const float py = canvasOffset.y + S * (anchor.y + d);
        const auto& p = lib().poses[static_cast<size_t> (t)][static_cast<size_t> (q)];
        const float sx = px - unit * p.pickupX, sy = py - unit * p.pickupY, pad = 16.0f * unit;
        // The padding covers the margin of the shadow images, and the extra 12 by 20 units hold
        // the far shadow at full distance. If paint moves the shadow further, these must grow too,
        // or it is cut off.
        const float w = juce::jmax (0.0f, static_cast<float> (p.sprite.getWidth()) * unit + 2.0f * pad + 12.0f * S);
        const float h = juce::jmax (0.0f, static_cast<float> (p.sprite.getHeight()) * unit + 2.0f * pad + 20.0f * S);
        const auto bounds = juce::Rectangle<float> (sx - pad, sy - pad, w, h).getSmallestIntegerContainer();
        setBounds (bounds);
        placement.cabinet = cabinet;
        placement.placed = true;
        // The bounds are whole pixels, so the remaining fraction is kept here and the sprite moves
        // smoothly during a slow drag.
        ox = sx - static_cast<float> (bounds.getX());
        oy = sy - static_cast<float> (bounds.getY());
    }
    repaint();
    return true;
}

void CabMicSprite::paint (juce::Graphics& g)
{
    const auto& p = lib().poses[static_cast<size_t> (type)][static_cast<size_t> (pose)];
    if (unit <= 0.0f || ! p.sprite.isValid())
        return;
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    const auto transform = juce::AffineTransform::scale (unit).translated (ox, oy);
    const bool usable = isEnabled();
    const float f = juce::jlimit (0.0f, 1.0f, placement.distance * 0.01f);
    if (f > 0.0f && p.farShadow.isValid())
    {
        // Turns frame units into sprite pixels, because the translation below is applied before
        // the scaling. At distance 50 the shadow moves by 6 and 10 frame units and has an opacity
        // of 0.15.
        const float hs = scale / unit;
        g.setOpacity (usable ? f * 0.3f : f * 0.081f);
        g.drawImageTransformed (p.farShadow, juce::AffineTransform::translation (12.0f * f * hs - 16.0f, 20.0f * f * hs - 16.0f).followedBy (transform));
    }
    g.setOpacity (usable ? 1.0f : 0.27f);
    const auto shadowAt = juce::AffineTransform::translation (-16.0f, -16.0f).followedBy (transform);
    if (p.nearShadow.isValid())
        g.drawImageTransformed (p.nearShadow, shadowAt);
    if (p.outline.isValid())
        g.drawImageTransformed (p.outline, shadowAt);
    g.drawImageTransformed (p.sprite, transform);
}

// Only the visible microphone takes the mouse; clicks on its shadow or nearly transparent edge go
// to what lies beneath. The point is taken back through paint's transform: with ox = 12 and unit =
// 0.75, x = 30 is sprite column 24.
bool CabMicSprite::hitTest (int x, int y)
{
    if (! isEnabled() || unit <= 0.0f)
        return false;
    const auto& p = lib().poses[static_cast<size_t> (type)][static_cast<size_t> (pose)];
    // floor sends points just left of the sprite to -1; a plain cast would round them to column 0.
    const int ix = static_cast<int> (std::floor ((static_cast<float> (x) - ox) / unit));
    const int iy = static_cast<int> (std::floor ((static_cast<float> (y) - oy) / unit));
    if (! p.sprite.isValid() || ix < 0 || iy < 0 || ix >= p.sprite.getWidth() || iy >= p.sprite.getHeight())
        return false;
    return p.sprite.getPixelAt (ix, iy).getAlpha() > 12;
}

void CabMicSprite::mouseDown (const juce::MouseEvent& e)
{
    if (! isEnabled() || ! e.mods.isLeftButtonDown())
        return;
    // Ends a drag that is still open, so gestures do not nest.
    endDrag();
    // Screen coordinates are needed because the component itself moves under the mouse during the
    // drag.
    dragStart = e.getScreenPosition();
    dragPosition = parameterValue (2);
    dragDistance = parameterValue (1);
    dragScale = scale;
    for (auto* p : { positionParameter, distanceParameter })
        if (p != nullptr)
            p->beginChangeGesture();
    dragging = true;
}

void CabMicSprite::mouseDrag (const juce::MouseEvent& e)
{
    if (dragging)
        dragTo (e.getScreenPosition());
}

void CabMicSprite::mouseUp (const juce::MouseEvent&)
{
    endDrag();
}

// Takes a plain value and snaps it to a step the parameter allows before normalising it for the
// host.
void CabMicSprite::setParameter (juce::RangedAudioParameter* p, float plain)
{
    if (p == nullptr)
        return;
    const auto& range = p->getNormalisableRange();
    p->setValueNotifyingHost (p->convertTo0to1 (range.snapToLegalValue (plain)));
}

// Works from the values at the press, not from the previous move, so rounding does not add up. At
// scale 1, 29 pixels to the right change position by 29 / 145 = 0.2, upwards for microphone 1 and
// downwards for 2. Starting at distance 50, 3 pixels down give an offset of 33 and thus distance
// 75.
void CabMicSprite::dragTo (juce::Point<int> screen)
{
    const auto delta = screen - dragStart;
    const float k = dragScale > 0.0f ? 1.0f / dragScale : 1.0f;
    const float dx = static_cast<float> (delta.x) * k * (micIndex == 0 ? 1.0f : -1.0f);
    setParameter (positionParameter, juce::jlimit (0.0f, 1.0f, dragPosition + dx / 145.0f));
    setParameter (distanceParameter, distanceForOffset (distanceOffset (dragDistance) + static_cast<float> (delta.y) * k));
    // Moves the sprite immediately instead of waiting for the owner's next update.
    update (scale, true, true);
}
} // namespace QarnRevision
