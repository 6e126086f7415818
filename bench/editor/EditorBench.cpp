// Editor open and repaint times at 2200 x 1350 (scale 1), and the memory its images hold. Headless:
// the editor paints into a software image as a host's window would.
//   editor_bench [repaints]
// "Cold" is the first editor of the process: it queues every page's art (every image of the archive's
// revision/ and legacy/ folders, which the process then keeps) for the background decoders and decodes
// only what its first paint draws; "warm" opens a further editor with all of it cached.
// Goals: open <= 300 ms, full repaint <= 16 ms.
#include "processor/PluginProcessor.h"
#include "ui/editor/ArtImages.h"
#include "ui/editor/PluginEditor.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

double msSince (Clock::time_point t)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - t).count();
}

struct OpenEditor
{
    explicit OpenEditor (KorvexAudioProcessor& p) : processor (p), editor (p.createEditorIfNeeded())
    {
        editor->setSize (2200, 1350);
        frame = juce::Image (juce::Image::ARGB, 2200, 1350, false, juce::SoftwareImageType());
        paint();
    }
    ~OpenEditor()
    {
        processor.editorBeingDeleted (editor.get());
    }
    void paint()
    {
        juce::Graphics g (frame);
        editor->paintEntireComponent (g, true);
    }
    KorvexAudioProcessor& processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    juce::Image frame;
};
} // namespace

int main (int argc, char** argv)
{
    const int repaints = argc > 1 ? std::max (1, std::atoi (argv[1])) : 60;
    juce::ScopedJuceInitialiser_GUI juce;
    KorvexAudioProcessor processor; // not prepared: hosts often open the editor first

    // Cold: the first editor of the process, which queues every page's art for the background
    // decoders and waits only for what its first paint draws.
    const auto openStart = Clock::now();
    auto t = openStart;
    auto* raw = processor.createEditorIfNeeded();
    raw->setSize (2200, 1350);
    const double constructMs = msSince (t);
    juce::Image frame (juce::Image::ARGB, 2200, 1350, false, juce::SoftwareImageType());
    t = Clock::now();
    {
        juce::Graphics g (frame);
        raw->paintEntireComponent (g, true);
    }
    const double firstPaintMs = msSince (t);
    const double coldMs = msSince (openStart);

    // The message thread keeps painting while the rest of the art arrives.
    std::vector<double> busyPaints;
    while (! korvex::art::waitForPrefetch (0))
    {
        t = Clock::now();
        juce::Graphics g (frame);
        raw->paintEntireComponent (g, true);
        busyPaints.push_back (msSince (t));
        juce::Thread::sleep (16);
    }
    const double allArtMs = msSince (openStart);
    processor.editorBeingDeleted (raw);
    delete raw;
    std::sort (busyPaints.begin(), busyPaints.end());

    // A page switch then only looks its art up.
    const auto names = korvex::art::everyPageArt();
    t = Clock::now();
    int decoded = 0;
    for (const auto& name : names)
        decoded += korvex::art::imageIfReady (name).isValid() ? 1 : 0;
    const double lookupMs = msSince (t);

    std::vector<double> warm;
    for (int i = 0; i < 5; ++i)
    {
        t = Clock::now();
        OpenEditor e (processor);
        warm.push_back (msSince (t));
    }
    std::sort (warm.begin(), warm.end());

    OpenEditor e (processor);
    std::vector<double> paints;
    for (int i = 0; i < repaints; ++i)
    {
        t = Clock::now();
        e.paint();
        paints.push_back (msSince (t));
    }
    std::sort (paints.begin(), paints.end());

    const double artMb = static_cast<double> (korvex::art::decodedBytes()) / 1048576.0;
    const double perEditorMb = 2200.0 * 1350.0 * 4.0 / 1048576.0; // the background resampled to the canvas
    std::printf ("editor open at 2200x1350 with every page's art, cold (first of the process): %.1f ms (goal <= 300): construction %.1f ms, first paint %.1f ms\n",
                 coldMs, constructMs, firstPaintMs);
    if (! busyPaints.empty())
        std::printf ("repaints while the other pages' art decodes: %zu, median %.2f ms, worst %.2f ms\n", busyPaints.size(),
                     busyPaints[busyPaints.size() / 2], busyPaints.back());
    std::printf ("every page's art (%d of %d images from revision/ and legacy/) decoded %.1f ms after the open began; looked up in %.3f ms\n",
                 decoded, names.size(), allArtMs, lookupMs);
    std::printf ("warm open with every page's art cached: median %.1f ms, worst %.1f ms (goal <= 300)\n", warm[warm.size() / 2], warm.back());
    std::printf ("full repaint at 2200x1350: median %.2f ms, worst %.2f ms over %d (goal <= 16)\n", paints[paints.size() / 2], paints.back(), repaints);
    std::printf ("image memory: %.1f MB of decoded art held by the process (identical files once), %.1f MB per open editor\n", artMb, perEditorMb);
    return 0;
}
