// Real X input on the pedal board and the microphone strips.
#include "BoardScenarios.h"

#include "EditorWindow.h"
#include "ScenarioKit.h"
#include "XInput.h"

#include "ui/editor/PedalBoard.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace harness
{
namespace
{
namespace board = korvex::board;



struct Gestures : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int, bool starting) override { ++(starting ? begins : ends); }
    int begins = 0, ends = 0;
};

// A board point (board units) as a pixel of the editor.
juce::Point<int> boardPixel (const EditorWindow& w, int bx, int by)
{
    const auto r = w->boardToEditorBounds ({ bx, by, 0, 0 });
    return r.getPosition();
}

PedalChainSlots chainSlots (Rig& rig)
{
    return decodePedalChain (static_cast<int> (std::lround (rig.value ("pedalChain"))), 16);
}

juce::String slotsText (const PedalChainSlots& s)
{
    return juce::String (s[0]) + "," + juce::String (s[1]) + "," + juce::String (s[2]) + "," + juce::String (s[3]);
}

// Drags on the board with real X events: the 5 / 6 pixel threshold, slot 1 to 4, a release outside
// the window, and a slot menu chosen with the keyboard.
int boardScenario (const Options& o)
{
    Checks check;
    Rig rig (o);
    rig.set ("pedalChain", static_cast<float> (encodePedalChain ({ 0, 1, -1, 3 })));
    rig.set ("p1On", 1.0f);
    EditorWindow w (rig.processor, o.size, 0);
    if (! check (w.get() != nullptr, "the editor opens on the pedal page"))
        return check.failed;
    xinput::pumpUntil ([&] { return w->pedalSlots() == PedalChainSlots { 0, 1, -1, 3 }; }, 5000);
    check (w->pedalSlots() == PedalChainSlots { 0, 1, -1, 3 }, "the board shows the chain: " + slotsText (w->pedalSlots()));
    xinput::pumpUntil ([&] { return w->pageSlideOverlay() == nullptr || ! w->pageSlideOverlay()->isVisible(); }, 3000);
    Gestures gestures;
    for (const auto* id : board::parameterIds())
        rig.processor.apvts.getParameter (id)->addListener (&gestures);

    const auto grab = w.screen (boardPixel (w, board::slotX (0) + 12, 700));
    // 5 pixels: a press on the pedal, nothing moves.
    xinput::moveTo (grab);
    xinput::press (1);
    xinput::pumpUntil ([&] { return w->heldPedal() == 0; }, 3000);
    xinput::moveTo (grab + juce::Point<int> (5, 0));
    xinput::pump (150);
    check (w->heldPedal() == 0 && ! w->isPedalDragInProgress(), "5 pixels: the pedal is held, not dragged");
    xinput::release (1);
    xinput::pumpUntil ([&] { return w->heldPedal() < 0; }, 3000);
    check (gestures.begins == 0 && chainSlots (rig) == PedalChainSlots { 0, 1, -1, 3 }, "released: nothing written");

    // 6 pixels: a drag; then to the right end and out of the window, released there.
    xinput::moveTo (grab);
    xinput::press (1);
    xinput::pumpUntil ([&] { return w->heldPedal() == 0; }, 3000);
    xinput::moveTo (grab + juce::Point<int> (6, 0));
    xinput::pumpUntil ([&] { return w->isPedalDragInProgress(); }, 3000);
    check (w->isPedalDragInProgress() && ! w->pedalDevice (0)->isVisible(), "6 pixels: a drag, the board draws the lifted pedal");
    for (int dx = 40; dx <= w->getWidth() + 100; dx += 40)
        xinput::moveTo (grab + juce::Point<int> (dx, dx > w->getWidth() / 2 ? w->getHeight() : 0));
    xinput::pumpUntil ([&] { return w->pedalSlots()[3] == 0; }, 3000);
    check (gestures.begins == 0, "nothing written during the drag");
    xinput::release (1);
    xinput::pumpUntil ([&] { return w->heldPedal() < 0 && gestures.ends >= 4; }, 3000);
    check (chainSlots (rig) == PedalChainSlots { 1, -1, 3, 0 }, "released outside: the pedal in slot 4, the rest one to the left: " + slotsText (chainSlots (rig)));
    const auto values = board::parameterValues ({ 1, -1, 3, 0 });
    bool codes = true;
    for (size_t i = 0; i < 4; ++i)
        codes = codes && rig.value (board::parameterIds()[i]) == static_cast<float> (values[i]);
    check (codes && gestures.begins == 4 && gestures.ends == 4, "the four codes written once, each in one gesture (" + juce::String (gestures.begins) + " begun)");
    check (rig.value ("p1On") > 0.5f && w->pedalDevice (0)->isVisible(), "the pedal stays on and shows in its new slot");

    // A right press on the empty slot opens the add menu; the first item (HYPER) with the keyboard.
    xinput::moveTo (w.screen (boardPixel (w, board::slotX (1) + 209, 800)));
    xinput::click (3);
    const std::function<bool()> menuOpen = [] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0; };
    check (xinput::pumpUntil (menuOpen, 3000), "a right click on the empty slot opens the add menu");
    xinput::run ({ "key", "Down" });
    xinput::pump (150);
    xinput::run ({ "key", "Return" });
    xinput::pumpUntil ([&] { return chainSlots (rig)[1] == 2; }, 3000);
    check (chainSlots (rig)[1] == 2 && rig.value ("p3On") > 0.5f, "the chosen pedal goes into slot 2 and switches on: " + slotsText (chainSlots (rig)));

    // The remove button of slot 2.
    const int width = w->pedalDevice (2)->pageBounds.getWidth();
    const auto remove = board::slotButtonBounds (1, 1, width);
    xinput::moveTo (w.screen (boardPixel (w, remove.getCentreX(), remove.getCentreY())));
    xinput::click (1);
    xinput::pumpUntil ([&] { return chainSlots (rig)[1] < 0; }, 3000);
    check (chainSlots (rig)[1] < 0 && rig.value ("p3On") < 0.5f, "its remove button takes it off and switches it off");
    for (const auto* id : board::parameterIds())
        rig.processor.apvts.getParameter (id)->removeListener (&gestures);
    return check.failed;
}

// The cost of a board drag event at the window's size: the area it dirties, painted at once.
int boardDragCostScenario (const Options& o)
{
    Checks check;
    Rig rig (o);
    rig.set ("pedalChain", static_cast<float> (encodePedalChain ({ 0, 1, 2, 3 })));
    EditorWindow w (rig.processor, o.size, 0);
    if (! check (w.get() != nullptr, "the editor opens on the pedal page"))
        return check.failed;
    xinput::pumpUntil ([&] { return w->pedalSlots() == PedalChainSlots { 0, 1, 2, 3 } && ! w->pageSlideOverlay()->isVisible(); }, 5000);
    xinput::pump (500);
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto start = boardPixel (w, board::slotX (1) + 209, 1000).toFloat();
    auto event = [&] (juce::Point<float> at)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (source, at, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                 w.get(), w.get(), now, start, now, 1, true);
    };
    juce::Image frame (juce::Image::ARGB, w->getWidth(), w->getHeight(), false, juce::SoftwareImageType());
    w->mouseDown (event (start));
    w->takeBoardRepaintArea();
    std::vector<double> ms;
    std::vector<int> areas;
    for (int i = 1; i <= 60; ++i)
    {
        const auto t = juce::Time::getMillisecondCounterHiRes();
        w->mouseDrag (event (start + juce::Point<float> (static_cast<float> ((i % 20) * 7), 0.0f)));
        const auto area = w->takeBoardRepaintArea();
        if (! area.isEmpty())
        {
            juce::Graphics g (frame);
            g.reduceClipRegion (area);
            w->paintEntireComponent (g, true);
        }
        ms.push_back (juce::Time::getMillisecondCounterHiRes() - t);
        areas.push_back (area.getWidth() * area.getHeight());
    }
    w->mouseUp (event (start));
    std::sort (ms.begin(), ms.end());
    std::sort (areas.begin(), areas.end());
    std::printf ("[ measure ] board drag event at %dx%d (handling and painting what it dirtied): median %.2f ms, worst %.2f ms; median area %d px (%.1f %% of the window)\n",
                 w->getWidth(), w->getHeight(), ms[ms.size() / 2], ms.back(), areas[areas.size() / 2],
                 100.0 * areas[areas.size() / 2] / (w->getWidth() * w->getHeight()));
    check (areas[areas.size() / 2] < w->getWidth() * w->getHeight() / 2, "a drag event repaints less than half the window");
    return check.failed;
}

// The microphone strip's side switch: a press on the half already selected, wiggled and released,
// changes nothing; a press on the other half switches.
int micSwitchScenario (const Options& o)
{
    Checks check;
    Rig rig (o);
    rig.set ("irenable", 1.0f);
    rig.set ("irChoice", 1.0f);
    rig.set ("cabMic1Enabled", 1.0f);
    rig.set ("cabMic1OffAxis", 1.0f);
    EditorWindow w (rig.processor, o.size, 3);
    if (! check (w.get() != nullptr, "the editor opens on the cabinet page"))
        return check.failed;
    auto* panel = w->cabMicPanel (0);
    xinput::pumpUntil ([&] { return panel->isShowing() && panel->offAxisSwitch().getToggleState() && panel->isMicActive(); }, 5000);
    auto& offAxis = panel->offAxisSwitch();
    check (offAxis.getToggleState(), "off-axis shows on");
    auto at = [&] (juce::Component& c, float fx)
    {
        return c.getScreenPosition() + juce::Point<int> (juce::roundToInt (fx * static_cast<float> (c.getWidth())), c.getHeight() / 2);
    };
    // The left half means on: pressed, wiggled across the switch, released inside it.
    xinput::moveTo (at (offAxis, 0.25f));
    xinput::press (1);
    for (float fx : { 0.27f, 0.3f, 0.6f, 0.8f, 0.26f })
        xinput::moveTo (at (offAxis, fx));
    xinput::release (1);
    xinput::pump (400);
    check (rig.value ("cabMic1OffAxis") > 0.5f && offAxis.getToggleState(), "a wiggled press on the selected half changes nothing");
    xinput::moveTo (at (offAxis, 0.75f));
    xinput::click (1);
    xinput::pumpUntil ([&] { return rig.value ("cabMic1OffAxis") < 0.5f; }, 3000);
    check (rig.value ("cabMic1OffAxis") < 0.5f, "a press on the other half switches off-axis off");

    // A right double-click on a knob only asks for learn: the value stays.
    rig.set ("cabMic1Distance", 37.0f);
    xinput::pump (200);
    xinput::moveTo (panel->distanceKnob().getScreenBounds().getCentre());
    xinput::run ({ "click", "--repeat", "2", "--delay", "80", "3" });
    xinput::pump (400);
    for (int i = 0; i < 3 && juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0; ++i)
    {
        xinput::run ({ "key", "Escape" });
        xinput::pump (200);
    }
    check (std::abs (rig.value ("cabMic1Distance") - 37.0f) < 1e-3f, "a right double-click leaves the distance at " + juce::String (rig.value ("cabMic1Distance")));
    return check.failed;
}
} // namespace

int runBoardScenario (const Options& o, bool& known)
{
    known = true;
    if (o.scenario == "board") return boardScenario (o);
    if (o.scenario == "board-drag-cost") return boardDragCostScenario (o);
    if (o.scenario == "mic-switch") return micSwitchScenario (o);
    known = false;
    return 0;
}
} // namespace harness
