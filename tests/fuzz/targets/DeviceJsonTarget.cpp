/*
 * Feeds arbitrary text to the device description parser and checks the counts and sizes of the
 * controls it returns. The same description then builds two panels, one after the other, each of
 * which is sized, refreshed and painted into a small off-screen image. One processor and one
 * checkerboard image serve all inputs, so only the description and the panels are made anew.
 */
#include "FuzzTarget.h"

#include "processor/PluginProcessor.h"
#include "ui/controls/RevisionDevice.h"

#include <cmath>

namespace
{
// A panel's "device.json": the reader, a panel built from what it read (every control bound to the
// real parameter tree, every image a small strip), refreshed, laid out and painted.
class DeviceJsonTarget : public korvex::fuzz::Target
{
public:
    DeviceJsonTarget()
    {
        strip = juce::Image (juce::Image::ARGB, 28, 56, true);
        juce::Graphics g (strip);
        g.fillCheckerBoard (strip.getBounds().toFloat(), 4.0f, 4.0f, juce::Colours::red, juce::Colours::blue);
    }

    void run (const std::uint8_t* data, size_t size) override
    {
        const auto* text = reinterpret_cast<const char*> (data);
        // The bytes carry no terminating zero, so the size goes along with the pointer in both
        // calls. Input that is not valid UTF-8 ends here, before a string is made from it.
        if (! juce::CharPointer_UTF8::isValidString (text, static_cast<int> (size)))
            return;
        const auto json = juce::String::fromUTF8 (text, static_cast<int> (size));
        const auto description = QarnRevision::DeviceDescription::parse (json, "fuzz");
        for (const auto& c : description.controls)
            if (c.strip.frames < 1 || c.strip.columns < 1 || c.shadowFrames < 1 || ! std::isfinite (c.travel)
                || c.bounds.getWidth() < 0.0f || c.bounds.getHeight() < 0.0f)
                korvex::fuzz::fail ("a control read with counts below 1 or a negative size");

        // Panels by the names that change what is built: the post rack's patch, the screens.
        for (const auto* name : { "Post_Rack", "Delay" })
        {
            // The image callback returns the same strip whatever name it is asked for, so no image
            // files are needed. The panel is handed the parameter tree and the address of
            // gainReduction; both are members and outlive it, since it is destroyed at the end of
            // each pass.
            QarnRevision::Device device (processor.apvts, name, description, {}, nullptr, &gainReduction,
                                         [this] (const juce::String&) { return strip; });
            if (device.numControls() > static_cast<int> (description.controls.size()))
                korvex::fuzz::fail ("more widgets than controls");
            const float pw = device.pageWidth(), ph = device.pageHeight();
            // Shrinks large pages so the longer side becomes 64 pixels, and never enlarges: 640 x
            // 320 gives k = 0.1 and a 64 x 32 panel, while 30 x 20 keeps k = 1. A page with a zero
            // side also keeps k = 1, and the jmax below lifts that side to one pixel, so the
            // canvas is never empty.
            const float k = pw > 0.0f && ph > 0.0f ? juce::jmin (1.0f, 64.0f / juce::jmax (pw, ph)) : 1.0f;
            device.setSize (juce::jmax (1, juce::roundToInt (pw * k)), juce::jmax (1, juce::roundToInt (ph * k)));
            device.refreshControls();
            juce::Image canvas (juce::Image::ARGB, device.getWidth(), device.getHeight(), true, juce::SoftwareImageType());
            juce::Graphics g (canvas);
            device.paintEntireComponent (g, true);
            device.drawPedalShadow (g, device.getLocalBounds());
        }
    }

private:
    KorvexAudioProcessor processor;
    std::atomic<float> gainReduction { 6.0f };
    juce::Image strip;
};
} // namespace

// Names keep their JSON quotes, so each token can go in as a complete string. 1e308 fits a double
// but not a float, whose limit is about 3.4e38, which exercises the finite check on travel.
KORVEX_FUZZ_TARGET (deviceJson, { "device_json", [] { return std::make_unique<DeviceJsonTarget>(); },
                                  { "{", "}", "[", "]", ",", ":", "\"controls\"", "\"page_bounds\"", "\"screens\"", "\"rect\"", "\"base\"",
                                    "\"pedalShadow\"", "\"kind\"", "\"knob\"", "\"linear_fader\"", "\"led\"", "\"footswitch\"", "\"rocker\"",
                                    "\"binding\"", "\"parameter_id\"", "\"suggested_parameter_id\"", "\"threshold_db\"", "\"mode_parameter_id\"",
                                    "\"states_by_mode\"", "\"bounds\"", "\"asset\"", "\"frames\"", "\"columns\"", "\"momentary_asset\"",
                                    "\"shadow\"", "\"invert\"", "\"travel\"", "\"hit_bounds\"", "\"represented_frequency_range_hz\"",
                                    "\"EQ POWER\"", "\"EQ POWER LED\"", "\"DECHUGGER BAND\"", "\"fx3On\"", "\"dechugBand\"", "\"p1On\"",
                                    "\"fx1Time\"", "\"fx3b31\"", "1e308", "-1e308", "0", "-1", "4", "98", "14", "true", "null", "0.5" }, {} });
