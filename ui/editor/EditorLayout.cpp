// Where every control goes on the design canvas.
#include "ui/editor/PageButton.h"
#include "ui/editor/PluginEditor.h"

#include <cmath>

namespace
{
int roundEven (float v)
{
    return std::isfinite (v) ? static_cast<int> (std::nearbyint (v)) : 0;
}
} // namespace

// Places the named selectors, spreads all five evenly between the first and the last, then centres
// the captions on the result. The selector in slot 3 has no named place and gets its bounds from
// the spreading alone.
void KorvexAudioProcessorEditor::layoutCabinetRow()
{
    placeByExactName (&cabButtons[0], "CABA");
    placeByExactName (&cabButtons[1], "CABB");
    placeByExactName (&cabButtons[2], "CABC");
    placeByExactName (&cabButtons[4], "CABOFF");

    const char* captionNames[] = { "CAB A", "CAB B", "CAB C", nullptr, "CAB OFF" };
    for (size_t k = 0; k < cabCaptions.size(); ++k)
        if (captionNames[k] != nullptr)
            placeByName (cabCaptions[k].get(), captionNames[k]);

    const auto a = cabButtons[0].getBounds(), off = cabButtons[4].getBounds();
    if (! a.isEmpty() && ! off.isEmpty())
    {
        // The span runs between right edges because each selector takes A's width, so the last one
        // ends where OFF ended. With A at x 100, 40 wide, and OFF's right edge at 542, the span is
        // 402, the step 100.5, and the offsets are 0, 101, 201, 302 and 402.
        const int span = off.getRight() - a.getRight();
        const double step = span / 4.0;
        for (int k = 0; k < 5; ++k)
            cabButtons[static_cast<size_t> (k)].setBounds (a.getX() + static_cast<int> (k == 4 ? std::lround (span) : std::lround (k * step)),
                                                           a.getY(), a.getWidth(), a.getHeight());
    }
    if (auto* offCaption = cabCaptions[4].get(); offCaption != nullptr && cabCaptions[3] != nullptr && ! offCaption->getBounds().isEmpty()
                                                 && images.captions[3].getHeight() > 0)
    {
        const auto& ir = images.captions[3];
        // The width follows the picture's proportions at the OFF caption's height: a 120 by 40
        // picture at height 15 becomes 45 wide. The height check above keeps the divisor from
        // being zero, and 8 pixels is the least width.
        const int w = juce::jmax (8, static_cast<int> (std::lround (static_cast<double> (ir.getWidth()) / ir.getHeight() * offCaption->getHeight())));
        cabCaptions[3]->setBounds (offCaption->getX(), offCaption->getY(), w, offCaption->getHeight());
    }
    for (size_t k = 0; k < cabCaptions.size(); ++k)
        if (auto* caption = cabCaptions[k].get(); caption != nullptr && ! caption->getBounds().isEmpty())
        {
            const auto& selector = cabButtons[k];
            caption->setTopLeftPosition (selector.getX() + (selector.getWidth() - caption->getWidth()) / 2, caption->getY());
        }
}

void KorvexAudioProcessorEditor::layoutControls()
{
    if (pageSlide != nullptr)
    {
        if (pageSlide->isVisible())
            pageSlide->finish();
        pageSlide->setBounds (getLocalBounds());
    }
    // This has to come before layoutAmpPage, which shifts the row from wherever it stands; calling
    // that method alone a second time would move the row right once more.
    layoutCabinetRow();
    placeScaled (rackTuner.get(), { 200, 190, 1800, 180 });
    if (tunerDimmer != nullptr)
        tunerDimmer->setBounds (getLocalBounds());
    // While the tuner is shown, this replaces the place just set with the one its slide has
    // reached; design y 190 above is where that slide ends.
    updateTunerOverlay();
    if (currentPage != ampPage)
        refreshCabPage();
    layoutAmpPage();
}

// Besides the amp controls this places the cabinet row, the effect devices, the microphone panels
// and the top bar, whichever page is current. Which of them show is mostly decided elsewhere, as
// in updatePageVisibility.
void KorvexAudioProcessorEditor::layoutAmpPage()
{
    const float s = designCanvas.scale;
    if (transposeKnob != nullptr)
        transposeKnob->setVisible (true);
    transposeBypassSwitch.setVisible (true);
    const auto readoutHeight = 20.0f * s;
    for (auto* label : { &inputReadout, &outputReadout })
        if (! juce::approximatelyEqual (label->getFont().getHeight(), readoutHeight))
        {
            label->setFont (label->getFont().withHeight (readoutHeight));
            label->repaint();
        }

    placeScaledShifted (preKnob.get(), legacyLayout.findInGroup ("in", "amp knobs"));
    const std::pair<juce::Component*, const char*> ampControls[] = {
        { ampProfileKnob.get(), "ampSelect" }, { eqLowKnob.get(), "low" }, { eqMidKnob.get(), "mid" }, { eqHighKnob.get(), "high" },
        { tightKnob.get(), "tight" }, { tameKnob.get(), "tame" }, { presenceKnob.get(), "presence" }, { depthKnob.get(), "depth" },
        { gainLeds.get(), "led9" }, { &boostSwitch, "boost switch" }, { &ampBankSwitch, "amp bank switch" },
    };
    for (const auto& [control, name] : ampControls)
        placeScaledShifted (control, legacyLayout.find (name));

    // The cabinet row: 100 design units right, cab A's centre on design y 1227.
    const auto a = cabButtons[0].getBounds();
    const int dx = roundEven (100.0f * s);
    // The 10 and 1217 units are rounded separately and add up to 1227. At scale 1 with no offset,
    // a selector 40 high at y 500 gets dy = 10 + 1217 - 20 - 500 = 707, which puts its top at 1207
    // and its centre at 1227.
    const int dy = roundEven (10.0f * s) + DesignCanvas::roundScaled (1217.0f * s) + designCanvas.offsetY - a.getHeight() / 2 - a.getY();
    for (auto& b : cabButtons)
        b.setBounds (b.getBounds().translated (dx, dy));
    for (auto& caption : cabCaptions)
        if (caption != nullptr)
            caption->setBounds (caption->getBounds().translated (dx, dy));
    buildCabShadow();

    // The effect devices: Delay and Reverb on the board's grid, the post rack on the canvas.
    for (size_t i = 0; i < 2; ++i)
        if (auto* d = effectDevices[i].get())
            d->setBounds (boardToEditor (d->pageBounds));
    if (auto* post = effectDevices[2].get())
    {
        placeScaled (post, post->pageBounds);
        // The band displays on the panel's two screens, from its moved page bounds.
        const auto& screens = post->screenRectangles();
        for (size_t j = 0; j < postRackDisplays.size() && j < screens.size(); ++j)
            if (auto* display = postRackDisplays[j].get())
            {
                const auto& r = screens[j];
                placeScaled (display, { juce::roundToInt (static_cast<float> (post->pageBounds.getX()) + r.getX()),
                                        juce::roundToInt (static_cast<float> (post->pageBounds.getY()) + r.getY()),
                                        juce::roundToInt (r.getWidth()), juce::roundToInt (r.getHeight()) });
            }
    }
    placeScaled (cabMicPanels[0].get(), { 152, 213, 394, 1000 });
    placeScaled (cabMicPanels[1].get(), { 1654, 213, 394, 1000 });

    // Rectangles are x, y, width and height in design units. The page buttons stand as pedal, amp,
    // cab, fx, post, which differs from the order of pageTable.
    const struct { juce::Component* control; juce::Rectangle<int> design; } chrome[] = {
        { inputKnob.get(), { 42, 77, 99, 99 } },
        { outputKnob.get(), { 2063, 77, 99, 99 } },
        { tunerButton.get(), { 181, 78, 66, 82 } },
        { gateKnob.get(), { 365, 80, 65, 65 } },
        { &gateBypassSwitch, { 440, 91, 44, 44 } },
        { transposeKnob.get(), { 589, 80, 65, 65 } },
        { &transposeBypassSwitch, { 664, 91, 44, 44 } },
        { &presetButtons[presetPrevious], { 782, 94, 35, 35 } },
        { &presetButtons[presetNext], { 823, 94, 35, 35 } },
        { &presetButtons[presetOpen], { 878, 74, 486, 77 } },
        { &presetNameLabel, { 878, 74, 486, 77 } },
        { &presetButtons[presetSave], { 1384, 95, 36, 36 } },
        { &presetButtons[presetRemove], { 1435, 95, 35, 35 } },
        { &presetButtons[settingsButton], { 1486, 134, 28, 28 } },
        { pageButton (pedalPage), { 1521, 68, 99, 99 } },
        { pageButton (ampPage), { 1624, 68, 99, 99 } },
        { pageButton (cabPage), { 1728, 68, 99, 99 } },
        { pageButton (fxPage), { 1831, 68, 99, 99 } },
        { pageButton (postPage), { 1934, 68, 99, 99 } },
        { &learnButton, { 47, 228, 89, 32 } },
        { &logoButton, { 42, 1223, 129, 99 } },
        { midiButton.get(), { 2073, 1221, 79, 104 } },
        { levelMeters[0].get(), { 79, 310, 10, 729 } },
        { levelMeters[1].get(), { 94, 310, 10, 729 } },
        { levelMeters[2].get(), { 2100, 310, 10, 729 } },
        { levelMeters[3].get(), { 2115, 310, 10, 729 } },
    };
    for (const auto& c : chrome)
        placeScaled (c.control, c.design);
    layoutPresetBar();
    // Empty bounds keep the readouts off the screen, although the timer goes on setting their
    // text.
    inputReadout.setBounds ({});
    outputReadout.setBounds ({});
    refreshCabPage();

    if (valueLabel != nullptr && valueLabel->isVisible())
        placeValueLabel (draggedSlider.getComponent());
}

// Enlarges a board rectangle about the point (1103, 775), moves that point to (1103, 730) on the
// canvas, then applies the canvas scale and offset. At scale 1 without offset, x 203 becomes (203
// - 1103) * 1.0414333 + 1103 = 165.7, rounded to 166, and a width of 200 becomes 208.
juce::Rectangle<int> KorvexAudioProcessorEditor::boardToEditor (juce::Rectangle<int> r) const
{
    constexpr double k = 1.0414333;
    const double s = designCanvas.scale;
    return { juce::roundToInt (((r.getX() - 1103) * k + 1103) * s + designCanvas.offsetX),
             juce::roundToInt (((r.getY() - 775) * k + 730) * s + designCanvas.offsetY),
             juce::roundToInt (r.getWidth() * s * k), juce::roundToInt (r.getHeight() * s * k) };
}

// Keeps a ready-made picture of the shadows around one selector and rebuilds it only when the size
// it needs changes. cabShadowPad is set before the early returns, so it follows the scale even
// when no picture is built.
void KorvexAudioProcessorEditor::buildCabShadow()
{
    const float s = designCanvas.scale;
    cabShadowPad = juce::jmax (2, roundEven (12.0f * s));
    const auto a = cabButtons[0].getBounds();
    const auto& source = images.cabOff;
    if (! source.isValid() || a.isEmpty())
        return;
    const int pad = cabShadowPad;
    if (cabShadow.isValid() && cabShadow.getWidth() == a.getWidth() + 2 * pad && cabShadow.getHeight() == a.getHeight() + 2 * pad)
        return;

    juce::Image face (juce::Image::ARGB, a.getWidth(), a.getHeight(), true, juce::SoftwareImageType());
    {
        juce::Graphics g (face);
        g.drawImage (source, face.getBounds().toFloat(), juce::RectanglePlacement::centred);
    }
    // The padding gives the blur room on each side: at scale 1 it is 12, while the dark shadow has
    // a radius of 5 and sits 3 lower.
    juce::Image shadow (juce::Image::ARGB, a.getWidth() + 2 * pad, a.getHeight() + 2 * pad, true, juce::SoftwareImageType());
    {
        juce::Graphics g (shadow);
        g.setOrigin (pad, pad);
        juce::DropShadow (juce::Colours::black.withAlpha (0.65f), juce::jmax (1, roundEven (5.0f * s)), { 0, roundEven (3.0f * s) })
            .drawForImage (g, face);
        juce::DropShadow (juce::Colours::white.withAlpha (0.16f), juce::jmax (1, roundEven (2.0f * s)), { 0, 0 }).drawForImage (g, face);
    }
    cabShadow = shadow;
}
