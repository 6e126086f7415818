/*
 * Opens the plug-in editor at several window sizes and checks where the design canvas lands, that
 * art is painted, and what closing leaves behind. The sizes run one after another on the same
 * editor, so each case also covers a resize from the one before. Opening and paint times are
 * printed for reading and never decide the result. A separate test checks how the preset folder is
 * derived from a Documents folder.
 */
#include "processor/PluginProcessor.h"
#include "ui/editor/ArtImages.h"
#include "ui/editor/PluginEditor.h"

#include <gtest/gtest.h>

#include <chrono>

TEST (EditorFrame, WindowSizesMapTheCanvasAndPaintTheArt)
{
    KorvexAudioProcessor p;
    const auto started = std::chrono::steady_clock::now();
    std::unique_ptr<juce::AudioProcessorEditor> base (p.createEditorIfNeeded());
    const auto opened = std::chrono::steady_clock::now();
    auto* editor = dynamic_cast<KorvexAudioProcessorEditor*> (base.get());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 1100);
    EXPECT_EQ (editor->getHeight(), 675);
    EXPECT_GT (editor->layout().size(), 0);

    struct Case { int w, h, offsetX; juce::Rectangle<int> gate; };
    // The canvas is 2200 x 1350, scaled by the smaller of the two ratios and centred. At 1920 x
    // 1080 the scale is min (0.873, 0.8) = 0.8, the canvas is 1760 wide, and (1920 - 1760) / 2 =
    // 80 is left on each side. The gate's x of 376 becomes 376 * 0.8 + 80 = 380.8, rounded to 381.
    const Case cases[] = {
        { 1100, 675, 0, { 188, 10, 73, 82 } },
        { 1300, 675, 100, { 288, 10, 73, 82 } },
        { 1920, 1080, 80, { 381, 15, 117, 130 } },
        { 2200, 1350, 0, { 376, 19, 146, 163 } },
    };
    for (const auto& c : cases)
    {
        editor->setSize (c.w, c.h);
        EXPECT_EQ (editor->canvas().offsetX, c.offsetX) << c.w;
        // A bare component outside the editor, so the bounds it ends up with come from
        // placeByExactName alone.
        juce::Component probe;
        editor->placeByExactName (&probe, "gate");
        EXPECT_EQ (probe.getBounds(), c.gate) << c.w;
        editor->placeByExactName (&probe, "not in the layout"); // stays where it was
        EXPECT_EQ (probe.getBounds(), c.gate) << c.w;

        // Two snapshots of the same size: the first may include work done once per size, the
        // second is an ordinary repaint.
        const auto firstStart = std::chrono::steady_clock::now();
        auto snapshot = editor->createComponentSnapshot (editor->getLocalBounds());
        const auto paintStart = std::chrono::steady_clock::now();
        snapshot = editor->createComponentSnapshot (editor->getLocalBounds());
        const auto paintEnd = std::chrono::steady_clock::now();
        // The background art covers the canvas: a pixel well inside it is not the bare fill.
        EXPECT_NE (snapshot.getPixelAt (c.w / 2, c.h / 2), juce::Colour (0xff15161a)) << c.w;
        std::printf ("[ measure ] %dx%d first paint %.1f ms, repaint %.1f ms\n", c.w, c.h,
                     std::chrono::duration<double, std::milli> (paintStart - firstStart).count(),
                     std::chrono::duration<double, std::milli> (paintEnd - paintStart).count());
    }
    std::printf ("[ measure ] editor open %.1f ms, decoded art %.1f MB\n",
                 std::chrono::duration<double, std::milli> (opened - started).count(),
                 static_cast<double> (korvex::art::decodedBytes()) / 1048576.0);

    // A host restore while the editor is open moves the generation its timer polls.
    const auto seen = p.getStateGeneration();
    juce::MemoryBlock chunk;
    // The processor gets its own state back, so the generation has to move even though no setting
    // differs.
    p.getStateInformation (chunk);
    p.setStateInformation (chunk.getData(), static_cast<int> (chunk.getSize()));
    EXPECT_NE (p.getStateGeneration(), seen);

    // Closing with a MIDI learn armed leaves none pending.
    p.midiLearn.learnTarget.store (3);
    p.tunerShown.store (true);
    // The processor is told first, while the pointer is still valid, and only then is the editor
    // destroyed.
    p.editorBeingDeleted (editor);
    base.reset();
    EXPECT_EQ (p.midiLearn.learnTarget.load(), -1);
    EXPECT_FALSE (p.tunerShown.load());
}

TEST (EditorFrame, PresetFolderFallsBackToTheApplicationDataFolder)
{
    // Never the shared temporary folder, where another user could read or plant presets.
    const auto temp = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Korvex").getChildFile ("Presets");
    const juce::TemporaryFile home;
    // TemporaryFile only picks a free path, so the directory has to be created before it can stand
    // in for a home.
    ASSERT_TRUE (home.getFile().createDirectory());
    struct Case { const char* what; juce::File documents; juce::File expected; };
    // What separates the cases is whether the folder can be used: an empty path and a Documents
    // folder directly under the root fall back, while one that does not exist yet is accepted when
    // its parent is a real home.
    const Case cases[] = {
        { "no Documents folder at all", juce::File(), temp },
        { "an empty HOME's /Documents", juce::File ("/Documents"), temp },
        { "an existing folder", home.getFile(), home.getFile().getChildFile ("Korvex").getChildFile ("Presets") },
        { "a Documents folder still to be made in a home", home.getFile().getChildFile ("Documents"),
          home.getFile().getChildFile ("Documents").getChildFile ("Korvex").getChildFile ("Presets") },
    };
    for (const auto& c : cases)
        EXPECT_EQ (KorvexAudioProcessorEditor::presetFolderFor (c.documents).getFullPathName(), c.expected.getFullPathName()) << c.what;
    home.getFile().deleteRecursively();
}
