/*
 * Tests the editor's drawn controls without opening a window: the level meter, the knob look and
 * icons, film-strip frames, and the text and place of the drag readout. State is set directly on
 * the objects, including fields such as the peak's hold time and the frame number, and results are
 * read from fields, returned texts and rectangles, or pixels of an offscreen image. Only the
 * readout's text test builds a whole processor, because it needs a real parameter.
 */
#include "processor/PluginProcessor.h"
#include "ui/controls/CleanTopUI.h"
#include "ui/editor/DragReadout.h"
#include "ui/editor/FilmStrip.h"

#include <gtest/gtest.h>

TEST (LevelMeter, ClampsHoldsAndFallsThePeakAndRepaintsOnlyOnVisibleChange)
{
    CleanTopUI::LevelMeter meter;
    meter.setLevel (1.2f);
    EXPECT_FLOAT_EQ (meter.level, 1.0f);
    EXPECT_FLOAT_EQ (meter.peak, 1.0f);

    CleanTopUI::LevelMeter m;
    m.setLevel (0.5f);
    m.setLevel (0.3f);
    EXPECT_FLOAT_EQ (m.peak, 0.5f); // held
    m.peakHoldEndMs = 0.0;          // the hold has run out
    // With the hold over, one call lowers the peak by 0.012: 0.5 becomes 0.488.
    m.setLevel (0.3f);
    EXPECT_FLOAT_EQ (m.peak, 0.488f);
    // The remaining 0.188 takes 16 such falls, so 100 calls go well past the point where the peak
    // meets the level.
    for (int i = 0; i < 100; ++i)
        m.setLevel (0.3f);
    EXPECT_FLOAT_EQ (m.peak, 0.3f); // never below the level

    // A fall below 0.002 is not stored: every second step of 0.0011 reaches the meter.
    CleanTopUI::LevelMeter steps;
    steps.setLevel (0.9f);
    int stored = 0;
    float last = steps.level;
    for (int i = 1; i <= 10; ++i)
    {
        steps.setLevel (0.9f - 0.0011f * static_cast<float> (i));
        // The fall is measured from the stored level, not from the previous input. Step 1 (0.8989)
        // is 0.0011 down and dropped; step 2 (0.8978) is 0.0022 down and stored. Measured from
        // input to input, a slow fall would never show.
        stored += steps.level != last ? 1 : 0;
        last = steps.level;
    }
    EXPECT_EQ (stored, 5);

    CleanTopUI::LevelMeter nan;
    nan.setLevel (std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ (nan.level, 0.0f);
    // A NaN kept in the level would make later comparisons false and could freeze the meter, so a
    // normal value must still get through afterwards.
    nan.setLevel (0.4f);
    EXPECT_FLOAT_EQ (nan.level, 0.4f);
}

TEST (LevelMeter, PeakMarkerTurnsRedAtTheClipThreshold)
{
    for (const auto& [peak, red] : { std::pair<float, bool> { 0.973f, true }, { 0.972f, false } })
    {
        CleanTopUI::LevelMeter m;
        m.setSize (20, 300);
        m.setLevel (peak);
        m.level = 0.0f; // the marker alone
        juce::Image image (juce::Image::ARGB, 20, 300, true);
        juce::Graphics g (image);
        m.paint (g);
        // Samples one row below the marker's computed top. For 0.973 that is 300 - 291.9 - 6.79 =
        // 1.31, cut to 1, plus 1 gives row 2; 0.972 lands on row 2 as well. The max keeps the row
        // inside the image for peaks close to 1.
        const int y = static_cast<int> (std::max (0.0f, 300.0f - peak * 300.0f - 0.022633744f * 300.0f)) + 1;
        const auto c = image.getPixelAt (10, y);
        // The margin of 40 between red and blue keeps a neutral or slightly tinted marker from
        // counting as red.
        EXPECT_EQ (c.getRed() > c.getBlue() + 40, red) << peak << " " << c.toDisplayString (true);
    }
}

TEST (CleanTopUI, KnobLookAndPictures)
{
    CleanTopUI::KnobLookAndFeel look;
    juce::Slider knob;
    knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    knob.setRange (-60.0, 6.0);
    knob.setValue (-6.0);
    knob.getProperties().set ("figmaRing", 149);
    knob.getProperties().set ("figmaFormat", 1);
    knob.setLookAndFeel (&look);
    knob.setBounds (0, 0, 160, 120);
    const auto active = knob.createComponentSnapshot (knob.getLocalBounds());
    knob.setEnabled (false);
    const auto disabled = knob.createComponentSnapshot (knob.getLocalBounds());
    knob.setLookAndFeel (nullptr);
    // Summing alpha over the whole picture compares overall opacity without depending on which
    // pixels the knob covers. The disabled knob must come out at 0.39 to 0.49 of the active one.
    long sumActive = 0, sumDisabled = 0;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x)
        {
            sumActive += active.getPixelAt (x, y).getAlpha();
            sumDisabled += disabled.getPixelAt (x, y).getAlpha();
        }
    EXPECT_GT (sumActive, 0);
    EXPECT_NEAR (static_cast<double> (sumDisabled) / static_cast<double> (sumActive), 0.44, 0.05);

    EXPECT_EQ (CleanTopUI::iconImage (7, true).getBounds(), CleanTopUI::loadCleanImage ("icon3_on").getBounds());
    EXPECT_TRUE (CleanTopUI::iconImage (7, true).isValid());
    EXPECT_FALSE (CleanTopUI::loadCleanImage ("no_such_picture").isValid());
    const auto pedal = CleanTopUI::makePedalIcon (true);
    EXPECT_EQ (pedal.getBounds(), juce::Rectangle<int> (0, 0, 90, 82));
    EXPECT_EQ (pedal.getPixelAt (24, 40).getAlpha(), 242); // a filled dot at 0.95 white
    // 173 of 255 is an opacity of about 0.68 for the inactive icon.
    EXPECT_EQ (CleanTopUI::makePedalIcon (false).getPixelAt (24, 40).getAlpha(), 173);
}

TEST (FilmStrip, AStripFromASourceIsTakenAtTheFirstDrawOnce)
{
    korvex::FilmStripLookAndFeel look;
    int asked = 0;
    juce::Image strip (juce::Image::ARGB, 10, 129 * 4, true);
    // Frames are stacked downwards, 4 rows each, so frame 64 starts at row 256. A value of 0.5
    // picks it because 0.5 * 128 = 64.
    strip.clear ({ 0, 4 * 64, 10, 4 }, juce::Colours::red); // frame 64 red, the others clear
    look.setFilmStripSource ([&] { ++asked; return strip; });
    juce::Slider knob;
    knob.setRange (0.0, 1.0);
    knob.setValue (0.5);
    // Asking for a frame must not load the strip; the source is called by drawing alone, which
    // keeps it lazy.
    EXPECT_EQ (look.frameFor (knob, 0.5f), -1) << "no strip before the first draw";
    EXPECT_EQ (asked, 0);

    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    // Without a text box the knob fills the whole 10 x 4 area, so pixel (5, 2) belongs to the
    // frame.
    knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    knob.setLookAndFeel (&look);
    knob.setBounds (0, 0, 10, 4);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ (knob.createComponentSnapshot (knob.getLocalBounds()).getPixelAt (5, 2), juce::Colours::red);
    EXPECT_EQ (asked, 1);
    EXPECT_EQ (look.frameFor (knob, 0.5f), 64);
    knob.setLookAndFeel (nullptr);

    // A strip that can't be had: the plain knob, and the source isn't asked again.
    look.setFilmStripSource ([&] { ++asked; return juce::Image(); });
    knob.setLookAndFeel (&look);
    knob.createComponentSnapshot (knob.getLocalBounds());
    knob.createComponentSnapshot (knob.getLocalBounds());
    // The count goes from 1 to 2 over two draws: a new source is asked afresh, and its failure is
    // remembered like a success.
    EXPECT_EQ (asked, 2);
    knob.setLookAndFeel (nullptr);
}

TEST (FilmStrip, FrameByValueStepOrByPosition)
{
    korvex::FilmStripLookAndFeel look;
    // 519 rows still make 129 frames of 4 rows; the remainder must not add a frame or shift the
    // others.
    juce::Image strip (juce::Image::RGB, 10, 129 * 4 + 3, true); // 3 rows left over
    look.setFilmStrip (strip);
    EXPECT_EQ (look.frames, 129);

    juce::Slider gain;
    // A step of 0.001 gives far more values than frames, so the frame comes from the position: 0.5
    // * 128 = 64.
    gain.setRange (1.0, 9.0, 0.001);
    gain.setValue (5.0);
    EXPECT_EQ (look.frameFor (gain, 0.5f), 64);
    juce::Slider steps;
    // 0 to 128 in steps of 1 is 129 values, one per frame, so value 17 is frame 17. The position
    // 0.9 passed below would have given 115.
    steps.setRange (0.0, 128.0, 1.0);
    steps.setValue (17.0);
    look.rangeStart = 0.5; // not used for a slider with a frame per step
    EXPECT_EQ (look.frameFor (steps, 0.9f), 17);
    look.rangeStart = 0.0;
    // A position past the end is held at the last frame, 128.
    EXPECT_EQ (look.frameFor (gain, 2.0f), 128);

    korvex::FilmStripImageComponent leds;
    leds.strip = juce::Image (juce::Image::ARGB, 4, 9 * 4, true);
    {
        juce::Graphics g (leds.strip);
        g.setColour (juce::Colours::red);
        g.fillRect (0, 8 * 4, 4, 4); // the last frame red, the others clear
    }
    leds.frames = 9;
    leds.setSize (4, 4);
    leds.frame = 7;
    leds.crossfade = 0.5f;
    // Frame 7 is clear, so the alpha seen here comes from frame 8 blended in at half strength,
    // about 127.
    EXPECT_GT (leds.createComponentSnapshot ({ 0, 0, 4, 4 }).getPixelAt (1, 1).getAlpha(), 100);
    leds.frame = 8;
    leds.crossfade = 1.0f; // the last frame has no next one
    // A full crossfade from frame 8 would reach for a frame 9 outside the strip; the last frame
    // has to stay fully opaque instead.
    EXPECT_EQ (leds.createComponentSnapshot ({ 0, 0, 4, 4 }).getPixelAt (1, 1).getAlpha(), 255);
}

TEST (DragReadout, TextsOfDeviceAndPlainKnobs)
{
    struct Case { const char* id; double v; const char* text; };
    // Mic position is shown as distance from the cap, (1 - v) * 100, so 0.25 reads 75%. Only the
    // exact ends give CAP, EDGE or Off: 0.9985 is already "0% toward edge" and 20.02 is "20 Hz".
    // Halves go to the even number, as with 222.5 to 222 and 12.5 to 12.
    const Case cases[] = {
        { "cabMic1Position", 1.0, "CAP" }, { "cabMic1Position", 0.0, "EDGE" }, { "cabMic2Position", 0.25, "75% toward edge" },
        { "cabMic1Position", 0.9985, "0% toward edge" }, { "cabMic1Position", 0.245, "76% toward edge" },
        { "eqHighPass", 20.0, "Off" }, { "eqHighPass", 20.02, "20 Hz" }, { "eqLowPass", 20000.0, "Off" }, { "eqLowPass", 5000.4, "5000 Hz" },
        { "dechugBand", 222.5, "222 Hz" }, { "deharshBand", 4000.5, "4000 Hz" }, { "fx3b1k", -3.26, "-3.3 dB" },
        { "cabMic2Distance", 12.5, "12" }, { "unknownThing", 1.0, "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (korvex::revisionValueText (c.id, c.v, nullptr), c.text) << c.id << " " << c.v;

    KorvexAudioProcessor p;
    auto* drive = p.apvts.getParameter ("p1Drive");
    // For this id the text comes from the parameter passed in, which the cases above leave null.
    EXPECT_EQ (korvex::revisionValueText ("p1Drive", 0.0, drive), drive->getCurrentValueAsText());

    juce::Slider plain;
    plain.setRange (0.0, 10.0, 0.01);
    plain.setValue (3.14159);
    EXPECT_EQ (korvex::plainKnobText (plain), "3.14");
    plain.setRange (-10.0, 10.0, 0.1);
    plain.setValue (-3.5);
    EXPECT_EQ (korvex::plainKnobText (plain), "-3.50"); // its own text "-3.5" is numeric
    juce::Slider semis;
    semis.setRange (-12.0, 12.0, 1.0);
    semis.setValue (3.0);
    // A text that isn't a plain number, such as one with a unit, is shown as it stands and not
    // reformatted.
    semis.textFromValueFunction = [] (double v) { return "+" + juce::String (juce::roundToInt (v)) + " st"; };
    EXPECT_EQ (korvex::plainKnobText (semis), "+3 st");
    semis.textFromValueFunction = nullptr;
    EXPECT_EQ (korvex::plainKnobText (semis), "3");
}

TEST (DragReadout, LabelSitsAboveTheSliderOrBelowItNearTheTop)
{
    using korvex::valueLabelBounds;
    // The label is centred on the slider (460 + 90 = 550) and ends 8 above it (256 + 36 = 292).
    EXPECT_EQ (valueLabelBounds ({ 500, 300, 100, 100 }, 1.0f, 2200, 1350), juce::Rectangle<int> (460, 256, 180, 36));
    // Above would start at 20 - 8 - 36 = -24, outside the editor, so the label goes 8 below the
    // slider's bottom edge, at 128.
    EXPECT_EQ (valueLabelBounds ({ 500, 20, 100, 100 }, 1.0f, 2200, 1350), juce::Rectangle<int> (460, 128, 180, 36));
    // At half scale the gap halves to 4, but the size stops at 100 x 24 instead of shrinking to 90
    // x 18, so the text stays readable.
    EXPECT_EQ (valueLabelBounds ({ 500, 300, 100, 100 }, 0.5f, 1100, 675), juce::Rectangle<int> (500, 272, 100, 24));
    // Centred on x = 20 the label would start at -30; it is pushed in to a margin of 4. The next
    // case does the same at the right edge, 1100 - 4 = 1096.
    EXPECT_EQ (valueLabelBounds ({ 0, 300, 40, 40 }, 0.5f, 1100, 675).getX(), 4);
    EXPECT_EQ (valueLabelBounds ({ 1080, 300, 40, 40 }, 0.5f, 1100, 675).getRight(), 1096);
    EXPECT_LT (valueLabelBounds ({ 10, 300, 40, 40 }, 0.5f, 100, 675).getWidth(), 100); // a narrow editor
}
