// Editor open and repaint times at 2200 x 1350 (scale 1), and the memory its images hold. Headless:
// the editor paints into a software image as a host's window would.
//   editor_bench [repaints]
// "Cold" is the first editor of the process (the art decoded on the way); "every page's art" decodes
// every image of the archive's revision/ and legacy/ folders, which the process then keeps; "warm" opens
// a further editor with all of it cached. Goals: open <= 300 ms, full repaint <= 16 ms.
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

juce::StringArray everyArtImage()
{
    juce::StringArray names;
    const juce::File root (juce::String (KORVEX_SOURCE_DIR) + "/resources/assets/main");
    for (const char* folder : { "revision", "legacy" })
        for (const auto& f : root.getChildFile (folder).findChildFiles (juce::File::findFiles, true, "*.png"))
            names.add (f.getRelativePathFrom (root).replaceCharacter ('\\', '/'));
    names.sort (false);
    return names;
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

    auto t = Clock::now();
    auto cold = std::make_unique<OpenEditor> (processor);
    const double coldMs = msSince (t);
    cold.reset();

    const auto names = everyArtImage();
    t = Clock::now();
    int decoded = 0;
    for (const auto& name : names)
        decoded += korvex::art::image (name).isValid() ? 1 : 0;
    const double artMs = msSince (t);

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
    std::printf ("editor open at 2200x1350, cold (first of the process): %.1f ms\n", coldMs);
    std::printf ("every page's art (%d of %d images from revision/ and legacy/): decoded in %.1f ms\n", decoded, names.size(), artMs);
    std::printf ("cold open with every page's art: %.1f ms (goal <= 300)\n", coldMs + artMs);
    std::printf ("warm open with every page's art cached: median %.1f ms, worst %.1f ms (goal <= 300)\n", warm[warm.size() / 2], warm.back());
    std::printf ("full repaint at 2200x1350: median %.2f ms, worst %.2f ms over %d (goal <= 16)\n", paints[paints.size() / 2], paints.back(), repaints);
    std::printf ("image memory: %.1f MB of decoded art held by the process, %.1f MB per open editor\n", artMb, perEditorMb);
    return 0;
}
