/*
 * Runs the processor, its input analyser and its MIDI learning inside a RealtimeScope, which
 * reports allocations, frees and locks made while it is open. Each test prepares buffers, messages
 * and targets first, opens the scope around the audio-side call, and closes it before checking
 * results or building failure text. A shared helper feeds noise, MIDI and parameter moves through
 * the processor for the tests that need a stretch of audio.
 */
#include <gtest/gtest.h>

#include "RealtimeGuard.h"

#include "processor/PluginProcessor.h"

#include <cmath>
#include <functional>
#include <thread>

using korvex::test::RealtimeScope;

namespace
{
const double rates[] { 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 };
const int maxBlocks[] { 1, 16, 64, 441, 512, 4096 };

// Any count other than 1 becomes stereo, so callers should pass only 1 or 2.
juce::AudioProcessor::BusesLayout layoutOf (int inputs, int outputs)
{
    auto set = [] (int n) { return n == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo(); };
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set (inputs));
    layout.outputBuses.add (set (outputs));
    return layout;
}

// Writes noise between -0.5 and 0.5 into the first numSamples of every channel; the rest of the
// buffer keeps its old content.
void fillNoise (juce::AudioBuffer<float>& buffer, juce::Random& random, int numSamples)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (ch, i, 0.5f * (random.nextFloat() * 2.0f - 1.0f));
}

// Host-like block lengths: the prepared maximum, odd shorter ones, and single samples.
int blockLength (int maxBlock, int index)
{
    // A maximum of 64 gives 64, 33, 1, 64, 21, 63 and then repeats. With a maximum of 1 the last
    // entry is 0, which the clamp below lifts to 1, so a block is never empty.
    const int pattern[] { maxBlock, maxBlock / 2 + 1, 1, maxBlock, juce::jmax (1, maxBlock / 3), maxBlock - 1 };
    return juce::jlimit (1, maxBlock, pattern[index % 6]);
}

// Processes about `seconds` of noise in host-like blocks, every call under the guard. MIDI events
// are placed in the buffer (outside the guard) before each call, and a parameter moves between calls.
void processUnderGuard (KorvexAudioProcessor& p, double rate, int maxBlock, double seconds, bool bypassed)
{
    // The host buffer carries input and output in the same channels, so a mono-in, stereo-out
    // layout still needs two.
    const int channels = juce::jmax (p.getTotalNumInputChannels(), p.getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer (channels, maxBlock);
    juce::MidiBuffer midi;
    midi.ensureSize (256);
    juce::Random random (42);
    auto* output = p.apvts.getParameter ("output");
    const auto note = juce::MidiMessage::noteOn (1, 60, 0.8f);
    const auto cc = juce::MidiMessage::controllerEvent (2, 7, 100);

    // Blocks are not cut to fit, so the run may overshoot. At 192 kHz, 0.05 s is 9600 samples;
    // with a maximum of 4096 the blocks 4096, 2049, 1 and 4096 make 10242.
    const auto total = static_cast<juce::int64> (rate * seconds);
    int index = 0;
    for (juce::int64 done = 0; done < total; ++index)
    {
        const int n = blockLength (maxBlock, index);
        fillNoise (buffer, random, n);
        // Gives the processor a buffer of exactly n samples over the same memory, without resizing
        // the large one.
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), channels, n);
        midi.addEvent (note, 0);
        // The last valid position in the block; for a single-sample block it coincides with the
        // note at 0.
        midi.addEvent (cc, n - 1);
        output->setValueNotifyingHost (random.nextFloat());

        RealtimeScope scope;
        if (bypassed)
            p.processBlockBypassed (view, midi);
        else
            p.processBlock (view, midi);
        // Closes the scope before the failure text below is built, because that streaming
        // allocates.
        const auto report = scope.finish();
        if (! report.clean())
        {
            // Stops at the first bad block so one fault does not repeat for the rest of the run.
            // The failure is not fatal, so the caller goes on to its next step.
            ADD_FAILURE() << (bypassed ? "processBlockBypassed" : "processBlock") << " at " << rate << " Hz, block " << n
                          << " of " << maxBlock << ": " << report.summary() << "\n" << report.details();
            return;
        }
        done += n;
    }
}
} // namespace

TEST (ProcessorRealtime, ProcessBlockAtEveryRateAndBlockSize)
{
    struct Layout { int inputs, outputs; };
    for (const auto layout : { Layout { 2, 2 }, Layout { 1, 2 }, Layout { 1, 1 } })
        for (const double rate : rates)
            for (const int maxBlock : maxBlocks)
            {
                SCOPED_TRACE (std::to_string (layout.inputs) + "->" + std::to_string (layout.outputs) + " at "
                              + std::to_string (rate) + " Hz, max block " + std::to_string (maxBlock));
                KorvexAudioProcessor p;
                ASSERT_TRUE (p.setBusesLayout (layoutOf (layout.inputs, layout.outputs)));
                // The layout is set before the rate and block size, so that prepareToPlay sees the
                // final channel counts.
                p.setRateAndBufferSizeDetails (rate, maxBlock);
                p.prepareToPlay (rate, maxBlock);
                // The blocks' note and controller are bound, so learned moves run inside the guarded calls.
                p.midiLearn.entry (p.midiLearn.indexOfId ("fx1On")).key = 0x103D | MidiLearnManager::toggleBit;
                p.midiLearn.entry (p.midiLearn.indexOfId ("pre")).key = 0x108;
                processUnderGuard (p, rate, maxBlock, 0.05, false);
                // Bypass follows on the same processor without a new prepare, so it starts from
                // the state the normal blocks left.
                processUnderGuard (p, rate, maxBlock, 0.01, true);
                p.releaseResources();
            }
}

TEST (ProcessorRealtime, InputLearningCompletesUnderTheGuard)
{
    KorvexAudioProcessor p;
    p.prepareToPlay (44100.0, 512);
    // Arming returns the word that identifies this request; the test passes only if the analyser
    // reports that same word as completed.
    const int word = InputLevelAnalyser::arm (p.inputAnalyser.requestWord);
    // 5.1 s at 44.1 kHz is 224910 samples, and the learning has to complete within them.
    processUnderGuard (p, 44100.0, 512, 5.1, false);
    EXPECT_EQ (p.inputAnalyser.completedGeneration.load(), word);
    EXPECT_TRUE (std::isfinite (p.inputAnalyser.suggestedGainDb.load()));
}

TEST (ProcessorRealtime, InputLevelAnalyserProcess)
{
    // One analyser serves all rates, so each pass also checks that prepare and a new request work
    // after a completed one.
    InputLevelAnalyser analyser;
    for (const double rate : rates)
    {
        analyser.prepare (rate);
        const int word = InputLevelAnalyser::arm (analyser.requestWord);
        std::vector<float> left (4096, 0.25f), right (4096, -0.5f);
        // Puts a non-finite sample into every full block, so the analyser has to complete despite
        // it.
        left[7] = std::numeric_limits<float>::quiet_NaN();
        const float* channels[] { left.data(), right.data() };
        // Enough 4096-sample blocks to cover the window with at least one to spare. The first loop
        // shortens every third call to one sample and may fall short; the second, with twice as
        // many full blocks, makes up for it.
        const auto needed = static_cast<int> (analyser.windowSamples / 4096 + 2);

        RealtimeScope scope ("InputLevelAnalyser::process");
        for (int i = 0; i < needed; ++i)
            analyser.process (channels, 2, (i % 3 == 2) ? 1 : 4096);
        scope.finish();
        for (int i = 0; i < needed * 2; ++i)
        {
            RealtimeScope again ("InputLevelAnalyser::process");
            analyser.process (channels, 2, 4096);
        }
        EXPECT_EQ (analyser.completedGeneration.load(), word) << rate;
        EXPECT_EQ (analyser.status.load(), 3) << rate;
    }
}

TEST (ProcessorRealtime, MidiLearnHandlesMessagesUnderTheGuard)
{
    KorvexAudioProcessor p;
    p.prepareToPlay (48000.0, 512);
    auto& learn = p.midiLearn;
    const int gateRow = learn.indexOfId ("gate");
    const int echoRow = learn.indexOfId ("fx1On");
    const int profileRow = learn.indexOfId ("ampProfile");
    // The rows index the entry table below, so an id that is not found must end the test here.
    ASSERT_GE (gateRow, 0);
    ASSERT_GE (echoRow, 0);
    ASSERT_GE (profileRow, 0);

    // A bound message moves the chain's value at once; the parameter follows on the message thread.
    struct Case
    {
        const char* what;
        std::function<void()> before;
        juce::MidiMessage message;
        std::function<bool()> effect;
    };
    auto value = [&p] (const char* id) { return p.chainValues.find (id)->load(); };
    // The order matters: the cases share one learn table, and a "learn" case creates the binding
    // that the cases after it use. Controller 20 on channel 1 is unbound in the first case and
    // drives the gate from the third on.
    std::vector<Case> cases;
    cases.push_back ({ "unbound controller", [] {}, juce::MidiMessage::controllerEvent (1, 20, 90), [] { return true; } });
    cases.push_back ({ "pitch wheel", [] {}, juce::MidiMessage::pitchWheel (1, 1000), [] { return true; } });
    // Learns from a message with value 90 but compares with the key of value 0, so the key must
    // not depend on the controller's value.
    cases.push_back ({ "learn a controller", [&] { learn.learnTarget = gateRow; }, juce::MidiMessage::controllerEvent (1, 20, 90),
                       [&] { return learn.entry (gateRow).key.load() == midiMessageKey (juce::MidiMessage::controllerEvent (1, 20, 0)); } });
    cases.push_back ({ "bound controller", [] {}, juce::MidiMessage::controllerEvent (1, 20, 0), [&] { return value ("gate") == -100.0f; } });
    cases.push_back ({ "learn a toggle note", [&] { learn.learnTarget = echoRow | MidiLearnManager::toggleBit; },
                       juce::MidiMessage::noteOn (3, 40, 1.0f), [&] { return learn.entry (echoRow).key.load() != 0; } });
    // Note off comes before note on, so the switch is seen going off and then on again.
    cases.push_back ({ "note off of a toggle", [] {}, juce::MidiMessage::noteOff (3, 40), [&] { return value ("fx1On") < 0.5f; } });
    cases.push_back ({ "toggle note", [] {}, juce::MidiMessage::noteOn (3, 40, 1.0f), [&] { return value ("fx1On") > 0.5f; } });
    cases.push_back ({ "learn the gain profile", [&] { learn.learnTarget = profileRow; }, juce::MidiMessage::controllerEvent (5, 1, 1),
                       [&] { return learn.entry (profileRow).key.load() != 0; } });
    // The controller's ends must hit the range's ends exactly: 127 gives 9 and, in the next case,
    // 0 gives 1.
    cases.push_back ({ "bound gain profile", [] {}, juce::MidiMessage::controllerEvent (5, 1, 127), [&] { return value ("ampProfile") == 9.0f; } });
    cases.push_back ({ "the profile again, before any hand-over", [] {}, juce::MidiMessage::controllerEvent (5, 1, 0),
                       [&] { return value ("ampProfile") == 1.0f; } });

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.before();
        RealtimeScope scope ("handleMidiMessage");
        learn.handleMidiMessage (c.message);
        const auto report = scope.finish();
        // Checked after the scope has closed, so the lookups in the effect are not counted against
        // the message handling.
        EXPECT_TRUE (c.effect());
        EXPECT_TRUE (report.clean()) << report.summary() << "\n" << report.details();
    }

    // The hand-over on the message thread: parameters and their tree then agree with the chain.
    EXPECT_TRUE (p.chainValues.hasPendingMoves());
    // Until this call only the chain's values have moved. Afterwards nothing may be pending, and
    // each raw parameter must equal its chain value exactly.
    p.chainValues.publishPendingMoves();
    EXPECT_FALSE (p.chainValues.hasPendingMoves());
    for (const char* id : { "gate", "fx1On", "ampProfile" })
        EXPECT_EQ (p.apvts.getRawParameterValue (id)->load(), value (id)) << id;
}

TEST (ProcessorRealtime, TunerAndHostAutomationUnderTheGuard)
{
    KorvexAudioProcessor p;
    p.prepareToPlay (44100.0, 256);

    // On an audio thread of its own, as hosts run it: the test's thread is the message thread.
    std::thread audio ([&p]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        juce::Random random (3);
        // A failed ASSERT here returns from the lambda only, so the thread still ends normally and
        // can be joined.
        ASSERT_FALSE (juce::MessageManager::existsAndIsCurrentThread());

        // The tuner path (pitch detection every 20 ms), opened and closed again.
        for (int b = 0; b < 100; ++b)
        {
            // The tuner is open for 60 blocks, 15360 samples or about 348 ms, which leaves room
            // for some 17 detections. The other 40 blocks run with it closed.
            p.tunerShown = b < 60;
            fillNoise (buffer, random, 256);
            RealtimeScope scope ("tuner");
            p.processBlock (buffer, midi);
            const auto report = scope.finish();
            ASSERT_TRUE (report.clean()) << "block " << b << ": " << report.summary() << "\n" << report.details();
        }

        // Host automation arrives on the audio thread. JUCE's parameter listeners take their locks there
        // (the host's own path, not ours); nothing may allocate, the model requests included.
        for (const char* id : { "output", "input", "gate", "ampProfile", "ampBank", "ampBoost", "stereo", "irChoice", "bypass" })
        {
            auto* parameter = p.apvts.getParameter (id);
            for (int k = 0; k < 4; ++k)
            {
                fillNoise (buffer, random, 256);
                // Opened before the parameter moves, so the listeners' work is measured together
                // with the block that picks up the change.
                RealtimeScope scope (id);
                parameter->setValueNotifyingHost (random.nextFloat());
                p.processBlock (buffer, midi);
                const auto report = scope.finish();
                // Checks allocations and frees rather than clean(), which would also count the
                // locks allowed here. A failure does not stop the loop, so every listed parameter
                // is tried.
                EXPECT_EQ (report.allocations + report.frees, 0) << id << ": " << report.summary() << "\n" << report.details();
            }
        }
    });
    // The thread uses the processor by reference, so it must finish before the processor is
    // destroyed.
    audio.join();
}
