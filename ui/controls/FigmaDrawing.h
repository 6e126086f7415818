#pragma once

#include <JuceHeader.h>

// The design kit's drawing recipes. Each draws at the size the caller gives and scales its geometry
// from the size the artwork was designed at. Message thread.
namespace QarnFigma
{
// Opaque white with its alpha byte round(255 a), 0 at or below 0 and 255 at or above 1.
juce::Colour whiteAt (float alpha);
juce::Colour withAlphaOf (juce::Colour colour, float alpha);

// The kit's text face: "Arial" where it is installed, else its metric twin, else the default sans.
const juce::String& figmaTypefaceName();
// Height size x 1.117 x scale; the letter spacing (design units) as a kerning factor of that height.
juce::Font makeFigmaFont (float size, int styleFlags, float letterSpacing, float scale);
// One line at pixel position (x, y): left-aligned, or centred on x; vertically centred in its line box.
void drawFigmaText (juce::Graphics&, const juce::String& text, float x, float y, float size, int styleFlags,
                    float letterSpacing, juce::Colour colour, bool centred, float scale);

// The 176 x 176 switch pictures, made once per process.
juce::Image getToggleImage (bool on);

// A design-kit knob: ring (65, 99 or 149), pointer from -120 to +120 degrees and the value text.
void drawKnobRing (juce::Graphics&, juce::Rectangle<float> area, float proportion, int ringSize, int valueFormat,
                   double value, float opacity);
// The knob's text: 0 none, 1 "x.x dB", 2 a whole number, 3 "x.x" or "-inf" at -60 and below, else a percentage.
juce::String knobRingText (int valueFormat, double value, float proportion);

// A page selector's face: 0 pedal, 1 amp, 2 cabinet, 3 effects, 4 (and any other) post, 5 tuner, 6 MIDI.
void drawPageIcon (juce::Graphics&, juce::Rectangle<float> area, int icon, const juce::String& caption, bool framed,
                   bool selected, bool dimmed, bool highlighted, bool down);

void drawOutlineGlow (juce::Graphics&, juce::Rectangle<float> area, float alpha, float scale);
// A blurred copy: halved up to four times (not below 8 pixels), then doubled twice.
juce::Image makeFrostedBackdrop (const juce::Image&);
void drawGlassPanel (juce::Graphics&, juce::Rectangle<float> area, float scale, const juce::Image& backdrop,
                     juce::Rectangle<float> backdropArea, bool withShadow);

// The five-pointed star stretched into an area.
juce::Path favouriteStarPath (juce::Rectangle<float> area);
void drawFavouriteStar (juce::Graphics&, juce::Rectangle<float> area, bool filled, float opacity);
} // namespace QarnFigma
