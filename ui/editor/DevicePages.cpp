// The device pages: the board and page-art descriptions, the POST button, and what each page shows.
#include "processor/PluginProcessor.h"
#include "ui/editor/ArtImages.h"
#include "ui/editor/CheckedJson.h"
#include "ui/editor/PageButton.h"
#include "ui/editor/PluginEditor.h"

#include <cmath>

namespace
{
// Reads an array of x, y, width and height. Each absent element becomes 0 by itself, so a missing
// array ends as an empty rectangle at the origin and loading goes on.
juce::Rectangle<int> readJsonRect (const juce::var& value, const juce::String& what)
{
    return { korvex::json::intAt (value, 0, 0, what), korvex::json::intAt (value, 1, 0, what), korvex::json::intAt (value, 2, 0, what),
             korvex::json::intAt (value, 3, 0, what) };
}
} // namespace

// Draws three upright faders with their caps at different heights. The lit picture is opaque
// white, the unlit one the same shape at 115/255, about 45% opacity.
juce::Image KorvexAudioProcessorEditor::makePostPageIcon (bool lit)
{
    juce::Image image (juce::Image::ARGB, 100, 82, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    // The cast picks the withAlpha overload that takes 0 to 255; the float overload expects 0 to
    // 1.
    g.setColour (juce::Colours::white.withAlpha (static_cast<juce::uint8> (lit ? 255 : 115)));
    const float caps[] = { 24.0f, 51.0f, 35.0f };
    for (int i = 0; i < 3; ++i)
    {
        // `x` is the centre line of a fader: 25, 50, then 75. The track and the cap start half
        // their own width to the left of it, 2 and 9 pixels.
        const float x = 25.0f + 25.0f * static_cast<float> (i);
        g.fillRoundedRectangle (x - 2.0f, 8.0f, 4.0f, 66.0f, 2.0f);
        g.fillRoundedRectangle (x - 9.0f, caps[i], 18.0f, 10.0f, 2.0f);
    }
    return image;
}

// Builds the controls of the device pages and reads the board's description. The POST entry of
// pageButtons and presetStore are used without a null test, so both must exist before this runs;
// valueListener should too, since its raw pointer is handed to the panels and devices here. Most
// children are added hidden, and refreshCabPage() later picks the ones to show by page.
void KorvexAudioProcessorEditor::createRevisionControls()
{
    pageArtCaches = {};

    // The panel callbacks hold this instead of a bare pointer, so a call that comes after the
    // editor is gone does nothing.
    juce::Component::SafePointer<KorvexAudioProcessorEditor> safeThis (this);
    for (int m = 0; m < 2; ++m)
    {
        auto& sprite = cabMicSprites[static_cast<size_t> (m)];
        sprite = std::make_unique<QarnRevision::CabMicSprite> (processor.apvts, m);
        addChildComponent (*sprite);
        auto& panel = cabMicPanels[static_cast<size_t> (m)];
        panel = std::make_unique<QarnRevision::CabMicPanel> (processor.apvts, m,
                                                             [safeThis] (const juce::String& id)
                                                             {
                                                                 if (safeThis != nullptr)
                                                                     safeThis->showMidiMenu (id);
                                                             },
                                                             valueListener.get());
        panel->onChange = [safeThis]
        {
            if (safeThis != nullptr && safeThis->currentPage == cabPage)
                safeThis->refreshCabPage();
        };
        panel->onMicTypeClicked = [safeThis] (int mic)
        {
            if (safeThis != nullptr)
                safeThis->showMicTypeDropdown (mic, &safeThis->cabMicPanels[static_cast<size_t> (mic)]->typeBox());
        };
        panel->setBufferedToImage (true);
        addChildComponent (*panel);
    }

    // A name's place here is its pedal's index in pedalDevices. The loop runs to the size of that
    // container, so a new slot there needs a name here as well.
    const char* pedals[] = { "SCREAM", "SNARL", "HYPER", "CHAOS", "Merciless_Drive", "MERCILESS_ODX", "SWOLE", "BIG_ORSE", "MOG", "Chorus" };
    for (size_t i = 0; i < pedalDevices.size(); ++i)
    {
        pedalDevices[i].reset (makeRevisionDevice (pedals[i]));
        // A pedal changes only when one of its controls does: a drag on the board moves the others'
        // pictures instead of redrawing them.
        pedalDevices[i]->setBufferedToImage (true);
    }
    const char* effects[] = { "Delay", "Reverb", "Post_Rack" };
    for (size_t i = 0; i < effectDevices.size(); ++i)
    {
        effectDevices[i].reset (makeRevisionDevice (effects[i]));
        // Kept as a picture until one of its controls changes: a page slide's snapshot blits it.
        effectDevices[i]->setBufferedToImage (true);
    }
    // Index 2 is "Post_Rack" from the list above; reordering the names would move a different
    // device up by 15.
    effectDevices[2]->pageBounds.setY (effectDevices[2]->pageBounds.getY() - 15);
    for (int i = 0; i < 2; ++i)
    {
        postRackDisplays[static_cast<size_t> (i)] = std::make_unique<QarnRevision::PostRackPanel> (processor.apvts, processor.postFxRack.dynamics, i == 1);
        addChildComponent (*postRackDisplays[static_cast<size_t> (i)]);
    }
    // A bare `this` will do here, because the editor owns the device that holds the callback. The
    // relaxed load is enough for a single number that is read on its own.
    effectDevices[0]->tempoSource = [this] { return processor.echoTempo.load (std::memory_order_relaxed); };

    const juce::String boardSource ("Pedalboard/board.json");
    // If the description is missing or malformed, `board` is void and the lookups below fall back
    // in turn: rectangles become zero and paths empty.
    const auto board = korvex::json::parse (korvex::art::bytes ("revision/" + boardSource), boardSource);
    boardBounds = readJsonRect (korvex::json::member (board, "page_bounds", boardSource), boardSource + " page_bounds");
    const auto shadow = korvex::json::member (board, "dropShadow", boardSource);
    // The shadow's bounds are stored relative to the board, so they are moved by the board's
    // origin. With the board at (100, 200), a shadow at (-10, 5) lands at (90, 205).
    const auto relative = readJsonRect (korvex::json::member (shadow, "bounds", boardSource + " dropShadow"), boardSource + " dropShadow.bounds");
    boardShadowBounds = relative.translated (boardBounds.getX(), boardBounds.getY());
    // An empty name stays empty instead of becoming the bare folder "revision/", so an absent
    // picture can still be told from a real path.
    auto revisionPath = [] (const juce::var& name)
    {
        const auto path = korvex::json::toString (name);
        return path.isEmpty() ? juce::String() : "revision/" + path;
    };
    boardImagePath = revisionPath (korvex::json::member (board, "base", boardSource));
    boardShadowPath = revisionPath (korvex::json::member (shadow, "asset", boardSource + " dropShadow"));

    pageOrigins = korvex::json::parse (korvex::art::bytes ("revision/pages/origins.json"), "pages/origins.json");

    auto& post = *pageButtons[postPage];
    post.litImage = makePostPageIcon (true);
    post.unlitImage = makePostPageIcon (false);
    post.onClick = [this] { showPage (postPage); };
    // A right click flips the bypass without changing the page. If the parameter can't be found it
    // counts as off, so the click asks for on. The buttons are updated after the parameter is set,
    // so that they can pick up the new state.
    post.onRightClick = [this]
    {
        const auto* value = processor.apvts.getRawParameterValue ("postBypass");
        setBoolParameter ("postBypass", ! (value != nullptr && value->load() > 0.5f));
        updatePageButtons();
    };
    addAndMakeVisible (post);

    if (levelMeters[0] != nullptr)
        levelMeters[0]->clipThreshold = 0.995f;
    if (levelMeters[1] != nullptr)
        levelMeters[1]->clipThreshold = 0.995f;

    for (auto* label : { &inputReadout, &outputReadout })
    {
        label->setJustificationType (juce::Justification::centred);
        label->setColour (juce::Label::textColourId, juce::Colours::white.withAlpha (static_cast<juce::uint8> (166)));
        label->setColour (juce::Label::backgroundColourId, juce::Colours::white.withAlpha (static_cast<juce::uint8> (9)));
        // The readouts only display a number, so clicks on them go through to whatever lies
        // beneath.
        label->setInterceptsMouseClicks (false, false);
        addChildComponent (*label);
    }
    setPresetBarImages();
    presetStore->loadFavourites();
    layoutPedalBoard();
}

// Makes one device as a hidden child of the editor. The caller owns the returned pointer and must
// store it in a smart pointer at once, because a JUCE parent doesn't delete its children.
QarnRevision::Device* KorvexAudioProcessorEditor::makeRevisionDevice (const juce::String& name)
{
    juce::Component::SafePointer<KorvexAudioProcessorEditor> safeThis (this);
    auto learn = [safeThis] (const juce::String& parameterId)
    {
        if (safeThis != nullptr)
            safeThis->showMidiMenu (parameterId);
    };
    auto device = std::make_unique<QarnRevision::Device> (processor.apvts, name, learn, valueListener.get(),
                                                          &processor.postFxRack.dynamics.dechugGainReductionDb, deviceArt());
    addChildComponent (*device);
    return device.release();
}

// Brings the controls in line with currentPage and the cabinet parameters. It covers more than the
// cabinet page: the pedals, the rack displays and the effect devices are shown or hidden here too,
// so a page change needs it whichever page is chosen.
void KorvexAudioProcessorEditor::refreshCabPage()
{
    // No effect devices yet means createRevisionControls() hasn't got that far, so an early call
    // is ignored.
    if (effectDevices[0] == nullptr)
        return;
    inputReadout.setText (inputKnob != nullptr ? juce::String (inputKnob->getValue(), 1) : juce::String(), juce::dontSendNotification);
    outputReadout.setText (outputKnob != nullptr ? juce::String (outputKnob->getValue(), 1) : juce::String(), juce::dontSendNotification);

    const auto* enable = processor.apvts.getRawParameterValue ("irenable");
    const auto* choice = processor.apvts.getRawParameterValue ("irChoice");
    // The raw value is a float, so it is rounded: 1.9999 has to count as 2, where a plain cast
    // would give 1. The microphones are active for choices 1 to 3 with `irenable` on; 0, 4 or a
    // missing parameter leaves them inactive.
    const int cab = choice != nullptr ? static_cast<int> (std::lround (choice->load())) : 0;
    const bool cabActive = enable != nullptr && enable->load() > 0.5f && cab >= 1 && cab <= 3;
    for (auto& sprite : cabMicSprites)
        if (sprite != nullptr)
        {
            sprite->canvasOffset = { static_cast<float> (designCanvas.offsetX), static_cast<float> (designCanvas.offsetY) };
            sprite->update (designCanvas.scale, currentPage == cabPage, cabActive);
        }
    for (auto& panel : cabMicPanels)
        if (panel != nullptr)
        {
            panel->setVisible (currentPage == cabPage);
            panel->refresh (cabActive);
        }

    placePedalPanels();

    for (auto& display : postRackDisplays)
        if (display != nullptr)
        {
            // Visibility is set on every call, but the display is refreshed only on its own page,
            // which saves the work while it is hidden.
            display->setVisible (currentPage == postPage);
            if (currentPage == postPage)
                display->refresh();
        }

    // Runs parallel to effectDevices: Delay and Reverb belong to the effects page, Post_Rack to
    // the post page. Each device needs an entry.
    const int shownOn[] = { fxPage, fxPage, postPage };
    for (size_t i = 0; i < effectDevices.size(); ++i)
        if (auto* d = effectDevices[i].get())
        {
            d->setVisible (currentPage == shownOn[i]);
            // isVisible() is the component's own flag, just set above, so this holds even while
            // the editor itself is not on screen.
            if (d->isVisible())
                d->refreshControls();
        }
}
