/*
 * Runs the one scenario named in the options and returns its count of failed checks, so 0 is a
 * pass. run() first offers the name to the five scenario families in other headers, then compares
 * it with the names handled here; an unknown name returns 1. Apart from the tuner and repaint-rate
 * ones, the scenarios here build a Checks, then a Rig that feeds the processor, then an
 * EditorWindow on it, so the window goes before its processor. They send real X input or call the
 * editor directly, then run the message loop until the effect shows or a timeout passes.
 */
#include "Scenarios.h"

#include "EditorWindow.h"
#include "ScenarioKit.h"
#include "ImageCompare.h"
#include "BoardScenarios.h"
#include "OverlayScenarios.h"
#include "LearnScenarios.h"
#include "PanelScenarios.h"
#include "PresetScenarios.h"
#include "XInput.h"

#include "ui/editor/ArtImages.h"
#include "dsp/Meters.h"
#include "ui/editor/DisplayRefresh.h"
#include "ui/editor/ModalOverlay.h"
#include "ui/editor/PageButton.h"

#include <sys/resource.h>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// GCC defines the macro under -fsanitize=address. reopenScenario reads this constant to leave out
// its memory bound.
constexpr bool underAddressSanitizer = true;
#else
constexpr bool underAddressSanitizer = false;
#endif

namespace harness
{
namespace
{


// A plain coloured control that carries a tooltip text. The tooltip scenario puts some inside the
// editor and one in a desktop window of its own.
struct Probe : juce::Component, juce::SettableTooltipClient
{
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkslategrey); }
};

// Paints the component tree into an image of its own rather than reading the screen, so only the
// editor and its children appear: a separate desktop window would be missing.
juce::Image snapshot (const EditorWindow& w)
{
    return w->createComponentSnapshot (w->getLocalBounds(), true, 1.0f);
}

double residentMb()
{
    // Hands freed heap pages back to the system first; otherwise memory that is already free would
    // still count as resident and look like growth.
    malloc_trim (0);
    long pages = 0, resident = 0;
    std::ifstream statm ("/proc/self/statm");
    // The first two fields of statm are the total and the resident size, both in pages. With
    // 4096-byte pages, 25600 resident pages give 100 MB. If the file can't be read, both stay 0
    // and so does the result.
    statm >> pages >> resident;
    return static_cast<double> (resident) * static_cast<double> (sysconf (_SC_PAGESIZE)) / 1048576.0;
}

// Golden and snapshot file names contain this text, so a change of its format would make the
// lookups miss the stored goldens.
juce::String sizeName (juce::Point<int> s)
{
    return juce::String (s.x) + "x" + juce::String (s.y);
}

int snapshotScenario (const Options& o)
{
    Checks check;
    Rig rig (o);
    EditorWindow w (rig.processor, o.size, o.page);
    if (! check (w.get() != nullptr, "the editor opens"))
        return check.failed;
    xinput::pump (400);
    std::printf ("[ info ] layout elements %d, preset folder %s\n", w->layout().size(), w->presetFolderPath().getFullPathName().toRawUTF8());
    // A path starting with /Korvex would lie directly under the file system's root, as it would
    // with an empty parent folder, so being absolute is not enough.
    check (w->presetFolderPath().isAbsolutePath (w->presetFolderPath().getFullPathName())
               && ! w->presetFolderPath().getFullPathName().startsWith ("/Korvex"),
           "the preset folder is a usable absolute path");
    // Runs only when the options hide the layout description: the editor must then open with an
    // empty table and answer a click on the logo with a message.
    if (o.hidden.contains ("legacy/Korvex_GUI.json"))
    {
        check (w->layout().size() == 0, "without the layout description the table is empty");
        w->onInfoClicked();
        ModalOverlay* message = nullptr;
        // Children are listed from back to front, so the last match is the overlay on top.
        for (auto* child : w->getChildren())
            if (auto* overlay = dynamic_cast<ModalOverlay*> (child))
                message = overlay;
        check (message != nullptr && message->titleLabel().getText() == "Info"
                   && message->messageLabel().getText() == "Info background element not found in layout JSON.",
               "and the logo shows a message instead of the info overlay");
        if (message != nullptr)
            message->finish (true);
    }
    const auto file = o.out.getChildFile ("snapshot_" + sizeName (o.size) + ".png");
    check (ImageCompare::save (snapshot (w), file), "snapshot written to " + file.getFullPathName());
    return check.failed;
}

int goldensScenario (const Options& o)
{
    Checks check;
    Rig rig (o);
    // 1100x675 and 2200x1350 have the design's own aspect ratio; 1300x675 and 1920x1080 are wider,
    // which covers the layout with room left over at the sides.
    for (const auto size : { juce::Point<int> (1100, 675), juce::Point<int> (1300, 675), juce::Point<int> (1920, 1080), juce::Point<int> (2200, 1350) })
    {
        EditorWindow w (rig.processor, size, o.page);
        // The failure is already counted, and the remaining sizes still run.
        if (! check (w.get() != nullptr, "the editor opens at " + sizeName (size)))
            continue;
        xinput::pump (300);
        const auto image = snapshot (w);
        const auto name = "editor_" + sizeName (size) + "_page" + juce::String (o.page) + ".png";
        if (o.writeGoldens)
        {
            check (ImageCompare::save (image, o.goldens.getChildFile (name)), "golden written: " + name);
            continue;
        }
        const auto result = ImageCompare::compare (ImageCompare::load (o.goldens.getChildFile (name)), image);
        // Without a compared pixel the share is reported as 100 %, which also avoids a division by
        // zero. At 1100x675 there are 742500 pixels, so 297 differing ones give 0.04 %.
        const double percent = result.total > 0 ? 100.0 * static_cast<double> (result.differing) / static_cast<double> (result.total) : 100.0;
        if (! check (result.matches(), name + ": " + juce::String (result.differing) + " pixels differ (" + juce::String (percent, 3)
                                           + " %), worst channel " + juce::String (result.worstChannel) + (result.sameSize ? "" : ", size or file wrong")))
        {
            // The image just compared is saved under a name that leaves the golden untouched, so
            // the two can be set side by side.
            ImageCompare::save (image, o.out.getChildFile ("actual_" + name));
            if (result.diff.isValid())
                ImageCompare::save (result.diff, o.out.getChildFile ("diff_" + name));
        }
    }
    return check.failed;
}

int tooltipScenario (const Options& o)
{
    Checks check;
    Rig rig (o);
    // The size is fixed and o.size ignored, because the probe positions below are written for
    // 1100x675.
    EditorWindow w (rig.processor, { 1100, 675 }, o.page);
    if (! check (w.get() != nullptr, "the editor opens"))
        return check.failed;

    Probe middle, nearTop, rightEdge, outsider;
    middle.setBounds (500, 300, 100, 40);
    // Only 3 px lie above this one, so its tip has no room there and must go below.
    nearTop.setBounds (200, 3, 80, 30);
    // It touches the right edge, so a tip centred on it would run out of the editor and has to be
    // pushed left.
    rightEdge.setBounds (w->getWidth() - 40, 200, 40, 30);
    for (auto* p : { &middle, &nearTop, &rightEdge })
    {
        p->setTooltip ("Drag up or down to change the value; right-click to assign a MIDI controller");
        w->addAndMakeVisible (p);
    }
    outsider.setTooltip ("not the editor's");
    outsider.setBounds (1400, 100, 120, 60);
    // A desktop window of its own in the same process, to show that the editor's tips ignore
    // components that are not its children.
    outsider.addToDesktop (0);
    outsider.setVisible (true);

    auto& tips = w->tooltips();
    // A point of the editor that no probe covers; the pointer rests here between hovers.
    const auto background = w.screen ({ 20, 600 });
    // The framework shows no tip at the point of the last mouse press: hovers aim a little aside.
    auto hover = [&] (juce::Component& c)
    {
        xinput::moveTo (background);
        xinput::pumpUntil ([&] { return ! tips.isVisible(); }, 10000);
        xinput::moveTo (c.localPointToGlobal (c.getLocalBounds().getCentre().translated (4, 2)));
        // This control's tip, not the last one's on its way out.
        const auto shown = [&] { return tips.isVisible() && tips.getBounds().expanded (60).intersects (c.getBounds()); };
        if (xinput::pumpUntil (shown, 15000))
            return true;
        // A focus click lost on a busy machine leaves the program in the background, where no tip shows.
        xinput::moveTo (background);
        // Clicked on the background and not on the probe, because a press on the probe would
        // itself hold its tip back.
        xinput::click (1);
        xinput::moveTo (c.localPointToGlobal (c.getLocalBounds().getCentre().translated (4, 2)));
        return xinput::pumpUntil (shown, 15000);
    };
    // Tips keep 2 px clear of the editor's edges.
    const auto inside = w->getLocalBounds().reduced (2);

    xinput::click (1); // the window takes the focus: tips show only for the foreground program
    if (check (hover (middle), "a tip shows over a control in the middle"))
    {
        const auto tip = tips.getBounds();
        // The control's top is at y 300, so the tip must end at 295. One pixel of slack in x
        // covers the rounding when the tip's width is odd.
        check (tip.getBottom() + 5 == middle.getY() && std::abs (tip.getCentreX() - middle.getBounds().getCentreX()) <= 1,
               "it sits centred 5 px above the control: " + tip.toString());
        check (inside.contains (tip), "and inside the editor");
        ImageCompare::save (snapshot (w), o.out.getChildFile ("tooltip.png"));
    }
    if (check (hover (nearTop), "a tip shows over a control at the top edge"))
        check (tips.getY() == nearTop.getBottom() + 5, "it goes below the control: " + tips.getBounds().toString());
    if (check (hover (rightEdge), "a tip shows over a control at the right edge"))
        check (tips.getRight() == w->getWidth() - 2, "it ends 2 px inside the editor: " + tips.getBounds().toString());

    xinput::moveTo (background);
    xinput::pumpUntil ([&] { return ! tips.isVisible(); }, 10000);
    xinput::moveTo (outsider.localPointToGlobal (outsider.getLocalBounds().getCentre()));
    // A tip that must not come gives no event to wait for, so the loop runs a fixed 1.5 s before
    // the check.
    xinput::pump (1500);
    check (! tips.isVisible(), "no editor tip for a component outside the editor");

    xinput::moveTo (middle.localPointToGlobal (middle.getLocalBounds().getCentre()));
    xinput::press (1);
    xinput::pump (1500);
    check (! tips.isVisible(), "no tip while a mouse button is held");
    xinput::release (1);
    // Waits until the toolkit too has seen the release; while it still counts the button as held,
    // the next hover would show no tip.
    xinput::pumpUntil ([] { return ! juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown(); }, 10000);

    if (check (hover (middle), "a tip shows again"))
    {
        xinput::click (1);
        check (xinput::pumpUntil ([&] { return ! tips.isVisible(); }, 5000), "a click on the control hides its tip");
    }
    check (hover (rightEdge), "a tip shows after the click");
    w.close(); // with the tip showing
    xinput::pump (300);
    // Getting here is the test: a crash while closing, or in a timer during the wait above, would
    // end the program first.
    check (true, "the editor closed while its tip showed");
    return check.failed;
}

// The microphone list: keyboard focus on opening, Escape closes it, the wheel scrolls a longer list row
// by row within its ends, a real click chooses a row, and closing the editor with a list open leaves
// nothing behind.
int dropdownScenario (const Options& o)
{
    Checks check;
    Rig rig (o);
    EditorWindow w (rig.processor, o.size, o.page);
    if (! check (w.get() != nullptr, "the editor opens"))
        return check.failed;
    xinput::pump (300);

    // Never shown: it only holds the selection that the list reads and writes. It has to outlive
    // every list opened on it.
    juce::ComboBox typeBox;
    // Ids start at 1 because a ComboBox uses 0 for "nothing selected"; the fifth microphone
    // therefore has id 5.
    for (int i = 0; i < KorvexAudioProcessorEditor::micTypeNames().size(); ++i)
        typeBox.addItem (KorvexAudioProcessorEditor::micTypeNames()[i], i + 1);
    typeBox.setSelectedId (1, juce::dontSendNotification);

    w->showMicTypeDropdown (0, &typeBox);
    // Focus is part of the condition because the Escape below is a real key press and reaches the
    // list only once it has the focus.
    check (xinput::pumpUntil ([&] { return w->figmaDropdown() != nullptr && w->figmaDropdown()->hasKeyboardFocus (false); }, 3000),
           "the open list has the keyboard focus");
    ImageCompare::save (snapshot (w), o.out.getChildFile ("dropdown-mic.png"));
    xinput::key (*w.get(), "Escape");
    check (xinput::pumpUntil ([&] { return w->figmaDropdown() == nullptr; }, 3000), "Escape closes the list");

    // The wheel: a row per notch, clamped to the rows that exist. Each batch of notches is followed by a
    // move onto a row (never the point before), whose hover shows the notches before it were handled.
    int moves = 0;
    auto wheel = [&] (int button, int notches, int hoverRow)
    {
        auto* open = w->figmaDropdown();
        if (open == nullptr)
            return false;
        // In X, button 4 is a wheel notch up and button 5 one down. The delay of 40 ms keeps the
        // notches apart as separate events.
        xinput::run ({ "click", "--repeat", juce::String (notches), "--delay", "40", juce::String (button) });
        const auto list = open->listArea();
        const float row = 67.0f * w->canvas().scale;
        // The x offset switches between 3 and 0 px from call to call, so the pointer really moves
        // even when the row is the same; without a move no hover event would come. The row's
        // middle is computed as for a click: at scale 0.5, row 2 lies 2.5 * 33.5 = 83.75 px below
        // the top.
        const auto target = juce::Point<float> (list.getCentreX() + static_cast<float> (3 * (++moves % 2)), list.getY() + (static_cast<float> (hoverRow) + 0.5f) * row);
        xinput::moveTo (w.screen (target.roundToInt()));
        // hoveredRow() counts from the start of the list, not from the first row shown, so
        // firstRow() is added. Comparing with `open` ends in a failure if the list was closed or
        // replaced meanwhile.
        return xinput::pumpUntil ([&] { return w->figmaDropdown() == open && open->hoveredRow() == open->firstRow() + hoverRow; }, 10000);
    };
    w->showMicTypeDropdown (0, &typeBox);
    xinput::pumpUntil ([&] { return w->figmaDropdown() != nullptr && w->figmaDropdown()->hasKeyboardFocus (false); }, 10000);
    // The pointer has to be over the list before the first notch, since wheel events go to what
    // lies under it.
    xinput::moveTo (w.screen (w->figmaDropdown()->listArea().getCentre().roundToInt()));
    check (wheel (5, 3, 1) && w->figmaDropdown()->firstRow() == 0 && w->figmaDropdown()->visibleRowCount() == 6,
           "the six microphones all fit: the wheel down scrolls nothing and the list stays open");
    xinput::key (*w.get(), "Escape");
    // The box still has the id set at the start, so neither the wheel nor Escape changed the
    // choice.
    check (xinput::pumpUntil ([&] { return w->figmaDropdown() == nullptr; }, 10000) && typeBox.getSelectedId() == 1,
           "Escape after the wheel closes it, choosing nothing");

    // A longer list below the preset anchor: 20 rows, 14 shown.
    std::vector<QarnFigma::DropdownItem> items;
    // The ids equal the row numbers, 1 to 20, so the id that comes back tells which row was hit.
    for (int i = 1; i <= 20; ++i)
        items.push_back ({ i, "Row " + juce::String (i), false, false, true, false });
    int chosen = 0;
    // The callback writes to `chosen` by reference, so that variable has to live as long as the
    // list. The anchor is given in design units.
    w->showFigmaDropdown (std::move (items), { 878, 74, 486, 77 }, {}, [&chosen] (int id) { chosen = id; }, {});
    xinput::pumpUntil ([&] { return w->figmaDropdown() != nullptr && w->figmaDropdown()->hasKeyboardFocus (false); }, 10000);
    // Valid only while this list is open; after the click that chooses a row it is no longer read.
    auto* longList = w->figmaDropdown();
    check (longList != nullptr && longList->visibleRowCount() == 14 && longList->firstRow() == 0, "a list of 20 rows shows 14");
    if (longList != nullptr)
    {
        auto scrollsTo = [&] (int button, int notches, int hoverRow, int expected, const juce::String& what)
        {
            // The wheel comes first and the position is read after it, as only then are the
            // notches known to be handled. `handled` false fails the check even if the row happens
            // to fit.
            const bool handled = wheel (button, notches, hoverRow);
            const int first = longList->firstRow();
            return check (handled && first == expected, what + ": first row " + juce::String (first));
        };
        xinput::moveTo (w.screen (longList->listArea().getCentre().roundToInt()));
        scrollsTo (5, 3, 0, 3, "three notches down scroll three rows");
        // 3 + 10 would be 13, but with 14 of 20 rows shown the first row can be at most 20 - 14 =
        // 6.
        scrollsTo (5, 10, 2, 6, "ten more stop at the last row");
        // 6 - 10 is clamped to 0.
        scrollsTo (4, 10, 1, 0, "ten up stop at the first");
        scrollsTo (5, 2, 0, 2, "two down");
        // Only a plain Escape closes the list. The scroll after it proves that the list is still
        // there: from row 2, one notch up gives 1.
        xinput::key (*w.get(), "shift+Escape");
        xinput::pump (300);
        scrollsTo (4, 1, 0, 1, "Shift+Escape leaves the list open; one up");
        // The pointer is still on screen row 0 from the last wheel call. With the first row at 1,
        // that is the item at index 1, which has id 2; an unscrolled list would have returned 1.
        xinput::click (1);
        check (xinput::pumpUntil ([&] { return w->figmaDropdown() == nullptr; }, 10000) && chosen == 2,
               "a click on the top row chooses the scrolled-in item: id " + juce::String (chosen));
    }

    w->showMicTypeDropdown (0, &typeBox);
    xinput::pump (200);
    const auto list = w->figmaDropdown() != nullptr ? w->figmaDropdown()->listArea() : juce::Rectangle<float>();
    // The microphone list has six rows and no header, so a sixth of its height is one row and 4.5
    // rows down is the middle of the fifth.
    const float row = list.getHeight() / 6.0f;
    const auto rowFive = juce::Point<float> (list.getCentreX(), list.getY() + 4.5f * row).roundToInt();
    xinput::moveTo (w.screen (rowFive));
    xinput::pump (100);
    xinput::click (1);
    check (xinput::pumpUntil ([&] { return typeBox.getSelectedId() == 5 && w->figmaDropdown() == nullptr; }, 3000),
           "a click on the fifth row chooses it and closes the list");

    w->showMicTypeDropdown (1, &typeBox);
    xinput::pump (200);
    // A point in the top left corner of the editor, away from the list.
    xinput::moveTo (w.screen ({ 20, 20 }));
    xinput::click (1);
    check (xinput::pumpUntil ([&] { return w->figmaDropdown() == nullptr; }, 3000), "a click outside the list closes it");
    check (typeBox.getSelectedId() == 5, "and chooses nothing");

    w->showMicTypeDropdown (1, &typeBox);
    xinput::pump (200);
    // Closed with the list still open and its box alive; the wait after it lets messages already
    // queued run without the editor.
    w.close();
    xinput::pump (300);
    check (true, "the editor closed with a list open");
    return check.failed;
}

int calloutScenario (const Options& o)
{
    Checks check;
    Rig rig (o);
    EditorWindow w (rig.processor, o.size, o.page);
    if (! check (w.get() != nullptr, "the editor opens"))
        return check.failed;
    xinput::pump (200);

    auto content = std::make_unique<juce::Label> ("learn", "Play your loudest chord");
    content->setSize (300, 60);
    // The call-out takes ownership of the content and points at the given area. The reference is
    // only used while the editor is open.
    auto& box = w->launchInputLearnCallOut (std::move (content), { 200, 200, 400, 80 });
    xinput::pump (300);
    // A child of the editor, not a desktop window, so it can't stay behind when the editor goes.
    check (w->inputLearnCallOutBox() == &box && box.getParentComponent() == w.get(), "the call-out opens inside the editor");

    // Counted with the call-out already open, so the menu must add exactly one child.
    const int children = w->getNumChildComponents();
    w->showMidiMenu ("input");
    xinput::pump (300);
    check (w->getNumChildComponents() == children + 1, "the MIDI menu opens as a child of the editor");
    ImageCompare::save (snapshot (w), o.out.getChildFile ("callout.png"));

    w.close();
    xinput::pump (500);
    // dismissAllActiveMenus() returns true if a menu was still active, so false is the wanted
    // answer after closing.
    check (! juce::PopupMenu::dismissAllActiveMenus(), "no menu is left after the editor closed");
    return check.failed;
}

int reopenScenario (const Options& o)
{
    Checks check;
    Rig rig (o);
    std::vector<double> openMs;
    double afterFirst = 0.0;
    // Needs a count of at least 1, since the first and the median time are read from the list
    // afterwards.
    for (int i = 0; i < o.count; ++i)
    {
        // Started before the window is made, so the time covers building the editor and one full
        // paint, but not the message loop run after it.
        const auto start = juce::Time::getMillisecondCounterHiRes();
        {
            EditorWindow w (rig.processor, o.size, o.page);
            if (w.get() == nullptr)
                return check (false, "open " + juce::String (i + 1)) ? 0 : 1;
            // The frame is painted by hand into a software image, so the time doesn't depend on
            // when the window system asks for a paint.
            juce::Image frame (juce::Image::ARGB, o.size.x, o.size.y, false, juce::SoftwareImageType());
            juce::Graphics g (frame);
            w->paintEntireComponent (g, true);
            openMs.push_back (juce::Time::getMillisecondCounterHiRes() - start);
            xinput::pump (30);
        }
        xinput::pump (10);
        if (i == 0)
        {
            // The process keeps every page's art, which the first editor has queued: measured once it is in.
            check (korvex::art::waitForPrefetch (120000), "every page's art decoded after the first open");
            afterFirst = residentMb();
        }
    }
    // Taken outside the loop's scope, when the last editor is closed too, so both memory figures
    // are for a process without an editor.
    const double last = residentMb();
    // Read before the sort below, which loses the order of the opens.
    const double firstMs = openMs.front();
    std::sort (openMs.begin(), openMs.end());
    std::printf ("[ measure ] %d opens at %s: first %.1f ms, median %.1f ms; RSS after the first %.1f MB, after the last %.1f MB (%+.1f MB)\n",
                 o.count, sizeName (o.size).toRawUTF8(), firstMs, openMs[openMs.size() / 2], afterFirst, last, last - afterFirst);
    // Growth is counted from the first cycle on, so art kept for the process's lifetime is not
    // held against the later ones.
    if (underAddressSanitizer)
        std::printf ("[ info ] RSS bound not applied under AddressSanitizer (its quarantine holds freed memory); LeakSanitizer checks at exit\n");
    else
        check (last - afterFirst <= o.rssBoundMb, "RSS grows by at most " + juce::String (o.rssBoundMb) + " MB over the cycles after the first");
    return check.failed;
}
int closeDuringDecodeScenario (const Options& o)
{
    Checks check;
    Rig rig (o);
    {
        EditorWindow w (rig.processor, o.size, o.page);
        if (! check (w.get() != nullptr, "the editor opens"))
            return check.failed;
        // Closed at once: on a fast machine the other pages' art is in a few hundred milliseconds later.
        check (w->isShowing(), "the editor shows its first page");
    }
    // A timeout of 0 only asks for the state: false means that decodes are still outstanding,
    // which is what this scenario needs. If they had all finished before the close, it would prove
    // nothing, so that counts as a failure.
    check (! korvex::art::waitForPrefetch (0), "the editor closed while the other pages' art was still decoding");
    xinput::pump (100);
    // The program then ends with decodes queued and running: the decoders stop at shutdown.
    return check.failed;
}

double msSince (double start)
{
    return juce::Time::getMillisecondCounterHiRes() - start;
}

// Takes a copy, so the caller's order is kept. An empty list gives 0, and an even count gives the
// upper of the two middle values: 1, 2, 3, 4 gives 3.
double median (std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::sort (v.begin(), v.end());
    return v[v.size() / 2];
}

// Page switches by real clicks on the page buttons: from the button's click to the end of the slide's
// first paint in the window, and to the end of the first paint that shows some of the new page; each
// switch after the slide before it has ended and the timer has run.
struct ClickedSwitches
{
    // Both lists get one entry for each switch that passed its check, so the same index means the
    // same click.
    std::vector<double> firstFrameMs, firstIncomingMs;
};

// Wraps the slide's paint callback and the five buttons' click handlers to take the times, and
// puts the originals back before it returns. The wrappers refer to local variables here, so
// leaving one in place would let a later paint or click write to dead memory.
ClickedSwitches clickedSwitchMs (Checks& check, EditorWindow& w)
{
    ClickedSwitches result;
    // -1 means "not yet"; a time is stored only while its variable is negative, so later frames of
    // the same slide don't overwrite the first.
    double clickedAt = -1.0, paintedAt = -1.0, incomingAt = -1.0;
    auto* slide = w->pageSlideOverlay();
    auto overlay = slide->onPaintOverlay;
    slide->onPaintOverlay = [&, overlay] (juce::Graphics& g)
    {
        // The original callback runs first, so its own drawing is inside the measured time.
        if (overlay)
            overlay (g);
        const auto now = juce::Time::getMillisecondCounterHiRes();
        if (clickedAt >= 0.0 && paintedAt < 0.0)
            paintedAt = now;
        // At progress 0 the new page is attached but none of it is in view, so that frame counts
        // as the first painted but not as the first incoming one.
        if (clickedAt >= 0.0 && incomingAt < 0.0 && slide->hasIncoming() && slide->progress > 0.0f)
            incomingAt = now;
    };
    std::vector<std::function<void()>> clicks;
    for (int page = 0; page < 5; ++page)
    {
        auto* button = w->pageButton (page);
        clicks.push_back (button->onClick);
        // The time is taken before the original handler, so the work of the switch itself is
        // included, but not the X event's way to the button.
        button->onClick = [&, original = button->onClick]
        {
            clickedAt = juce::Time::getMillisecondCounterHiRes();
            original();
        };
    }
    // Ten clicks in all. Each page differs from the one before, also from round to round (1, then
    // 0) and from page 4, which the caller shows last; a click on the current page would start no
    // slide.
    for (int round = 0; round < 2; ++round)
        for (int page : { 0, 2, 3, 4, 1 })
        {
            // Cleared before each click, so a late paint from the slide before can't be taken for
            // this one.
            clickedAt = paintedAt = incomingAt = -1.0;
            xinput::moveTo (w.screen (w->pageButton (page)->getBounds().getCentre()));
            xinput::click (1);
            const bool painted = xinput::pumpUntil ([&] { return paintedAt >= 0.0 && incomingAt >= 0.0; }, 10000);
            if (check (painted && w->shownPage() == page, "a click on page button " + juce::String (page) + " slides its page in"))
            {
                result.firstFrameMs.push_back (paintedAt - clickedAt);
                result.firstIncomingMs.push_back (incomingAt - clickedAt);
            }
            // The next click waits for the slide to end and for a further 300 ms, so that no time
            // includes work left from the switch before.
            xinput::pumpUntil ([&] { return ! slide->isVisible(); }, 10000);
            xinput::pump (300);
        }
    for (int page = 0; page < 5; ++page)
        w->pageButton (page)->onClick = clicks[static_cast<size_t> (page)];
    slide->onPaintOverlay = overlay;
    return result;
}

// Every page at three sizes, and a frame in the middle of a slide; page switches timed to the first
// frame of their slide, drawn by the scenario and, at 2200x1350, painted in the window after a click.
int pagesScenario (const Options& o)
{
    Checks check;
    Rig rig (o);
    for (const auto size : { juce::Point<int> (1100, 675), juce::Point<int> (1920, 1080), juce::Point<int> (2200, 1350) })
    {
        std::vector<double> switchMs;
        EditorWindow w (rig.processor, size, 1);
        if (! check (w.get() != nullptr, "the editor opens at " + sizeName (size)))
            continue;
        xinput::pump (300);
        for (int page : { 1, 0, 2, 3, 4 })
        {
            // The editor opens on page 1, which is therefore compared without a slide; the other
            // four are reached by showPage().
            if (page != 1)
            {
                const auto start = juce::Time::getMillisecondCounterHiRes();
                // The clock runs from here through one slide frame drawn by hand, so the wait for
                // the window's own paint is not part of the figure.
                w->showPage (page);
                auto* slide = w->pageSlideOverlay();
                juce::Image frame (juce::Image::RGB, size.x, size.y, false, juce::SoftwareImageType());
                {
                    juce::Graphics g (frame);
                    slide->paintEntireComponent (g, true);
                }
                switchMs.push_back (msSince (start));
                check (slide->isVisible() && slide->isSliding(), "page " + juce::String (page) + " slides in");
                // Progress is set by hand and not left to the timer, so the half-way frame is the
                // same on a slow and on a fast machine.
                if (size.x == 2200 && page == 2)
                {
                    // About 150 ms in: the progress the timer would have stored then.
                    slide->progress = 0.5f;
                    compareGolden (check, o, w->createComponentSnapshot (w->getLocalBounds(), true, 1.0f), "slide_2200x1350_page1_to_2.png");
                }
                xinput::pumpUntil ([&] { return ! slide->isVisible(); }, 10000);
                // If the timer still runs at its slide rate, the comma expression gives the loop
                // 100 ms more and reads the period once again.
                check (w->timerPeriodMs() == 33 || (xinput::pump (100), w->timerPeriodMs() == 33), "the timer is back at 33 ms after the slide");
            }
            xinput::pump (100);
            compareGolden (check, o, snapshot (w), "page" + juce::String (page) + "_" + sizeName (size) + ".png");
        }
        // Sorted so that back() is the worst time. With four switches per size, the median printed
        // is the third smallest.
        std::sort (switchMs.begin(), switchMs.end());
        std::printf ("[ measure ] page switch at %s, showPage to the first slide frame drawn: median %.1f ms, worst %.1f ms (%zu switches)\n",
                     sizeName (size).toRawUTF8(), median (switchMs), switchMs.back(), switchMs.size());
        if (size.x == 2200)
        {
            const auto clicked = clickedSwitchMs (check, w);
            const auto& first = clicked.firstFrameMs;
            const auto& incoming = clicked.firstIncomingMs;
            if (! first.empty())
                std::printf ("[ measure ] page switch at 2200x1350, click to the first slide frame painted in the window: median %.1f ms, worst %.1f ms; "
                             "to the first frame showing the new page: median %.1f ms, worst %.1f ms (%zu clicks)\n",
                             median (first), *std::max_element (first.begin(), first.end()), median (incoming),
                             *std::max_element (incoming.begin(), incoming.end()), first.size());
        }
    }
    return check.failed;
}

// Right clicks with real X events on every page button: the processor's parameters flip, the page stays.
int bypassScenario (const Options& o)
{
    Checks check;
    Rig rig (o);
    EditorWindow w (rig.processor, o.size, 1);
    if (! check (w.get() != nullptr, "the editor opens"))
        return check.failed;
    xinput::pump (400);
    auto value = [&] (const char* id) { return rig.processor.apvts.getRawParameterValue (id)->load(); };
    struct Case { int page; const char* id; float bypassed; };
    // The last value is the one that means "off": four parameters are bypass switches and go to 1,
    // while irenable is an enable switch and goes to 0.
    const Case cases[] = { { 0, "pedalbypass", 1.0f }, { 1, "ampbypass", 1.0f }, { 2, "fxbypass", 1.0f }, { 3, "irenable", 0.0f }, { 4, "postBypass", 1.0f } };
    for (const auto& c : cases)
    {
        auto* button = w->pageButton (c.page);
        // The value is remembered so that the second click can be checked against it, whatever the
        // starting state was.
        const float before = value (c.id);
        xinput::moveTo (w.screen (button->getBounds().getCentre()));
        xinput::click (3);
        // Waits for both the parameter and the button, as the button may follow the parameter only
        // later. The check below repeats the test so that a timeout is reported with the values.
        xinput::pumpUntil ([&] { return value (c.id) == c.bypassed && button->bypassed; }, 10000); // events can queue behind a busy machine
        check (value (c.id) == c.bypassed && w->shownPage() == 1 && button->bypassed,
               juce::String ("a right click on ") + button->caption + " sets " + c.id + " to " + juce::String (value (c.id)) + ", page stays "
                   + juce::String (w->shownPage()));
        xinput::click (3);
        xinput::pumpUntil ([&] { return value (c.id) == before && ! button->bypassed; }, 10000);
        check (value (c.id) == before && ! button->bypassed, juce::String ("a second one sets it back to ") + juce::String (value (c.id)));
    }
    // A left click selects.
    xinput::moveTo (w.screen (w->pageButton (2)->getBounds().getCentre()));
    xinput::click (1);
    xinput::pumpUntil ([&] { return w->shownPage() == 2; }, 10000); // the click's event can queue behind a busy machine
    check (w->shownPage() == 2 && value ("uiPage") == 2.0f, "a left click on FX selects page 2 and writes uiPage");
    return check.failed;
}

// The tuner with a sine fed through processBlock: the TUNER button clicked, note and cents read from
// the display and shown.
int tunerScenario (const Options& o)
{
    Checks check;
    KorvexAudioProcessor processor;
    // The processor is set up here without a Rig because each pass feeds a sine of another
    // frequency through its own feeder.
    processor.prepareToPlay (48000.0, 512);
    int failed = 0;
    for (const float hz : { 440.0f, 446.0f })
    {
        AudioFeeder::Signal signal;
        signal.kind = AudioFeeder::Signal::sine;
        signal.levelDbfs = -12.0f;
        signal.frequencyHz = hz;
        AudioFeeder feeder (processor, signal);
        feeder.start();
        {
            EditorWindow w (processor, o.size, 1);
            if (! check (w.get() != nullptr, "the editor opens"))
                break;
            xinput::pump (300);
            xinput::moveTo (w.screen (w->tunerPageButton()->getBounds().getCentre()));
            xinput::click (1);
            auto* tuner = w->tunerDisplay();
            xinput::pumpUntil ([&] { return processor.tunerShown.load() && tuner->isVisible(); }, 10000);
            check (processor.tunerShown.load() && tuner->isVisible(), "the TUNER button shows the tuner");
            // Distance from A at 440 Hz in cents, 1200 to the octave: 440 Hz gives 0 and 446 Hz
            // about 23.4.
            const float cents = 1200.0f * std::log2 (hz / 440.0f);
            // Note 69 is A at 440 Hz in MIDI numbering. 23.4 cents is less than half a semitone,
            // so the note stays the same for both frequencies and only the cents move.
            const bool settled = xinput::pumpUntil ([&] { return tuner->noteTracker().note == 69 && std::abs (tuner->noteTracker().cents - cents) < 1.0f; }, 10000);
            check (settled, "at " + juce::String (hz) + " Hz the display shows note " + juce::String (tuner->noteTracker().note) + " ("
                                + TunerNoteTracker::noteName (tuner->noteTracker().note) + "), cents " + juce::String (tuner->noteTracker().cents, 2)
                                + " (" + TunerNoteTracker::centsText (tuner->noteTracker().cents) + ")");
            // Works both ways: the flag has to be set at 440 Hz and clear at 446 Hz.
            check (tuner->noteTracker().inTune == (hz == 440.0f), "in tune exactly at 440 Hz");
            // The resting place is given in design units and converted for the editor's size, so
            // the same check works at any o.size.
            const auto rest = w->toEditorBounds ({ 200, 190, 1800, 180 });
            check (xinput::pumpUntil ([&] { return tuner->getBounds() == rest; }, 10000), "the tuner slid down to design y 190");
            xinput::pump (700); // its backdrop taken again at rest
            check (tuner->hasBackdrop(), "with a frosted backdrop");
            compareGolden (check, o, snapshot (w), "tuner_" + juce::String (static_cast<int> (hz)) + "hz_" + sizeName (o.size) + ".png");
            // The pointer hasn't moved since it opened the tuner, so this click hits the TUNER
            // button again.
            xinput::click (1);
            xinput::pumpUntil ([&] { return ! processor.tunerShown.load() && ! tuner->isVisible(); }, 10000);
            check (! processor.tunerShown.load() && ! tuner->isVisible(),
                   "a second click hides it (shown " + juce::String (processor.tunerShown.load() ? 1 : 0) + ", visible "
                       + juce::String (tuner->isVisible() ? 1 : 0) + ")");
        }
        // The worker has to stop before the processor is fed by the next feeder or releases its
        // resources.
        feeder.stop();
    }
    processor.releaseResources();
    return check.failed + failed;
}

// A sine at -12 dBFS: the input meters stand at its position, the output meters move.
int metersScenario (const Options& o)
{
    Checks check;
    Rig rig (o);
    EditorWindow w (rig.processor, o.size, 1);
    if (! check (w.get() != nullptr, "the editor opens"))
        return check.failed;
    // Gives the meters time to rise to the steady level before they are read.
    xinput::pump (1500);
    // The level of the fed signal put through the meter's own scale, so the check follows o.signal
    // and not a fixed number.
    const float expected = inputMeterPosition (o.signal.levelDbfs);
    for (int i = 0; i < 2; ++i)
        check (std::abs (w->meter (i)->level - expected) < 0.01f && w->meter (i)->isVisible(),
               "input meter " + juce::String (i) + " at " + juce::String (w->meter (i)->level, 4) + " for " + juce::String (o.signal.levelDbfs)
                   + " dBFS (position " + juce::String (expected, 4) + ")");
    // Meters 2 and 3 show the output. Its level depends on the whole signal path, so they only
    // have to move, not to stand at a known place.
    for (int i = 2; i < 4; ++i)
        check (w->meter (i)->level > 0.05f, "output meter " + juce::String (i - 2) + " moves: " + juce::String (w->meter (i)->level, 4));
    ImageCompare::save (snapshot (w), o.out.getChildFile ("meters.png"));
    return check.failed;
}

// Paint time per size step of a live resize, from 1100x675 up and near 2200x1350, and the process's
// CPU over 10 s with audio running, the editor open and idle, then closed.
int resizeScenario (const Options& o)
{
    Checks check;
    Rig rig (o);
    EditorWindow w (rig.processor, { 1100, 675 }, 1);
    if (! check (w.get() != nullptr, "the editor opens"))
        return check.failed;
    xinput::pump (400);
    std::vector<double> layoutMs, paintMs, artMs, chromeMs;
    // Big enough for the largest step and used for all of them, so no step's time includes making
    // an image.
    juce::Image frame (juce::Image::ARGB, 2200, 1350, false, juce::SoftwareImageType());
    auto step = [&] (int width, std::vector<double>& paints)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        // The height follows the design's aspect ratio in whole pixels: a width of 1144 gives 702.
        w->setSize (width, width * 1350 / 2200);
        layoutMs.push_back (msSince (start));
        juce::Graphics g (frame);
        const auto painting = juce::Time::getMillisecondCounterHiRes();
        w->paintEntireComponent (g, true);
        paints.push_back (msSince (painting));
        const auto own = juce::Time::getMillisecondCounterHiRes();
        // The page art and the captions are drawn again on their own to learn their share; both
        // come after the paint time is stored and don't add to it.
        w->paintPageArt (g);
        artMs.push_back (msSince (own));
        const auto chrome = juce::Time::getMillisecondCounterHiRes();
        w->paintMeterCaptions (g);
        chromeMs.push_back (msSince (chrome));
    };
    const int before = w->pageArtBuilds();
    // 26 steps of 44 px. The message loop doesn't run between them, so no timer can take the size
    // as settled on the way.
    for (int width = 1100; width <= 2200; width += 44)
        step (width, paintMs);
    // Compositions counted up to here belong to the steps; those after the wait below belong to
    // the settled size.
    const int during = w->pageArtBuilds() - before;
    xinput::pump (200);
    const int after = w->pageArtBuilds() - before;
    std::printf ("[ measure ] resize 1100x675 to 2200x1350: paint per step median %.1f ms, worst %.1f ms over %zu steps; layout median %.1f ms; "
                 "of a step the page art %.1f ms, the glows and captions %.1f ms; %d compositions during, %d after (the shown page's, then "
                 "the other pages' ahead of a switch)\n",
                 median (paintMs), *std::max_element (paintMs.begin(), paintMs.end()), paintMs.size(), median (layoutMs), median (artMs),
                 median (chromeMs), during, after);
    check (during == 0 && after >= 1, "the page art is composed once the size stays, not on every step");

    // A live resize about the largest size, its art settled first: 2200 wide to 2112 and back.
    xinput::pump (1000);
    std::vector<double> nearMs;
    // Four steps of 22 px down and four back, ending at 2200 so that the full paint below is at
    // the largest size.
    for (int width : { 2178, 2156, 2134, 2112, 2134, 2156, 2178, 2200 })
        step (width, nearMs);
    xinput::pump (1000);
    std::printf ("[ measure ] resize steps between 2200x1350 and 2112x1296: paint per step median %.1f ms, worst %.1f ms over %zu steps\n",
                 median (nearMs), *std::max_element (nearMs.begin(), nearMs.end()), nearMs.size());
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        juce::Graphics g (frame);
        w->paintEntireComponent (g, true);
        std::printf ("[ measure ] a full paint at 2200x1350 once the art is rebuilt: %.1f ms\n", msSince (start));
    }

    // Idle: audio running, the editor open on the amp page with nothing else changing, then closed.
    auto cpuPercent = [] (int ms)
    {
        // getrusage counts user and system time of all threads in the process, the audio worker
        // included. 100 % is one full core, so 0.5 s of CPU over 10 s gives 5 %.
        rusage a {}, b {};
        getrusage (RUSAGE_SELF, &a);
        const auto start = juce::Time::getMillisecondCounterHiRes();
        xinput::pump (ms);
        getrusage (RUSAGE_SELF, &b);
        auto seconds = [] (const timeval& t) { return static_cast<double> (t.tv_sec) + static_cast<double> (t.tv_usec) * 1e-6; };
        const double cpu = seconds (b.ru_utime) + seconds (b.ru_stime) - seconds (a.ru_utime) - seconds (a.ru_stime);
        // Divided by the time that really passed, not by `ms`, since the loop can run a little
        // longer.
        return 100.0 * cpu / (msSince (start) / 1000.0);
    };
    xinput::pump (500);
    const double open = cpuPercent (10000);
    w.close();
    // The work of closing is left out of the second measurement.
    xinput::pump (500);
    const double closed = cpuPercent (10000);
    std::printf ("[ measure ] process CPU over 10 s with audio running: %.2f %% of a core with the editor open and idle, %.2f %% with it "
                 "closed; the editor's share %.2f %%\n",
                 open, closed, open - closed);
    return check.failed;
}
// A live resize that settles: while the window follows the size steps the editor draws its live
// stand-ins; once the size stays for a timer tick the whole window is painted again and shows
// exactly what an editor opened at that size shows.
int resizeSettleScenario (const Options& o)
{
    Checks check;
    Rig rig (o);
    // 1540 * 1350 / 2200 is exactly 945, so the last step of the loop below lands on this size and
    // the two images can be compared pixel by pixel.
    const juce::Point<int> last (1540, 945);
    juce::Image fresh;
    {
        EditorWindow w (rig.processor, last, 1);
        if (! check (w.get() != nullptr, "an editor opens at " + sizeName (last)))
            return check.failed;
        // The reference has to be the full-quality picture, so all art is decoded and the editor
        // given time to settle before the snapshot.
        check (korvex::art::waitForPrefetch (120000), "the art decoded");
        xinput::pump (1500);
        fresh = snapshot (w);
    }
    EditorWindow w (rig.processor, { 1100, 675 }, 1);
    // The peer is needed below to force the repaints, so its absence ends the scenario here.
    if (! check (w.get() != nullptr && w->getPeer() != nullptr, "the editor opens at 1100x675"))
        return check.failed;
    xinput::pump (1500);
    check (! w->isLiveResizing(), "no live resize before the first size change");
    PaintRecorder recorder;
    w->addAndMakeVisible (recorder);
    bool liveThroughout = true;
    // Ten steps, from 1144 to 1540.
    for (int width = 1144; width <= last.x; width += 44)
    {
        w->setSize (width, width * 1350 / 2200);
        // The recorder doesn't follow its parent by itself; with an old size it would miss paints
        // near the new edges.
        recorder.setBounds (w->getLocalBounds());
        // Paints at once, without running the message loop, so each step is drawn while the resize
        // is still live.
        w->getPeer()->performAnyPendingRepaintsNow();
        liveThroughout = liveThroughout && w->isLiveResizing();
    }
    check (liveThroughout, "every step of the resize drew live");
    const auto compareFresh = [&] (const juce::Image& image) { return ImageCompare::compare (fresh, image); };
    const auto live = compareFresh (snapshot (w));
    // The live frame has to differ from the reference; if it were equal already, the match after
    // settling would prove nothing.
    check (live.sameSize && live.differing > 0, "the last live frame differs from the full-quality one: " + juce::String (live.differing) + " pixels");

    // Drops the areas painted during the steps, so only the repaint after the resize is judged.
    recorder.areas.clear();
    check (xinput::pumpUntil ([&] { return ! w->isLiveResizing(); }, 5000), "the live resize ends once the size stays");
    xinput::pump (300);
    juce::Rectangle<int> repainted;
    // The paints may come in several pieces, so their union is compared with the window.
    for (const auto& a : recorder.areas)
        repainted = repainted.getUnion (a);
    check (repainted.contains (w->getLocalBounds()), "the window was painted again whole: " + repainted.toString());
    // The reference was taken without a recorder, so it is hidden for the comparison.
    recorder.setVisible (false);
    const auto settled = compareFresh (snapshot (w));
    if (! check (settled.sameSize && settled.differing == 0,
                 "the settled frame is the one an editor opened at " + sizeName (last) + " paints: " + juce::String (settled.differing)
                     + " pixels differ, worst channel " + juce::String (settled.worstChannel)))
    {
        ImageCompare::save (snapshot (w), o.out.getChildFile ("actual_resize_settled.png"));
        if (settled.diff.isValid())
            ImageCompare::save (settled.diff, o.out.getChildFile ("diff_resize_settled.png"));
    }
    // The recorder is a local object and is taken out of the editor before its life ends.
    w->removeChildComponent (&recorder);
    return check.failed;
}

// A window that is on the screen before the editor is made, as the standalone program's is: on a
// display that reports no refresh rate (Xvfb) its repaint ticks follow the editor's rate once it
// shows, with no X input arriving meanwhile.
int repaintRateScenario (const Options& o)
{
    Checks check;
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // A rate, not memory safety: the sanitizers' slow message thread reads as calm ticks.
    check (true, "repaint rate not measured in a sanitizer build");
    juce::ignoreUnused (o);
    return check.failed;
#endif
    Rig rig (o);
    // A bare desktop window that keeps its first child, the editor, at its own size.
    struct Holder : juce::Component
    {
        void resized() override
        {
            if (auto* c = getChildComponent (0))
                c->setBounds (getLocalBounds());
        }
    } holder;
    holder.setSize (o.size.x, o.size.y);
    holder.setTopLeftPosition (0, 0);
    holder.addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
    holder.setVisible (true);
    xinput::pump (300);

    // The editor is owned here and not by an EditorWindow, because the window must exist first.
    // The teardown at the end is therefore done by hand.
    std::unique_ptr<juce::AudioProcessorEditor> editor (rig.processor.createEditorIfNeeded());
    if (! check (editor != nullptr && holder.getPeer() != nullptr, "the editor opens inside a window shown before it"))
        return check.failed;
    editor->setSize (o.size.x, o.size.y);
    holder.addAndMakeVisible (*editor);
    // Gives the window a second to take over the editor's rate; ticks before that are not counted.
    xinput::pump (1000);

    // Counts the window's repaint ticks while it is registered with the peer.
    struct Ticks : juce::ComponentPeer::VBlankListener
    {
        void onVBlank() override { ++count; }
        int count = 0;
    } ticks;
    holder.getPeer()->addVBlankListener (&ticks);
    const auto start = juce::Time::getMillisecondCounterHiRes();
    xinput::pump (2000);
    // Divided by the measured time, so a wait that ran over 2 s doesn't raise the rate.
    const double perSecond = ticks.count / (msSince (start) / 1000.0);
    // Taken off the peer while `ticks` is still alive, as the peer would otherwise go on calling
    // it.
    holder.getPeer()->removeVBlankListener (&ticks);
    std::printf ("[ measure ] repaint ticks of the window: %.1f a second\n", perSecond);
    // The lower bound shows that the window ticks at all; the upper one leaves half as much again
    // for jitter above the editor's rate.
    check (perSecond > 5.0 && perSecond <= 1.5 * unreportedDisplayRefreshHz,
           "the window ticks at the editor's rate (" + juce::String (unreportedDisplayRefreshHz) + " Hz), not the 100 Hz fallback: "
               + juce::String (perSecond, 1) + " a second");

    // The processor has to be told before the editor is deleted, or it would keep a pointer to it
    // as its active editor.
    rig.processor.editorBeingDeleted (editor.get());
    editor.reset();
    return check.failed;
}
} // namespace

int run (const Options& o)
{
    bool panelScenario = false;
    // The flag is tested after the call, and the count is used only when the family knew the name.
    // A family that doesn't know it leaves the flag false, and the next one is asked.
    if (const int failed = runPanelScenario (o, panelScenario); panelScenario)
        return failed;
    bool boardScenario = false;
    if (const int failed = runBoardScenario (o, boardScenario); boardScenario)
        return failed;
    bool overlayScenario = false;
    if (const int failed = runOverlayScenario (o, overlayScenario); overlayScenario)
        return failed;
    bool learnScenario = false;
    if (const int failed = runLearnScenario (o, learnScenario); learnScenario)
        return failed;
    bool presetScenario = false;
    if (const int failed = runPresetScenario (o, presetScenario); presetScenario)
        return failed;
    if (o.scenario == "snapshot") return snapshotScenario (o);
    if (o.scenario == "goldens") return goldensScenario (o);
    if (o.scenario == "tooltip") return tooltipScenario (o);
    if (o.scenario == "callout") return calloutScenario (o);
    if (o.scenario == "dropdown") return dropdownScenario (o);
    if (o.scenario == "reopen") return reopenScenario (o);
    if (o.scenario == "close-during-decode") return closeDuringDecodeScenario (o);
    if (o.scenario == "pages") return pagesScenario (o);
    if (o.scenario == "bypass") return bypassScenario (o);
    if (o.scenario == "tuner") return tunerScenario (o);
    if (o.scenario == "resize") return resizeScenario (o);
    if (o.scenario == "resize-settle") return resizeSettleScenario (o);
    if (o.scenario == "meters") return metersScenario (o);
    if (o.scenario == "repaint-rate") return repaintRateScenario (o);
    // A misspelt name ends as a failure and not as a run with nothing failed.
    std::fprintf (stderr, "unknown scenario %s\n", o.scenario.toRawUTF8());
    return 1;
}
} // namespace harness
