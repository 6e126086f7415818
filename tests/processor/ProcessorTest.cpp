/*
 * Exercises a whole processor, and an editor attached to it, through the calls a host would make:
 * bus negotiation, prepare and process, tail length, state saving and editor lifetime. Many checks
 * read or write the processor's public atomics directly, because these flags and counters are how
 * the editor, the parameter callbacks and the audio side pass requests to each other. Several
 * tests depend on the order of their steps, since one step sets up the state that a later one must
 * clear.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "processor/PluginProcessor.h"
#include "ui/editor/PluginEditor.h"

namespace
{
// Takes a plain value and goes through the host notification path, so listeners run just as they
// would for automation. The ASSERT returns from this helper only, not from the calling test.
void set (KorvexAudioProcessor& p, const char* id, float plainValue)
{
    auto* parameter = p.apvts.getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}
} // namespace

TEST (Processor, FixedAnswers)
{
    KorvexAudioProcessor p;
    EXPECT_EQ (p.getName(), "Korvex");
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), "");
    // There is a single program, so selecting or renaming one must change nothing.
    p.setCurrentProgram (3);
    p.changeProgramName (0, "x");
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), "");
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (p.getMainBusNumInputChannels(), 2);
    EXPECT_EQ (p.getMainBusNumOutputChannels(), 2);
    for (auto* id : { "fxStereo", "fxEchoStereo", "fxChamberStereo" })
        EXPECT_TRUE (KorvexAudioProcessor::isOn (p.apvts.getRawParameterValue (id))) << id;
}

// Mono may feed mono or stereo, and stereo only stereo. Folding stereo down to mono, a disabled
// side and surround are all refused.
TEST (Processor, BusLayouts)
{
    using Set = juce::AudioChannelSet;
    struct Case { Set in, out; bool accepted; };
    const Case cases[] {
        { Set::mono(), Set::mono(), true },         { Set::mono(), Set::stereo(), true },
        { Set::stereo(), Set::stereo(), true },     { Set::stereo(), Set::mono(), false },
        { Set::disabled(), Set::stereo(), false },  { Set::stereo(), Set::disabled(), false },
        { Set::create5point1(), Set::stereo(), false }, { Set::stereo(), Set::create5point1(), false },
    };
    KorvexAudioProcessor p;
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (p.isBusesLayoutSupported (layout), c.accepted) << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

// JACK reports only connected ports: the standalone meets every count from none to two on each side
// while ports connect or are unplugged, and must take each without leaving its buses behind.
TEST (Processor, StandaloneTakesTheChannelsTheDeviceHasActive)
{
    // JUCE reads this setting while a processor is being constructed, so it has to be set before
    // and put back right after. Otherwise processors built by later tests would also believe they
    // run standalone.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    KorvexAudioProcessor p;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    ASSERT_EQ (p.wrapperType, juce::AudioProcessor::wrapperType_Standalone);
    for (int ins = 0; ins <= 2; ++ins)
        for (int outs = 0; outs <= 2; ++outs)
        {
            SCOPED_TRACE (juce::String (ins) + " in, " + juce::String (outs) + " out");
            p.setPlayConfigDetails (ins, outs, 48000.0, 256);
            EXPECT_EQ (p.getTotalNumInputChannels(), ins);
            EXPECT_EQ (p.getTotalNumOutputChannels(), outs);
            p.prepareToPlay (48000.0, 256);
            // At least one channel is allocated even for 0 in and 0 out. Channels without an input
            // stay silent thanks to the clear, so the test never feeds uninitialised samples.
            juce::AudioBuffer<float> buffer (juce::jmax (1, ins, outs), 256);
            buffer.clear();
            for (int ch = 0; ch < ins; ++ch)
                for (int i = 0; i < 256; ++i)
                    buffer.setSample (ch, i, 0.3f * std::sin (0.05f * (float) i));
            juce::MidiBuffer midi;
            // The buffer is not refilled, so the output of each block is the input of the next. A
            // bad sample from an early block is thereby carried on to the check after the last
            // one.
            for (int block = 0; block < 8; ++block)
                p.processBlock (buffer, midi);
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                for (int i = 0; i < 256; ++i)
                    ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
            // Pairs with prepareToPlay, so that the next channel count starts from a released
            // processor.
            p.releaseResources();
        }
}

// The expected tail is the fixed ring plus the echo's share plus the chamber's. An echo lasts its
// delay time times the number of repeats: 0.62 s at half feedback counts 11 times, giving 6.82 s,
// and once without feedback. With time and feedback both full, the total stops at 240 s. The
// chamber adds at least 12 s, or 20 s at full shimmer; a hall reaching 1.18 * 11 = 12.98 s exceeds
// that floor.
TEST (Processor, TailCoversWhatRingsOut)
{
    struct Setting { const char* id; float value; };
    struct Case { std::vector<Setting> settings; double tempo; double expected; };
    const double ring = 0.15; // what the cabinet and filters ring on their own
    // Synced times follow the tempo. At 120 a beat lasts 0.5 s, so 0.125 s is a quarter of a beat;
    // at 20 the same setting gives 0.75 s. With the time control full at 400, six beats of 0.15 s
    // make 0.9 s.
    const Case cases[] {
        { { { "fxbypass", 1 }, { "fx1On", 1 }, { "fx2On", 1 } }, 120, ring },
        { {}, 120, ring },
        { { { "fx1On", 1 }, { "fx1Time", 0.5f }, { "fx1Feedback", 0.5f } }, 120, ring + 0.62 * 11 },
        { { { "fx1On", 1 }, { "fx1Time", 0.5f }, { "fx1Feedback", 0 } }, 120, ring + 0.62 },
        { { { "fx1On", 1 }, { "fx1Time", 1 }, { "fx1Feedback", 1 } }, 120, 240 },
        { { { "fx1On", 1 }, { "fx1Time", 0.35f }, { "fx1Feedback", 0 }, { "fx1Sync", 1 } }, 120, ring + 0.125 },
        { { { "fx1On", 1 }, { "fx1Time", 0.35f }, { "fx1Feedback", 0 }, { "fx1Sync", 1 } }, 10, ring + 0.75 },   // tempo counts as 20
        { { { "fx1On", 1 }, { "fx1Time", 1 }, { "fx1Feedback", 0 }, { "fx1Sync", 1 } }, 1000, ring + 0.9 },    // tempo counts as 400
        { { { "fx1On", 1 }, { "fx1Mix", 0 } }, 120, ring },
        { { { "fx2On", 1 } }, 120, ring + 12 },
        { { { "fx2On", 1 }, { "fx2Shimmer", 1 } }, 120, ring + 20 },
        // a long hall with some shimmer outlasts the fixed floor
        { { { "fx2On", 1 }, { "fx2Type", 2 }, { "fx2Decay", 1 }, { "fx2Shimmer", 0.4f } }, 120, ring + 1.18 * 11 },
        // echo into chamber: the tails add up
        { { { "fx1On", 1 }, { "fx1Time", 0.5f }, { "fx1Feedback", 0.5f }, { "fx2On", 1 } }, 120, ring + 6.82 + 12 },
    };
    for (const auto& c : cases)
    {
        // A new processor for every case, so that settings from one row cannot leak into the next.
        KorvexAudioProcessor p;
        for (const auto& s : c.settings)
            set (p, s.id, s.value);
        // The tempo is written directly, as no host supplies one here. The clamp is applied by the
        // test, so the rows with 10 and 1000 reach the processor as 20 and 400.
        p.echoTempo = static_cast<float> (juce::jlimit (20.0, 400.0, c.tempo));
        EXPECT_NEAR (p.getTailLengthSeconds(), c.expected, 1e-3 * c.expected) << c.settings.size() << " settings, tempo " << c.tempo;
    }

    // A loaded user IR rings for its length while it is the chosen, enabled cabinet (effects or not).
    KorvexAudioProcessor p;
    // Sets the length without loading a file. It must not count yet, because "irChoice" still has
    // its default of 1 and the user IR is choice 4.
    p.customIrSeconds = 2.5;
    EXPECT_NEAR (p.getTailLengthSeconds(), ring, 1e-9);
    set (p, "irChoice", 4);
    EXPECT_NEAR (p.getTailLengthSeconds(), ring + 2.5, 1e-9);
    // Bypassing the effects removes only the echo and chamber tails; the cabinet's share stays
    // until "irenable" is off.
    set (p, "fxbypass", 1);
    EXPECT_NEAR (p.getTailLengthSeconds(), ring + 2.5, 1e-9);
    set (p, "irenable", 0);
    EXPECT_NEAR (p.getTailLengthSeconds(), ring, 1e-9);
}

// The reload flag follows the rounded profile, so small moves of the control cost nothing: 6.2 and
// 6.4 both round to 6, while 6.5 rounds up to 7.
TEST (Processor, ProfileChangesCountOnlyWhenTheRoundedValueMoves)
{
    KorvexAudioProcessor p;
    p.ampReloadPending = false;
    p.parameterChanged ("ampProfile", 6.2f);
    // Reads and clears in one step, so the next check sees only what the 6.4 change did.
    EXPECT_TRUE (p.ampReloadPending.exchange (false));
    p.parameterChanged ("ampProfile", 6.4f);
    EXPECT_FALSE (p.ampReloadPending.load());
    p.parameterChanged ("ampProfile", 6.5f);
    EXPECT_EQ (p.ampProfileIndex.load(), 7);
    p.parameterChanged ("ampBank", 0.0f);
    EXPECT_TRUE (p.ampReloadPending.load());
    p.parameterChanged ("stereo", 1.0f);
    EXPECT_TRUE (p.stereoCheckPending.load());
}

// The request word keeps flags in its two lowest bits and a generation count above them, so one
// generation is a step of 4. If arming gave 5, the first prepare must leave 8: flags cleared,
// count one higher. The second prepare moves on again to 12, although nothing was armed in
// between.
TEST (Processor, PrepareDisarmsInputLearningOneGenerationOn)
{
    KorvexAudioProcessor p;
    const int armed = InputLevelAnalyser::arm (p.inputAnalyser.requestWord);
    p.prepareToPlay (48000, 256);
    EXPECT_EQ (p.inputAnalyser.requestWord.load(), (armed & ~3) + 4);
    p.prepareToPlay (44100, 256);
    EXPECT_EQ (p.inputAnalyser.requestWord.load(), (armed & ~3) + 8);
}

// Steps through the editor's menu and popup results without showing any menu, checking the shared
// processor state after each one. The inner scope ends the editor's life while the processor lives
// on, so the last two checks can see what closing leaves behind.
TEST (Editor, ServicesTheProcessorReliesOn)
{
    KorvexAudioProcessor p;
    auto& learn = p.midiLearn;
    {
        std::unique_ptr<juce::AudioProcessorEditor> base (p.createEditorIfNeeded());
        auto* editor = dynamic_cast<KorvexAudioProcessorEditor*> (base.get());
        ASSERT_NE (editor, nullptr);

        editor->toggleTuner();
        EXPECT_TRUE (p.tunerShown.load());
        editor->showPage (2);
        EXPECT_FALSE (p.tunerShown.load());
        // Shows the tuner again on purpose, because the check after the scope needs something for
        // the closing editor to switch off.
        editor->toggleTuner();

        const int inputRow = learn.indexForParameter ("input");
        ASSERT_EQ (inputRow, 0);
        editor->onMidiMenuResult (inputRow, KorvexAudioProcessorEditor::learnToggle);
        // The learn target packs the row and the mode into one integer, with -1 for no learning in
        // progress.
        EXPECT_EQ (learn.learnTarget.load(), inputRow | MidiLearnManager::toggleBit);
        editor->onMidiMenuResult (inputRow, KorvexAudioProcessorEditor::cancelLearn);
        EXPECT_EQ (learn.learnTarget.load(), -1);
        // A row beyond the table must be ignored and must not become the target.
        editor->onMidiMenuResult (9999, KorvexAudioProcessorEditor::learnAbsolute);
        EXPECT_EQ (learn.learnTarget.load(), -1);

        learn.entries[3].key = 0x20C;
        // Learning is started on row 5 and then row 3 is cleared, to show that clearing an
        // assignment also ends learning on a different row.
        editor->onMidiMenuResult (5, KorvexAudioProcessorEditor::learnAbsolute);
        editor->onMidiMenuResult (3, KorvexAudioProcessorEditor::clearAssignment);
        EXPECT_EQ (learn.entries[3].key.load(), 0);
        EXPECT_EQ (learn.learnTarget.load(), -1);
        EXPECT_TRUE (learn.bindingsChanged.load());

        editor->onMidiOverviewResult (100 + learn.entryCount()); // no such row: nothing opens
        learn.learnTarget = 4;
        // Result 1 of the overview menu cancels learning, while results from 100 up stand for
        // rows.
        editor->onMidiOverviewResult (1);
        EXPECT_EQ (learn.learnTarget.load(), -1);

        const int armed = InputLevelAnalyser::arm (p.inputAnalyser.requestWord);
        editor->openInputLearnPopup();
        EXPECT_EQ (p.inputAnalyser.requestWord.load(), (armed & ~3) + 4);
        // Arms once more after the popup has disarmed the analyser, so that closing the editor has
        // a request to withdraw.
        InputLevelAnalyser::arm (p.inputAnalyser.requestWord);

        // Timers fire only while the message loop runs, so without this wait the flag below would
        // still be set.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (80);
        EXPECT_FALSE (learn.bindingsChanged.load()); // the editor's timer told the host

        // Must come before the editor is destroyed: the processor remembers its active editor, and
        // JUCE asserts in the editor's destructor if it is still registered.
        p.editorBeingDeleted (editor);
    }
    EXPECT_FALSE (p.tunerShown.load());
    EXPECT_EQ (p.inputAnalyser.requestWord.load() & 1, 0);
}

// Follows a preset name through its three homes: the processor, the saved session state and the
// preset file. Then it applies an incomplete preset to see what happens to parameters that it does
// not mention.
TEST (Editor, PresetFilesCarryTheirName)
{
    KorvexAudioProcessor p;
    std::unique_ptr<juce::AudioProcessorEditor> base (p.createEditorIfNeeded());
    auto* editor = dynamic_cast<KorvexAudioProcessorEditor*> (base.get());

    const juce::TemporaryFile file (".preset");
    set (p, "p1Drive", 0.9f);
    const auto generationBefore = p.getStateGeneration();
    ASSERT_TRUE (editor->writePresetFile (file.getFile(), "Crunchy"));
    EXPECT_EQ (p.getCurrentPresetName(), "Crunchy");
    // Writing a preset changes the current name, which is part of the saved state, so the
    // generation must move too.
    EXPECT_NE (p.getStateGeneration(), generationBefore);
    {
        juce::MemoryBlock chunk;
        p.getStateInformation (chunk);
        auto saved = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), static_cast<int> (chunk.getSize()));
        ASSERT_NE (saved, nullptr);
        EXPECT_EQ (saved->getStringAttribute ("korvexCurrentPresetName"), "Crunchy");
    }

    auto xml = juce::parseXML (file.getFile());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("korvexCurrentPresetName"), "Crunchy");

    // Both values are moved away from what the test expects after loading, so that the checks
    // cannot pass on leftovers.
    set (p, "p1Drive", 0.1f);
    set (p, "transposeon", 1.0f);
    auto preset = juce::ValueTree::fromXml (*xml);
    // Runs backwards because removing a child shifts the ones after it; going forwards would skip
    // the next entry.
    for (int i = preset.getNumChildren(); --i >= 0;)
        if (preset.getChild (i).getProperty ("id") == "transposeon" || preset.getChild (i).getProperty ("id") == "ampBoost")
            preset.removeChild (i, nullptr);
    // The name passed in wins over "Crunchy", which is still stored in the preset. "p1Drive"
    // returns to 0.9 from the file, and "transposeon" has to drop from 1 to its default of 0.
    editor->applyPresetState (preset, "Crunchy 2");
    EXPECT_NEAR (p.apvts.getRawParameterValue ("p1Drive")->load(), 0.9f, 1e-6f);
    EXPECT_FALSE (KorvexAudioProcessor::isOn (p.apvts.getRawParameterValue ("transposeon"))); // missing: default
    EXPECT_EQ (p.apvts.state.getProperty ("korvexCurrentPresetName").toString(), "Crunchy 2");
    EXPECT_EQ (p.getCurrentPresetName(), "Crunchy 2");

    p.editorBeingDeleted (editor);
}
