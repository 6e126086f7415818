#pragma once

#include <JuceHeader.h>

#include "ui/controls/RevisionDevice.h"
#include "ui/controls/CabMicPanel.h"
#include "ui/controls/CabMicSprite.h"
#include "ui/controls/CleanTopUI.h"
#include "ui/controls/FigmaDropdown.h"
#include "ui/controls/InputLearnPopup.h"
#include "ui/controls/PostRackPanel.h"
#include "ui/controls/MidiLearnControl.h"
#include "ui/controls/RackTuner.h"
#include "ui/controls/WindowLook.h"
#include "ui/editor/DesignCanvas.h"
#include "ui/editor/DisplayRefresh.h"
#include "ui/editor/DragReadout.h"
#include "ui/editor/FilmStrip.h"
#include "ui/editor/LegacyLayout.h"
#include "ui/editor/PageSlideComponent.h"
#include "ui/editor/PresetStore.h"
#include "ui/editor/PedalBoard.h"

#include <array>
#include <map>

class KorvexAudioProcessor;

class KorvexAudioProcessorEditor : public juce::AudioProcessorEditor,
                                   private juce::Timer
{
public:
    explicit KorvexAudioProcessorEditor (KorvexAudioProcessor&);
    ~KorvexAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // The design canvas: 2200 x 1350 design units scaled into the window and centred.
    const DesignCanvas& canvas() const noexcept { return designCanvas; }
    void updateScale();
    juce::Rectangle<int> toEditorBounds (juce::Rectangle<int> design) const noexcept { return designCanvas.toEditorBounds (design); }
    juce::Point<int> toDesignPoint (juce::Point<int> editor) const noexcept { return designCanvas.toDesignPoint (editor); }
    // Places a component on a design rectangle; a null component is ignored.
    void placeScaled (juce::Component* component, juce::Rectangle<int> design);
    // The same for a layout element moved by the amp page art's offset (+103, -33).
    void placeScaledShifted (juce::Component* component, const LayoutElement* element);

    // The design tool's layout and the placements by element name (no element: the component stays).
    const LegacyLayout& layout() const noexcept { return legacyLayout; }
    void placeAtElement (juce::Component* component, const LayoutElement* element);
    void placeByName (juce::Component* component, const juce::String& name);
    void placeByExactName (juce::Component* component, const juce::String& name);

    void paintBackground (juce::Graphics&);
    // Art of a page other than the first: the image when it is decoded, else an invalid image, and the
    // timer repaints once more of the art has arrived. Never waits for a decode.
    juce::Image artWhenReady (const juce::String& archivePath);
    // The fixed layer over the page art: corner glows, captions and the preset name box.
    void paintMeterCaptions (juce::Graphics&);

    // Art for the device panels: what is decoded already (the timer repaints as the rest arrives).
    QarnRevision::Device::ArtSource deviceArt();

    // The main knobs' strips and pictures.
    using FilmStripLookAndFeel = korvex::FilmStripLookAndFeel;
    using FilmStripImageComponent = korvex::FilmStripImageComponent;
    static std::unique_ptr<juce::Component> makePassiveImage (const juce::Image& image) { return korvex::makePassiveImage (image); }

    // The drag readout: knobs and faders that report to this listener show their value beside them
    // while dragged.
    juce::Slider::Listener* sliderValueListener() const noexcept { return valueListener.get(); }
    void formatRevisionValue (juce::Slider* slider);
    void placeValueLabel (juce::Slider* slider);
    std::unique_ptr<QarnRevision::ValueLabel> valueLabel;
    juce::Component::SafePointer<juce::Slider> draggedSlider;

    // The processor's state generation last seen; the timer repaints when a restore changes it.
    std::uint32_t seenStateGeneration() const noexcept { return stateGenerationSeen; }

    // Pages: 0 PEDAL, 1 AMP, 2 FX, 3 CAB, 4 POST.
    enum { pedalPage = 0, ampPage = 1, fxPage = 2, cabPage = 3, postPage = 4, numPages = 5 };
    class PageButton;

    void toggleTuner();
    void showPage (int page);
    int shownPage() const noexcept { return currentPage; }
    // While true, the editor may still resize its window by a pixel and back (a full repaint).
    bool isFollowingRepaintRate() const noexcept { return repaintRate.isPending(); }
    void updatePageButtons();
    void updatePageVisibility();
    void toggleSectionBypass (int page);
    bool isSectionBypassed (int page) const;
    static const char* sectionBypassParameterId (int page);
    juce::Image renderPageSnapshot();
    // The page shown, without the slide and what stays above it.
    juce::Image renderPage();
    bool staysAbovePageSlide (const juce::Component&) const;
    void refreshTransposeControls();
    PageSlideComponent* pageSlideOverlay() const noexcept { return pageSlide.get(); }
    // The page buttons PEDAL, AMP, FX, CAB, POST by page, then TUNER and MIDI.
    PageButton* pageButton (int page) const;
    PageButton* tunerPageButton() const noexcept { return tunerButton.get(); }
    PageButton* midiPageButton() const noexcept { return midiButton.get(); }

    // The timer's work, the tuner overlay and the switches it mirrors.
    void updateTunerOverlay();
    void refreshFromParameters();
    void invalidateRefresh() noexcept { refreshSignature = -1; }
    void setSwitchImage (juce::ImageButton&, bool on);
    void setBoolParameter (const juce::String& id, bool on);
    void setChoiceParameter (const juce::String& id, float value);
    bool isAmpBankOn() const;
    void onSettingsClicked();
    void postStandaloneSetup();
    void hideStandaloneOptionsButton();
    int timerPeriodMs() const noexcept { return getTimerInterval(); }
    RackTunerComponent* tunerDisplay() const noexcept { return rackTuner.get(); }
    TunerDimmerComponent* tunerBackground() const noexcept { return tunerDimmer.get(); }

    // Controls of the chrome and the amplifier page.
    juce::ImageButton& cabButton (int index) noexcept { return cabButtons[static_cast<size_t> (index)]; }
    juce::ImageButton& ampBankButton() noexcept { return ampBankSwitch; }
    juce::ImageButton& boostButton() noexcept { return boostSwitch; }
    juce::ImageButton& gateBypassButton() noexcept { return gateBypassSwitch; }
    juce::ImageButton& transposeBypassButton() noexcept { return transposeBypassSwitch; }
    juce::ImageButton& settingsButtonControl() noexcept { return presetButtons[settingsButton]; }
    juce::ImageButton& logo() noexcept { return logoButton; }
    juce::Slider* knob (const juce::String& parameterId) const;
    CleanTopUI::LevelMeter* meter (int index) const { return levelMeters[static_cast<size_t> (index)].get(); }
    FilmStripImageComponent* gainLedStrip() const noexcept { return gainLeds.get(); }
    QarnRevision::Device* effectDevice (int index) const { return effectDevices[static_cast<size_t> (index)].get(); }
    void chooseCustomIrFile();

    // Page art: composed in design units, scaled once per size and kept; paint only draws it.
    void paintPageArt (juce::Graphics&);
    // Builds the art the current page shows at the current size when it is missing or stale.
    bool preparePageArt();
    // Once every page's art is decoded: composes one other page's picture that is missing or stale,
    // so a page switch finds its picture ready; true when it composed one.
    bool prebuildPageArt();
    // One piece of the hidden pages per call, once the size has stayed for a tick: the microphone
    // pictures, then the device panels' art at their sizes. True while there was one to do.
    bool prepareHiddenPages();
    static juce::Image composeAmpPageArt (bool bankOn);
    static juce::Path makeAmpPageClipPath();
    static juce::Image makePostPageIcon (bool lit);
    // Counts page-art compositions (tests: one per size, page and variant change).
    int pageArtBuilds() const noexcept { return pageArtBuildCount; }
    // From a resize that leaves a settled size until a timer tick finds the size unchanged: pictures
    // are drawn by nearest pixel and the meter glows kept from a nearby size, then all is repainted.
    bool isLiveResizing() const noexcept { return liveResize; }
    juce::Rectangle<int> cabShadowArea() const noexcept { return cabShadow.getBounds(); }

    void onCustomIrFileChosen (const juce::File& file);
    void applyPresetState (const juce::ValueTree& preset, const juce::String& presetName);
    bool writePresetFile (const juce::File& file, const juce::String& presetName);

    // MIDI learn: a right press on a learnable control opens its menu; the MIDI button the overview.
    void initialiseMidiControls();
    void bindMidiControl (MidiLearnControl<juce::ImageButton>& control, const juce::String& parameterId);
    // Binds the knob only when it is a MidiLearnControl<juce::Slider>.
    void bindMidiControl (juce::Component* knobComponent, const juce::String& parameterId);
    void showMidiMenu (const juce::String& parameterId);
    void showMidiOverview (juce::Component* target);
    // The learn table's row the menu of a parameter acts on; -1 when it opens no menu.
    int midiMenuRow (const juce::String& parameterId) const;
    juce::PopupMenu makeMidiMenu (int row) const;
    juce::PopupMenu makeMidiOverview() const;
    void onMidiMenuResult (int row, int itemId);
    void onMidiOverviewResult (int itemId);
    enum MidiOverviewItem { cancelOverviewLearn = 1, firstOverviewEntry = 100 };

    void openInputLearnPopup();
    // Shows the input-learn call-out over a design-space area of the editor; the editor dismisses it
    // when it closes.
    juce::CallOutBox& launchInputLearnCallOut (std::unique_ptr<juce::Component> content, juce::Rectangle<int> designArea);
    juce::CallOutBox* inputLearnCallOutBox() const noexcept { return inputLearnCallOut.get(); }
    void closeInputLearnCallOut();
    InputLearnPopup* inputLearnPopup() const noexcept { return dynamic_cast<InputLearnPopup*> (inputLearnContent.get()); }
    juce::Button& inputLearnButton() noexcept { return learnButton; }

    QarnRevision::WindowLook& windowLook() noexcept { return look; }
    // An in-window message with an "OK" button over the whole editor.
    void showOverlayMessage (const juce::String& title, const juce::String& message);
    // The logo: the info overlay over the editor, or a message when the layout has no place for it.
    void onInfoClicked();
    QarnRevision::EditorTips& tooltips() noexcept { return tooltipWindow; }
    // Documents/Korvex/Presets; under the user's application data when there is no usable Documents folder.
    const juce::File& presetFolderPath() const noexcept { return presetStore->folder; }
    PresetStore& presets() noexcept { return *presetStore; }
    static juce::File presetFolderFor (const juce::File& documents);

    // In-window lists, one at a time over the whole editor; the anchor is in design units.
    void showFigmaDropdown (std::vector<QarnFigma::DropdownItem> items, juce::Rectangle<int> anchor, QarnFigma::DropdownStyle style,
                            std::function<void (int id)> onChosen, std::function<void (int id, bool newState)> onStar);
    void closeFigmaDropdown();
    QarnFigma::Dropdown* figmaDropdown() const noexcept { return openDropdown.get(); }
    // The microphone-type list of strip 0 or 1; a choice selects it in the strip's type box.
    void showMicTypeDropdown (int micIndex, juce::ComboBox* typeBox);
    static const juce::StringArray& micTypeNames();
    // The pedal board (page 0): four slots kept in step with "pedalChain", edited by the mouse and the
    // slot menus.
    void syncPedalSlotsFromChain();
    void writePedalBoardParameters();
    void placePedalInSlot (int slot, int pedal);
    void removePedalFromSlot (int slot);
    void layoutPedalBoard();
    void repaintPedalBoard();
    // Drops a press or drag whose release never came; a reorder not yet written is read back.
    void cancelPedalDrag();
    // Ends the hold of a pedal; whether it had moved.
    bool dropPedalHold();
    korvex::board::Hit hitTestPedalBoard (juce::Point<int> boardPoint) const;
    juce::Rectangle<int> boardToEditorBounds (juce::Rectangle<int> boardRect) const;
    juce::Point<int> toBoardPoint (juce::Point<int> editorPixel) const;
    const PedalChainSlots& pedalSlots() const noexcept { return boardSlots; }
    int heldPedal() const noexcept { return draggedPedal; }
    bool isPedalDragInProgress() const noexcept { return draggedPedal >= 0 && dragMoved; }
    QarnRevision::Device* pedalDevice (int pedal) const { return pedalDevices[static_cast<size_t> (pedal)].get(); }
    // What the board asked to repaint since the last call (benchmarks).
    juce::RectangleList<int> takeBoardRepaintArea();
    void paintDevicePages (juce::Graphics&);
    enum PedalMenuItem { firstPedalItem = 100, removePedalItem = 200 };
    void showAddPedalMenu (int slot);
    void showPedalSlotMenu (int slot);
    juce::PopupMenu makeAddPedalMenu (int slot) const;
    juce::PopupMenu makePedalSlotMenu (int slot) const;
    void onAddPedalMenuResult (int slot, int itemId);
    void onPedalMenuResult (int slot, int pedal, int itemId);

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;

    // The cabinet page's microphone strips and pictures, the post page's band displays.
    QarnRevision::CabMicPanel* cabMicPanel (int mic) const { return cabMicPanels[static_cast<size_t> (mic)].get(); }
    QarnRevision::CabMicSprite* cabMicSprite (int mic) const { return cabMicSprites[static_cast<size_t> (mic)].get(); }
    QarnRevision::PostRackPanel* postRackDisplay (int index) const { return postRackDisplays[static_cast<size_t> (index)].get(); }

    enum MidiMenuItem { learnAbsolute = 1, learnToggle = 2, clearAssignment = 3, cancelLearn = 4 };

    // The preset bar: previous, next, the name bar that opens the preset menu, save and remove.
    // Buttons by index: 0 open, 1 previous, 2 next, 3 save, 4 remove, 5 settings.
    juce::ImageButton& presetBarButton (int index) noexcept { return presetButtons[static_cast<size_t> (index)]; }
    const juce::Label& presetLabel() const noexcept { return presetNameLabel; }
    void updatePresetLabel();
    void onPresetOpenClicked();
    // A menu row's id; a user row chosen from the menu passes the file the row named.
    void loadPresetById (int id, const juce::File& chosenFile = {});
    void loadNextPreset();
    void loadPreviousPreset();
    void onPresetSaveClicked();
    void savePresetAs (bool ok, const juce::String& text);
    void onPresetRemoveClicked();
    void deleteCurrentUserPreset (bool ok, const juce::File& file);
    void onFavouriteToggled (int id, bool on, const std::map<int, juce::String>& menuNames);
    void onFavouritesFilterClicked();
    void onFavouritesFilterToggled (juce::Component::SafePointer<QarnFigma::Dropdown> list);
    static juce::Image makePresetArrowImage (float opacity);
    static juce::Image makePresetStepImage (bool next, int passes);

protected:
    KorvexAudioProcessor& processor;

private:
    void timerCallback() override;

    // The preset bar's handlers, images, label font and dialogs.
    void createPresetBar();
    void setPresetBarImages();
    void layoutPresetBar();
    void stepPreset (bool next);
    void showPresetMenu (bool reloadFavourites);
    bool savePresetOrSay (const juce::String& name, const juce::File& file);
    void showPresetMessage (const juce::String& title, const juce::String& message);
    void askPresetName (const juce::String& initial, std::function<void (bool, juce::String)> done);
    void confirmPreset (const juce::String& title, const juce::String& message, const juce::String& acceptText,
                        std::function<void (bool)> done);
    bool offersToggleLearn (int row) const;
    std::function<void()> openMidiMenuCallback (const juce::String& parameterId);

    void detachLooks();
    juce::CallOutBox& launchInputLearnCallOutAt (std::unique_ptr<juce::Component> content, juce::Rectangle<int> editorArea);

    void loadEditorImages();
    void createControls();
    void createPageButtons();
    void createRevisionControls();
    void layoutControls();
    void layoutAmpPage();
    void layoutCabinetRow();
    void buildCabShadow();
    void refreshCabPage();
    void onPageSlidePaint (juce::Graphics&);
    void advancePageSlide();
    void setTimerPeriod (int ms);
    void updateGainLeds();
    QarnRevision::Device* makeRevisionDevice (const juce::String& name);
    juce::Rectangle<int> boardToEditor (juce::Rectangle<int> boardRect) const;

    void onAmpBankClicked();
    void onBoostClicked();
    void onGateBypassClicked();
    void onTransposeBypassClicked();
    void selectCab (int choice);
    void onCabOffClicked();

    struct PageArt
    {
        juce::Image image;
        int page = -1, variant = -1;
    };
    int cabVariant() const;
    int pageArtVariantFor (int page) const;
    void loadPageImage (juce::Graphics&, const juce::String& fileName);
    void drawAmpPageBackground (juce::Graphics&, bool bankOn);
    juce::Image composePageArt (int page);
    // The art the amplifier page's first frame draws (the page the editor opens on), in the order that has
    // each piece decoded by the time it is wanted.
    juce::StringArray firstFrameArt() const;
    // The background every page is drawn on, fetched at its first use; false when it is missing.
    bool fetchPageBackground();
    juce::Image pageArtImage (const juce::String& archivePath, bool shown);
    bool pageArtFits (const PageArt&, int page, int variant) const;
    void paintShadows (juce::Graphics&, int page);

    // Pedal board.
    std::array<int, korvex::board::numPedals> pedalPanelWidths() const;
    juce::Rectangle<int> pedalPageBounds (int pedal) const;
    void placePedalPanels();
    void setBoardHover (korvex::board::Hit);
    void repaintBoardAreas (const juce::RectangleList<int>&);
    // Where a pedal shown in `area` draws, its shadow included.
    juce::Rectangle<int> pedalPaintArea (int pedal, juce::Rectangle<int> area) const;
    juce::Rectangle<int> liftedPedalArea() const;
    // An empty slot's plus mark.
    juce::Rectangle<float> emptySlotMark (int slot) const;
    // Where a slot's pedal, or its outline and mark, draws while a pedal is lifted.
    void addSlotArea (juce::RectangleList<int>&, int slot) const;
    // What changes when a held pedal starts to move.
    juce::RectangleList<int> dragStartAreas() const;
    juce::Rectangle<int> dragRectangle() const;
    void makeDragPicture();
    void paintSlotButtons (juce::Graphics&, int slot);
    void paintEmptySlot (juce::Graphics&, int slot, bool outlineOnly);
    PedalChainSlots boardSlots { 0, -1, -1, -1 };
    int lastChainCode = -1;
    korvex::board::Hit boardHover, boardPress;
    int draggedPedal = -1, dragBoardX = 0, dragGrabOffset = 0;
    bool dragMoved = false;
    juce::Point<int> dragPressPosition;
    juce::Image dragSnapshot;
    // The shadow and the snapshot together, for a lifted pedal of the size it was made for.
    juce::Image dragPicture;
    juce::Point<int> dragPictureOffset;
    juce::Point<int> dragPictureFor;
    struct MeterGlow { juce::Image image; juce::Point<float> centre; float radius = 0.0f; };
    void setLiveResize (bool);
    bool liveResize = false;
    MeterGlow meterGlows[2];
    juce::RectangleList<int> boardRepaintArea;

    bool isClosing = false;
    RepaintRateFollower repaintRate; // the window's repaint timer may still run at the display's old rate
    QarnRevision::WindowLook look;
    juce::Component::SafePointer<juce::DialogWindow> settingsDialog;
    QarnRevision::EditorTips tooltipWindow { *this, look };
    // Before every knob: knobs report to it until they go.
    std::unique_ptr<SliderValueListenerImpl> valueListener;
    // Owned here (not by the framework's asynchronous call-out), so neither outlives the editor.
    std::unique_ptr<juce::Component> inputLearnContent;
    std::unique_ptr<juce::CallOutBox> inputLearnCallOut;
    std::unique_ptr<PresetStore> presetStore;
    std::unique_ptr<QarnFigma::Dropdown> openDropdown;
    DesignCanvas designCanvas;
    LegacyLayout legacyLayout;
    std::uint32_t stateGenerationSeen = 0;
    std::uint32_t artGenerationSeen = 0;
    bool artAwaited = false;

    // The timer's signatures and the tuner slide.
    int refreshSignature = -1;
    int bankSeen = -1;
    bool tunerSeen = false, tunerSliding = false;
    double tunerSlideStartMs = 0.0;

    // Whether the window is on screen and not minimised. While it is, the window system is asked again
    // at most four times a second: every question is a round trip to the X server that wakes the
    // message thread.
    bool isOnScreen();
    bool onScreenSeen = false;
    double onScreenCheckedMs = -1.0e9;

    // Images of the main controls, from the archive's legacy folder.
    struct EditorImages
    {
        juce::Image logo, logoHover, logoClicked, switchOn, switchOff, switchOnLed, switchOffLed, cabOn, cabOff;
        std::array<juce::Image, 5> captions;
    } images;
    juce::Image cabShadow;
    int cabShadowPad = 0;

    // Page art.
    juce::Image pageBackground;
    juce::String boardImagePath, boardShadowPath; // decoded when a board page is composed
    juce::Rectangle<int> boardBounds, boardShadowBounds;
    juce::var pageOrigins;
    // One picture per page (pages 0 and 2 share theirs), each at the editor's size.
    std::array<PageArt, 4> pageArtCaches;
    PageArt& pageArtFor (int page) { return pageArtCaches[page == pedalPage || page == fxPage ? 0u : page == ampPage ? 1u : page == cabPage ? 2u : 3u]; }
    int pageArtBuildCount = 0;
    // The shown page's picture resampled to the size of a live resize (the top-left `size` of `image`),
    // and the picture it came from.
    struct StretchedArt { juce::Image image, source; juce::Point<int> size; } stretchedPageArt;
    juce::Point<int> pageArtSizeSeen;
    bool pageArtSizeSettled = false;

    std::array<std::unique_ptr<PageButton>, numPages> pageButtons; // by page
    std::unique_ptr<PageButton> tunerButton, midiButton;

    // Main knobs; their looks are declared before them and the attachments after them.
    CleanTopUI::KnobLookAndFeel knobLook;
    FilmStripLookAndFeel ampKnobLook;
    korvex::ScaledPictureLook pictureLook; // the image buttons'
    using MainKnob = MidiLearnControl<juce::Slider>;
    using SwitchButton = MidiLearnControl<juce::ImageButton>;
    std::unique_ptr<MainKnob> inputKnob, gateKnob, outputKnob, transposeKnob;
    std::unique_ptr<MainKnob> preKnob, ampProfileKnob, eqLowKnob, eqMidKnob, eqHighKnob, tightKnob, tameKnob, presenceKnob, depthKnob;
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>> knobAttachments;
    InputLearnButton learnButton;
    juce::Label inputReadout, outputReadout;
    std::array<std::unique_ptr<juce::Component>, 5> cabCaptions;
    std::vector<juce::Slider*> ampPageKnobs() const;
    MainKnob& makeKnob (std::unique_ptr<MainKnob>& member, juce::LookAndFeel& lookAndFeel, double minimum, double maximum);
    void attachKnob (MainKnob&, const juce::String& parameterId);

    juce::ImageButton logoButton;
    SwitchButton ampBankSwitch, boostSwitch, gateBypassSwitch, transposeBypassSwitch;
    std::array<juce::ImageButton, 5> cabButtons;
    std::array<std::unique_ptr<CleanTopUI::LevelMeter>, 4> levelMeters; // input left, input right, output left, output right
    std::unique_ptr<FilmStripImageComponent> gainLeds;
    enum PresetButton { presetOpen, presetPrevious, presetNext, presetSave, presetRemove, settingsButton };
    std::array<juce::ImageButton, 6> presetButtons;
    juce::Label presetNameLabel;
    std::unique_ptr<juce::FileChooser> irChooser;

    std::array<std::unique_ptr<QarnRevision::Device>, 10> pedalDevices;
    std::array<std::unique_ptr<QarnRevision::Device>, 3> effectDevices; // Delay, Reverb, Post_Rack
    std::array<std::unique_ptr<QarnRevision::CabMicSprite>, 2> cabMicSprites;
    std::array<std::unique_ptr<QarnRevision::CabMicPanel>, 2> cabMicPanels;
    std::array<std::unique_ptr<QarnRevision::PostRackPanel>, 2> postRackDisplays; // dechugger, deharsher

    std::unique_ptr<PageSlideComponent> pageSlide;
    int currentPage = ampPage;

    std::unique_ptr<TunerDimmerComponent> tunerDimmer;
    std::unique_ptr<RackTunerComponent> rackTuner;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KorvexAudioProcessorEditor)
};
