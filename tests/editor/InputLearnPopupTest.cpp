#include "processor/PluginProcessor.h"
#include "ui/controls/InputLearnPopup.h"
#include "ui/editor/PluginEditor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
struct GestureCount : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float) override { ++writes; }
    void parameterGestureChanged (int, bool starting) override { ++(starting ? begins : ends); }
    int begins = 0, ends = 0, writes = 0;
};

// A popup on a prepared processor, its timer and the audio driven by the test: each tick is 33 ms of
// the popup's clock and, when audio flows, 33 ms of samples through processBlock (the analyser counts
// its five seconds in samples).
struct LearnRig
{
    static constexpr double rate = 48000.0;
    static constexpr int tickSamples = 1584; // 33 ms

    LearnRig()
    {
        processor.prepareToPlay (rate, 512);
        popup = std::make_unique<InputLearnPopup> (processor, anchor);
        popup->stopTimer();
        popup->now = [this] { return clockMs; };
        processor.apvts.getParameter ("input")->addListener (&gestures);
    }
    ~LearnRig()
    {
        processor.apvts.getParameter ("input")->removeListener (&gestures);
        popup.reset();
        processor.releaseResources();
    }

    float input() const { return processor.apvts.getRawParameterValue ("input")->load(); }
    void setInput (float decibels)
    {
        auto* p = processor.apvts.getParameter ("input");
        p->setValueNotifyingHost (p->convertTo0to1 (decibels));
    }
    int word() const { return processor.inputAnalyser.requestWord.load(); }

    // A sine with its peak at `peakDbfs`, or silence; blocks of 512 and a last short one per tick.
    void tick (bool audio, float peakDbfs = -20.0f)
    {
        if (audio)
        {
            const double gain = std::pow (10.0, peakDbfs / 20.0);
            for (int done = 0; done < tickSamples;)
            {
                const int n = juce::jmin (512, tickSamples - done);
                juce::AudioBuffer<float> buffer (2, n);
                for (int i = 0; i < n; ++i)
                {
                    const auto v = static_cast<float> (gain * std::sin (phase));
                    phase += 2.0 * juce::MathConstants<double>::pi * 441.0 / rate;
                    buffer.setSample (0, i, v);
                    buffer.setSample (1, i, v);
                }
                juce::MidiBuffer midi;
                processor.processBlock (buffer, midi);
                done += n;
            }
        }
        clockMs += 33.0;
        popup->timerCallback();
    }
    // Ticks until the popup is no longer armed or `maxTicks` have run; the ticks run.
    int tickUntilDone (bool audio, int maxTicks)
    {
        int n = 0;
        while (popup->isArmed() && n < maxTicks)
        {
            tick (audio);
            ++n;
        }
        return n;
    }

    KorvexAudioProcessor processor;
    juce::Component anchor;
    std::unique_ptr<InputLearnPopup> popup;
    GestureCount gestures;
    double clockMs = 1000.0, phase = 0.0;
};
} // namespace

TEST (InputLearnPopup, FiveSecondsOfPlayingSetTheInputInOneGesture)
{
    LearnRig r;
    r.popup->startLearning();
    const int ticket = r.popup->currentTicket();
    EXPECT_EQ (r.word(), ticket);
    EXPECT_EQ (ticket & 3, 1);
    EXPECT_FALSE (r.popup->learnButtonControl().isEnabled());
    EXPECT_EQ (r.popup->closeButtonControl().getButtonText(), "CANCEL");

    r.tick (true);
    EXPECT_EQ (r.popup->messageText(), "Play hard... 5 seconds remaining");
    for (int i = 1; i < 76; ++i)
        r.tick (true);
    EXPECT_NEAR (r.popup->shownProgress(), 76.0f * 1584.0f / 240000.0f, 1e-4f);
    EXPECT_EQ (r.popup->messageText(), "Play hard... 3 seconds remaining");

    // 5 s are 151.5 ticks of samples: the result is read on the tick that completes them.
    const int more = r.tickUntilDone (true, 200);
    EXPECT_EQ (76 + more, 152);
    EXPECT_EQ (r.processor.inputAnalyser.status.load(), 0);
    EXPECT_EQ (r.popup->messageText(), "Input learned. Ready to play.");
    // Peak -20 dBFS, RMS -23 dBFS: the RMS target of -18 dBFS asks for +5 dB, the peak limit allows +18.
    EXPECT_NEAR (r.processor.inputAnalyser.suggestedGainDb.load(), 5.01f, 0.01f);
    EXPECT_NEAR (r.input(), r.processor.inputAnalyser.suggestedGainDb.load(), 0.006f);
    EXPECT_EQ (r.gestures.begins, 1);
    EXPECT_EQ (r.gestures.ends, 1);
    EXPECT_FLOAT_EQ (r.popup->shownProgress(), 1.0f);
    EXPECT_TRUE (r.popup->learnButtonControl().isEnabled());
    EXPECT_EQ (r.popup->learnButtonControl().getButtonText(), "LEARN AGAIN");
    EXPECT_EQ (r.popup->closeButtonControl().getButtonText(), "CLOSE");
    EXPECT_EQ (r.word(), (ticket & ~3) + 4); // its own ticket disarmed

    // Learning again arms the next generation; the old result is not taken for it.
    r.popup->startLearning();
    EXPECT_EQ (r.popup->currentTicket(), (ticket & ~3) + 9);
    r.tick (false);
    EXPECT_TRUE (r.popup->isArmed());
    EXPECT_EQ (r.gestures.begins, 1);
}

TEST (InputLearnPopup, NoAudioEndsAfterNineSeconds)
{
    LearnRig r;
    r.setInput (3.0f);
    r.popup->startLearning();
    const int ticket = r.popup->currentTicket();
    const int ticks = r.tickUntilDone (false, 400);
    // 9000 ms are passed on the 273rd tick (9009 ms), not on the 272nd (8976 ms).
    EXPECT_EQ (ticks, 273);
    EXPECT_EQ (r.popup->messageText(), "No audio arriving. Enable input monitoring and retry.");
    EXPECT_FLOAT_EQ (r.input(), 3.0f);
    EXPECT_EQ (r.gestures.begins, 0);
    EXPECT_EQ (r.word(), (ticket & ~3) + 4);
}

TEST (InputLearnPopup, OutcomesAndDisturbances)
{
    struct Case
    {
        const char* what;
        std::function<void (LearnRig&, int ticket)> during;
        const char* message; // null: still learning
    };
    auto publish = [] (LearnRig& r, int completed, int status)
    {
        auto& a = r.processor.inputAnalyser;
        a.status = status;
        a.suggestedGainDb = 12.0f;
        a.completedGeneration = completed;
    };
    auto progress = [] (LearnRig& r, int ticket, float p)
    {
        r.processor.inputAnalyser.progress = p;
        r.processor.inputAnalyser.progressGeneration = ticket;
    };
    const Case cases[] = {
        { "too quiet", [&] (LearnRig& r, int t) { publish (r, t, 1); }, "Signal too quiet. Check input routing and try again." },
        { "clipped", [&] (LearnRig& r, int t) { publish (r, t, 2); }, "Input clipped. Lower interface gain and try again." },
        { "non-finite", [&] (LearnRig& r, int t) { publish (r, t, 3); }, "Invalid input signal. Input unchanged." },
        { "unknown code", [&] (LearnRig& r, int t) { publish (r, t, 7); }, "Invalid input signal. Input unchanged." },
        { "an older request's result", [&] (LearnRig& r, int t) { publish (r, t - 4, 0); }, nullptr },
        { "prepared again", [] (LearnRig& r, int) { r.processor.prepareToPlay (44100.0, 256); }, "Learning cancelled. Input unchanged." },
        { "state restored", [] (LearnRig& r, int)
          {
              juce::MemoryBlock state;
              r.processor.getStateInformation (state);
              r.processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
          }, "Learning cancelled. Input unchanged." },
        { "input moved 0.02 dB", [] (LearnRig& r, int) { r.setInput (0.02f); }, "Input changed during learning. Please try again." },
        { "input moved 0.01 dB", [] (LearnRig& r, int) { r.setInput (0.01f); }, nullptr },
    };
    for (const auto& c : cases)
    {
        LearnRig r;
        r.popup->startLearning();
        const int ticket = r.popup->currentTicket();
        c.during (r, ticket);
        r.tick (false);
        if (c.message == nullptr)
        {
            EXPECT_TRUE (r.popup->isArmed()) << c.what;
            EXPECT_TRUE (r.popup->messageText().endsWith (" seconds remaining")) << c.what;
        }
        else
        {
            EXPECT_FALSE (r.popup->isArmed()) << c.what;
            EXPECT_EQ (r.popup->messageText(), c.message) << c.what;
        }
        EXPECT_EQ (r.gestures.begins, 0) << c.what;
        if (juce::String (c.what).startsWith ("input moved"))
            continue;
        EXPECT_FLOAT_EQ (r.input(), 0.0f) << c.what;
    }

    LearnRig r;
    r.popup->startLearning();
    progress (r, r.popup->currentTicket(), 0.81f);
    r.tick (false);
    EXPECT_EQ (r.popup->messageText(), "Play hard... 1 seconds remaining");
    progress (r, r.popup->currentTicket() - 4, 0.5f); // another request's progress counts as none
    r.tick (false);
    EXPECT_EQ (r.popup->messageText(), "Play hard... 5 seconds remaining");
}

TEST (InputLearnPopup, ClosingCancelsOnlyItsOwnRequest)
{
    {
        // Closed while learning: disarmed, and a result arriving later is never applied.
        LearnRig r;
        r.popup->startLearning();
        const int ticket = r.popup->currentTicket();
        r.popup->close();
        EXPECT_EQ (r.word(), (ticket & ~3) + 4);
        EXPECT_FALSE (r.popup->isArmed());
        r.processor.inputAnalyser.completedGeneration = ticket;
        r.processor.inputAnalyser.status = 0;
        r.tick (false);
        EXPECT_EQ (r.gestures.begins, 0);
    }
    {
        // Someone else's newer request survives the popup's deletion.
        LearnRig r;
        r.popup->startLearning();
        const int newer = InputLevelAnalyser::arm (r.processor.inputAnalyser.requestWord);
        r.popup.reset();
        EXPECT_EQ (r.word(), newer);
    }
    {
        // The anchor gone: the popup stops polling and leaves the word alone.
        KorvexAudioProcessor processor;
        auto anchor = std::make_unique<juce::Component>();
        InputLearnPopup popup (processor, *anchor);
        popup.startLearning();
        const int ticket = popup.currentTicket();
        anchor.reset();
        popup.timerCallback();
        EXPECT_FALSE (popup.isTimerRunning());
        popup.startLearning();
        EXPECT_EQ (processor.inputAnalyser.requestWord.load(), ticket);
        popup.finishLearning ("done");
        EXPECT_EQ (processor.inputAnalyser.requestWord.load(), ticket);
    }
}

TEST (InputLearnPopup, ProgressBarStaysInsideItsTrack)
{
    LearnRig r;
    r.popup->startLearning();
    r.processor.inputAnalyser.progress = 1.02f;
    r.processor.inputAnalyser.progressGeneration = r.popup->currentTicket();
    r.tick (false);
    EXPECT_FLOAT_EQ (r.popup->shownProgress(), 1.0f);
    juce::Image image (juce::Image::ARGB, 320, 156, true);
    {
        juce::Graphics g (image);
        r.popup->paint (g);
    }
    EXPECT_GT (image.getPixelAt (303, 97).getBrightness(), 0.7f); // the bar's last pixel
    EXPECT_EQ (image.getPixelAt (305, 97), juce::Colours::black);  // past the track: background
    EXPECT_GT (image.getPixelAt (16, 97).getBrightness(), 0.7f);
}

// The editor's LEARN button: one popup at a time in a call-out at the button; a replaced box's late
// dismissal closes nothing; the popup's close goes through the box; the editor takes it along.
TEST (InputLearnPopup, EditorOpensOneCallOutAtTheButton)
{
    KorvexAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> owned (processor.createEditorIfNeeded());
    auto* editor = dynamic_cast<KorvexAudioProcessorEditor*> (owned.get());
    ASSERT_NE (editor, nullptr);
    auto pump = [] { juce::MessageManager::getInstance()->runDispatchLoopUntil (60); };

    const int earlier = InputLevelAnalyser::arm (processor.inputAnalyser.requestWord);
    editor->inputLearnButton().triggerClick();
    pump();
    auto* first = editor->inputLearnPopup();
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (processor.inputAnalyser.requestWord.load(), (earlier & ~3) + 4); // a pending learn is cancelled
    auto* box = editor->inputLearnCallOutBox();
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getParentComponent(), editor);
    EXPECT_TRUE (box->getBounds().intersects (editor->inputLearnButton().getBounds().expanded (40)));
    EXPECT_EQ (&box->getLookAndFeel(), &editor->windowLook());
    EXPECT_EQ (first->getWidth(), 320);
    EXPECT_EQ (first->getHeight(), 156);

    editor->openInputLearnPopup();
    auto* second = editor->inputLearnPopup();
    pump();
    EXPECT_EQ (editor->inputLearnPopup(), second);
    ASSERT_NE (editor->inputLearnCallOutBox(), nullptr);

    second->startLearning();
    const int ticket = second->currentTicket();
    second->close();
    EXPECT_EQ (processor.inputAnalyser.requestWord.load(), (ticket & ~3) + 4);
    EXPECT_NE (editor->inputLearnPopup(), nullptr); // not inside its own handler
    pump();
    EXPECT_EQ (editor->inputLearnPopup(), nullptr);
    EXPECT_EQ (editor->inputLearnCallOutBox(), nullptr);

    editor->openInputLearnPopup();
    editor->inputLearnPopup()->startLearning();
    processor.editorBeingDeleted (editor);
    owned.reset();
    pump();
    EXPECT_EQ (processor.inputAnalyser.requestWord.load() & 1, 0);
}
