/*
 * Exercises the art cache, which decodes embedded images on background threads and hands them out
 * by path. Work is queued with prefetch or prefetchFirst, waitForPrefetch blocks until it is done,
 * isReady and imageIfReady answer at once, and image waits for the result. The cache is shared by
 * the tests in a process, so those that need undecoded art assert that first and use paths of
 * their own. The last test adds editors that open and close while decoding goes on.
 */
#include "processor/PluginProcessor.h"
#include "resources/EmbeddedResources.h"
#include "ui/editor/ArtImages.h"
#include "ui/editor/PluginEditor.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{
// Sizes are compared first, so the loops never read outside the second image.
bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

// Decodes straight from the archive bytes, bypassing the cache, to give an independent reference.
juce::Image decodedHere (const juce::String& path)
{
    const auto& bytes = getAssetArchiveEntry (path);
    return juce::ImageFileFormat::loadFrom (bytes.getData(), bytes.getSize());
}
} // namespace

// First of the file: the art it queues isn't decoded yet.
TEST (ArtImages, ArtQueuedFirstIsDecodedAheadOfWhatWasQueuedBefore)
{
    juce::StringArray pages;
    for (const auto& path : korvex::art::everyPageArt())
        if (path.startsWith ("revision/pages/"))
            pages.add (path);
    // Enough pages are needed for the count of less than half below to say something about order.
    ASSERT_GE (pages.size(), 10);
    const juce::String urgent = "legacy/settingsHover.png";
    // If this were already decoded, the wait below would end at once and prove nothing about
    // priority.
    ASSERT_FALSE (korvex::art::isReady (urgent));
    const auto generationBefore = korvex::art::generation();
    korvex::art::prefetch (pages);
    // The last page is now in both queues, which sets up the check for double decoding at the end.
    korvex::art::prefetchFirst ({ urgent, pages[pages.size() - 1] });

    const auto start = juce::Time::getMillisecondCounter();
    // Polls with a limit of 60 seconds, so a stalled decoder fails the test instead of hanging it.
    // The unsigned difference stays right when the millisecond counter wraps.
    while (! korvex::art::isReady (urgent) && juce::Time::getMillisecondCounter() - start < 60000)
        juce::Thread::sleep (1);
    ASSERT_TRUE (korvex::art::isReady (urgent));
    int pagesReady = 0;
    for (const auto& path : pages)
        pagesReady += korvex::art::isReady (path) ? 1 : 0;
    EXPECT_LT (pagesReady, pages.size() / 2) << "the pages' art waited behind it";
    ASSERT_TRUE (korvex::art::waitForPrefetch (60000));
    EXPECT_TRUE (korvex::art::imageIfReady (pages[pages.size() - 1]).isValid());
    // The generation rises by one per decode: with 10 pages the difference must be 11, the extra
    // one being the urgent image. A second decode of the last page would make it 12.
    EXPECT_EQ (korvex::art::generation() - generationBefore, static_cast<std::uint32_t> (pages.size() + 1)) << "each decoded once, in either queue";
}

TEST (ArtImages, BackgroundDecodesMatchADecodeOnTheSpotAndIdenticalFilesShareOneImage)
{
    const juce::StringArray paths { "legacy/leftHover.png", "legacy/Switch_on_led.png", "revision/microphones/anchors.png",
                                    "legacy/Knob01_129.png", "legacy/Knob04_129.png" };
    const auto generationBefore = korvex::art::generation();
    korvex::art::prefetch (paths);
    ASSERT_TRUE (korvex::art::waitForPrefetch (60000));
    EXPECT_GE (korvex::art::generation() - generationBefore, 1u);

    for (const auto& path : { "legacy/leftHover.png", "legacy/Switch_on_led.png" })
    {
        ASSERT_TRUE (korvex::art::isReady (path)) << path;
        const auto art = korvex::art::imageIfReady (path);
        ASSERT_TRUE (art.isValid()) << path;
        EXPECT_TRUE (samePixels (art, decodedHere (path))) << path;
        // The same pixel address shows that image returned the cached picture and not an equal
        // copy.
        EXPECT_EQ (korvex::art::image (path).getPixelData(), art.getPixelData()) << "decoded once: " << path;
    }
    // Not in the archive: looked up once, an invalid image, no waiting.
    EXPECT_TRUE (korvex::art::isReady ("revision/microphones/anchors.png"));
    EXPECT_FALSE (korvex::art::image ("revision/microphones/anchors.png").isValid());

    // The film strips are byte-identical files: one decode, one block of pixels, counted once.
    const auto one = korvex::art::image ("legacy/Knob01_129.png"), other = korvex::art::image ("legacy/Knob04_129.png");
    ASSERT_TRUE (one.isValid());
    EXPECT_EQ (one.getHeight(), 23994);
    EXPECT_EQ (one.getPixelData(), other.getPixelData());
    const auto held = korvex::art::decodedBytes();
    // This strip was not in the prefetch list, yet it must resolve to the pixels already held and
    // add no bytes to the total.
    EXPECT_EQ (korvex::art::image ("legacy/Knob02_129.png").getPixelData(), one.getPixelData());
    EXPECT_EQ (korvex::art::decodedBytes(), held);
}

TEST (ArtImages, AskingWithoutWaitingQueuesTheArtFirstAndAskingToWaitDecodesItOnce)
{
    const juce::String lazy = "revision/Reverb/base.png";
    ASSERT_FALSE (korvex::art::isReady (lazy));
    const auto seen = korvex::art::generation();
    // The call returns an invalid image straight away and queues the art as a side effect; nothing
    // else here asks for it before the wait.
    const auto first = korvex::art::imageIfReady (lazy);
    EXPECT_FALSE (first.isValid());
    ASSERT_TRUE (korvex::art::waitForPrefetch (60000));
    // A changed generation is how a caller can tell that new art has arrived.
    EXPECT_NE (korvex::art::generation(), seen);
    EXPECT_TRUE (korvex::art::imageIfReady (lazy).isValid());

    // Several threads and the background decoders after the same image: all get the one decode.
    const juce::String contested = "revision/Delay/base.png";
    korvex::art::prefetch ({ contested });
    // Sized before the threads start and not resized after, so the reference each thread holds
    // stays valid. Each thread writes its own element, and the joins come before the first read.
    std::vector<juce::Image> got (4);
    std::vector<std::thread> askers;
    for (auto& g : got)
        askers.emplace_back ([&g, contested] { g = korvex::art::image (contested); });
    for (auto& t : askers)
        t.join();
    ASSERT_TRUE (got[0].isValid());
    for (const auto& g : got)
        EXPECT_EQ (g.getPixelData(), got[0].getPixelData());
    EXPECT_TRUE (samePixels (got[0], decodedHere (contested)));
}

TEST (ArtImages, EditorsClosedWhileThePagesArtDecodesLeaveTheDecodersToFinish)
{
    // Declared ahead of the editors so that it is destroyed after them.
    KorvexAudioProcessor p;
    for (int i = 0; i < 3; ++i)
    {
        // Opened and closed at once: the background decoders hold nothing of the editor.
        std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        // The processor must forget the editor before it is deleted; otherwise the next
        // createEditorIfNeeded would hand back the old pointer.
        p.editorBeingDeleted (editor.get());
        editor.reset();
    }
    std::unique_ptr<juce::AudioProcessorEditor> base (p.createEditorIfNeeded());
    // base keeps ownership; this pointer just reaches the members of the concrete editor and is
    // dead once base is reset.
    auto* editor = dynamic_cast<KorvexAudioProcessorEditor*> (base.get());
    ASSERT_NE (editor, nullptr);
    editor->setSize (1100, 675);
    const auto snapshot = editor->createComponentSnapshot (editor->getLocalBounds());
    // The sampled pixel is the middle of the 1100 by 675 window.
    EXPECT_NE (snapshot.getPixelAt (550, 337), juce::Colour (0xff15161a)) << "the first page's art is there at the first paint";

    // Art asked for without waiting arrives later, and the editor's timer repaints for it.
    const auto art = korvex::art::everyPageArt();
    ASSERT_GT (art.size(), 200);
    EXPECT_EQ (art[0], "revision/pages/BG ALL.png");
    const juce::String later = art[art.size() - 1];
    const auto first = editor->artWhenReady (later);
    ASSERT_TRUE (korvex::art::waitForPrefetch (120000));
    // Either call may deliver the image, since the decoders could have reached it before the first
    // request.
    EXPECT_TRUE (editor->artWhenReady (later).isValid() || first.isValid());
    p.editorBeingDeleted (editor);
    base.reset();
    // Checked after the editor is gone, so the decoding can't have depended on it.
    for (const auto& path : art)
        EXPECT_TRUE (korvex::art::isReady (path)) << path;
}
