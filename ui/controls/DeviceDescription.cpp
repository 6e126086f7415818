/*
 * Turns the JSON text of a device into plain structs and works out where a frame lies in a strip
 * image. Both parse overloads end in the one taking a string, which reads the page, shadow and
 * screens itself and hands each control object to readControl. Every value passes through small
 * helpers that check its type and clamp its range, so a wrong entry falls back to a default while
 * the rest is still read.
 */
#include "ui/controls/DeviceDescription.h"

#include "ui/editor/CheckedJson.h"

#include <cmath>

namespace QarnRevision
{
namespace
{
// Beyond any canvas: keeps later rounding and scaling finite.
constexpr float coordinateLimit = 100000.0f;
// Also keeps the sum of frames and columns in stripCell far from integer overflow for values read
// here.
constexpr int frameLimit = 65536;

// Gives a void value when the object is not an object or lacks the key, so calls can be nested
// without checks in between. The result refers into the parsed tree and must not outlive it.
const juce::var& property (const juce::var& object, const char* key)
{
    static const juce::var none;
    if (auto* o = object.getDynamicObject())
        if (const auto* v = o->getProperties().getVarPointer (key))
            return *v;
    return none;
}

// Tells a key that is present with a useless value from one that is absent, which property alone
// cannot do for a null.
bool has (const juce::var& object, const char* key)
{
    auto* o = object.getDynamicObject();
    return o != nullptr && o->hasProperty (key);
}

// Numbers, booleans and objects give an empty string instead of being converted.
juce::String text (const juce::var& value)
{
    return value.isString() ? value.toString() : juce::String();
}

// [x, y, w, h] of numbers; anything else is absent (logged). Width and height below 0 count as 0.
bool readRect (const juce::var& value, juce::Rectangle<float>& out, const juce::String& what)
{
    // An absent rectangle is normal and returns without a log line; out keeps what it held, here
    // and on the malformed path below.
    if (value.isVoid())
        return false;
    const auto* array = value.getArray();
    if (array == nullptr || array->size() < 4)
    {
        korvex::json::at (value, 3, what); // logs what is wrong
        return false;
    }
    float v[4];
    for (int i = 0; i < 4; ++i)
        v[i] = juce::jlimit (-coordinateLimit, coordinateLimit, korvex::json::toFloat (array->getReference (i), 0.0f));
    out = { v[0], v[1], juce::jmax (0.0f, v[2]), juce::jmax (0.0f, v[3]) };
    return true;
}

// The fallback is clamped as well, so 0 and negative counts become 1 and later divisions have a
// divisor.
int count (const juce::var& value, int fallback)
{
    return juce::jlimit (1, frameLimit, korvex::json::toInt (value, fallback));
}

void readStrip (const juce::var& object, StripDescription& strip)
{
    strip.asset = text (property (object, "asset"));
    strip.frames = count (property (object, "frames"), 0);
    strip.columns = count (property (object, "columns"), 1);
}

ControlDescription readControl (const juce::String& key, const juce::var& c, const juce::String& source)
{
    ControlDescription d;
    d.key = key;
    // Only a missing "kind" means a toggle; one that is present but not a string leaves the kind
    // empty.
    d.kind = has (c, "kind") ? text (property (c, "kind")) : juce::String ("toggle");
    const auto what = source + " control \"" + key + "\"";

    const auto& binding = property (c, "binding");
    // A present "parameter_id" wins even when it is not a string: the id is then empty and the
    // suggested one is not tried.
    d.parameterId = has (binding, "parameter_id") ? text (property (binding, "parameter_id")) : text (property (binding, "suggested_parameter_id"));
    if (has (binding, "threshold_db"))
    {
        d.isLevelLed = true;
        d.threshold = korvex::json::toInt (property (binding, "threshold_db"), -1);
    }
    d.modeParameterId = text (property (binding, "mode_parameter_id"));
    // The two frames are taken by position, not by key name: the first entry is the low mode, the
    // second the high one. With fewer than two entries the defaults 1 and 2 stay.
    if (auto* states = property (binding, "states_by_mode").getDynamicObject(); states != nullptr && states->getProperties().size() >= 2)
    {
        d.modeLowFrame = juce::jlimit (-1, frameLimit, korvex::json::toInt (states->getProperties().getValueAt (0), 1));
        d.modeHighFrame = juce::jlimit (-1, frameLimit, korvex::json::toInt (states->getProperties().getValueAt (1), 2));
    }

    readRect (property (c, "bounds"), d.bounds, what + " bounds");
    const auto& momentary = property (c, "momentary_asset");
    // Without a "momentary_asset" object, the asset, frames and columns are read from the control
    // itself.
    readStrip (momentary.getDynamicObject() != nullptr ? momentary : c, d.strip);

    const auto& shadow = property (c, "shadow");
    if (shadow.getDynamicObject() != nullptr)
    {
        d.shadowAsset = text (property (shadow, "asset"));
        readRect (property (shadow, "bounds"), d.shadowBounds, what + " shadow bounds");
        d.shadowFrames = count (property (shadow, "frames"), 1);
    }
    // Only a real JSON boolean inverts; 1 or "true" does not.
    d.invert = property (c, "invert").isBool() && static_cast<bool> (property (c, "invert"));
    d.travel = juce::jlimit (0.0f, coordinateLimit, korvex::json::toFloat (property (c, "travel"), 0.0f));
    d.hasHitBounds = readRect (property (c, "hit_bounds"), d.hitBounds, what + " hit_bounds");

    if (has (c, "represented_frequency_range_hz"))
    {
        // Set before the numbers are checked, so a malformed range such as [80, "x"] leaves this
        // true with an empty list, distinct from a control without the key.
        d.hasRepresentedRange = true;
        const auto* range = property (c, "represented_frequency_range_hz").getArray();
        if (range != nullptr && range->size() == 2)
            for (const auto& v : *range)
                if (v.isInt() || v.isInt64() || v.isDouble())
                    d.representedRange.add (static_cast<double> (v));
        if (d.representedRange.size() != 2)
            d.representedRange.clear();
    }
    return d;
}
} // namespace

// Returns the first match in a linear search, or null. The pointer is into the vector, so it is
// valid only while this description lives and its controls are not changed.
const ControlDescription* DeviceDescription::find (const juce::String& key) const
{
    for (const auto& c : controls)
        if (c.key == key)
            return &c;
    return nullptr;
}

DeviceDescription DeviceDescription::parse (const juce::MemoryBlock& bytes, const juce::String& source)
{
    // The length is passed along, so the block needs no terminating zero.
    return parse (juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), static_cast<int> (bytes.getSize())), source);
}

DeviceDescription DeviceDescription::parse (const juce::String& json, const juce::String& source)
{
    DeviceDescription d;
    const auto root = korvex::json::parse (json, source);
    if (root.getDynamicObject() == nullptr)
    {
        if (! root.isVoid())
            korvex::json::member (root, "controls", source + " (not an object)");
        return d;
    }
    d.parsed = true;
    d.base = text (property (root, "base"));

    juce::Rectangle<float> page;
    // The four values are rounded one by one; the coordinate limit keeps them within an int.
    if (readRect (property (root, "page_bounds"), page, source + " page_bounds"))
        d.pageBounds = { juce::roundToInt (page.getX()), juce::roundToInt (page.getY()), juce::roundToInt (page.getWidth()), juce::roundToInt (page.getHeight()) };

    const auto& shadow = property (root, "pedalShadow");
    if (shadow.getDynamicObject() != nullptr)
    {
        d.pedalShadowAsset = text (property (shadow, "asset"));
        readRect (property (shadow, "bounds"), d.pedalShadowBounds, source + " pedalShadow bounds");
    }

    if (const auto* screens = property (root, "screens").getArray())
        for (int i = 0; i < screens->size(); ++i)
        {
            juce::Rectangle<float> r;
            readRect (property (screens->getReference (i), "rect"), r, source + " screen " + juce::String (i));
            // A screen with a bad "rect" is still added, as an empty rectangle, so the later
            // screens keep their index.
            d.screens.push_back (r);
        }

    if (auto* controls = property (root, "controls").getDynamicObject())
        for (const auto& entry : controls->getProperties())
            if (entry.value.getDynamicObject() != nullptr)
                d.controls.push_back (readControl (entry.name.toString(), entry.value, source));
    // Entries of "controls" that are not objects have been skipped, so the list can be shorter
    // than the JSON one.
    return d;
}

juce::Rectangle<int> stripCell (int imageWidth, int imageHeight, int frames, int columns, int index)
{
    frames = juce::jmax (1, frames);
    columns = juce::jmax (1, columns);
    // Rounds up so a partly filled last row counts: 7 frames in 3 columns make 3 rows. A 300 x 200
    // image then has cells of 100 x 66, and index 5 lies at (200, 66).
    const int rows = (frames + columns - 1) / columns;
    const int w = imageWidth / columns, h = imageHeight / rows;
    if (w <= 0 || h <= 0)
        return {};
    // An index past either end shows the nearest frame; in the example above, 9 becomes 6, at (0,
    // 132).
    index = juce::jlimit (0, frames - 1, index);
    return { (index % columns) * w, (index / columns) * h, w, h };
}
} // namespace QarnRevision
