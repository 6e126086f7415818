/*
 * Builds the plugin's editor, lays it out, draws its meter glows, captions and name box, and takes
 * it down again. The constructor creates the controls, places them and starts a timer; resized()
 * recomputes designCanvas first and then runs the layout, which depends on it. Placement goes from
 * a layout element or design rectangle through designCanvas to editor pixels, and the captions are
 * painted with the same scale and offsets. Callbacks that run later reach the editor through a
 * SafePointer. The destructor closes popups and detaches the looks last, since they are members
 * that die with the editor.
 */
#include "ui/editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "processor/StateChunk.h"
#include "ui/controls/FigmaDrawing.h"
#include "ui/controls/RevisionAssets.h"
#include "ui/editor/ArtImages.h"
#include "ui/editor/DisplayRefresh.h"
#include "ui/editor/ModalOverlay.h"
#include "ui/editor/PageButton.h"

KorvexAudioProcessorEditor::KorvexAudioProcessorEditor (KorvexAudioProcessor& p)
    : juce::AudioProcessorEditor (p), processor (p)
{
    // The background decoders start on the first frame's art while the editor is built; the other
    // pages' art arrives while this one is shown.
    korvex::art::prefetchFirst (firstFrameArt());
    korvex::art::prefetch (korvex::art::everyPageArt());
    QarnFigma::figmaTypefaceName(); // the font list is read now, while the decoders work
    stateGenerationSeen = processor.getStateGeneration();
#if JUCE_LINUX
    if (limitUnreportedDisplayRefreshRates())
        repaintRate.start();
#endif
    setLookAndFeel (&look);
    valueListener = std::make_unique<SliderValueListenerImpl> (this);
    valueLabel = std::make_unique<QarnRevision::ValueLabel>();
    valueLabel->setInterceptsMouseClicks (false, false);
    addChildComponent (*valueLabel);
    // Sized before any control exists: everything resized calls skips absent controls.
    setSize (1100, 675);
    setResizable (true, true);
    // The minimum is half the 2200 x 1350 design canvas, so the scale runs from 0.5 to 1 within
    // these limits, and the fixed ratio below lets one scale serve both axes.
    setResizeLimits (1100, 675, DesignCanvas::width, DesignCanvas::height);
    if (auto* c = getConstrainer())
        c->setFixedAspectRatio (static_cast<double> (DesignCanvas::width) / DesignCanvas::height);
    presetStore = std::make_unique<PresetStore> (processor, presetFolderFor (juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)));
    legacyLayout.loadEmbedded();
    juce::ImageCache::setCacheTimeout (60000);
    loadEditorImages();
    createControls();
    createRevisionControls();
    initialiseMidiControls();

    pageSlide = std::make_unique<PageSlideComponent>();
    pageSlide->setOpaque (true);
    pageSlide->setInterceptsMouseClicks (true, false);
    pageSlide->onPaintOverlay = [this] (juce::Graphics& g) { onPageSlidePaint (g); };
    addChildComponent (*pageSlide);

    updateScale();
    layoutControls();
    updatePageButtons();
    updatePageVisibility();
    startTimer (33);

    // The callback runs from the message loop once the constructor has returned; an editor deleted
    // before then leaves safeThis null.
    juce::Component::SafePointer<KorvexAudioProcessorEditor> safeThis (this);
    juce::MessageManager::callAsync ([safeThis]
    {
        if (safeThis != nullptr)
            safeThis->postStandaloneSetup();
    });
}

KorvexAudioProcessorEditor::~KorvexAudioProcessorEditor()
{
    // Set first: from here on showOverlayMessage and openInputLearnPopup return at once, so the
    // teardown below cannot open a new popup through them.
    isClosing = true;
    processor.tunerShown.store (false);
    InputLevelAnalyser::disarm (processor.inputAnalyser.requestWord);
    // Deleted here rather than dismissed later: its content must not outlive the editor, nor its look.
    closeInputLearnCallOut();
    closeFigmaDropdown();
    stopTimer();
    // Walks a copy of the child list, since deleting a child removes it from the editor's own
    // list.
    for (auto* child : juce::Array<juce::Component*> (getChildren()))
        if (child->getComponentID() == "KorvexWindowOverlay")
            delete child;
    if (auto* dialog = settingsDialog.getComponent())
    {
        // Its content uses the standalone's device manager, which goes right after this editor,
        // while the dialog itself would live on until the framework shuts down.
        dialog->setLookAndFeel (nullptr);
        dialog->clearContentComponent();
        dialog->exitModalState (0);
    }
    processor.midiLearn.learnTarget.exchange (-1);
    // exchange reads and clears the flag in one step, so the host is told once of changed
    // bindings, and not at all when there were none.
    if (processor.midiLearn.bindingsChanged.exchange (false))
        processor.updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withNonParameterStateChanged (true));
    detachLooks();
}

// Components must not keep pointing at looks that are destroyed with the editor. Knobs, open
// menus, direct children and desktop windows are dealt with in turn, the editor itself last.
void KorvexAudioProcessorEditor::detachLooks()
{
    for (auto* knob : { inputKnob.get(), gateKnob.get(), transposeKnob.get(), outputKnob.get() })
        if (knob != nullptr)
            knob->setLookAndFeel (nullptr);
    for (auto* knob : ampPageKnobs())
        knob->setLookAndFeel (nullptr);
    // Open menus are deleted only after the next message; until then they must not point at the look.
    juce::PopupMenu::dismissAllActiveMenus();
    for (auto* child : juce::Array<juce::Component*> (getChildren()))
        if (child != &tooltipWindow)
            child->setLookAndFeel (nullptr);
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* c = desktop.getComponent (i); c != nullptr && c != this && &c->getLookAndFeel() == &look)
            c->setLookAndFeel (nullptr);
    setLookAndFeel (nullptr);
}

juce::File KorvexAudioProcessorEditor::presetFolderFor (const juce::File& documents)
{
    // An empty path would give "/Korvex" (the framework prefixes a separator), and an empty HOME gives
    // "/Documents": neither is a user's folder.
    const auto path = documents.getFullPathName();
    const auto parent = documents.getParentDirectory();
    // A missing Documents folder still counts when its parent exists and is not the root:
    // "/home/a/Documents" passes if "/home/a" is there, while a missing "/Documents" fails because
    // "/" is its own parent.
    const bool usable = path.isNotEmpty() && juce::File::isAbsolutePath (path)
                        && (documents.isDirectory() || (parent.isDirectory() && parent.getParentDirectory() != parent));
    return usable ? documents.getChildFile ("Korvex").getChildFile ("Presets") : korvex::presets::fallbackPresetFolder();
}

juce::CallOutBox& KorvexAudioProcessorEditor::launchInputLearnCallOut (std::unique_ptr<juce::Component> content, juce::Rectangle<int> designArea)
{
    return launchInputLearnCallOutAt (std::move (content), toEditorBounds (designArea));
}

juce::CallOutBox& KorvexAudioProcessorEditor::launchInputLearnCallOutAt (std::unique_ptr<juce::Component> content, juce::Rectangle<int> editorArea)
{
    // The old box refers to the old content, so both are closed, box first, before
    // inputLearnContent is assigned; otherwise that box would be left pointing at a deleted
    // component.
    closeInputLearnCallOut();
    inputLearnContent = std::move (content);
    inputLearnCallOut = std::make_unique<juce::CallOutBox> (*inputLearnContent, editorArea, this);
    inputLearnCallOut->setLookAndFeel (&look);
    // A click outside dismisses it; the modal callback runs later from the message loop, never inside
    // the box's own handler. A box deleted before that (a new one replaced it) closes nothing.
    juce::Component::SafePointer<KorvexAudioProcessorEditor> safeThis (this);
    juce::Component::SafePointer<juce::CallOutBox> box (inputLearnCallOut.get());
    // The keyboard focus (Escape closes it) only for a box on the screen.
    inputLearnCallOut->enterModalState (isShowing(), juce::ModalCallbackFunction::create ([safeThis, box] (int)
    {
        if (safeThis != nullptr && box != nullptr && safeThis->inputLearnCallOut.get() == box.getComponent())
            safeThis->closeInputLearnCallOut();
    }), false);
    return *inputLearnCallOut;
}

void KorvexAudioProcessorEditor::closeInputLearnCallOut()
{
    if (inputLearnCallOut != nullptr)
        inputLearnCallOut->setLookAndFeel (nullptr);
    inputLearnCallOut.reset();
    inputLearnContent.reset();
}

void KorvexAudioProcessorEditor::showOverlayMessage (const juce::String& title, const juce::String& message)
{
    if (! isClosing)
        ::showOverlayMessage (*this, title, message);
}

void KorvexAudioProcessorEditor::resized()
{
    closeFigmaDropdown();
    updateScale();
    // Leaving a size the timer found settled starts a live resize; the timer ends it.
    const juce::Point<int> canvas (DesignCanvas::roundScaled (2200.0f * designCanvas.scale), DesignCanvas::roundScaled (1350.0f * designCanvas.scale));
    // pageArtSizeSettled starts out false, so the sizing in the constructor does not count as a
    // live resize. At scale 0.5 the canvas compared is 1100 x 675 pixels.
    if (! liveResize && pageArtSizeSettled && canvas != pageArtSizeSeen)
        setLiveResize (true);
    layoutControls();
    updatePageButtons();
    updatePageVisibility();
}

// The returned function may be called after the editor has gone and then gives an invalid image.
// It also does so while the art is not yet decoded, and artWhenReady notes that it is awaited.
QarnRevision::Device::ArtSource KorvexAudioProcessorEditor::deviceArt()
{
    juce::Component::SafePointer<KorvexAudioProcessorEditor> safeThis (this);
    return [safeThis] (const juce::String& assetName)
    {
        return safeThis != nullptr ? safeThis->artWhenReady (QarnRevision::revisionArtPath (assetName)) : juce::Image();
    };
}

// Both looks keep their own copy of the flag; changing it through here keeps the three in step.
void KorvexAudioProcessorEditor::setLiveResize (bool on)
{
    liveResize = on;
    ampKnobLook.liveResize = on;
    pictureLook.liveResize = on;
}

void KorvexAudioProcessorEditor::updateScale()
{
    designCanvas.update (getWidth(), getHeight());
}

void KorvexAudioProcessorEditor::placeScaled (juce::Component* component, juce::Rectangle<int> design)
{
    if (component != nullptr)
        component->setBounds (designCanvas.toEditorBounds (design));
}

void KorvexAudioProcessorEditor::placeScaledShifted (juce::Component* component, const LayoutElement* element)
{
    if (component != nullptr && element != nullptr)
        placeScaled (component, element->bounds().translated (103, -33));
}

void KorvexAudioProcessorEditor::placeAtElement (juce::Component* component, const LayoutElement* element)
{
    if (component != nullptr && element != nullptr)
        placeScaled (component, element->bounds());
}

void KorvexAudioProcessorEditor::placeByName (juce::Component* component, const juce::String& name)
{
    if (component == nullptr)
        return;
    // The exact name wins, and findContaining is asked only when there is none. If both fail,
    // placeAtElement gets null and leaves the component where it is.
    const auto* element = legacyLayout.find (name);
    placeAtElement (component, element != nullptr ? element : legacyLayout.findContaining (name));
}

void KorvexAudioProcessorEditor::placeByExactName (juce::Component* component, const juce::String& name)
{
    if (component != nullptr)
        placeAtElement (component, legacyLayout.find (name));
}

void KorvexAudioProcessorEditor::paint (juce::Graphics& g)
{
    paintBackground (g);
    paintMeterCaptions (g);
}

void KorvexAudioProcessorEditor::paintBackground (juce::Graphics& g)
{
    paintPageArt (g);
}

juce::Image KorvexAudioProcessorEditor::artWhenReady (const juce::String& archivePath)
{
    // Read before the image is asked for: art that arrives between the two calls then counts as
    // newer than seen and is not missed.
    const auto seen = korvex::art::generation();
    auto image = korvex::art::imageIfReady (archivePath);
    if (! image.isValid() && ! korvex::art::isReady (archivePath))
    {
        // The earliest generation is kept while waiting: after misses at generations 5 and 7 it
        // stays 5, so art that arrived in between still shows as a change.
        artGenerationSeen = artAwaited ? artGenerationSeen : seen;
        artAwaited = true;
    }
    return image;
}

void KorvexAudioProcessorEditor::paintMeterCaptions (juce::Graphics& g)
{
    const float s = designCanvas.scale;
    const auto ox = static_cast<float> (designCanvas.offsetX), oy = static_cast<float> (designCanvas.offsetY);
    auto px = [&] (float x) { return x * s + ox; };
    auto py = [&] (float y) { return y * s + oy; };

    // The glows behind the meters: gradients drawn once per size and place, then blitted.
    const juce::Point<float> centres[] { { px (117.0f), py (1301.5f) }, { px (2112.2f), py (1301.6f) } };
    const float r = 290.0f * s;
    g.setOpacity (1.0f);
    for (size_t i = 0; i < 2; ++i)
    {
        const auto c = centres[i];
        // The image is drawn at whole pixels and the fraction stays inside it. At scale 0.5 with
        // no offset, the left centre is at x 58.5 and r is 145, so the origin is floor(-86.5) =
        // -87 and the glow is centred at 145.5 within its image.
        const juce::Point<int> origin (static_cast<int> (std::floor (c.x - r)), static_cast<int> (std::floor (c.y - r)));
        auto& glow = meterGlows[i];
        // With r at 145, cached radii from 130.5 to 159.5 are accepted. The cached centre and
        // radius are not updated here, so once the live resize ends a differing size or place is
        // noticed and the glow is drawn exactly.
        if (liveResize && glow.image.isValid() && std::abs (glow.radius - r) <= 0.1f * r)
        {
            // A live resize keeps the glow of a nearby size, centred where this one goes.
            const juce::Point<float> local (glow.centre.x - std::floor (glow.centre.x - glow.radius), glow.centre.y - std::floor (glow.centre.y - glow.radius));
            g.drawImageAt (glow.image, juce::roundToInt (c.x - local.x), juce::roundToInt (c.y - local.y));
            continue;
        }
        if (! glow.image.isValid() || glow.centre != c || glow.radius != r)
        {
            const int side = static_cast<int> (std::ceil (2.0f * r)) + 2;
            glow.image = juce::Image (juce::Image::ARGB, side, side, true, juce::SoftwareImageType());
            juce::Graphics cache (glow.image);
            const auto local = c - origin.toFloat();
            // The casts choose withAlpha's 0 to 255 overload; a float would be read as a fraction
            // of 1. Alpha falls from 76 at the centre through 56 at 45% of the radius to 0 at the
            // edge.
            juce::ColourGradient fill (juce::Colours::black.withAlpha (static_cast<juce::uint8> (76)), local,
                                       juce::Colours::transparentBlack, local.translated (r, 0.0f), true);
            fill.addColour (0.45, juce::Colours::black.withAlpha (static_cast<juce::uint8> (56)));
            cache.setGradientFill (fill);
            cache.fillEllipse (local.x - r, local.y - r, 2.0f * r, 2.0f * r);
            glow.centre = c;
            glow.radius = r;
        }
        g.drawImageAt (glow.image, origin.x, origin.y);
    }

    struct Caption { const char* text; float x, y; bool centred; };
    static constexpr Caption captions[] = { { "INPUT", 64.0f, 36.0f, false }, { "OUTPUT", 2075.0f, 36.0f, false },
                                            { "GATE", 324.5f, 102.8f, true }, { "PITCH", 518.0f, 102.8f, false } };
    const auto captionColour = juce::Colours::white.withAlpha (static_cast<juce::uint8> (230));
    for (const auto& c : captions)
        QarnFigma::drawFigmaText (g, c.text, px (c.x), py (c.y), 17.0f, juce::Font::bold, 0.85f, captionColour, c.centred, s);

    const juce::Rectangle<float> box (px (878.05f), py (73.8f), 486.0f * s, 77.0f * s);
    // Both points share x = 0, so the gradient runs straight down, from y 79.575 to 145.41 in
    // design units, inside the box's 73.8 to 150.8.
    juce::ColourGradient fill (juce::Colours::white.withAlpha (static_cast<juce::uint8> (31)), 0.0f, py (73.8f + 0.075f * 77.0f),
                               juce::Colour::fromRGBA (153, 153, 153, 38), 0.0f, py (73.8f + 0.93f * 77.0f), false);
    g.setGradientFill (fill);
    g.fillRoundedRectangle (box, 15.0f * s);
}

void KorvexAudioProcessorEditor::onCustomIrFileChosen (const juce::File& file)
{
    // The tests short-circuit: an empty or vanished file never reaches loadCustomIr, and the
    // parameters change only after the load has succeeded. The refresh below runs in either case.
    if (file != juce::File() && file.existsAsFile() && processor.loadCustomIr (file.getFullPathName()))
    {
        setChoiceParameter ("irChoice", 4.0f);
        setBoolParameter ("irenable", true);
    }
    refreshFromParameters();
}

void KorvexAudioProcessorEditor::applyPresetState (const juce::ValueTree& preset, const juce::String& presetName)
{
    presetStore->applyPresetState (preset, presetName);
}

bool KorvexAudioProcessorEditor::writePresetFile (const juce::File& file, const juce::String& presetName)
{
    return presetStore->writePresetFile (presetName, file);
}

void KorvexAudioProcessorEditor::openInputLearnPopup()
{
    if (isClosing)
        return;
    // Closed here as well as in launchInputLearnCallOutAt, because the new InputLearnPopup is
    // constructed as that call's argument, before its body runs. This way the old popup is gone
    // and the analyser disarmed before the new one exists.
    closeInputLearnCallOut();
    InputLevelAnalyser::disarm (processor.inputAnalyser.requestWord);
    // The button's bounds are already editor pixels; launchInputLearnCallOut would scale them a
    // second time.
    launchInputLearnCallOutAt (std::make_unique<InputLearnPopup> (processor, *this), learnButton.getBounds());
}

