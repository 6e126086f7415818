/*
 * Draws a small frequency display for one of two units, picked at construction, and lets a
 * sideways drag set that unit's band parameter. refresh() copies the published reductions into the
 * last* members and asks for a repaint when they have moved enough; paint() draws from those
 * copies and from the live band value. Both drawing and dragging rest on one logarithmic axis:
 * frequencyToX() maps onto it and mouseDrag() inverts it. A drag is one host gesture, and
 * endDrag() closes it however the drag ends.
 */
#include "ui/controls/PostRackPanel.h"

#include "dsp/FilterDesign.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

namespace QarnRevision
{
namespace
{
juce::Colour white (float alpha)
{
    return juce::Colours::white.withAlpha (alpha);
}

// |H(e^jw)|^2 of a normalised biquad; 1 where the denominator vanishes.
double magnitudeSquared (double b0, double b1, double b2, double a1, double a2, double w)
{
    const std::complex<double> z1 = std::polar (1.0, -w), z2 = std::polar (1.0, -2.0 * w);
    const auto den = 1.0 + a1 * z1 + a2 * z2;
    const double d = std::norm (den);
    return d <= 1e-20 ? 1.0 : std::norm (b0 + b1 * z1 + b2 * z2) / d;
}
} // namespace

// The state and the published words are held by pointer and reference, so both must outlive the
// panel. An id the state lacks leaves a null pointer, and the readers check for it: without a band
// the handle rests at the axis start, without an on switch the panel looks inactive.
PostRackPanel::PostRackPanel (juce::AudioProcessorValueTreeState& state, const DechuggerDeharsher& published, bool harsh)
    : deharsher (harsh), axisMin (harsh ? 500.0f : 80.0f), axisMax (harsh ? 20000.0f : 1000.0f),
      axisLog (std::log ((harsh ? 20000.0f : 1000.0f) / (harsh ? 500.0f : 80.0f))), words (published)
{
    bandParameter = dynamic_cast<juce::RangedAudioParameter*> (state.getParameter (harsh ? "deharshBand" : "dechugBand"));
    postBypass = state.getRawParameterValue ("postBypass");
    unitOn = state.getRawParameterValue (harsh ? "deharshOn" : "dechugOn");
    band = state.getRawParameterValue (harsh ? "deharshBand" : "dechugBand");
    amount = state.getRawParameterValue (harsh ? "deharshAmount" : "dechugAmount");
    setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
}

PostRackPanel::~PostRackPanel()
{
    // A panel destroyed in mid-drag must still end its gesture, or the host would go on treating
    // the parameter as held.
    endDrag();
}

float PostRackPanel::sampleRate() const noexcept
{
    const float fs = words.publishedSampleRate.load (std::memory_order_relaxed);
    // The rate is a divisor in paint(), so zero, NaN or anything below 1000 is replaced by 48 kHz.
    return std::isfinite (fs) && fs >= 1000.0f ? fs : 48000.0f;
}

float PostRackPanel::bandValue() const noexcept
{
    return band != nullptr ? band->load (std::memory_order_relaxed) : axisMin;
}

float PostRackPanel::frequencyToX (float f) const noexcept
{
    const float m = margin(), aw = juce::jmax (0.0f, static_cast<float> (getWidth()) - 2.0f * m);
    // On the 80 to 1000 axis, 200 Hz gives ln 2.5 / ln 12.5 = 0.36 of the width. Frequencies off
    // the axis stick to its ends, and zero or less, which has no logarithm, goes to the left end.
    const float q = f > 0.0f ? std::log (f / axisMin) / axisLog : 0.0f;
    return m + aw * juce::jlimit (0.0f, 1.0f, q);
}

juce::Point<float> PostRackPanel::handleCentre() const noexcept
{
    // The same height as the 0 dB line in paint(), so the grab area lies on the drawn handle.
    return { frequencyToX (bandValue()), 3.0f * static_cast<float> (getHeight()) / 31.0f };
}

bool PostRackPanel::hitTest (int x, int y)
{
    // At least 8 pixels, so a small panel stays easy to grab: at height 62 the scaled radius would
    // be 7. Clicks outside the circle miss this component altogether.
    const float radius = juce::jmax (8.0f, 3.5f * static_cast<float> (getHeight()) / 31.0f);
    return handleCentre().getDistanceFrom ({ static_cast<float> (x), static_cast<float> (y) }) <= radius;
}

void PostRackPanel::endDrag()
{
    // The flag lets mouse-up, hiding, a new press and the destructor all call this while the host
    // gets one end per begin.
    if (! dragging)
        return;
    dragging = false;
    if (bandParameter != nullptr)
        bandParameter->endChangeGesture();
    repaint();
}

void PostRackPanel::mouseDown (const juce::MouseEvent& e)
{
    if (! e.mods.isLeftButtonDown() || ! hitTest (e.x, e.y))
        return;
    endDrag();
    // Remembers where on the handle the press landed, so that the first move doesn't make it jump
    // to the pointer.
    grabOffset = static_cast<float> (e.x) - handleCentre().x;
    dragging = true;
    if (bandParameter != nullptr)
        bandParameter->beginChangeGesture();
    repaint();
}

void PostRackPanel::mouseDrag (const juce::MouseEvent& e)
{
    const float m = margin(), span = static_cast<float> (getWidth()) - 2.0f * m;
    if (! dragging || span <= 0.0f || bandParameter == nullptr)
        return;
    // Inverts frequencyToX(): halfway along the 80 to 1000 axis is 80 * sqrt(12.5), about 283 Hz.
    // The result is then held to the parameter's own range, which need not equal the axis, and
    // snapped to a legal value.
    const float q = juce::jlimit (0.0f, 1.0f, (static_cast<float> (e.x) - grabOffset - m) / span);
    const auto& range = bandParameter->getNormalisableRange();
    const float f = juce::jlimit (range.start, range.end, axisMin * std::exp (q * axisLog));
    const float normalised = bandParameter->convertTo0to1 (range.snapToLegalValue (f));
    // Pointer moves that snap to the same value send nothing to the host.
    if (normalised != bandParameter->getValue())
    {
        bandParameter->setValueNotifyingHost (normalised);
        repaint();
    }
}

void PostRackPanel::mouseUp (const juce::MouseEvent&)
{
    endDrag();
}

void PostRackPanel::visibilityChanged()
{
    // Hiding ends the gesture here instead of relying on a later mouse-up.
    if (! isVisible())
        endDrag();
}

void PostRackPanel::refresh()
{
    auto raw = [] (const std::atomic<float>* v) { return v != nullptr ? v->load (std::memory_order_relaxed) : 0.0f; };
    const bool nowActive = raw (unitOn) > 0.5f && raw (postBypass) < 0.5f;
    // A unit that is on with its amount at zero still looks active, but its curve is flat.
    const bool showing = nowActive && raw (amount) > 0.0f;
    const float r = ! deharsher && showing ? words.dechugGainReductionDb.load (std::memory_order_relaxed) : 0.0f;
    const double b = bandValue();
    // The comparison is with the values last taken over, not with the previous poll, so slow drift
    // adds up until it passes 0.06 dB.
    bool changed = std::abs (r - lastReduction) > 0.06f || b != lastBand || nowActive != active;
    active = nowActive;
    if (deharsher)
        for (size_t i = 0; i < lastCut.size(); ++i)
        {
            const float c = showing ? words.bandCutDb[i].load (std::memory_order_relaxed) : 0.0f;
            const float f = words.bandFrequency[i].load (std::memory_order_relaxed);
            // A band's frequency matters only while it cuts; an idle band that wanders causes no
            // repaint.
            if (std::abs (c - lastCut[i]) > 0.05f || (c > 0.05f && f != lastFrequency[i]))
            {
                lastCut[i] = c;
                lastFrequency[i] = f;
                changed = true;
            }
        }
    if (changed)
    {
        lastReduction = r;
        lastBand = b;
        repaint();
    }
}

void PostRackPanel::paint (juce::Graphics& g)
{
    const float W = static_cast<float> (getWidth()), H = static_cast<float> (getHeight());
    if (W <= 0.0f || H <= 0.0f)
        return;
    // All sizes derive from the height. At H = 62, u is 1 and the margin 2, the label strip runs
    // from 48 to 60, and the plot from pt = 6 to pb = 46, so ph = 40 spans 12 dB.
    const float u = H / 62.0f, m = H / 31.0f, aw = juce::jmax (0.0f, W - 2.0f * m), ih = juce::jmax (0.0f, H - 2.0f * m);
    const float lh = juce::jmin (12.0f * u, ih), ly = m + ih - lh, pt = 3.0f * H / 31.0f, pb = m + (ih - lh) - 2.0f * u, ph = pb - pt;
    const double fs = sampleRate();
    const float b = bandValue();
    auto x = [this] (double f) { return frequencyToX (static_cast<float> (f)); };

    g.setColour (juce::Colour (0xff080808));
    g.fillRoundedRectangle (0.0f, 0.0f, W, H, 3.0f * u);
    g.setColour (white (0.44f));
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (0.0f, W - 1.0f), juce::jmax (0.0f, H - 1.0f), 3.0f * u, 1.0f);

    double low, high;
    if (deharsher)
    {
        // The band reaches a factor of about 1.985 either way: 1000 Hz is shown as roughly 504 to
        // 1985 Hz.
        low = b / std::pow (2.0, 0.9890244);
        high = b * std::pow (2.0, 0.9890244);
    }
    else
    {
        // k solves k - 1/k = 1/1.35, which gives the half-power edges of a band-pass with a Q of
        // 1.35. Scaling in the tangent domain follows the bilinear transform's frequency warping;
        // 200 Hz at 48 kHz gives about 139 and 287 Hz.
        const double k = 1.0 / (2.0 * 1.35) + std::sqrt (1.0 + 1.0 / (4.0 * 1.35 * 1.35));
        const double t = std::tan (juce::MathConstants<double>::pi * b / fs);
        low = fs / juce::MathConstants<double>::pi * std::atan (t / k);
        high = fs / juce::MathConstants<double>::pi * std::atan (t * k);
    }
    high = std::max (high, low);
    g.setColour (white (active ? 0.13f : 0.065f));
    g.fillRect (juce::Rectangle<float> (x (low), pt, x (high) - x (low), ph));

    const float ticks[2][4] = { { 80.0f, 200.0f, 500.0f, 1000.0f }, { 500.0f, 1000.0f, 5000.0f, 20000.0f } };
    const char* const texts[2][4] = { { "80", "200", "500", "1k" }, { "500", "1k", "5k", "20k" } };
    const auto& tick = ticks[deharsher ? 1 : 0];
    g.setColour (white (0.11f));
    if (ph > 0.0f)
        for (int i = 1; i <= 2; ++i)
            g.fillRect (juce::Rectangle<float> (std::round (x (tick[i])), pt, 1.0f, ph));
    // A horizontal line every 3 dB, from 0 at the top to 12 at the bottom.
    if (aw > 0.0f)
        for (int d = 0; d <= 12; d += 3)
            g.fillRect (juce::Rectangle<float> (m, std::round (pt + ph * static_cast<float> (d) / 12.0f), aw, 1.0f));

    g.setColour (white (active ? 0.46f : 0.24f));
    for (double edge : { low, high })
        g.drawLine (x (edge), pt, x (edge), pb, 1.15f * u);

    // The response, about one point per pixel of the axis.
    std::vector<double> freqs;
    const int n = std::max (2, static_cast<int> (std::lround (aw)));
    freqs.reserve (static_cast<size_t> (n) + 32);
    for (int j = 0; j <= n; ++j)
        freqs.push_back (axisMin * std::exp (j * static_cast<double> (axisLog) / n));
    // The even grid could step over the exact centre of a dip, so the curve's end, the band and
    // the cut frequencies are added as points of their own. They are appended out of order, hence
    // the sort further down.
    freqs.push_back (std::min (fs / 2.0, static_cast<double> (axisMax)));
    freqs.push_back (b);
    struct Cut { double b0, b1, b2, a1, a2; };
    std::vector<Cut> cuts;
    BiquadCoefficients64 bandPass;
    if (deharsher)
    {
        for (size_t i = 0; i < lastCut.size(); ++i)
            if (lastCut[i] > 0.01f)
            {
                if (lastFrequency[i] >= axisMin && lastFrequency[i] <= axisMax)
                    freqs.push_back (lastFrequency[i]);
                const double fi = juce::jlimit (10.0, 0.49 * fs, static_cast<double> (lastFrequency[i]));
                const double w = 2.0 * juce::MathConstants<double>::pi * fi / fs, alpha = std::sin (w) / 14.0;
                // A peaking filter with a Q of 7 whose centre gain is A squared: a 6 dB cut gives
                // A = 0.708 and an amplitude of 0.501 at the centre.
                const double A = std::pow (10.0, -lastCut[i] / 40.0), a0 = 1.0 + alpha / A;
                cuts.push_back ({ (1.0 + alpha * A) / a0, -2.0 * std::cos (w) / a0, (1.0 - alpha * A) / a0, -2.0 * std::cos (w) / a0, (1.0 - alpha / A) / a0 });
            }
    }
    else
        designBandPassBiquad (bandPass, fs, b, 1.35);
    std::sort (freqs.begin(), freqs.end());
    // A power ratio: 3 dB of reduction gives about 0.5. The loop weights it by the band-pass's
    // power response, so the curve reaches the full reduction where that response is 1 and returns
    // to 0 dB where it is 0.
    const double gain = std::pow (10.0, -lastReduction / 10.0);
    juce::Path curve;
    bool started = false;
    for (double f : freqs)
    {
        // Nothing exists above half the sample rate; as the list is sorted, the curve can simply
        // end here.
        if (f > fs / 2.0)
            break;
        const double w = 2.0 * juce::MathConstants<double>::pi * f / fs;
        double p = 1.0;
        if (deharsher)
            for (const auto& c : cuts)
                p *= magnitudeSquared (c.b0, c.b1, c.b2, c.a1, c.a2, w);
        else
            p = (gain - 1.0) * magnitudeSquared (bandPass.b0, bandPass.b1, bandPass.b2, bandPass.a1, bandPass.a2, w) + 1.0;
        // The floor keeps the logarithm finite. Depth is limited to the plot's 12 dB, so 6 dB lies
        // halfway down and a boost would sit on the top line.
        const float depth = static_cast<float> (juce::jlimit (0.0, 12.0, -10.0 * std::log10 (std::max (p, 1e-10))));
        const juce::Point<float> point (x (f), pt + ph * depth / 12.0f);
        if (! started)
            curve.startNewSubPath (point);
        else
            curve.lineTo (point);
        started = true;
    }
    g.setColour (white (active ? 0.22f : 0.08f));
    // A wide faint stroke under a narrow bright one makes the glow.
    g.strokePath (curve, juce::PathStrokeType (3.6f * u));
    g.setColour (white (active ? 0.98f : 0.5f));
    g.strokePath (curve, juce::PathStrokeType (1.25f * u));

    const auto centre = juce::Point<float> (x (b), pt);
    const float radius = 3.1f * u;
    g.setColour (dragging ? juce::Colours::white : juce::Colour (0xff202020));
    g.fillEllipse (juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (centre));
    g.setColour (white (active || dragging ? 0.98f : 0.7f));
    g.drawEllipse (juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (centre), 1.1f * u);

    g.setFont (juce::Font (9.0f * u));
    g.setColour (white (0.8f));
    const juce::Rectangle<float> strip (m, ly, aw, lh);
    g.drawText (texts[deharsher ? 1 : 0][0], strip, juce::Justification::centredLeft, true);
    g.drawText (texts[deharsher ? 1 : 0][3], strip, juce::Justification::centredRight, true);
    // The outer labels align with the strip's edges; these two are centred on their grid lines.
    for (int i = 1; i <= 2; ++i)
        g.drawText (texts[deharsher ? 1 : 0][i], juce::Rectangle<float> (x (tick[i]) - 10.0f * u, ly, 20.0f * u, lh), juce::Justification::centred, true);
}
} // namespace QarnRevision
