// Real X input on the learn menus and the input-learn popup.
#include "LearnScenarios.h"

#include "EditorWindow.h"
#include "ImageCompare.h"
#include "ScenarioKit.h"
#include "XInput.h"

#include "ui/controls/InputLearnPopup.h"
#include "ui/editor/PageButton.h"

#include <cstdio>

namespace harness
{
namespace
{
// Counts the processor's notifications that its non-parameter state changed. Parameter moves are
// ignored, so the controller moving the input later cannot disturb the count.
struct HostDisplayLog : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        stateChanges += details.nonParameterStateChanged ? 1 : 0;
    }
    int stateChanges = 0;
};

// The popup menu window that opened over the editor since `before`, or null.
juce::Component* openedMenu (KorvexAudioProcessorEditor& editor, const juce::Array<juce::Component*>& before)
{
    // A new child counts only once it is visible and has children of its own, so the item counts
    // and positions read from the menu afterwards have something to work on.
    for (auto* child : editor.getChildren())
        if (! before.contains (child) && child->isVisible() && child->getNumChildComponents() > 0)
            return child;
    return nullptr;
}

// Pumps for up to 10 seconds and returns null if no menu appears. `before` must be taken ahead of
// the click that opens the menu; a list taken afterwards would already contain it and the wait
// would time out.
juce::Component* waitForMenu (KorvexAudioProcessorEditor& editor, const juce::Array<juce::Component*>& before)
{
    juce::Component* menu = nullptr;
    xinput::pumpUntil ([&] { return (menu = openedMenu (editor, before)) != nullptr; }, 10000);
    return menu;
}

// Sends Escape up to three times, as one key press need not end every modal component, and pumps
// after each so the closing is processed before the next look. With nothing open it sends no key
// and returns true.
bool dismissMenus (const juce::Component& editor)
{
    for (int i = 0; i < 3 && juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0; ++i)
    {
        xinput::key (editor, "Escape");
        xinput::pump (200);
    }
    return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0;
}

// A right click on the input knob opens its learn menu; a click on "MIDI Learn: absolute / expression"
// arms it; the next controller (channel 3, controller 11 from the feeder) completes it; the host is
// told once and the binding then moves the knob. The MIDI button opens the overview.
int midiLearnScenario (const Options& o)
{
    Checks check;
    Rig rig (o);
    HostDisplayLog host;
    rig.processor.addListener (&host);
    int failed = 0;
    {
        EditorWindow w (rig.processor, o.size, 1);
        if (! check (w.get() != nullptr, "the editor opens"))
            return check.failed;
        xinput::pump (400);
        auto& learn = rig.processor.midiLearn;
        const int row = learn.indexForParameter ("input");
        auto* knob = w->knob ("input");
        const float before = rig.value ("input");

        auto children = w->getChildren();
        xinput::moveTo (knob->getScreenBounds().getCentre());
        xinput::click (3);
        auto* menu = waitForMenu (*w.get(), children);
        if (check (menu != nullptr, "a right click on the input knob opens a menu over the editor"))
        {
            check (menu->getNumChildComponents() == 4, "with a header and three items: " + juce::String (menu->getNumChildComponents()));
            ImageCompare::save (w->createComponentSnapshot (w->getLocalBounds(), true, 1.0f), o.out.getChildFile ("midi-menu.png"));
            check (rig.value ("input") == before, "the knob stays where it was");
            // Child 0 is the header, so the first item, the learn one, is child 1.
            auto* learnItem = menu->getChildComponent (1);
            xinput::moveTo (learnItem->getScreenBounds().getCentre());
            xinput::pump (300);
            xinput::click (1);
            // A key of 0 means the row has no binding yet, so the wait ends as soon as any
            // controller is bound; the next check tells whether it was the right one.
            const bool bound = xinput::pumpUntil ([&] { return learn.entry (row).key.load() != 0; }, 10000);
            check (bound && learn.entry (row).key.load() == 0x20C,
                   "choosing learn, then a controller binds the input to channel 3 controller 11: key " + juce::String::toHexString (learn.entry (row).key.load()));
            check (learn.learnTarget.load() == -1, "the learn is no longer armed");
            // The wait ends at the first notification and the equality then rejects a count that
            // has already reached two. The order matters: the count is read only after the wait
            // has succeeded.
            check (xinput::pumpUntil ([&] { return host.stateChanges >= 1; }, 3000) && host.stateChanges == 1,
                   "the host is told once: " + juce::String (host.stateChanges));
            check (xinput::pumpUntil ([&] { return ! w->midiPageButton()->lit; }, 3000), "the MIDI button is dark again");
            // Either end passes, -24 or +24, because the inner abs drops the sign. The knob must
            // agree with the parameter in the same poll, so a parameter that moves without its
            // knob runs into the timeout.
            const bool moved = xinput::pumpUntil ([&] { return std::abs (std::abs (rig.value ("input")) - 24.0f) < 1e-3f
                                                                && std::abs (knob->getValue() - rig.value ("input")) < 1e-3; }, 5000);
            check (moved, "the controller then moves the input and its knob to " + juce::String (rig.value ("input")));
        }
        // Has to happen before the next part: a menu still open would take the click meant for the
        // MIDI button, and would be listed in the fresh `children`.
        check (dismissMenus (*w.get()), "no menu left open");

        // The overview from the MIDI button: a header, the cancel item and six groups.
        children = w->getChildren();
        xinput::moveTo (w->midiPageButton()->getScreenBounds().getCentre());
        xinput::click (1);
        auto* overview = waitForMenu (*w.get(), children);
        if (check (overview != nullptr, "a click on the MIDI button opens the overview"))
        {
            check (overview->getNumChildComponents() == 8, "with a header, the cancel item and six groups: "
                                                               + juce::String (overview->getNumChildComponents()));
            const auto button = w->midiPageButton()->getScreenBounds();
            const auto area = overview->getScreenBounds();
            // True when the menu lies wholly above, below, left or right of the button, with one
            // pixel of overlap allowed. With the button's top at y = 40, a menu ending at 41
            // passes as above it; one ending at 42 needs another side to pass.
            check (area.getBottom() <= button.getY() + 1 || area.getY() >= button.getBottom() - 1 || area.getRight() <= button.getX() + 1
                       || area.getX() >= button.getRight() - 1,
                   "beside the button: menu " + area.toString() + ", button " + button.toString());
            ImageCompare::save (w->createComponentSnapshot (w->getLocalBounds(), true, 1.0f), o.out.getChildFile ("midi-overview.png"));
        }
        check (dismissMenus (*w.get()), "Escape closes it");
        failed = check.failed;
    }
    // `host` is declared after `rig` and so is destroyed first; the processor must let go of its
    // pointer before that. The editor has already closed with the block above.
    rig.processor.removeListener (&host);
    return failed;
}

// The LEARN button beside the input knob opens the input-learn popup in a call-out; its LEARN button,
// clicked, measures five seconds of a sine at -20 dBFS and sets the input; CLOSE closes it. A popup
// left open goes with the editor and leaves the analyser disarmed.
int inputLearnScenario (const Options& o)
{
    Checks check;
    Rig rig (o);
    EditorWindow w (rig.processor, o.size, 1);
    if (! check (w.get() != nullptr, "the editor opens"))
        return check.failed;
    xinput::pump (400);

    auto& button = w->inputLearnButton();
    xinput::moveTo (button.getScreenBounds().getCentre());
    xinput::click (1);
    InputLearnPopup* popup = nullptr;
    // Each poll fetches the popup again, so `popup` holds the current one when the wait succeeds.
    // Everything below dereferences it, hence the early return on failure.
    const bool opened = xinput::pumpUntil ([&] { return (popup = w->inputLearnPopup()) != nullptr && popup->isShowing(); }, 10000);
    if (! check (opened, "a click on LEARN beside the input knob opens the input-learn popup"))
        return check.failed;
    auto* box = w->inputLearnCallOutBox();
    check (box != nullptr && box->getParentComponent() == w.get(), "in a call-out inside the editor");
    const auto boxArea = box->getBounds(), buttonArea = button.getBounds();
    // The call-out must leave the button's centre uncovered and start below or to the right of it.
    // For a centre at (100, 50), a box whose top is at y = 60 passes, while one with its corner at
    // (20, 10) fails.
    check (! boxArea.contains (buttonArea.getCentre()) && (boxArea.getY() > buttonArea.getCentreY() || boxArea.getX() > buttonArea.getCentreX()),
           "beside the button: call-out " + boxArea.toString() + ", button " + buttonArea.toString());
    check (popup->messageText() == "Play hard for 5 seconds after pressing Learn.", "it asks for playing: " + popup->messageText());
    ImageCompare::save (w->createComponentSnapshot (w->getLocalBounds(), true, 1.0f), o.out.getChildFile ("input-learn.png"));

    xinput::moveTo (popup->learnButtonControl().getScreenBounds().getCentre());
    xinput::pump (100);
    xinput::click (1);
    check (xinput::pumpUntil ([&] { return popup->isArmed(); }, 5000), "its LEARN button starts the measurement");
    // Timed from when the armed state is first seen, so the printed figure leaves out the delay of
    // the click. It is only reported; a learn that never ends stops the wait at 12 seconds and is
    // left to the message check.
    const auto start = juce::Time::getMillisecondCounterHiRes();
    xinput::pumpUntil ([&] { return ! popup->isArmed(); }, 12000);
    const double tookMs = juce::Time::getMillisecondCounterHiRes() - start;
    std::printf ("[ measure ] input learn took %.0f ms\n", tookMs);
    const float suggested = rig.processor.inputAnalyser.suggestedGainDb.load();
    check (popup->messageText() == "Input learned. Ready to play.", "five seconds later: " + popup->messageText());
    // Two separate comparisons: the parameter must follow the analyser's suggestion, and the
    // suggestion must itself be near 5.01 dB. A suggestion of 5.02 passes; 5.04 fails even if the
    // parameter matches it.
    check (std::abs (rig.value ("input") - suggested) < 0.006f && std::abs (suggested - 5.01f) < 0.02f,
           "the input is set to the suggested " + juce::String (suggested, 2) + " dB: " + juce::String (rig.value ("input"), 2));
    check (std::abs (w->knob ("input")->getValue() - rig.value ("input")) < 1e-3, "and the knob follows");
    ImageCompare::save (w->createComponentSnapshot (w->getLocalBounds(), true, 1.0f), o.out.getChildFile ("input-learned.png"));

    xinput::moveTo (popup->closeButtonControl().getScreenBounds().getCentre());
    xinput::pump (100);
    xinput::click (1);
    check (xinput::pumpUntil ([&] { return w->inputLearnCallOutBox() == nullptr && w->inputLearnPopup() == nullptr; }, 5000),
           "CLOSE closes the call-out");

    xinput::moveTo (button.getScreenBounds().getCentre());
    xinput::click (1);
    // The first popup went with its call-out, so its pointer is stale and the new popup is fetched
    // before use.
    if (check (xinput::pumpUntil ([&] { return (popup = w->inputLearnPopup()) != nullptr && popup->isShowing(); }, 10000), "it opens again"))
    {
        // Started by a direct call rather than a click, so the editor closes right after the
        // start, well before the measurement could finish. After close() the popup, the button and
        // the editor are gone and only `rig` may be used; the window's destructor calls close()
        // again, which then returns at once.
        popup->startLearning();
        w.close();
        xinput::pump (300);
        // Only the lowest bit of the request word is tested, as the armed flag; the other bits may
        // hold anything.
        check ((rig.processor.inputAnalyser.requestWord.load() & 1) == 0, "closing the editor during a learn disarms the analyser");
    }
    return check.failed;
}
} // namespace

// Returns the scenario's failure result. An unknown name also returns 0, so the caller must look
// at `known` before taking 0 as a pass.
int runLearnScenario (const Options& o, bool& known)
{
    known = true;
    if (o.scenario == "midi-learn") return midiLearnScenario (o);
    if (o.scenario == "input-learn") return inputLearnScenario (o);
    known = false;
    return 0;
}
} // namespace harness
