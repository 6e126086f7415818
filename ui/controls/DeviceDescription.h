#pragma once

#include <JuceHeader.h>

#include <vector>

// What a skinned panel reads of its "device.json": checked values only, so malformed or hostile text
// gives a panel without the broken parts, never a crash. Rectangles are in panel units.
namespace QarnRevision
{
struct StripDescription
{
    juce::String asset;
    int frames = 1;  // at least 1
    int columns = 1; // at least 1
};

struct ControlDescription
{
    juce::String key, kind;
    juce::String parameterId;     // "parameter_id", else "suggested_parameter_id"
    juce::String modeParameterId; // "mode_parameter_id"
    bool isLevelLed = false;      // the binding has "threshold_db"
    int threshold = -1;
    int modeLowFrame = 1, modeHighFrame = 2;
    juce::Rectangle<float> bounds;
    StripDescription strip; // from "momentary_asset" when present
    juce::String shadowAsset;
    juce::Rectangle<float> shadowBounds;
    int shadowFrames = 1;
    bool invert = false;
    float travel = 0.0f;
    bool hasHitBounds = false;
    juce::Rectangle<float> hitBounds;
    // "represented_frequency_range_hz": exactly two numbers, else empty.
    juce::Array<double> representedRange;
    bool hasRepresentedRange = false;
};

struct DeviceDescription
{
    bool parsed = false; // false: missing or not a JSON object
    juce::String base;
    juce::Rectangle<int> pageBounds; // rounded; 0 x 0 when absent
    juce::String pedalShadowAsset;
    juce::Rectangle<float> pedalShadowBounds;
    std::vector<juce::Rectangle<float>> screens;
    std::vector<ControlDescription> controls; // in file order

    const ControlDescription* find (const juce::String& key) const;

    // `source` names the text in the log lines of what was malformed.
    static DeviceDescription parse (const juce::String& text, const juce::String& source);
    static DeviceDescription parse (const juce::MemoryBlock& bytes, const juce::String& source);
};

// Cell `index` of a strip of `frames` cells in `columns` columns, read row by row, for an image of
// that size (integer divisions); empty when the image is empty.
juce::Rectangle<int> stripCell (int imageWidth, int imageHeight, int frames, int columns, int index);
} // namespace QarnRevision
