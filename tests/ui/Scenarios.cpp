#include "Scenarios.h"

#include "EditorWindow.h"
#include "ImageCompare.h"
#include "PanelScenarios.h"
#include "XInput.h"

#include "ui/editor/ArtImages.h"

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
constexpr bool underAddressSanitizer = true;
#else
constexpr bool underAddressSanitizer = false;
#endif

namespace harness
{
namespace
{
struct Checks
{
    int failed = 0;
    bool operator() (bool ok, const juce::String& what)
    {
        std::printf ("[ %s ] %s\n", ok ? " ok " : "FAIL", what.toRawUTF8());
        std::fflush (stdout);
        failed += ok ? 0 : 1;
        return ok;
    }
};

// The processor prepared at 48 kHz / 512 and fed from a worker thread for the scenario's lifetime.
struct Rig
{
    explicit Rig (const Options& o) : feeder ((processor.prepareToPlay (48000.0, 512), processor), o.signal)
    {
        feeder.start();
    }
    ~Rig()
    {
        feeder.stop();
        std::printf ("[ measure ] audio: %ld blocks, %ld late\n", feeder.blocksProcessed(), feeder.lateBlocks());
        processor.releaseResources();
    }
    KorvexAudioProcessor processor;
    AudioFeeder feeder;
};

struct Probe : juce::Component, juce::SettableTooltipClient
{
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkslategrey); }
};

juce::Image snapshot (const EditorWindow& w)
{
    return w->createComponentSnapshot (w->getLocalBounds(), true, 1.0f);
}

double residentMb()
{
    malloc_trim (0);
    long pages = 0, resident = 0;
    std::ifstream statm ("/proc/self/statm");
    statm >> pages >> resident;
    return static_cast<double> (resident) * static_cast<double> (sysconf (_SC_PAGESIZE)) / 1048576.0;
}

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
    check (w->presetFolderPath().isAbsolutePath (w->presetFolderPath().getFullPathName())
               && ! w->presetFolderPath().getFullPathName().startsWith ("/Korvex"),
           "the preset folder is a usable absolute path");
    if (o.hidden.contains ("legacy/Korvex_GUI.json"))
        check (w->layout().size() == 0, "without the layout description the table is empty");
    const auto file = o.out.getChildFile ("snapshot_" + sizeName (o.size) + ".png");
    check (ImageCompare::save (snapshot (w), file), "snapshot written to " + file.getFullPathName());
    return check.failed;
}

int goldensScenario (const Options& o)
{
    Checks check;
    Rig rig (o);
    for (const auto size : { juce::Point<int> (1100, 675), juce::Point<int> (1300, 675), juce::Point<int> (1920, 1080), juce::Point<int> (2200, 1350) })
    {
        EditorWindow w (rig.processor, size, o.page);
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
        const double percent = result.total > 0 ? 100.0 * static_cast<double> (result.differing) / static_cast<double> (result.total) : 100.0;
        if (! check (result.matches(), name + ": " + juce::String (result.differing) + " pixels differ (" + juce::String (percent, 3)
                                           + " %), worst channel " + juce::String (result.worstChannel) + (result.sameSize ? "" : ", size or file wrong")))
        {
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
    EditorWindow w (rig.processor, { 1100, 675 }, o.page);
    if (! check (w.get() != nullptr, "the editor opens"))
        return check.failed;

    Probe middle, nearTop, rightEdge, outsider;
    middle.setBounds (500, 300, 100, 40);
    nearTop.setBounds (200, 3, 80, 30);
    rightEdge.setBounds (w->getWidth() - 40, 200, 40, 30);
    for (auto* p : { &middle, &nearTop, &rightEdge })
    {
        p->setTooltip ("Drag up or down to change the value; right-click to assign a MIDI controller");
        w->addAndMakeVisible (p);
    }
    outsider.setTooltip ("not the editor's");
    outsider.setBounds (1400, 100, 120, 60);
    outsider.addToDesktop (0);
    outsider.setVisible (true);

    auto& tips = w->tooltips();
    const auto background = w.screen ({ 20, 600 });
    // The framework shows no tip at the point of the last mouse press: hovers aim a little aside.
    auto hover = [&] (juce::Component& c)
    {
        xinput::moveTo (background);
        xinput::pumpUntil ([&] { return ! tips.isVisible(); }, 2000);
        xinput::moveTo (c.localPointToGlobal (c.getLocalBounds().getCentre().translated (4, 2)));
        return xinput::pumpUntil ([&] { return tips.isVisible(); }, 3000);
    };
    const auto inside = w->getLocalBounds().reduced (2);

    xinput::click (1); // the window takes the focus: tips show only for the foreground program
    if (check (hover (middle), "a tip shows over a control in the middle"))
    {
        const auto tip = tips.getBounds();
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
    xinput::pumpUntil ([&] { return ! tips.isVisible(); }, 2000);
    xinput::moveTo (outsider.localPointToGlobal (outsider.getLocalBounds().getCentre()));
    xinput::pump (1500);
    check (! tips.isVisible(), "no editor tip for a component outside the editor");

    xinput::moveTo (middle.localPointToGlobal (middle.getLocalBounds().getCentre()));
    xinput::press (1);
    xinput::pump (1500);
    check (! tips.isVisible(), "no tip while a mouse button is held");
    xinput::release (1);

    check (hover (middle), "a tip shows again");
    w.close(); // with the tip showing
    xinput::pump (300);
    check (true, "the editor closed while its tip showed");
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
    auto& box = w->launchInputLearnCallOut (std::move (content), { 200, 200, 400, 80 });
    xinput::pump (300);
    check (w->inputLearnCallOutBox() == &box && box.getParentComponent() == w.get(), "the call-out opens inside the editor");

    const int children = w->getNumChildComponents();
    w->showMidiMenu ("input");
    xinput::pump (300);
    check (w->getNumChildComponents() == children + 1, "the MIDI menu opens as a child of the editor");
    ImageCompare::save (snapshot (w), o.out.getChildFile ("callout.png"));

    w.close();
    xinput::pump (500);
    check (! juce::PopupMenu::dismissAllActiveMenus(), "no menu is left after the editor closed");
    return check.failed;
}

int reopenScenario (const Options& o)
{
    Checks check;
    Rig rig (o);
    std::vector<double> openMs;
    double afterFirst = 0.0;
    for (int i = 0; i < o.count; ++i)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        {
            EditorWindow w (rig.processor, o.size, o.page);
            if (w.get() == nullptr)
                return check (false, "open " + juce::String (i + 1)) ? 0 : 1;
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
    const double last = residentMb();
    const double firstMs = openMs.front();
    std::sort (openMs.begin(), openMs.end());
    std::printf ("[ measure ] %d opens at %s: first %.1f ms, median %.1f ms; RSS after the first %.1f MB, after the last %.1f MB (%+.1f MB)\n",
                 o.count, sizeName (o.size).toRawUTF8(), firstMs, openMs[openMs.size() / 2], afterFirst, last, last - afterFirst);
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
        xinput::pump (100);
        check (w->isShowing(), "the editor shows its first page");
    }
    check (! korvex::art::waitForPrefetch (0), "the editor closed while the other pages' art was still decoding");
    xinput::pump (100);
    // The program then ends with decodes queued and running: the decoders stop at shutdown.
    return check.failed;
}
} // namespace

int run (const Options& o)
{
    bool panelScenario = false;
    if (const int failed = runPanelScenario (o, panelScenario); panelScenario)
        return failed;
    if (o.scenario == "snapshot") return snapshotScenario (o);
    if (o.scenario == "goldens") return goldensScenario (o);
    if (o.scenario == "tooltip") return tooltipScenario (o);
    if (o.scenario == "callout") return calloutScenario (o);
    if (o.scenario == "reopen") return reopenScenario (o);
    if (o.scenario == "close-during-decode") return closeDuringDecodeScenario (o);
    std::fprintf (stderr, "unknown scenario %s\n", o.scenario.toRawUTF8());
    return 1;
}
} // namespace harness
