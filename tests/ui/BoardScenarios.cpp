// Real X input on the pedal board, the cabinet microphones and the post rack's band displays, and
// goldens of their views.
#include "BoardScenarios.h"

#include "EditorWindow.h"
#include "ImageCompare.h"
#include "ScenarioKit.h"
#include "XInput.h"

#include "ui/editor/PedalBoard.h"

#include <cmath>

#include <algorithm>
#include <optional>
#include <cstdio>
#include <vector>

namespace harness
{
namespace
{
namespace board = korvex::board;
using QarnRevision::CabMicSprite;



// Counts gesture begins and ends over the parameters it is added to and ignores value changes. A
// parameter keeps only a pointer to its listener, so a scenario removes the counter again before
// it goes out of scope.
struct Gestures : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int, bool starting) override { ++(starting ? begins : ends); }
    int begins = 0, ends = 0;
};

// A board point (board units) as a pixel of the editor.
juce::Point<int> boardPixel (const EditorWindow& w, int bx, int by)
{
    // A rectangle of no size stands for the point, so only the mapped corner matters.
    const auto r = w->boardToEditorBounds ({ bx, by, 0, 0 });
    return r.getPosition();
}

PedalChainSlots chainSlots (Rig& rig)
{
    // The parameter is a float, so the value is rounded first. A plain cast would turn 41.9999
    // into 41 and decode another chain.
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
    // Pedal 0 is in slot 1, pedal 1 in slot 2, slot 3 is empty and pedal 3 is in slot 4. The gap
    // lets the drag show that an empty slot moves along like a pedal.
    rig.set ("pedalChain", static_cast<float> (encodePedalChain ({ 0, 1, -1, 3 })));
    rig.set ("p1On", 1.0f);
    // The window is declared after the rig, so it is destroyed first, while the processor its
    // editor uses still exists.
    EditorWindow w (rig.processor, o.size, 0);
    if (! check (w.get() != nullptr, "the editor opens on the pedal page"))
        return check.failed;
    xinput::pumpUntil ([&] { return w->pedalSlots() == PedalChainSlots { 0, 1, -1, 3 }; }, 5000);
    check (w->pedalSlots() == PedalChainSlots { 0, 1, -1, 3 }, "the board shows the chain: " + slotsText (w->pedalSlots()));
    xinput::pumpUntil ([&] { return w->pageSlideOverlay() == nullptr || ! w->pageSlideOverlay()->isVisible(); }, 3000);
    // Added after the set-up, so the counts start at zero and hold only what the mouse causes. No
    // return comes between this and the removal at the end.
    Gestures gestures;
    for (const auto* id : board::parameterIds())
        rig.processor.apvts.getParameter (id)->addListener (&gestures);

    const auto grab = w.screen (boardPixel (w, board::slotX (0) + 12, 700));
    // 5 pixels: a press on the pedal, nothing moves.
    xinput::moveTo (grab);
    xinput::press (1);
    xinput::pumpUntil ([&] { return w->heldPedal() == 0; }, 3000);
    xinput::moveTo (grab + juce::Point<int> (5, 0));
    // When nothing should happen there is no event to wait for, so a fixed time gives a wrong drag
    // the chance to show.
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
    // The path goes in steps of 40 pixels, so the pointer passes over the slots between. At a
    // width of 1100 the last dx is 1200, and from dx 560 on the pointer is also a full window
    // height lower, so it ends to the right of the window and below it.
    for (int dx = 40; dx <= w->getWidth() + 100; dx += 40)
        xinput::moveTo (grab + juce::Point<int> (dx, dx > w->getWidth() / 2 ? w->getHeight() : 0));
    // The board shows the new order while the button is still down. The parameters change at the
    // release, which the next check relies on.
    xinput::pumpUntil ([&] { return w->pedalSlots()[3] == 0; }, 3000);
    check (gestures.begins == 0, "nothing written during the drag");
    xinput::release (1);
    xinput::pumpUntil ([&] { return w->heldPedal() < 0 && gestures.ends >= 4; }, 3000);
    check (chainSlots (rig) == PedalChainSlots { 1, -1, 3, 0 }, "released outside: the pedal in slot 4, the rest one to the left: " + slotsText (chainSlots (rig)));
    // Taking pedal 0 out of 0,1,-1,3 leaves 1,-1,3, and putting it at the end gives 1,-1,3,0. The
    // expected codes come from the board's own function, so this compares what was written with
    // that mapping.
    const auto values = board::parameterValues ({ 1, -1, 3, 0 });
    bool codes = true;
    for (size_t i = 0; i < 4; ++i)
        codes = codes && rig.value (board::parameterIds()[i]) == static_cast<float> (values[i]);
    check (codes && gestures.begins == 4 && gestures.ends == 4, "the four codes written once, each in one gesture (" + juce::String (gestures.begins) + " begun)");
    check (rig.value ("p1On") > 0.5f && w->pedalDevice (0)->isVisible(), "the pedal stays on and shows in its new slot");

    // A right press on the empty slot opens the add menu; the first item (HYPER) with the keyboard.
    xinput::moveTo (w.screen (boardPixel (w, board::slotX (1) + 209, 800)));
    xinput::click (3);
    // The menu runs as a modal component, so the count tells that it is open without a pointer to
    // it.
    const std::function<bool()> menuOpen = [] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0; };
    check (xinput::pumpUntil (menuOpen, 3000), "a right click on the empty slot opens the add menu");
    // Down highlights the first item. The pause lets the menu take that in before Return chooses
    // it.
    xinput::run ({ "key", "Down" });
    xinput::pump (150);
    xinput::run ({ "key", "Return" });
    // The on parameters count from 1 and the chain from 0, so pedal 2 in the chain goes with p3On.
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

// Whether `frame`, painted piece by piece, shows the board as a full paint of the editor does.
bool sameBoardPixels (Checks& check, const Options& o, EditorWindow& w, const juce::Image& frame, const juce::String& what)
{
    juce::Image full (juce::Image::ARGB, w->getWidth(), w->getHeight(), false, juce::SoftwareImageType());
    {
        juce::Graphics g (full);
        w->paintEntireComponent (g, true);
    }
    // The area reaches 80 units past the slots on both sides, 40 above the buttons and 60 below
    // the slots (100 less the 40 by which the top was raised), so traces a lifted pedal leaves
    // outside its slot count too. The intersection cuts off what lies outside the editor, where
    // neither image has pixels.
    const auto area = w->boardToEditorBounds ({ board::slotX (0) - 80, board::buttonY - 40, board::numSlots * board::slotWidth + 160, board::slotBottom - board::buttonY + 100 })
                          .getIntersection (w->getLocalBounds());
    const auto result = ImageCompare::compare (full.getClippedImage (area), frame.getClippedImage (area));
    if (result.differing > 0)
    {
        ImageCompare::save (frame.getClippedImage (area).createCopy(), o.out.getChildFile ("actual_board_drag.png"));
        ImageCompare::save (result.diff, o.out.getChildFile ("diff_board_drag.png"));
    }
    return check (result.sameSize && result.differing == 0, what + ": the repainted pieces match a full paint (" + juce::String (result.differing)
                                                               + " pixels differ, worst channel " + juce::String (result.worstChannel) + ")");
}

// The cost of a board drag event at the window's size: the areas it dirties, painted at once. The
// first event (the pedal lifts), the moves within a slot and the step into the next slot separately;
// the frame painted piece by piece matches a full paint mid-drag, after the swap and after the drop.
int boardDragCostScenario (const Options& o)
{
    Checks check;
    Rig rig (o);
    rig.set ("pedalChain", static_cast<float> (encodePedalChain ({ 0, 1, -1, 3 })));
    EditorWindow w (rig.processor, o.size, 0);
    if (! check (w.get() != nullptr, "the editor opens on the pedal page"))
        return check.failed;
    xinput::pumpUntil ([&] { return w->pedalSlots() == PedalChainSlots { 0, 1, -1, 3 } && ! w->pageSlideOverlay()->isVisible(); }, 5000);
    xinput::pump (500);
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    // Pedal 1 in slot 2 is the one dragged, since the empty slot is to its right.
    const auto start = boardPixel (w, board::slotX (1) + 209, 1000).toFloat();
    // The events are built by hand and passed straight to the editor's handlers, so the times
    // leave out the X server and the message queue. Each carries start as its press position and
    // has the dragged flag set.
    auto event = [&] (juce::Point<float> at)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (source, at, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                 w.get(), w.get(), now, start, now, 1, true);
    };
    // The frame starts as a full paint and afterwards gets only the dirtied areas. An area that an
    // event forgot to report stays stale here and shows up in sameBoardPixels.
    juce::Image frame (juce::Image::ARGB, w->getWidth(), w->getHeight(), false, juce::SoftwareImageType());
    {
        juce::Graphics g (frame);
        w->paintEntireComponent (g, true);
    }
    // One event: handled, then what it dirtied painted into the frame.
    auto drag = [&] (juce::Point<float> at, double& ms, int& pixels)
    {
        // The time covers the handler, the fetch of the dirty areas and the painting. The pixel
        // sum runs after the clock has been read.
        const auto t = juce::Time::getMillisecondCounterHiRes();
        w->mouseDrag (event (at));
        const auto areas = w->takeBoardRepaintArea();
        if (! areas.isEmpty())
        {
            juce::Graphics g (frame);
            g.reduceClipRegion (areas);
            w->paintEntireComponent (g, true);
        }
        ms = juce::Time::getMillisecondCounterHiRes() - t;
        pixels = 0;
        for (const auto& r : areas)
            pixels += r.getWidth() * r.getHeight();
    };
    // What the press itself dirtied is taken and not counted, so the first drag event is measured
    // on its own.
    w->mouseDown (event (start));
    w->takeBoardRepaintArea();
    double firstMs = 0.0;
    int firstArea = 0;
    std::vector<double> ms;
    std::vector<int> areas;
    // The offsets run 7, 14 and so on up to 133 pixels, then back to 0, three times over. The
    // first move of 7 pixels is past the 6 pixel threshold, so event 1 is the one that lifts the
    // pedal. It is kept apart, which leaves 59 values in each list. Event 60 lands on offset 0, so
    // the next part can go on from start without a jump.
    for (int i = 1; i <= 60; ++i)
    {
        double t = 0.0;
        int area = 0;
        drag (start + juce::Point<float> (static_cast<float> ((i % 20) * 7), 0.0f), t, area);
        if (i == 1)
        {
            firstMs = t;
            firstArea = area;
            continue;
        }
        ms.push_back (t);
        areas.push_back (area);
    }
    check (w->isPedalDragInProgress() && w->pedalSlots() == PedalChainSlots { 0, 1, -1, 3 }, "the pedal moves within its slot");
    sameBoardPixels (check, o, w, frame, "lifted");

    // On in the same steps into the empty slot to its right: the event that crosses half a slot
    // swaps the two.
    double swapMs = 0.0;
    int swapArea = 0;
    auto at = start;
    // Index 1 turns negative when the pedal leaves its slot. The limit of 100 steps, or 700
    // pixels, ends the loop if that never happens.
    for (int i = 0; i < 100 && w->pedalSlots()[1] >= 0; ++i)
    {
        at += juce::Point<float> (7.0f, 0.0f);
        double t = 0.0;
        int area = 0;
        drag (at, t, area);
        if (w->pedalSlots()[1] >= 0)
        {
            ms.push_back (t);
            areas.push_back (area);
        }
        else
        {
            swapMs = t;
            swapArea = area;
        }
    }
    check (w->pedalSlots() == PedalChainSlots { 0, -1, 1, 3 }, "past half a slot the pedal takes the next slot: " + slotsText (w->pedalSlots()));
    sameBoardPixels (check, o, w, frame, "moved to the next slot");
    w->mouseUp (event (at));
    {
        juce::Graphics g (frame);
        g.reduceClipRegion (w->takeBoardRepaintArea());
        w->paintEntireComponent (g, true);
    }
    sameBoardPixels (check, o, w, frame, "dropped");

    // The lists are sorted separately, so one index no longer means one event in both. The middle
    // value serves as the median and the last is the worst.
    std::sort (ms.begin(), ms.end());
    std::sort (areas.begin(), areas.end());
    const double window = w->getWidth() * w->getHeight();
    std::printf ("[ measure ] board drag at %dx%d (handling and painting what an event dirtied): first event %.2f ms (%.1f %% of the window); "
                 "moves within the slot median %.2f ms, worst %.2f ms (median %.1f %% of the window); into the next slot %.2f ms (%.1f %%)\n",
                 w->getWidth(), w->getHeight(), firstMs, 100.0 * firstArea / window, ms[ms.size() / 2], ms.back(),
                 100.0 * areas[areas.size() / 2] / window, swapMs, 100.0 * swapArea / window);
    // The areas are judged and the times only printed, since times depend on the machine. At 1100
    // by 675 the window has 742,500 pixels, so the limit is 185,625. The step into the next slot
    // is also printed but not held to the limit.
    check (firstArea < window / 4 && areas.back() < window / 4, "a drag event repaints less than a quarter of the window");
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
    // The path crosses into the other half at 0.6 and 0.8 and comes back to 0.26, so a switch that
    // followed the pointer while held would have written the parameter.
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
    // Button 3 twice, 80 ms apart, in one command, so that the pair counts as a double-click. A
    // knob that acted on it without looking at the button would show as a changed distance.
    xinput::run ({ "click", "--repeat", "2", "--delay", "80", "3" });
    xinput::pump (400);
    // Whatever the clicks opened is closed before the window goes away. With nothing open no key
    // is sent, and after three tries the scenario goes on.
    for (int i = 0; i < 3 && juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0; ++i)
    {
        xinput::run ({ "key", "Escape" });
        xinput::pump (200);
    }
    // The tolerance covers the rounding when a value is stored as 0 to 1 and turned back.
    check (std::abs (rig.value ("cabMic1Distance") - 37.0f) < 1e-3f, "a right double-click leaves the distance at " + juce::String (rig.value ("cabMic1Distance")));
    return check.failed;
}

// A point of `c` that a press reaches (the topmost component there), nearest to `wanted` (c's own
// pixels); in the editor's pixels. Empty when no pixel of c takes a press.
std::optional<juce::Point<int>> pressablePoint (const EditorWindow& w, juce::Component& c, juce::Point<int> wanted)
{
    std::optional<juce::Point<int>> best;
    int bestDistance = 0;
    // Tries the whole component and not the wanted pixel alone, because something else may lie on
    // top there. A component that is empty or wholly covered leaves best empty.
    for (int y = 0; y < c.getHeight(); ++y)
        for (int x = 0; x < c.getWidth(); ++x)
        {
            const auto d = juce::Point<int> (x, y) - wanted;
            const int distance = d.x * d.x + d.y * d.y;
            // The distance test comes first as the cheaper of the two. Squares are compared, so a
            // pixel (3, 4) away counts 25, and on a tie the earlier pixel in row order stays.
            if (best && distance >= bestDistance)
                continue;
            const auto editorPoint = w->getLocalPoint (&c, juce::Point<int> (x, y));
            // getComponentAt gives the topmost component at the point, so a pixel under a
            // neighbour or a child does not count.
            if (w->getComponentAt (editorPoint) == &c)
            {
                best = editorPoint;
                bestDistance = distance;
            }
        }
    return best;
}

// Drags on the microphone pictures with real X events: across moves the position (microphone 2 the
// other way), down and up the distance, both clamped to their ranges; the picture follows; each drag
// is one gesture on each parameter; the designer takes the result; the pose follows the off-axis
// switch; a switched-off microphone's picture takes no press.
int micDragScenario (const Options& o)
{
    Checks check;
    Rig rig (o);
    // Both microphones start in the middle of the position range, so 20 pixels either way fit, and
    // at distance 0, so the distance can only grow.
    for (const auto& [id, value] : { std::pair<const char*, float> { "irenable", 1.0f }, { "irChoice", 1.0f }, { "cabMic1Enabled", 1.0f },
                                     { "cabMic2Enabled", 1.0f }, { "cabMic1OffAxis", 0.0f }, { "cabMic2OffAxis", 0.0f },
                                     { "cabMic1Position", 0.5f }, { "cabMic2Position", 0.5f }, { "cabMic1Distance", 0.0f }, { "cabMic2Distance", 0.0f } })
        rig.set (id, value);
    EditorWindow w (rig.processor, o.size, 3);
    if (! check (w.get() != nullptr, "the editor opens on the cabinet page"))
        return check.failed;
    const std::array<CabMicSprite*, 2> sprites { w->cabMicSprite (0), w->cabMicSprite (1) };
    const bool ready = xinput::pumpUntil ([&] { return sprites[0u]->isShowing() && sprites[0u]->isEnabled() && sprites[1u]->isShowing() && sprites[1u]->isEnabled()
                                                       && (w->pageSlideOverlay() == nullptr || ! w->pageSlideOverlay()->isVisible()); }, 10000);
    if (! check (ready, "both microphone pictures show"))
        return check.failed;
    const float S = w->canvas().scale;
    const char* const positionIds[] = { "cabMic1Position", "cabMic2Position" };
    const char* const distanceIds[] = { "cabMic1Distance", "cabMic2Distance" };
    // One counter for each microphone, added to two parameters, so a full drag counts two begins
    // and two ends.
    Gestures gestures[2];
    for (int m = 0; m < 2; ++m)
        for (const auto* id : { positionIds[m], distanceIds[m] })
            rig.processor.apvts.getParameter (id)->addListener (&gestures[m]);

    auto near = [] (float a, float b, float tolerance) { return std::abs (a - b) <= tolerance; };
    for (int m = 0; m < 2; ++m)
    {
        auto& sprite = *sprites[static_cast<size_t> (m)];
        const juce::String mic = "microphone " + juce::String (m + 1) + ": ";
        const float across = m == 0 ? 1.0f : -1.0f; // the mouse direction that raises the position
        // The point is in the coordinates of the sprite's parent, so the sprite's position is
        // taken off below to get its own pixels. It is kept to measure later how far the picture
        // moved.
        const auto pickup = sprite.pickupPoint();
        const auto grab = pressablePoint (w, sprite, (pickup - sprite.getPosition().toFloat()).roundToInt());
        if (! check (grab.has_value(), mic + "its picture takes a press"))
            continue;
        const auto start = w.screen (*grab);
        // Offsets count from the press point and not from the last move, so the same arguments
        // mean the same place after a far move.
        auto moveBy = [&] (int dx, int dy) { xinput::moveTo (start + juce::Point<int> (dx, dy)); };
        // Waits for the values, then reports them.
        auto settles = [&] (float position, float distance, const juce::String& what)
        {
            // Both values have to be right at the same time. A wrong one costs the full 15 seconds
            // before the check fails, and the message then shows what was reached.
            const bool ok = xinput::pumpUntil ([&] { return near (rig.value (positionIds[m]), position, 0.002f) && near (rig.value (distanceIds[m]), distance, 0.11f); }, 15000);
            return check (ok, mic + what + ": " + juce::String (rig.value (positionIds[m]), 3) + " / " + juce::String (rig.value (distanceIds[m]), 1));
        };

        xinput::moveTo (start);
        xinput::press (1);
        const bool held = xinput::pumpUntil ([&] { return sprite.isDragging(); }, 15000);
        check (held && gestures[m].begins == 2 && gestures[m].ends == 0, mic + "a press opens one gesture on position and one on distance (held "
                                                                            + juce::String (held ? 1 : 0) + ", " + juce::String (gestures[m].begins) + " begun)");

        // 20 pixels towards the cap: 20 / S design units of the 145 that span the position.
        const float across20 = 0.5f + 20.0f / S / 145.0f;
        moveBy (juce::roundToInt (20.0f * across), 0);
        settles (across20, 0.0f, "20 px towards the cap: position " + juce::String (across20, 3) + ", distance 0");
        // The picture is checked apart from the parameters: it has to move as far as the pointer,
        // with 1 pixel for rounding, and keep its height.
        check (near (sprite.pickupPoint().x - pickup.x, 20.0f * across, 1.0f) && near (sprite.pickupPoint().y, pickup.y, 0.5f),
               mic + "the picture follows across: " + sprite.pickupPoint().toString() + " from " + pickup.toString());

        // 10 pixels down: 10 / S design units below the anchor, 0.6 units a distance step up to 50.
        const float down10 = CabMicSprite::distanceForOffset (10.0f / S);
        moveBy (juce::roundToInt (20.0f * across), 10);
        settles (across20, down10, "10 px down: distance " + juce::String (down10, 1));
        check (near (sprite.pickupPoint().y - pickup.y, 10.0f, 1.0f), mic + "the picture follows down: " + sprite.pickupPoint().toString());

        moveBy (juce::roundToInt (300.0f * across), 250);
        settles (1.0f, 100.0f, "far towards the cap and down: clamped at position 1 and distance 100");
        moveBy (juce::roundToInt (-300.0f * across), -250);
        settles (0.0f, 0.0f, "far towards the edge and up: clamped at position 0 and distance 0");
        // Back at the earlier place the earlier values must return, which shows that the overshoot
        // past a limit is not kept as an offset.
        moveBy (juce::roundToInt (20.0f * across), 10);
        settles (across20, down10, "back at 20 / 10 px");
        check (gestures[m].ends == 0, mic + "the gestures stay open while the button is held");

        xinput::release (1);
        const bool released = xinput::pumpUntil ([&] { return ! sprite.isDragging() && gestures[m].ends == 2; }, 15000);
        check (released && gestures[m].begins == 2,
               mic + "the release ends both gestures (" + juce::String (gestures[m].begins) + " begun, " + juce::String (gestures[m].ends) + " ended)");
        // This relies on the reset at the end of the loop body. Without it the second pass would
        // see the two begins of microphone 1.
        check (gestures[1 - m].begins == 0, mic + "the other microphone's parameters see no gesture");

        const float position = rig.value (positionIds[m]), distance = rig.value (distanceIds[m]);
        // The design follows the parameters in its own time, so it is polled for up to 30 seconds.
        // The lock is taken anew in each poll and let go between polls, because holding it through
        // the whole wait could keep the new settings from being stored.
        const bool designed = xinput::pumpUntil ([&]
        {
            const juce::ScopedLock sl (rig.processor.cabIrLock);
            const auto& last = rig.processor.lastCabMicSettings;
            return rig.processor.hasCabIrDesign && last.position[static_cast<size_t> (m)] == position && last.distance[static_cast<size_t> (m)] == distance;
        }, 30000);
        check (designed, mic + "the designer's last cabinet has the dragged position and distance");
        gestures[m].begins = gestures[m].ends = 0;
    }

    // Off-axis on: microphone 1 shows the 45L picture, microphone 2 the 45R one.
    for (int m = 0; m < 2; ++m)
    {
        auto& sw = w->cabMicPanel (m)->offAxisSwitch();
        // Kept from before the click, because the shown pose alone would not tell that the sprite
        // was also laid out anew for its other picture.
        const auto before = sprites[static_cast<size_t> (m)]->getBounds();
        xinput::moveTo (sw.getScreenPosition() + juce::Point<int> (sw.getWidth() / 4, sw.getHeight() / 2));
        xinput::click (1);
        const int pose = m == 0 ? 1 : 2;
        check (xinput::pumpUntil ([&] { return sprites[static_cast<size_t> (m)]->shownPose() == pose; }, 15000) && sprites[static_cast<size_t> (m)]->getBounds() != before,
               "microphone " + juce::String (m + 1) + ": a click on OFF AXIS shows the " + CabMicSprite::poseName (pose) + " picture, placed anew "
                   + sprites[static_cast<size_t> (m)]->getBounds().toString());
    }

    // Microphone 2 switched off: its picture stays, dimmed, and a press on it starts nothing.
    rig.set ("cabMic2Enabled", 0.0f);
    check (xinput::pumpUntil ([&] { return ! sprites[1u]->isEnabled(); }, 15000) && sprites[1u]->isVisible(), "microphone 2 off: its picture shows disabled");
    // Read after the switch-off, as the drag below must leave both values exactly as they are. The
    // expected count of zero relies on the reset after microphone 2's own drags.
    const float position = rig.value ("cabMic2Position"), distance = rig.value ("cabMic2Distance");
    const auto centre = sprites[1u]->getScreenBounds().getCentre();
    xinput::moveTo (centre);
    xinput::press (1);
    xinput::moveTo (centre + juce::Point<int> (-30, 20));
    xinput::release (1);
    xinput::pump (300);
    check (gestures[1].begins == 0 && rig.value ("cabMic2Position") == position && rig.value ("cabMic2Distance") == distance && ! sprites[1u]->isDragging(),
           "a drag on it writes nothing");

    // Another page shown while microphone 1's picture is held: its gestures end then, not at the release.
    gestures[0].begins = gestures[0].ends = 0;
    if (const auto grab = pressablePoint (w, *sprites[0u], sprites[0u]->getLocalBounds().getCentre()))
    {
        xinput::moveTo (w.screen (*grab));
        xinput::press (1);
        check (xinput::pumpUntil ([&] { return sprites[0u]->isDragging(); }, 15000) && gestures[0].begins == 2, "microphone 1 held again");
        // The page changes with the button still down, so the drag has to end without a mouse
        // release. The button goes up only after the ends have been counted.
        w->showPage (1);
        const bool ended = xinput::pumpUntil ([&] { return ! sprites[0u]->isDragging() && gestures[0].ends == 2; }, 15000);
        check (ended, "a page switch during the drag ends both gestures (" + juce::String (gestures[0].ends) + " ended)");
        xinput::release (1);
        xinput::pump (300);
        check (gestures[0].begins == 2 && gestures[0].ends == 2, "the later release adds nothing");
    }

    // Both counters go out of scope on return, before the rig, so they are taken off the
    // parameters here. Nothing returns early after they were added.
    for (int m = 0; m < 2; ++m)
        for (const auto* id : { positionIds[m], distanceIds[m] })
            rig.processor.apvts.getParameter (id)->removeListener (&gestures[m]);
    return check.failed;
}

// Drags on the band handles of the post rack's two displays with real X events: the band follows the
// handle and stops at the parameter's range (inside the axis for the dechugger), one gesture per drag;
// a press beside the handle starts nothing; hiding the page ends an open drag.
int bandDragScenario (const Options& o)
{
    Checks check;
    Rig rig (o);
    // Both bands start well inside their ranges, 200 Hz between 100 and 500 and 4000 Hz between
    // 1000 and 16000, so a handle can move either way.
    for (const auto& [id, value] : { std::pair<const char*, float> { "postBypass", 0.0f }, { "dechugOn", 1.0f }, { "deharshOn", 1.0f },
                                     { "dechugBand", 200.0f }, { "deharshBand", 4000.0f } })
        rig.set (id, value);
    EditorWindow w (rig.processor, o.size, 4);
    if (! check (w.get() != nullptr, "the editor opens on the post page"))
        return check.failed;
    const std::array<QarnRevision::PostRackPanel*, 2> displays { w->postRackDisplay (0), w->postRackDisplay (1) };
    const bool ready = xinput::pumpUntil ([&] { return displays[0u]->isShowing() && displays[0u]->isActive() && displays[1u]->isShowing() && displays[1u]->isActive()
                                                       && (w->pageSlideOverlay() == nullptr || ! w->pageSlideOverlay()->isVisible()); }, 10000);
    if (! check (ready, "both band displays show, active"))
        return check.failed;

    // The values low and high are the frequencies in Hz at which a drag past the end of the
    // display has to stop.
    struct Case { const char* id; float low, high; };
    const Case cases[] = { { "dechugBand", 100.0f, 500.0f }, { "deharshBand", 1000.0f, 16000.0f } };
    for (int i = 0; i < 2; ++i)
    {
        auto& display = *displays[static_cast<size_t> (i)];
        const auto& c = cases[i];
        const juce::String name = juce::String (c.id) + ": ";
        auto* parameter = rig.processor.apvts.getParameter (c.id);
        Gestures gestures;
        parameter->addListener (&gestures);
        auto band = [&] { return rig.value (c.id); };
        auto reaches = [&] (float hz, const juce::String& what)
        {
            const bool ok = xinput::pumpUntil ([&] { return std::abs (band() - hz) < 0.01f; }, 15000);
            return check (ok, what + ": " + juce::String (band(), 2) + " Hz");
        };
        auto handleAt = [&] { return display.localPointToGlobal (display.handleCentre()).roundToInt(); };

        // A press beside the handle: the display lets it through.
        const auto handle = handleAt();
        // A third of the display's height below the handle, but 14 pixels at least: a display 60
        // pixels high gives 20, one 30 pixels high gives 14.
        xinput::moveTo (handle + juce::Point<int> (0, juce::jmax (14, display.getHeight() / 3)));
        xinput::press (1);
        xinput::pump (200);
        xinput::release (1);
        xinput::pump (200);
        check (! display.isDragging() && gestures.begins == 0, name + "a press beside the handle starts no drag");

        // The counts go on through both passes, so after the second press two gestures have begun
        // and one has ended. The first drag starts to the right and the second to the left, which
        // tries both directions.
        for (int drag = 1; drag <= 2; ++drag)
        {
            const auto start = handleAt();
            const float before = band();
            xinput::moveTo (start);
            xinput::press (1);
            const bool held = xinput::pumpUntil ([&] { return display.isDragging(); }, 15000);
            check (held && gestures.begins == drag && gestures.ends == drag - 1, name + "drag " + juce::String (drag) + ": a press on the handle opens one gesture ("
                                                                                   + juce::String (gestures.begins) + " begun)");
            // Sideways: the handle stays under the pointer (a band of whole hertz).
            const int step = drag == 1 ? 15 : -15;
            xinput::moveTo (start + juce::Point<int> (step, 8));
            const bool follows = xinput::pumpUntil ([&]
            {
                // The start is a screen point, and getLocalPoint with a null source turns it into
                // the display's coordinates. A band of whole hertz cannot hit every pixel, so 1
                // pixel of difference is allowed.
                return std::abs (display.frequencyToX (band()) - display.getLocalPoint (nullptr, start).toFloat().x - static_cast<float> (step)) <= 1.0f;
            }, 15000);
            const float after = band();
            check (follows && (step > 0) == (after > before), name + juce::String (step) + " px moves the band from " + juce::String (before, 0) + " to "
                                                                  + juce::String (after, 0) + " Hz, the handle under the pointer");
            xinput::moveTo (start + juce::Point<int> (display.getWidth() * 2, 0));
            reaches (c.high, name + "past the right end");
            xinput::moveTo (start - juce::Point<int> (display.getWidth() * 2, 0));
            reaches (c.low, name + "past the left end");
            // The band goes back inside its range before the release. Left at its lowest value, it
            // would give the second drag no room to move 15 pixels to the left.
            xinput::moveTo (start + juce::Point<int> (step, 0));
            xinput::pumpUntil ([&] { return band() > c.low; }, 15000);
            check (gestures.ends == drag - 1, name + "the gesture stays open while the button is held");
            xinput::release (1);
            const bool released = xinput::pumpUntil ([&] { return ! display.isDragging() && gestures.ends == drag; }, 15000);
            check (released && gestures.begins == drag, name + "the release ends it: " + juce::String (gestures.begins) + " begun, " + juce::String (gestures.ends) + " ended");
        }
        parameter->removeListener (&gestures);
    }

    // Another page shown while a handle is held: the drag and its gesture end.
    Gestures gestures;
    auto* parameter = rig.processor.apvts.getParameter ("dechugBand");
    parameter->addListener (&gestures);
    xinput::moveTo (displays[0u]->localPointToGlobal (displays[0u]->handleCentre()).roundToInt());
    xinput::press (1);
    xinput::pumpUntil ([&] { return displays[0u]->isDragging(); }, 15000);
    w->showPage (1);
    const bool ended = xinput::pumpUntil ([&] { return ! displays[0u]->isDragging() && gestures.ends == 1; }, 15000);
    check (ended && gestures.begins == 1, "a page switch during a drag ends it and its gesture");
    xinput::release (1);
    xinput::pump (200);
    check (gestures.begins == 1 && gestures.ends == 1, "the later release adds nothing");
    parameter->removeListener (&gestures);
    return check.failed;
}

// Goldens of the views the page goldens show in one state only: the board with a pedal in every
// slot, both slot menus, the cabinet page with both microphones on and with the cabinet off, the
// open microphone list, and the post rack's band displays active with a handle held.
int viewsScenario (const Options& o)
{
    Checks check;
    Rig rig (o);
    // With the pointer parked here no control is drawn as hovered, which could change the
    // pictures.
    const auto away = juce::Point<int> (2390, 1490); // off every editor size used here
    // Waits for the view's own condition and for the page slide to end, then 400 ms more for
    // whatever still settles. A page that does not get ready fails one check, and the scenario
    // goes on.
    auto settle = [&] (EditorWindow& w, const std::function<bool()>& ready)
    {
        check (xinput::pumpUntil ([&] { return ready() && (w->pageSlideOverlay() == nullptr || ! w->pageSlideOverlay()->isVisible()); }, 10000),
               "page " + juce::String (w->shownPage()) + " at " + juce::String (w->getWidth()) + "x" + juce::String (w->getHeight()) + " is ready");
        xinput::pump (400);
    };
    auto snapshot = [] (EditorWindow& w) { return w->createComponentSnapshot (w->getLocalBounds(), true, 1.0f); };
    const std::function<bool()> menuOpen = [] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0; };
    // The menu has to be gone before the next step, since a click made while it is open could go
    // to dismissing it instead of its target.
    auto closeMenu = [&] (EditorWindow& w)
    {
        xinput::key (*w.get(), "Escape");
        check (xinput::pumpUntil ([&] { return ! menuOpen(); }, 15000), "Escape closes the menu");
    };

    const PedalChainSlots full { 4, 0, 7, 2 };
    rig.set ("pedalChain", static_cast<float> (encodePedalChain (full)));
    // Pedals 0 and 7, in slots 2 and 3, are on, while those in slots 1 and 4 are off, so one
    // picture shows both looks.
    for (int p = 0; p < board::numPedals; ++p)
        rig.set (board::onParameterId (p), p == 0 || p == 7 ? 1.0f : 0.0f);
    xinput::moveTo (away);
    // The second size is exactly twice the first. The window is opened anew for each, as it takes
    // its size when it is made.
    for (const auto size : { juce::Point<int> (1100, 675), juce::Point<int> (2200, 1350) })
    {
        EditorWindow w (rig.processor, size, 0);
        if (! check (w.get() != nullptr, "the editor opens on the pedal page"))
            return check.failed;
        settle (w, [&] { return w->pedalSlots() == full; });
        compareGolden (check, o, snapshot (w), "board_full_" + juce::String (size.x) + "x" + juce::String (size.y) + ".png");
    }

    {
        const PedalChainSlots gap { 4, -1, 7, 2 };
        rig.set ("pedalChain", static_cast<float> (encodePedalChain (gap)));
        EditorWindow w (rig.processor, { 1100, 675 }, 0);
        settle (w, [&] { return w->pedalSlots() == gap; });
        xinput::moveTo (w.screen (boardPixel (w, board::slotX (1) + 209, 800)));
        xinput::click (3);
        if (check (xinput::pumpUntil (menuOpen, 15000), "a right click on the empty slot opens the add menu"))
        {
            xinput::pump (400);
            compareGolden (check, o, snapshot (w), "board_add_menu_1100x675.png");
            closeMenu (w);
        }
        xinput::moveTo (w.screen (boardPixel (w, board::slotX (0) + 12, 700)));
        xinput::click (3);
        if (check (xinput::pumpUntil (menuOpen, 15000), "a right click on a pedal opens its slot menu"))
        {
            xinput::pump (400);
            compareGolden (check, o, snapshot (w), "board_pedal_menu_1100x675.png");
            closeMenu (w);
        }
    }

    // The two microphones get different types, positions and distances, so a page that mixed them
    // up would differ from the golden. Only microphone 2 has its phase set.
    for (const auto& [id, value] : { std::pair<const char*, float> { "irenable", 1.0f }, { "irChoice", 2.0f }, { "cabMic1Enabled", 1.0f },
                                     { "cabMic2Enabled", 1.0f }, { "cabMic1OffAxis", 1.0f }, { "cabMic2OffAxis", 1.0f }, { "cabMicStereo", 1.0f },
                                     { "cabMic2Phase", 1.0f }, { "cabMic1Type", 4.0f }, { "cabMic2Type", 1.0f }, { "cabMic1Position", 0.8f },
                                     { "cabMic2Position", 0.3f }, { "cabMic1Distance", 60.0f }, { "cabMic2Distance", 25.0f } })
        rig.set (id, value);
    {
        xinput::moveTo (away);
        EditorWindow w (rig.processor, { 1100, 675 }, 3);
        settle (w, [&] { return w->cabMicPanel (1)->isMicActive() && w->cabMicSprite (1)->isShowing() && w->cabMicSprite (0)->shownPose() == 1; });
        compareGolden (check, o, snapshot (w), "cab_both_mics_1100x675.png");

        // The type area of microphone 1 clicked: the list of six below it.
        auto& typeArea = w->cabMicPanel (0)->typeArea();
        xinput::moveTo (typeArea.getScreenPosition() + juce::Point<int> (typeArea.getWidth() / 3, typeArea.getHeight() / 2));
        xinput::click (1);
        if (check (xinput::pumpUntil ([&] { return w->figmaDropdown() != nullptr; }, 15000), "a click on the type area opens the microphone list"))
        {
            xinput::pump (400);
            compareGolden (check, o, snapshot (w), "cab_mic_list_1100x675.png");
            xinput::key (*w.get(), "Escape");
            check (xinput::pumpUntil ([&] { return w->figmaDropdown() == nullptr; }, 15000), "Escape closes it");
        }

        // The same window stays open, so the page also has to react to the cabinet going off. The
        // pointer leaves the type area, where the last click put it.
        rig.set ("irenable", 0.0f);
        xinput::moveTo (away);
        settle (w, [&] { return ! w->cabMicPanel (0)->isCabActive() && ! w->cabMicSprite (0)->isVisible(); });
        compareGolden (check, o, snapshot (w), "cab_off_1100x675.png");
    }

    for (const auto& [id, value] : { std::pair<const char*, float> { "postBypass", 0.0f }, { "dechugOn", 1.0f }, { "deharshOn", 1.0f },
                                     { "dechugAmount", 0.5f }, { "deharshAmount", 0.5f }, { "dechugBand", 150.0f }, { "deharshBand", 8000.0f } })
        rig.set (id, value);
    {
        xinput::moveTo (away);
        EditorWindow w (rig.processor, { 1100, 675 }, 4);
        auto* dechugger = w->postRackDisplay (0);
        settle (w, [&] { return dechugger->isActive() && w->postRackDisplay (1)->isActive(); });
        xinput::moveTo (dechugger->localPointToGlobal (dechugger->handleCentre()).roundToInt());
        // The button stays down across the snapshot, as the held handle is part of the picture.
        xinput::press (1);
        if (check (xinput::pumpUntil ([&] { return dechugger->isDragging(); }, 15000), "the dechugger's handle is held"))
        {
            xinput::pump (300);
            compareGolden (check, o, snapshot (w), "post_active_1100x675.png");
        }
        // Released even when the check failed, so that the button is not left pressed in the X
        // server for whatever runs next.
        xinput::release (1);
        xinput::pumpUntil ([&] { return ! dechugger->isDragging(); }, 15000);
    }
    return check.failed;
}
} // namespace

int runBoardScenario (const Options& o, bool& known)
{
    // The flag tells a scenario that ran from a name not handled here. The result alone cannot, as
    // 0 comes back for an unknown name as well as for a run with no failed check.
    known = true;
    if (o.scenario == "board") return boardScenario (o);
    if (o.scenario == "board-drag-cost") return boardDragCostScenario (o);
    if (o.scenario == "mic-switch") return micSwitchScenario (o);
    if (o.scenario == "mic-drag") return micDragScenario (o);
    if (o.scenario == "band-drag") return bandDragScenario (o);
    if (o.scenario == "views") return viewsScenario (o);
    known = false;
    return 0;
}
} // namespace harness
