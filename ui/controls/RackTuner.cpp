/*
 * Turns the processor's detected frequency into a steady note reading and paints it as a tuner
 * strip. While the component is visible, each timer tick feeds the tracker, repaints if the
 * reading moved, and, once the bounds have held still since the last tick, may snapshot the parent
 * for the frosted backdrop. paint() works from the tracker and that backdrop alone. Showing the
 * component starts from an empty reading and no backdrop; hiding it stops the timer.
 */
#include "ui/controls/RackTuner.h"

#include "processor/PluginProcessor.h"
#include "ui/controls/FigmaDrawing.h"

#include <cmath>

namespace
{
const juce::Colour tunerGreen (0xff25ef39);
const juce::Colour tunerGrey (0xffa3a3a3);

double nowMs()
{
    return juce::Time::getMillisecondCounterHiRes();
}

// Text centred in a 3000-unit box around centreX, in the 1800 x 180 frame.
void drawTunerText (juce::Graphics& g, const juce::String& text, float centreX, float top, float height,
                    float size, int style, float spacing, juce::Colour colour)
{
    g.setColour (colour);
    g.setFont (QarnFigma::makeFigmaFont (size, style, spacing, 1.0f));
    g.drawText (text, juce::Rectangle<float> (centreX - 1500.0f, top, 3000.0f, height), juce::Justification::centred, false);
}
} // namespace

bool TunerNoteTracker::update (float f, float elapsedMs) noexcept
{
    // A late timer tick counts as at most 100 ms, and an unusable elapsed time as 1 ms, so the
    // counters below always move forward.
    const float dt = std::isnan (elapsedMs) ? 1.0f : juce::jlimit (1.0f, 100.0f, elapsedMs);
    if (! std::isfinite (f) || f < 38.0f || f > 1000.0f)
    {
        // A dropout abandons a pending note change at once, but the shown reading stays until the
        // invalid time reaches 100 ms.
        candidate = -1;
        candidateMs = 0.0f;
        invalidMs += dt;
        if (invalidMs >= 100.0f)
            reset();
        return inTune;
    }

    invalidMs = 0.0f;
    // The pitch as a fractional MIDI note: 440 Hz gives 69.0, 445 Hz about 69.2.
    const float m = 12.0f * std::log2 (f / 440.0f) + 69.0f;
    const int r = static_cast<int> (std::lround (m));
    int c = r;
    // The shown note keeps a little more than its half-semitone: with 69 shown, 69.52 rounds to 70
    // but still counts as 69.
    if (note >= 0 && std::abs (m - static_cast<float> (note)) < 0.55f)
        c = note;
    else if (note >= 0 && r != note)
    {
        // Another candidate restarts the wait. At 16 ms a tick, a new note is accepted on its
        // fourth tick in a row (64 ms); with no note shown, the first one is taken without
        // waiting.
        if (r != candidate)
        {
            candidate = r;
            candidateMs = 0.0f;
        }
        candidateMs += dt;
        if (candidateMs < 50.0f)
            return inTune;
    }

    candidate = -1;
    candidateMs = 0.0f;
    const float target = juce::jlimit (-50.0f, 50.0f, 100.0f * (m - static_cast<float> (c)));
    // Within a note the value closes 1 - exp(-0.01 * dt) of the gap, about 15% in 16 ms. A new
    // note starts at its own value, since gliding over from the old one would show a false
    // reading.
    if (c == note)
        cents += (1.0f - std::exp (-0.01f * dt)) * (target - cents);
    else
    {
        inTune = false;
        cents = target;
    }
    note = c;
    // Getting in tune takes 1 cent, falling out more than 2, so the green light doesn't flicker at
    // the limit.
    inTune = std::abs (cents) <= (inTune ? 2.0f : 1.0f);
    return inTune;
}

juce::String TunerNoteTracker::noteName (int n)
{
    static const char* const names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    return n < 0 ? juce::String() : juce::String (names[n % 12]);
}

juce::String TunerNoteTracker::centsText (float c)
{
    const int k = static_cast<int> (std::lround (c));
    return k >= 1 ? "+" + juce::String (k) : juce::String (k);
}

RackTunerComponent::RackTunerComponent (KorvexAudioProcessor& p) : processor (p)
{
    setName ("Velmor rack tuner");
    setTitle ("Chromatic tuner");
    setInterceptsMouseClicks (true, true);
}

RackTunerComponent::~RackTunerComponent()
{
    stopTimer();
    backdrop = {};
}

void RackTunerComponent::visibilityChanged()
{
    // What lies behind may have changed while hidden, so the old picture is dropped and the empty
    // bounds force a new capture.
    backdrop = {};
    capturedBounds = {};
    if (! isVisible())
    {
        stopTimer();
        return;
    }
    tracker.reset();
    // Set before the first poll, so that the time spent hidden isn't counted as elapsed.
    lastTickMs = nowMs();
    timerCallback();
    startTimer (16);
}

juce::Rectangle<int> RackTunerComponent::boundsInParent() const
{
    // The snapshot area is in the parent's coordinates, so a transform on this component has to be
    // included.
    return isTransformed() ? getBounds().transformedBy (getTransform()) : getBounds();
}

void RackTunerComponent::timerCallback()
{
    const auto before = tracker;
    const double now = nowMs();
    if (processor.tunerShown.load())
        tracker.update (processor.tunerFrequency.load (std::memory_order_relaxed), static_cast<float> (now - lastTickMs));
    else
        tracker.reset();
    lastTickMs = now;

    if (tracker.note != before.note || std::abs (tracker.cents - before.cents) > 0.03f || tracker.inTune != before.inTune)
        repaint();

    // A moving tuner (its slide-in) is not captured; at rest, at most every 500 ms.
    const auto b = boundsInParent();
    if (b != boundsSeen)
    {
        boundsSeen = b;
        return;
    }
    auto* parent = getParentComponent();
    if (! isVisible() || parent == nullptr || b.isEmpty() || (b == capturedBounds && now - lastCaptureMs <= 500.0))
        return;
    // The snapshot paints the parent's children too, this tuner among them. While the flag is set
    // paint() draws nothing, which keeps the tuner out of its own backdrop.
    capturing = true;
    const auto snapshot = parent->createComponentSnapshot (b, true, 1.0f);
    capturing = false;
    backdrop = QarnFigma::makeFrostedBackdrop (snapshot);
    capturedBounds = b;
    lastCaptureMs = now;
    repaint();
}

void RackTunerComponent::paint (juce::Graphics& g)
{
    if (capturing)
        return;
    const auto w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight());
    QarnFigma::drawGlassPanel (g, { 0.0f, 0.0f, w, h }, w / 1800.0f, backdrop, { 0.0f, 0.0f, w, h }, false);

    // From here on coordinates are in the 1800 x 180 frame; the glass panel above was drawn in
    // component pixels.
    g.addTransform (juce::AffineTransform::scale (w / 1800.0f, h / 180.0f));
    using QarnFigma::whiteAt;
    const bool shown = tracker.note >= 0;
    const int mark = juce::jlimit (-50, 50, static_cast<int> (std::lround (tracker.cents)));
    for (int i = -50; i <= 50; ++i)
    {
        const float th = i == 0 ? 84.0f : i % 10 == 0 ? 64.0f : 46.0f;
        const bool green = std::abs (i) <= 1;
        const auto zone = green ? tunerGreen : juce::Colours::white;
        // In tune, the three centre marks light up together; otherwise it is the one mark nearest
        // the cents value.
        const bool marked = shown && (tracker.inTune ? std::abs (i) <= 1 : mark == i);
        const auto fi = static_cast<float> (i);
        if (marked)
        {
            g.setColour (QarnFigma::withAlphaOf (zone, 0.16f));
            g.fillRoundedRectangle (893.0f + 10.0f * fi, 85.0f - th / 2.0f, 14.0f, th + 10.0f, 5.0f);
            g.setColour (zone);
        }
        else
            g.setColour (QarnFigma::withAlphaOf (zone, green ? 0.5f : 0.2f));
        // One cent is 10 units and 0 lies at 900, so the marks run from 400 to 1400, where the
        // captions below are centred.
        g.fillRoundedRectangle (898.0f + 10.0f * fi, 90.0f - th / 2.0f, 4.0f, th, 2.0f);
    }

    drawTunerText (g, "-50", 400.0f, 140.21f, 14.52f, 13.0f, juce::Font::plain, 1.3f, whiteAt (0.35f));
    drawTunerText (g, "+50", 1400.0f, 140.21f, 14.52f, 13.0f, juce::Font::plain, 1.3f, whiteAt (0.35f));

    const auto noteColour = tracker.inTune ? tunerGreen : whiteAt (0.9f);
    if (! shown)
    {
        drawTunerText (g, "--", 236.0f, 38.52f, 102.76f, 92.0f, juce::Font::bold, 0.0f, whiteAt (0.3f));
        drawTunerText (g, "--", 1560.0f, 50.56f, 37.98f, 34.0f, juce::Font::plain, 3.4f, whiteAt (0.3f));
    }
    else
    {
        const auto name = TunerNoteTracker::noteName (tracker.note);
        // Only the letter is centred here; a sharp is drawn smaller beside it, so "C" and "C#"
        // keep the letter in place.
        drawTunerText (g, name.substring (0, 1), 236.0f, 38.52f, 102.76f, 92.0f, juce::Font::bold, 0.0f, noteColour);
        if (name.length() > 1)
            drawTunerText (g, "#", 292.0f, 42.56f, 37.98f, 34.0f, juce::Font::bold, 0.0f, noteColour);
        // MIDI note 69 gives 69 / 12 - 1 = 4, shown as A4.
        drawTunerText (g, juce::String (tracker.note / 12 - 1), 292.0f, 104.43f, 29.04f, 26.0f, juce::Font::plain, 0.0f, whiteAt (0.5f));
        drawTunerText (g, TunerNoteTracker::centsText (tracker.cents), 1560.0f, 50.56f, 37.98f, 34.0f, juce::Font::plain, 3.4f, tunerGrey);
    }
    drawTunerText (g, "CENTS", 1560.0f, 102.24f, 16.08f, 14.4f, juce::Font::plain, 1.44f, whiteAt (0.5f));
}

void TunerDimmerComponent::paint (juce::Graphics& g)
{
    g.fillAll (QarnFigma::withAlphaOf (juce::Colours::black, 0.66f));
}
