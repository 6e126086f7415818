// Scenarios of the skinned device panels: goldens of all thirteen, real X mouse input on their
// controls inside the editor, and the cost of a knob drag.
#include "PanelScenarios.h"

#include "EditorWindow.h"
#include "ScenarioKit.h"
#include "ImageCompare.h"
#include "XInput.h"

#include "ui/controls/RevisionAssets.h"
#include "ui/editor/ArtImages.h"
#include "ui/controls/RevisionDevice.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace harness
{
namespace
{
// Each name both selects the device and forms its golden file name, as in panel_SCREAM_0.5.png, so
// a changed spelling also needs renamed goldens.
const char* const panelNames[] = { "SCREAM", "SNARL", "HYPER", "CHAOS", "Merciless_Drive", "MERCILESS_ODX", "SWOLE",
                                   "BIG_ORSE", "MOG", "Chorus", "Delay", "Reverb", "Post_Rack" };



// Takes the value in the parameter's own units and converts it, because setValueNotifyingHost
// expects 0 to 1. Listeners are told as for a host change. An unknown id is ignored without a
// message.
void setParameter (KorvexAudioProcessor& p, const char* id, float plain)
{
    if (auto* parameter = p.apvts.getParameter (id))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

// Reads the value in the parameter's own units. An unknown id gives 0, which a caller cannot tell
// from a real 0.
float plainValue (KorvexAudioProcessor& p, const char* id)
{
    const auto* v = p.apvts.getRawParameterValue (id);
    return v != nullptr ? v->load() : 0.0f;
}

// Counts a parameter's gestures and changes (message thread and audio thread both call it).
struct Gestures : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float) override { ++changes; }
    // The conditional picks the counter itself, which is then incremented: `begins` when a gesture
    // starts, `ends` when it stops.
    void parameterGestureChanged (int, bool starting) override { (starting ? begins : ends)++; }
    // Atomic because the callbacks can come from two threads while the scenario reads the counts.
    std::atomic<int> changes { 0 }, begins { 0 }, ends { 0 };
};

// Records what each paint pass of the window covers: a see-through layer over the whole editor.
int panelGoldensScenario (const Options& o)
{
    Checks check;
    Rig rig (o);
    // Points into the processor, which the rig keeps alive longer than the devices below.
    const auto* gr = &rig.processor.postFxRack.dynamics.dechugGainReductionDb;
    for (const auto* name : panelNames)
    {
        // Drawn outside an editor: the learn callback is empty and there is no slider listener, as
        // nothing is clicked here.
        QarnRevision::Device device (rig.processor.apvts, name, {}, nullptr, gr);
        for (const float scale : { 0.5f, 1.0f })
        {
            device.setSize (juce::roundToInt (device.pageWidth() * scale), juce::roundToInt (device.pageHeight() * scale));
            // No timer runs here as it does in PanelInEditor, so the controls are brought up to
            // date by hand after each resize and before the picture.
            device.refreshControls();
            const auto image = device.createComponentSnapshot (device.getLocalBounds(), true, 1.0f);
            const auto file = "panel_" + juce::String (name) + "_" + (scale < 1.0f ? "0.5" : "1") + ".png";
            if (o.writeGoldens)
            {
                check (ImageCompare::save (image, o.goldens.getChildFile (file)), "golden written: " + file);
                // While goldens are written nothing is compared; the check above reports just
                // whether the file could be saved.
                continue;
            }
            const auto result = ImageCompare::compare (ImageCompare::load (o.goldens.getChildFile (file)), image);
            if (! check (result.matches(), file + ": " + juce::String (result.differing) + " pixels differ, worst channel "
                                               + juce::String (result.worstChannel) + (result.sameSize ? "" : ", size or file wrong")))
            {
                // The actual picture is kept for each mismatch, the difference picture when the
                // comparison could produce one.
                ImageCompare::save (image, o.out.getChildFile ("actual_" + file));
                if (result.diff.isValid())
                    ImageCompare::save (result.diff, o.out.getChildFile ("diff_" + file));
            }
        }
    }
    return check.failed;
}

// A panel inside the real editor at 2200 x 1350 (scale 1), its learn callback opening the editor's
// MIDI menu as the device pages do, refreshed by a timer as the editor's timer does.
struct PanelInEditor : juce::Timer
{
    PanelInEditor (KorvexAudioProcessor& p, const juce::String& name, const std::atomic<float>* gr, juce::Point<int> at)
        : window (p, { 2200, 1350 }, 1)
    {
        // Without an editor `device` stays null and the timer is not started. Callers test
        // `device` before they go on.
        if (window.get() == nullptr)
            return;
        auto* editor = window.get();
        // The callback captures `this`, so the object has to stay where it was built. It counts
        // the request before opening the menu, so `learns` also rises when no menu appears.
        device = std::make_unique<QarnRevision::Device> (p.apvts, name, [this, editor] (const juce::String& id)
        {
            ++learns;
            editor->showMidiMenu (id);
        }, editor->sliderValueListener(), gr, editor->deviceArt());
        // Added by reference: the editor shows the device but does not own it, `device` does.
        editor->addAndMakeVisible (*device);
        device->setBounds (at.x, at.y, juce::roundToInt (device->pageWidth()), juce::roundToInt (device->pageHeight()));
        // Started last, because timerCallback uses `device` without a test. 33 ms is about 30
        // refreshes a second.
        startTimer (33);
    }
    ~PanelInEditor() override
    {
        // The order matters: first the timer stops, so no refresh reaches a deleted device; then
        // open menus are dismissed and the pump lets that be handled; the device goes last, while
        // the editor that shows it still exists.
        stopTimer();
        juce::PopupMenu::dismissAllActiveMenus();
        xinput::pump (50);
        device.reset();
    }
    void timerCallback() override { device->refreshControls(); }

    juce::Point<int> screenCentre (juce::Component& c) const { return c.localPointToGlobal (c.getLocalBounds().getCentre()); }

    // Declared before `device`, so it is built first and destroyed after it.
    EditorWindow window;
    std::unique_ptr<QarnRevision::Device> device;
    int learns = 0;
};

int panelMouseScenario (const Options& o)
{
    Checks check;
    Rig rig (o);
    auto& p = rig.processor;
    // Takes the place of the processor's own gain-reduction value, so the scenario can set the
    // LEDs. Declared before `rack`, which keeps a pointer to it.
    std::atomic<float> gr { 0.0f };
    PanelInEditor rack (p, "Post_Rack", &gr, { 174, 352 });
    if (! check (rack.device != nullptr && rack.device->isShowing(), "the post rack shows inside the editor"))
        return check.failed;
    xinput::pump (300);
    // This point lies left of the panel, which starts at x = 174, so the click changes none of its
    // controls.
    xinput::moveTo (rack.window.screen ({ 20, 1300 }));
    xinput::click (1); // the window takes the focus

    auto* knob = rack.device->sliderFor ("dechugAmount");
    if (! check (knob != nullptr, "the dechugger compression knob exists"))
        return check.failed;
    const auto centre = rack.screenCentre (*knob);
    setParameter (p, "dechugAmount", 0.3f);
    xinput::pump (100);

    // Left drag: 50 px up is a fifth of the travel (the framework's 250 px for the whole range).
    Gestures gestures;
    p.apvts.getParameter ("dechugAmount")->addListener (&gestures);
    xinput::moveTo (centre);
    xinput::press (1);
    // Ten moves of 5 px, so the knob sees a real drag and not one jump.
    for (int dy = 5; dy <= 50; dy += 5)
        xinput::moveTo (centre.translated (0, -dy));
    // Read into locals before the release, because the readout hides once the drag ends.
    const bool readoutShown = rack.window->valueLabel != nullptr && rack.window->valueLabel->isVisible();
    const auto readout = rack.window->valueLabel != nullptr ? rack.window->valueLabel->getText() : juce::String();
    xinput::release (1);
    // The release passes through the X server and the message queue; the checks below need the
    // editor to have seen it.
    xinput::pumpUntil ([] { return ! juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown(); }, 10000);
    xinput::pump (100);
    // 0.3 plus 50 / 250 is 0.5. The tolerance of 0.01 equals 2.5 px of travel.
    check (std::abs (plainValue (p, "dechugAmount") - 0.5f) < 0.01f, "a left drag of 50 px moves the knob from 0.3 to "
                                                                      + juce::String (plainValue (p, "dechugAmount"), 3) + " (0.5 expected)");
    check (readoutShown && readout.isNotEmpty(), "the readout shows \"" + readout + "\" during the drag");
    check (rack.window->valueLabel != nullptr && ! rack.window->valueLabel->isVisible(), "and hides after it");
    // All ten moves must share one begin and one end, so that a host sees one edit.
    check (gestures.begins == 1 && gestures.ends == 1, "one gesture for the drag");

    // A right click: learn once, the value stays.
    setParameter (p, "dechugAmount", 0.3f);
    xinput::pump (100);
    // Zeroed after the pump because setting 0.3 above itself notifies the listener.
    gestures.begins = gestures.ends = gestures.changes = 0;
    rack.learns = 0;
    xinput::moveTo (centre);
    xinput::click (3);
    xinput::pump (300);
    // the menu opens asynchronously, later on a busy machine
    xinput::pumpUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0; }, 10000);
    check (rack.learns == 1, "a right click asks for learn once (" + juce::String (rack.learns) + ")");
    // dismissAllActiveMenus returns true when a menu was open, so this one call both proves the
    // menu was there and closes it.
    check (juce::PopupMenu::dismissAllActiveMenus(), "the MIDI menu is open");
    xinput::pump (200);
    check (std::abs (plainValue (p, "dechugAmount") - 0.3f) < 1e-4f && gestures.changes == 0, "the value is unchanged");

    // A right double-click (the second click lands while the menu is open): no reset to the default.
    rack.learns = 0;
    // The pointer is still on the knob from the single click. The 80 ms gap is short enough for
    // the two clicks to count as a double-click.
    xinput::run ({ "click", "--repeat", "2", "--delay", "80", "3" });
    xinput::pump (300);
    juce::PopupMenu::dismissAllActiveMenus();
    xinput::pump (200);
    check (std::abs (plainValue (p, "dechugAmount") - 0.3f) < 1e-4f, "a right double-click leaves the value at "
                                                                       + juce::String (plainValue (p, "dechugAmount"), 3));
    // The counters were not zeroed again, so this covers the single right click as well.
    check (gestures.begins == 0 && gestures.changes == 0, "and the host sees no gesture");
    // At least one rather than exactly two: the menu opened by the first click can take the
    // second.
    check (rack.learns >= 1, "it asked for learn (" + juce::String (rack.learns) + " times)");

    // A left double-click still returns the knob to its default (once the menu has gone: a click
    // while it is open only dismisses it).
    xinput::pumpUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }, 10000);
    xinput::pump (200);
    xinput::run ({ "click", "--repeat", "2", "--delay", "80", "1" });
    // The default is stored as 0 to 1 and converted here, to compare it with plainValue in the
    // same units.
    const float defaultValue = p.apvts.getParameter ("dechugAmount")->convertFrom0to1 (p.apvts.getParameter ("dechugAmount")->getDefaultValue());
    xinput::pumpUntil ([&] { return std::abs (plainValue (p, "dechugAmount") - defaultValue) < 1e-4f; }, 10000);
    check (std::abs (plainValue (p, "dechugAmount") - defaultValue) < 1e-4f, "a left double-click resets it to its default");
    // `gestures` is destroyed before the processor, so it has to be taken off the parameter first.
    p.apvts.getParameter ("dechugAmount")->removeListener (&gestures);

    // Gain-reduction LEDs follow the word the processor publishes (here driven by the scenario).
    setParameter (p, "dechugOn", 1.0f);
    setParameter (p, "postBypass", 0.0f);
    struct Step { float db; int lit; };
    // The LED for n dB lights once the reduction reaches n, and the one for 0 dB is lit throughout
    // these steps: 3.5 dB lights 0 to 3, so 4. The pair 5.99 and 6.0 pins the threshold, 12 lights
    // all 13, and the last step shows that they go dark again.
    for (const auto step : { Step { 0.0f, 1 }, Step { 3.5f, 4 }, Step { 5.99f, 6 }, Step { 6.0f, 7 }, Step { 12.0f, 13 }, Step { 0.0f, 1 } })
    {
        gr.store (step.db);
        // Several periods of the 33 ms timer, so the LEDs have been refreshed from the new value
        // before they are counted.
        xinput::pump (120);
        int lit = 0;
        for (int db = 0; db <= 12; ++db)
            lit += rack.device->frameOf ("GR " + juce::String (db) + " dB") == 1 ? 1 : 0;
        check (lit == step.lit, juce::String (step.db) + " dB of gain reduction lights " + juce::String (lit) + " LEDs");
    }
    setParameter (p, "postBypass", 1.0f);
    xinput::pump (120);
    check (rack.device->frameOf ("GR 0 dB") == 0, "all dark while the post rack is bypassed");
    // Saved for a look by eye; it is not compared with anything.
    ImageCompare::save (rack.window->createComponentSnapshot (rack.window->getLocalBounds()), o.out.getChildFile ("panel_mouse.png"));
    return check.failed;
}

int pedalMouseScenario (const Options& o)
{
    Checks check;
    Rig rig (o);
    auto& p = rig.processor;
    PanelInEditor pedal (p, "SCREAM", nullptr, { 600, 300 });
    if (! check (pedal.device != nullptr, "the pedal shows inside the editor"))
        return check.failed;
    xinput::pump (300);
    // Null both when the device has no such button and when it is of another type; the next check
    // covers the two cases.
    auto* foot = dynamic_cast<juce::ImageButton*> (pedal.device->buttonFor ("p1On"));
    if (! check (foot != nullptr, "it has a footswitch"))
        return check.failed;
    // The strip holds two cells of equal height, released above pressed. The samples are the cell
    // centres: with a height of 200 they would be at y = 50 and y = 150.
    const auto strip = QarnRevision::loadRevisionImage ("SCREAM/controls/FOOTSWITCH.png");
    const auto cellH = strip.getHeight() / 2;
    const auto pressedColour = strip.getPixelAt (strip.getWidth() / 2, cellH + cellH / 2);
    const auto releasedColour = strip.getPixelAt (strip.getWidth() / 2, cellH / 2);
    // Renders the whole editor and reads the pixel at the footswitch's centre, so it tests what is
    // drawn and not just the button's state. Each call takes a new picture.
    auto shown = [&]
    {
        const auto snap = pedal.window->createComponentSnapshot (pedal.window->getLocalBounds());
        return snap.getPixelAt (pedal.window->getLocalPoint (foot, foot->getLocalBounds().getCentre()).x,
                                pedal.window->getLocalPoint (foot, foot->getLocalBounds().getCentre()).y);
    };
    // Each channel may differ by up to 11. The check can tell the two states apart as long as the
    // cells' centre colours differ by more than that in some channel.
    auto near = [] (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed() - b.getRed()) < 12 && std::abs (a.getGreen() - b.getGreen()) < 12 && std::abs (a.getBlue() - b.getBlue()) < 12;
    };
    // The starting state is remembered, so the checks hold whether the pedal begins on or off.
    const bool wasOn = plainValue (p, "p1On") > 0.5f;
    xinput::moveTo (pedal.window.screen ({ 20, 1300 }));
    xinput::click (1);
    xinput::moveTo (pedal.screenCentre (*foot));
    xinput::press (1);
    xinput::pumpUntil ([&] { return foot->isDown() && near (shown(), pressedColour); }, 10000);
    check (foot->isDown() && near (shown(), pressedColour), "held: the footswitch shows its pressed cell " + shown().toDisplayString (false));
    check ((plainValue (p, "p1On") > 0.5f) == wasOn, "the pedal switches on release, not on the press");
    xinput::release (1);
    xinput::pumpUntil ([&] { return ! foot->isDown(); }, 10000); // the release can queue behind a busy machine
    xinput::pump (150);
    check (! foot->isDown() && near (shown(), releasedColour), "released: the released cell again");
    check ((plainValue (p, "p1On") > 0.5f) != wasOn, "and the pedal switched");
    check (pedal.device->frameOf ("LED") == (wasOn ? 0 : 1), "its LED shows the new state");

    // A pedal knob whose pedal is on no board block opens no MIDI menu: both clicks of a right
    // double-click reach the knob, and the second one must not reset it.
    auto* drive = pedal.device->sliderFor ("p1Drive");
    if (! check (drive != nullptr, "it has a drive knob"))
        return check.failed;
    setParameter (p, "pedalChain", 0.0f);
    // Must differ from the knob's default, or the left double-click at the end would show no
    // change.
    setParameter (p, "p1Drive", 0.8f);
    xinput::pump (100);
    pedal.learns = 0;
    xinput::moveTo (pedal.screenCentre (*drive));
    xinput::run ({ "click", "--repeat", "2", "--delay", "80", "3" });
    xinput::pump (300);
    // Exactly two here, unlike the post rack: no menu opens to take the second click.
    check (pedal.learns == 2, "both right clicks ask for learn (" + juce::String (pedal.learns) + ")");
    check (std::abs (plainValue (p, "p1Drive") - 0.8f) < 1e-4f, "a right double-click leaves the knob at " + juce::String (plainValue (p, "p1Drive"), 3));
    xinput::run ({ "click", "--repeat", "2", "--delay", "80", "1" });
    xinput::pump (300);
    check (std::abs (plainValue (p, "p1Drive") - 0.8f) > 1e-3f, "a left double-click resets it (to " + juce::String (plainValue (p, "p1Drive"), 3) + ")");
    return check.failed;
}

// The cost of a knob drag at 2200 x 1350: the area each drag event repaints and the time from the
// event to the painted window (event handling and a synchronous paint of what it dirtied).
int dragCostScenario (const Options& o)
{
    Checks check;
    Rig rig (o);
    auto& p = rig.processor;
    PanelInEditor rack (p, "Post_Rack", &p.postFxRack.dynamics.dechugGainReductionDb, { 174, 352 });
    if (! check (rack.device != nullptr, "the post rack shows inside the editor"))
        return check.failed;
    // The window's repaint-rate nudges repaint it whole: they end before the drags are measured.
    xinput::pumpUntil ([&] { return ! rack.window->isFollowingRepaintRate(); }, 10000);
    xinput::pump (200);
    rack.stopTimer(); // the timer's refreshes are not part of a drag event
    // Waits for the artwork to finish loading in advance, so that loading does not count as drag
    // time.
    korvex::art::waitForPrefetch (60000);
    xinput::pump (500);
    auto* editor = rack.window.get();
    auto* peer = editor->getPeer();
    auto* knob = rack.device->sliderFor ("deharshAmount");
    if (! check (peer != nullptr && knob != nullptr, "a window and the knob"))
        return check.failed;
    PaintRecorder recorder;
    // Covers the whole editor as its topmost child, so a repaint anywhere in the window reaches
    // it. The first full paint is flushed below, before anything is measured.
    editor->addAndMakeVisible (recorder);
    recorder.setBounds (editor->getLocalBounds());
    peer->performAnyPendingRepaintsNow();

    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto start = knob->getLocalBounds().getCentre().toFloat();
    // Builds a left-button event that names the knob as target and carries the start of the drag.
    // The handlers are called with it directly, so no X input delays or merges the steps.
    auto event = [&] (juce::Point<float> at)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (source, at, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                 knob, knob, now, start, now, 1, true);
    };
    knob->mouseDown (event (start));
    // Pressing the knob dirties the window too. That paint is flushed and its record cleared, so
    // the measurements begin with the first drag step.
    peer->performAnyPendingRepaintsNow();
    recorder.areas.clear();

    // Each event: the handler, then the window's own paint pass shows what it dirtied; that area is
    // then painted again into an image of the window's size, timed (the peer's pass waits on the X server).
    std::vector<double> ms;
    std::vector<long> pixels;
    juce::Rectangle<int> everything;
    // A software image, so the timed paint is plain CPU drawing, without the window system.
    juce::Image frame (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true, juce::SoftwareImageType());
    // The knob and the readout in editor coordinates, joined into one rectangle with a margin of 2
    // px.
    const auto allowedArea = editor->getLocalArea (knob, knob->getLocalBounds()).getUnion (editor->valueLabel->getBounds()).expanded (2);
    juce::StringArray beyond; // events that repainted more (the editor's own timer can add a repaint)
    for (int step = 1; step <= 100; ++step)
    {
        // Areas recorded from this index on belong to this step.
        const auto before = recorder.areas.size();
        const auto t0 = juce::Time::getMillisecondCounterHiRes();
        // `step` is the whole distance from the start, not an increment: the pointer moves up 1 px
        // per event, 100 px in all.
        knob->mouseDrag (event (start.translated (0.0f, -static_cast<float> (step))));
        const auto handled = juce::Time::getMillisecondCounterHiRes() - t0;
        xinput::pumpUntil ([&] { peer->performAnyPendingRepaintsNow(); return recorder.areas.size() > before; }, 500);
        juce::Rectangle<int> dirty;
        long area = 0;
        for (auto i = before; i < recorder.areas.size(); ++i)
        {
            // Adds up the single areas, so overlapping ones count twice, whereas `dirty` is the
            // rectangle around them all and can include pixels that were not repainted.
            area += static_cast<long> (recorder.areas[i].getWidth()) * recorder.areas[i].getHeight();
            dirty = dirty.getUnion (recorder.areas[i]);
        }
        // Steps that reach outside are listed by number and kept out of `everything`, so that one
        // foreign repaint does not swell the reported region.
        if (! allowedArea.contains (dirty))
            beyond.add (juce::String (step) + ": " + dirty.toString());
        else
            everything = everything.getUnion (dirty);
        pixels.push_back (area);
        // The recorder is a child of the editor and would otherwise log the timed paint below as a
        // repaint of its own.
        recorder.recording = false;
        const auto t1 = juce::Time::getMillisecondCounterHiRes();
        {
            // The inner scope destroys the Graphics object before the clock is read, so finishing
            // the drawing is part of the time.
            juce::Graphics g (frame);
            g.reduceClipRegion (dirty);
            editor->paintEntireComponent (g, true);
        }
        // The handler's time plus the paint's; the wait for the window's own paint pass between
        // them is left out.
        ms.push_back (handled + juce::Time::getMillisecondCounterHiRes() - t1);
        recorder.recording = true;
    }
    knob->mouseUp (event (start.translated (0.0f, -100.0f)));
    editor->removeChildComponent (&recorder);
    check (knob->getValue() > 0.3, "the synthetic drag moved the knob to " + juce::String (knob->getValue(), 3));

    // Sorted so that positions serve as percentiles: with 100 events, index 50 is the median,
    // index 90 the 90th and the last one the maximum.
    std::sort (ms.begin(), ms.end());
    std::sort (pixels.begin(), pixels.end());
    const double knobPixels = static_cast<double> (knob->getWidth()) * knob->getHeight();
    // The times are printed but not checked, since they depend on the machine; the scenario passes
    // or fails on the repainted area.
    std::printf ("[ measure ] knob drag at 2200x1350: %zu events, time per event median %.2f ms, 90th %.2f ms, max %.2f ms; "
                 "repainted per event median %ld px (knob %.0f px, window %d px), everything repainted %s\n",
                 ms.size(), ms[ms.size() / 2], ms[ms.size() * 9 / 10], ms.back(), pixels[pixels.size() / 2], knobPixels,
                 editor->getWidth() * editor->getHeight(), everything.toString().toRawUTF8());
    std::printf ("[ info ] events that repainted beyond the knob and readout: %s\n", beyond.joinIntoString ("; ").toRawUTF8());
    // Up to 2 of the 100 events may repaint more, which leaves room for the editor's own timer. An
    // empty `everything` fails, so a drag that painted nothing in the allowed area cannot pass.
    check (! everything.isEmpty() && beyond.size() <= 2,
           "drag events repaint only the knob and its readout (" + everything.toString() + " within " + allowedArea.toString() + "; "
               + juce::String (beyond.size()) + " of 100 repainted more)");
    return check.failed;
}
} // namespace

int runPanelScenario (const Options& o, bool& known)
{
    // Set first because each match returns at once; reaching the end means no name matched, and
    // `known` is taken back. The 0 returned there is not a pass.
    known = true;
    if (o.scenario == "panels") return panelGoldensScenario (o);
    if (o.scenario == "panel-mouse") return panelMouseScenario (o);
    if (o.scenario == "pedal-mouse") return pedalMouseScenario (o);
    if (o.scenario == "drag-cost") return dragCostScenario (o);
    known = false;
    return 0;
}
} // namespace harness
