/*
 * Builds panels from their descriptions and compares what they show with the parameters of a real
 * processor. A test writes parameters in plain units through set, calls refreshControls so the
 * panel picks up the new state, then reads frames, images, bounds or screen text. Gain reduction
 * and tempo come from outside the parameters, through an atomic and a callback. Button images are
 * checked against the artwork strips by one pixel at the centre of a cell.
 */
#include "dsp/EffectTimes.h"
#include "processor/PluginProcessor.h"
#include "ui/controls/RevisionAssets.h"
#include "ui/controls/RevisionDevice.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
using QarnRevision::Device;
using QarnRevision::DeviceDescription;

// Takes the value in the parameter's own units: setValueNotifyingHost expects 0 to 1, and
// convertTo0to1 does the mapping. An unknown id fails here, but ASSERT returns only from this
// function, so the calling test runs on. ASSERT also requires the return type to stay void.
void set (KorvexAudioProcessor& p, const char* id, float plainValue)
{
    auto* parameter = p.apvts.getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

juce::Image snapshot (Device& d, float scale)
{
    d.setSize (juce::roundToInt (d.pageWidth() * scale), juce::roundToInt (d.pageHeight() * scale));
    return d.createComponentSnapshot (d.getLocalBounds(), true, 1.0f);
}

// Counts gesture starts and ends separately, so a missing end or a doubled start shows up. It must
// be removed from its parameter before it is destroyed.
struct Gestures : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float) override { ++changes; }
    // The conditional yields one of the two counters itself, not a copy, so the increment lands on
    // that counter.
    void parameterGestureChanged (int, bool starting) override { (starting ? begins : ends)++; }
    int changes = 0, begins = 0, ends = 0;
};
} // namespace

TEST (RevisionDevice, EveryShippedPanelBuildsWithItsControlsAndPaints)
{
    KorvexAudioProcessor p;
    // page holds x, y, width and height, not right and bottom: MOG runs from x = 266 to 266 + 421
    // = 687.
    struct Panel { const char* name; juce::Rectangle<int> page; int controls; };
    const Panel panels[] = {
        { "SCREAM", { 0, 363, 450, 746 }, 7 },        { "SNARL", { 0, 371, 442, 733 }, 7 },
        { "HYPER", { 0, 354, 414, 756 }, 7 },         { "CHAOS", { 0, 371, 442, 733 }, 8 },
        { "Merciless_Drive", { 0, 355, 404, 757 }, 5 }, { "MERCILESS_ODX", { 0, 355, 404, 757 }, 7 },
        { "SWOLE", { 0, 355, 404, 757 }, 8 },         { "BIG_ORSE", { 0, 355, 404, 757 }, 5 },
        { "MOG", { 266, 348, 421, 772 }, 6 },         { "Chorus", { 684, 348, 421, 772 }, 8 },
        { "Delay", { 266, 420, 839, 700 }, 13 },      { "Reverb", { 1102, 420, 840, 700 }, 11 },
        { "Post_Rack", { 174, 367, 1858, 815 }, 33 },
    };
    // Declared outside the loop so that it outlives the panels that are given its address.
    std::atomic<float> gr { 0.0f };
    for (const auto& panel : panels)
    {
        Device d (p.apvts, panel.name, {}, nullptr, &gr);
        EXPECT_EQ (d.pageBounds, panel.page) << panel.name;
        EXPECT_EQ (d.numControls(), panel.controls) << panel.name;
        const auto image = snapshot (d, 0.5f);
        // The artwork covers the panel's middle.
        EXPECT_GT (image.getPixelAt (image.getWidth() / 2, image.getHeight() / 2).getAlpha(), 200) << panel.name;
    }
    // BIG_ORSE binds through "suggested_parameter_id"; a tooltip that says more than the name.
    Device big (p.apvts, "BIG_ORSE", {}, nullptr, nullptr);
    EXPECT_NE (big.sliderFor ("bigOrseGain"), nullptr);
    Device chorus (p.apvts, "Chorus", {}, nullptr, nullptr);
    ASSERT_NE (chorus.sliderFor ("p10Intensity"), nullptr);
    EXPECT_TRUE (chorus.sliderFor ("p10Intensity")->getTooltip().startsWith ("Intensity: 0-50% wet in Chorus"));
    EXPECT_EQ (chorus.sliderFor ("p10Intensity")->getProperties()["revisionParam"].toString(), "p10Intensity");
}

TEST (RevisionDevice, MissingOrBrokenDescriptionsGivePanelsWithoutTheBrokenParts)
{
    KorvexAudioProcessor p;
    Device missing (p.apvts, "NO_SUCH_PANEL", {}, nullptr, nullptr);
    EXPECT_EQ (missing.numControls(), 0);
    EXPECT_EQ (missing.pageBounds, juce::Rectangle<int>());
    missing.setSize (100, 100);
    missing.createComponentSnapshot (missing.getLocalBounds()); // page 0 x 0: draws nothing, no division by zero

    // The broken bounds end differently: three numbers instead of four give an empty rectangle,
    // while text among four counts as 0, so "a", "b", 30, 40 becomes 0, 0, 30, 40.
    const auto d = DeviceDescription::parse (juce::String (R"({"page_bounds": [0, 0, 200, 100], "controls": {
        "short": {"kind": "knob", "binding": {"parameter_id": "p1Drive"}, "bounds": [1, 2, 3]},
        "words": {"kind": "knob", "binding": {"parameter_id": "p1Level"}, "bounds": ["a", "b", 30, 40], "frames": 0, "columns": 0},
        "ghost": {"kind": "toggle", "binding": {"parameter_id": "notAParameter"}},
        "nobinding": {"kind": "toggle"},
        "level": {"kind": "led", "binding": {"threshold_db": -3}},
        "fader": {"kind": "linear_fader", "binding": {"parameter_id": "fx3b31"}, "bounds": [10, 10, 10, 20], "travel": 40, "hit_bounds": [0, 0, 1, 1]}
    }})"), "test");
    Device device (p.apvts, "test", d, {}, nullptr, nullptr);
    // Left are short, words, level and fader; level names no parameter, but its threshold binding
    // is enough to keep it.
    EXPECT_EQ (device.numControls(), 4); // the unknown parameter and the control without binding are skipped
    EXPECT_EQ (device.controlBounds ("short"), juce::Rectangle<float>());
    EXPECT_EQ (device.controlBounds ("words"), juce::Rectangle<float> (0, 0, 30, 40));
    // The cap's centre is y = 10 + 20 / 2 = 20 and the height is cap plus travel, 20 + 40 = 60, so
    // the top lies at 20 - 30 = -10. The hit_bounds entry does not change this rectangle.
    EXPECT_EQ (device.controlBounds ("fader"), juce::Rectangle<float> (10, -10, 10, 60)); // travel 40 centred on the cap
    EXPECT_EQ (device.frameOf ("level"), 0); // a negative threshold stays dark
    // No expectation follows: painting only has to get through the zero frames and columns of
    // "words" and the empty bounds of "short".
    snapshot (device, 1.0f);
}

TEST (RevisionDevice, TogglesFlipTheirParameterInAGestureAndShowTheirCells)
{
    KorvexAudioProcessor p;
    std::atomic<float> gr { 0.0f };
    Device rack (p.apvts, "Post_Rack", {}, nullptr, &gr);
    rack.setSize (1858, 815);

    Gestures gestures;
    auto* dechug = p.apvts.getParameter ("dechugOn");
    dechug->addListener (&gestures);
    auto* enable = dynamic_cast<juce::ImageButton*> (rack.buttonFor ("dechugOn"));
    ASSERT_NE (enable, nullptr);
    const auto strip = QarnRevision::loadRevisionImage ("Post_Rack/controls/DECHUGGER_ENABLED_PRESSED_4.png");
    ASSERT_TRUE (strip.isValid());
    const int cellH = strip.getHeight() / 4;
    // The strip stacks four cells vertically, so cell 2 is sampled at y = 2 * cellH + cellH / 2.
    // An invalid image counts as a mismatch instead of comparing a default colour.
    auto sameAsCell = [&] (const juce::Image& image, int cell)
    {
        return image.isValid() && image.getPixelAt (image.getWidth() / 2, image.getHeight() / 2) == strip.getPixelAt (strip.getWidth() / 2, cell * cellH + cellH / 2);
    };
    // Off: released cell 0, pressed cell 1; on: 2 and 3.
    EXPECT_TRUE (sameAsCell (enable->getNormalImage(), 0));
    EXPECT_TRUE (sameAsCell (enable->getDownImage(), 1));
    // triggerClick only posts a message, so the parameter changes once the dispatch loop below has
    // run.
    enable->triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_GT (dechug->getValue(), 0.5f);
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);
    EXPECT_TRUE (sameAsCell (enable->getNormalImage(), 2));
    EXPECT_TRUE (sameAsCell (enable->getDownImage(), 3));
    // The processor outlives gestures, so the parameter must not keep a pointer to it.
    dechug->removeListener (&gestures);

    // The EQ power rocker shows its cells the other way round; its LED sits beside the first screen.
    set (p, "fx3On", 0.0f);
    rack.refreshControls();
    EXPECT_EQ (rack.frameOf ("EQ POWER"), 1);
    EXPECT_EQ (rack.frameOf ("EQ POWER LED"), 0);
    set (p, "fx3On", 1.0f);
    rack.refreshControls();
    EXPECT_EQ (rack.frameOf ("EQ POWER"), 0);
    EXPECT_EQ (rack.frameOf ("EQ POWER LED"), 1);
    EXPECT_EQ (rack.controlBounds ("EQ POWER"), juce::Rectangle<float> (88, 184, 84, 56));
    EXPECT_FLOAT_EQ (rack.controlBounds ("EQ POWER LED").getX(), 178.0f);
    EXPECT_TRUE (rack.rangeLabelText().isEmpty()); // the printed 100 - 500 Hz matches the parameter
}

TEST (RevisionDevice, FootswitchShowsItsPressedCellOnlyWhileHeld)
{
    KorvexAudioProcessor p;
    Device scream (p.apvts, "SCREAM", {}, nullptr, nullptr);
    auto* foot = dynamic_cast<juce::ImageButton*> (scream.buttonFor ("p1On"));
    ASSERT_NE (foot, nullptr);
    const auto strip = QarnRevision::loadRevisionImage ("SCREAM/controls/FOOTSWITCH.png");
    // Two cells here, not four: released above pressed. The loop below expects the same pair
    // whether the parameter is off or on, so the on state has to be read from the LED.
    const int cellH = strip.getHeight() / 2;
    auto centre = [] (const juce::Image& i) { return i.getPixelAt (i.getWidth() / 2, i.getHeight() / 2); };
    for (const float on : { 0.0f, 1.0f })
    {
        set (p, "p1On", on);
        scream.refreshControls();
        EXPECT_EQ (centre (foot->getNormalImage()), strip.getPixelAt (strip.getWidth() / 2, cellH / 2)) << on;
        EXPECT_EQ (centre (foot->getDownImage()), strip.getPixelAt (strip.getWidth() / 2, cellH + cellH / 2)) << on;
    }
}

TEST (RevisionDevice, LedsFollowTheirParameterModeAndTheGainReductionWord)
{
    KorvexAudioProcessor p;
    Device scream (p.apvts, "SCREAM", {}, nullptr, nullptr);
    struct Case { float on, mode; int frame; };
    // The frame is 0 when off, whatever the mode, and 1 + mode when on. The last case repeats the
    // first to show that the LED comes back from both the second mode and the off state.
    for (const auto c : { Case { 1, 0, 1 }, Case { 1, 1, 2 }, Case { 0, 1, 0 }, Case { 1, 0, 1 } })
    {
        set (p, "p1On", c.on);
        set (p, "p1Mode", c.mode);
        scream.refreshControls();
        EXPECT_EQ (scream.frameOf ("LED"), c.frame) << c.on << " " << c.mode;
    }

    std::atomic<float> gr { 0.0f };
    Device rack (p.apvts, "Post_Rack", {}, nullptr, &gr);
    // Refreshes first, so a level or parameter set since the last call is counted, then adds up
    // the LEDs from 0 dB to 12 dB, 13 in total.
    auto litCount = [&]
    {
        rack.refreshControls();
        int lit = 0;
        for (int db = 0; db <= 12; ++db)
            lit += rack.frameOf ("GR " + juce::String (db) + " dB") == 1 ? 1 : 0;
        return lit;
    };
    set (p, "dechugOn", 0.0f);
    // The level is 0 dB, which lights one LED as soon as the section is on, so the zero here comes
    // from dechugOn.
    EXPECT_EQ (litCount(), 0);
    set (p, "dechugOn", 1.0f);
    set (p, "postBypass", 0.0f);
    struct Level { float db; int lit; };
    // An LED lights once the reduction reaches its number, without rounding: 5.99 lights 0 to 5,
    // which is 6 LEDs, and 6.0 adds the seventh. Beyond 12 dB the row stays full.
    for (const auto l : { Level { 0.0f, 1 }, Level { 5.99f, 6 }, Level { 6.0f, 7 }, Level { 12.0f, 13 }, Level { 40.0f, 13 } })
    {
        gr.store (l.db);
        EXPECT_EQ (litCount(), l.lit) << l.db;
    }
    // gr still holds 40 dB, so only the bypass can have darkened the row.
    set (p, "postBypass", 1.0f);
    EXPECT_EQ (litCount(), 0);
}

TEST (RevisionDevice, ScreensShowTheEchoTimeTempoAndNoteAndTheChamberDecay)
{
    KorvexAudioProcessor p;
    Device delay (p.apvts, "Delay", {}, nullptr, nullptr);
    float tempo = 120.0f;
    // Captures by reference, so assigning tempo in the loop is enough for the next refresh to see
    // it.
    delay.tempoSource = [&tempo] { return tempo; };
    struct Case { float time; bool sync; float tempo; const char* main; const char* second; };
    // Synced times follow from the tempo actually used: 60000 / 119.5 is 502 ms for a quarter, and
    // 5000 is held to 400 bpm, where an eighth lasts 75 ms. The tempo is printed to one decimal
    // and a trailing .0 is dropped, so 119.96 reads 120 but 119.94 reads 119.9.
    const Case cases[] = {
        { 0.0f, false, 120.0f, "40 MS", "" },
        { 1.0f, false, 120.0f, "1200 MS", "" },
        { 0.65f, true, 120.0f, "500 MS", "120 BPM  1/4" },
        { 0.65f, true, 119.5f, "502 MS", "119.5 BPM  1/4" },
        { 0.65f, true, 119.96f, "500 MS", "120 BPM  1/4" },
        { 0.65f, true, 119.94f, "500 MS", "119.9 BPM  1/4" },
        { 0.025f, true, 120.0f, "31 MS", "120 BPM  1/64" }, // index 0.5 rounds away from zero, as the echo does
        { 1.0f, true, 20.0f, "6000 MS", "20 BPM  1/1D" },   // 18 s, shown as 6 s
        { 0.5f, true, 5000.0f, "75 MS", "400 BPM  1/8" },   // the echo plays at most 400 bpm
    };
    for (const auto& c : cases)
    {
        set (p, "fx1Time", c.time);
        set (p, "fx1Sync", c.sync ? 1.0f : 0.0f);
        tempo = c.tempo;
        delay.refreshControls();
        EXPECT_EQ (delay.screenMainLine(), c.main) << c.time << " " << c.tempo;
        EXPECT_EQ (delay.screenSecondLine(), c.second) << c.time << " " << c.tempo;
    }
    EXPECT_EQ (delay.screenArea(), juce::Rectangle<float> (158, 296, 523, 127));

    Device reverb (p.apvts, "Reverb", {}, nullptr, nullptr);
    set (p, "fx2Decay", 0.5f);
    set (p, "fx2Shimmer", 0.0f);
    // std::map iterates in key order, so type 3 comes last and is still set for the shimmer check
    // after the loop.
    for (const auto& [type, text] : std::map<float, juce::String> { { 0.0f, "ROOM   717 MS" }, { 3.0f, "SPRING   958 MS" } })
    {
        set (p, "fx2Type", type);
        reverb.refreshControls();
        EXPECT_EQ (reverb.screenMainLine(), text);
    }
    set (p, "fx2Shimmer", 1.0f);
    reverb.refreshControls();
    // Computed from the shared decay function for type 3 at decay 0.5, so the expected text
    // follows that function if its curve changes.
    EXPECT_EQ (reverb.screenMainLine(), "SPRING   " + juce::String (std::llround (chamberDecaySeconds (0.5f, 3) * 1450.0)) + " MS");
    EXPECT_TRUE (reverb.screenSecondLine().isEmpty());
}
