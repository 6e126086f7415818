// korvex_ui_harness: opens the real editor on an X display while the processor runs at real-time pace
// from a worker thread, drives it with real X events (xdotool) and writes or compares snapshots.
// Run it under Xvfb (tests/ui/run_ui_scenarios.sh does); `korvex_ui_harness --help` lists the options.
#include "AudioFeeder.h"
#include "EditorWindow.h"
#include "ImageCompare.h"
#include "Scenarios.h"
#include "XInput.h"

#include "ui/editor/ArtImages.h"

#include <X11/Xlib.h>

#include <cstdio>

namespace
{
// A plug-in's window lives in its host's X error handling; without a host (and without a window
// manager, whose atoms the framework asks for) Xlib's default handler would end the process.
int ignoreXError (Display*, XErrorEvent*)
{
    // Xlib ignores the returned value; what counts is that the handler returns at all, so the
    // failed request is dropped and the program carries on. Only protocol errors come here: a lost
    // display connection goes to Xlib's separate I/O error handler.
    return 0;
}

// Printed as it stands. The defaults in brackets are plain text repeating values set in Options
// and main, and the option names repeat the branches in parseOptions, so a change to either has to
// be made here too.
const char* usage = R"(korvex_ui_harness SCENARIO [options]
scenarios:
  snapshot   open the editor at --size and --page, write snapshot.png into --out
  goldens    snapshots at 1100x675, 1300x675, 1920x1080 and 2200x1350 compared with --goldens
             (--write-goldens writes them instead)
  tooltip    hover controls with real X events: tip placement, no tip while a button is held,
             the editor closed while a tip shows
  callout    the editor closed while the input-learn call-out and a pop-up menu are open
  dropdown   the microphone list: focus, Escape, the wheel on a longer list, a click on a row, a click
             outside, the editor closed with a list open
  reopen     open and close the editor --count times while audio runs; RSS growth within --rss-mb
  close-during-decode   close the editor and end the program while the other pages' art decodes
  panels     the thirteen device panels at scale 0.5 and 1 compared with --goldens (--write-goldens)
  panel-mouse  real X input on a panel in the editor: drag, right click, right and left double-click,
             gain-reduction LEDs
  pedal-mouse  a held footswitch shows its pressed cell, the pedal switches on release; a right
             double-click on a knob that opens no menu leaves it alone
  drag-cost  the area and time each knob drag event repaints at 2200x1350
  board      drags on the pedal board (5 / 6 pixel threshold, slot 1 to 4, released outside), the add
             menu chosen with the keyboard, a remove button: the codes read back from the processor
  board-drag-cost  the area and time of board drag events at --size (the first, moves within a slot,
             a slot change); the areas they repaint leave the board as a full paint draws it
  mic-switch  a wiggled press on the selected half of a microphone switch, a right double-click on
             a microphone knob: nothing changes
  overlays   the message, confirmation and text cards answered with real clicks and keys; the info
             overlay opened by a click on the logo, closed by a click and by Escape; the editor closed
             with overlays open; goldens of each kind at --size and of the info overlay at 2200x1350 too
  mic-drag   drags on the microphone pictures: position and distance follow and clamp, one gesture
             pair per drag, the designer takes the result; the pose follows off-axis
  band-drag  drags on the post rack's band handles: the band follows and clamps to its range, one
             gesture per drag; a page switch ends an open drag
  views      goldens of the full board, both slot menus, the cabinet page with both microphones on and
             off, the open microphone list and the active band displays (--write-goldens)
  pages      every page at 1100x675, 1920x1080 and 2200x1350 and a mid-slide frame against --goldens;
             page switches timed to the first frame of their slide
  bypass     right clicks on the page buttons with real X events: the section parameters flip
  tuner      440 Hz and 446 Hz through processBlock: note and cents on the rack tuner
  meters     the level meters with --signal (sine:-12:440): input meters at the signal's position
  resize     paint time per step of a live resize; the process's CPU while the editor idles 10 s
  resize-settle  a live resize ends with the frame an editor opened at that size paints
  repaint-rate  the editor in a window shown before it (as the standalone's): its repaint ticks on a
             display that reports no refresh rate, with no X input meanwhile
options:
  --size WxH            editor size (1100x675)
  --page N              page to show (1)
  --signal S            silence | sine:DBFS:HZ | cc:CHANNEL:NUMBER | note:CHANNEL:NUMBER (sine:-12:440)
  --out DIR             where snapshots and diffs go (./ui-out)
  --goldens DIR         golden PNGs
  --write-goldens       rebuild the goldens instead of comparing
  --placeholders        flat stand-ins for the artwork (the goldens are made this way)
  --hide-asset PATH     treat an archive entry as missing (repeatable)
  --count N             open/close cycles for reopen (50)
  --rss-mb N            allowed RSS growth over the cycles after the first (24)
)";

// Accepts WIDTHxHEIGHT with a lower-case x. The result is written before the range check, so size
// may already be changed when this returns false.
bool parseSize (const juce::String& text, juce::Point<int>& size)
{
    const auto parts = juce::StringArray::fromTokens (text, "x", "");
    // "1100x675" gives two parts; "1100" gives one and "1x2x3" three, and both are refused.
    if (parts.size() != 2)
        return false;
    size = { parts[0].getIntValue(), parts[1].getIntValue() };
    // getIntValue gives 0 for text without leading digits, so "1100x" or "axb" fails here as well
    // as an explicit zero or negative size.
    return size.x > 0 && size.y > 0;
}

// Fills o in place over its defaults. On false it may be half filled, so the caller must not run
// with it.
bool parseOptions (int argc, char** argv, harness::Options& o)
{
    // argv[0] is the program, so fewer than two entries means that no scenario was named.
    if (argc < 2)
        return false;
    // The name is not checked here; an unknown one surfaces later as a failed check from
    // harness::run, with exit status 1 and not 2.
    o.scenario = argv[1];
    for (int i = 2; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        // Takes the following argument as the option's value and moves i onto it, so the loop's
        // own ++i then steps past it: with "--size" at 2 the value is read at 3 and the loop
        // resumes at 4. It fails when the option is the last argument.
        auto next = [&] (juce::String& value) { if (i + 1 >= argc) return false; value = argv[++i]; return true; };
        juce::String v;
        // The order matters: options without a value must be matched before next (v), which
        // consumes an argument for whatever is left, known or not. The branches with empty bodies
        // do their work in the condition, so a value that fails to parse falls through to the
        // final else and is refused like an unknown option.
        if (arg == "--write-goldens")
            o.writeGoldens = true;
        else if (arg == "--placeholders")
            o.placeholders = true;
        else if (! next (v))
            return false;
        else if (arg == "--size" && parseSize (v, o.size)) {}
        else if (arg == "--page") o.page = v.getIntValue();
        else if (arg == "--signal" && AudioFeeder::parse (v, o.signal)) {}
        else if (arg == "--out") o.out = juce::File::getCurrentWorkingDirectory().getChildFile (v);
        else if (arg == "--goldens") o.goldens = juce::File::getCurrentWorkingDirectory().getChildFile (v);
        else if (arg == "--hide-asset") o.hidden.add (v);
        else if (arg == "--count") o.count = juce::jmax (1, v.getIntValue());
        else if (arg == "--rss-mb") o.rssBoundMb = v.getDoubleValue();
        else
            return false;
    }
    // A repeated option overwrites its earlier value, except --hide-asset, which adds to the list.
    return true;
}
} // namespace

int main (int argc, char** argv)
{
    harness::Options options;
    // This default depends on the working directory, so it is set before parsing, where --out can
    // replace it. goldens gets no such default and stays an empty File unless --goldens is given.
    options.out = juce::File::getCurrentWorkingDirectory().getChildFile ("ui-out");
    if (! parseOptions (argc, argv, options))
    {
        std::fputs (usage, argc > 1 && juce::String (argv[1]) == "--help" ? stdout : stderr);
        return argc > 1 && juce::String (argv[1]) == "--help" ? 0 : 2;
    }

    // The handler is process-wide and needs no open display, so it can be in place before JUCE
    // starts and sends its first request.
    XSetErrorHandler (ignoreXError);
    // Keeps JUCE's message manager alive until main returns, so it has to outlive everything run
    // does.
    juce::ScopedJuceInitialiser_GUI juce;
    // Both artwork settings are made before run, so they already hold when a scenario opens its
    // first editor.
    if (options.placeholders)
        korvex::art::usePlaceholders();
    for (const auto& path : options.hidden)
        korvex::art::withhold (path);

    const int failures = harness::run (options);
    std::printf ("%s: %s\n", options.scenario.toRawUTF8(), failures == 0 ? "passed" : "FAILED");
    // The count itself is not the exit status: the system keeps only its low eight bits, so 256
    // failures would read as 0, a pass.
    return failures == 0 ? 0 : 1;
}
