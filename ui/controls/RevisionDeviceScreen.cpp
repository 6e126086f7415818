// The Delay and Reverb panels' seven-segment screen.
#include "ui/controls/RevisionDevice.h"

#include "dsp/EffectTimes.h"

#include <cmath>

namespace QarnRevision
{
namespace
{
// Indexed by echoSyncIndex, so the order matters: entries run from the shortest note to the
// longest, with triplets (T) and dotted notes (D) sorted in by length.
constexpr const char* syncNoteNames[21] { "1/64T", "1/64", "1/32T", "1/64D", "1/32", "1/16T", "1/32D", "1/16", "1/8T", "1/16D", "1/8",
                                          "1/4T", "1/8D", "1/4", "1/2T", "1/4D", "1/2", "1/1T", "1/2D", "1/1", "1/1D" };
constexpr const char* chamberTypeNames[4] { "ROOM", "PLATE", "HALL", "SPRING" };

// Reads a parameter's current value. An unknown id or a non-finite value gives 0, so the rounding
// and clamping in updateScreenText start from a finite number.
float raw (juce::AudioProcessorValueTreeState& state, const char* id)
{
    const auto* value = state.getRawParameterValue (id);
    const float v = value != nullptr ? value->load (std::memory_order_relaxed) : 0.0f;
    return std::isfinite (v) ? v : 0.0f;
}

bool on (juce::AudioProcessorValueTreeState& state, const char* id)
{
    return raw (state, id) > 0.5f;
}

// Shows one decimal only when the tempo is at least 0.05 away from a whole number: 120.5 gives
// "120.5", 119.98 gives "120".
juce::String tempoText (float tempo)
{
    const double t = static_cast<double> (tempo);
    return std::abs (t - std::round (t)) >= 0.05 ? juce::String (t, 1) : juce::String (static_cast<int> (std::round (t)));
}
} // namespace

// Builds the text and flags in locals first, then compares them with what is shown, so a refresh
// that changes nothing causes no repaint. Any panel not named "Delay" takes the reverb branch.
void Device::updateScreenText()
{
    juce::String lines[2];
    bool flags[5] {};
    if (name == "Delay")
    {
        const float t = raw (parameters, "fx1Time");
        const bool sync = on (parameters, "fx1Sync");
        float tempo = tempoSource ? tempoSource() : 120.0f;
        // What the echo plays at: a tempo outside the echo's range is shown as the one it uses.
        tempo = std::isfinite (tempo) ? juce::jlimit (20.0f, 400.0f, tempo) : 120.0f;
        const double delay = echoDelaySeconds (t, sync, static_cast<double> (tempo));
        // The shown time stops at 6 seconds; a delay of 0.375 s reads "375 MS".
        lines[0] = juce::String (static_cast<int> (std::lround (std::min (delay, 6.0) * 1000.0))) + " MS";
        // Without sync the second line stays empty, which drawScreens takes as leave to give the
        // main line the full width.
        if (sync)
            lines[1] = tempoText (tempo) + " BPM  " + syncNoteNames[echoSyncIndex (t)];
        // Flag order must match the label arrays in drawScreens, with stereo last because that
        // slot turns into "MONO" when off.
        flags[0] = sync;
        flags[1] = on (parameters, "fx1PingPong");
        flags[2] = on (parameters, "fx1Mod");
        flags[3] = on (parameters, "fx1Lofi");
        flags[4] = on (parameters, "fxEchoStereo");
    }
    else
    {
        // The inner clamp bounds the value before rounding, the outer one keeps the index inside
        // chamberTypeNames: 2.6 becomes 3.
        const int type = juce::jlimit (0, 3, static_cast<int> (std::lround (juce::jlimit (-10.0f, 10.0f, raw (parameters, "fx2Type")))));
        const double seconds = chamberDecaySeconds (raw (parameters, "fx2Decay"), type);
        const double shimmer = static_cast<double> (raw (parameters, "fx2Shimmer"));
        // Shimmer lengthens the shown decay by up to 45 % at 1.0: 2 s then reads "2900 MS".
        lines[0] = juce::String (chamberTypeNames[type]) + "   " + juce::String (static_cast<long long> (std::llround (seconds * 1000.0 * (1.0 + 0.45 * shimmer)))) + " MS";
        flags[0] = on (parameters, "fx2Dark");
        flags[1] = on (parameters, "fx2Reverse");
        flags[2] = on (parameters, "fxChamberStereo");
    }
    // screenTextSet is false until the first pass, so that pass stores and repaints even if its
    // result equals the initial members.
    if (screenTextSet && lines[0] == screenLines[0] && lines[1] == screenLines[1] && std::equal (flags, flags + 5, screenFlags))
        return;
    screenTextSet = true;
    screenLines[0] = lines[0];
    screenLines[1] = lines[1];
    std::copy (flags, flags + 5, screenFlags);
    repaint (screenRepaintArea());
}

juce::Rectangle<int> Device::screenRepaintArea() const
{
    if (pageW <= 0.0f)
        return {};
    // One scale, taken from the width, serves both axes. The result is rounded outwards: at half
    // the page width, x from 342.5 to 857.5 becomes 342 to 858, so no edge pixel is left stale.
    const float k = static_cast<float> (getWidth()) / pageW;
    return (screenRect * k).getSmallestIntegerContainer();
}

void Device::drawScreenLine (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, float fontHeight, bool lit)
{
    auto font = screenTypeface != nullptr ? juce::Font (screenTypeface) : juce::Font();
    font = font.withHeight (fontHeight);
    const float width = font.getStringWidthFloat (text);
    // Text too wide for the area is shrunk in proportion: 200 wide in an area of 102 halves the
    // font height.
    if (width > area.getWidth() - 2.0f && width > 0.0f)
        font = font.withHeight (juce::jlimit (0.1f, 10000.0f, fontHeight * (area.getWidth() - 2.0f) / width));
    g.setFont (font);
    const auto colour = juce::Colour (name == "Delay" ? 0xff9ce258 : 0xffff343d);
    if (lit)
    {
        // Four faint copies, each one unit off, form a glow and must be drawn before the solid
        // text.
        g.setColour (colour.withAlpha (0.15f));
        for (const auto offset : { juce::Point<float> (-1.0f, 0.0f), { 1.0f, 0.0f }, { 0.0f, -1.0f }, { 0.0f, 1.0f } })
            g.drawText (text, area + offset, juce::Justification::centred, false);
        g.setColour (colour);
    }
    else
    {
        g.setColour (juce::Colour (0xff505050));
    }
    g.drawText (text, area, juce::Justification::centred, false);
}

void Device::drawScreens (juce::Graphics& g)
{
    const auto r = screenRect;
    // The flag row gets 31 % of the inner height and the text the rest; a screen 285 high gives
    // about 86 and 191.
    const float ih = juce::jmax (0.0f, r.getHeight() - 8.0f), fh = 0.31f * ih, th = ih - fh;
    const float textTop = r.getY() + 4.0f, flagTop = r.getY() + 4.0f + th;
    const float iw = juce::jmax (0.0f, r.getWidth() - 16.0f), left = r.getX() + 8.0f;

    float mainWidth = iw;
    if (screenLines[1].isNotEmpty())
    {
        const float sw = 0.43f * iw;
        drawScreenLine (g, screenLines[1], { left + iw - sw, textTop, sw, th }, 0.32f * th, true);
        mainWidth = iw - sw;
    }
    drawScreenLine (g, screenLines[0], { left, textTop, mainWidth, th }, (name == "Delay" ? 0.86f : 0.74f) * th, true);

    static constexpr const char* delayFlags[5] { "SYNC", "P-PONG", "MOD", "LOFI", "STEREO" };
    static constexpr const char* reverbFlags[3] { "DARK", "REVERSE", "STEREO" };
    const bool delay = name == "Delay";
    const int n = delay ? 5 : 3;
    const float cw = iw / static_cast<float> (n);
    // The smaller of the two limits wins, so labels fit both the cell's width and the row's
    // height.
    const float fontHeight = juce::jmin (0.27f * cw, 0.71f * fh);
    for (int i = 0; i < n; ++i)
    {
        const bool flag = screenFlags[i];
        juce::String text (delay ? delayFlags[i] : reverbFlags[i]);
        if (i == n - 1 && ! flag)
            text = "MONO";
        drawScreenLine (g, text, { left + cw * static_cast<float> (i), flagTop, cw, fh }, fontHeight, flag);
    }
}
} // namespace QarnRevision
