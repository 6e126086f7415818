/*
 * Runs the amplifier stage on its own and inside the processor, and checks which models play, how
 * they are weighted and how one set replaces another. A parameter change marks a reload, the
 * message-thread step builds and publishes a window of three neighbouring profiles, and the next
 * audio block adopts it, at once or behind a fade. The runBlock helpers play the audio side, so a
 * processor test has to call handleAsyncUpdate or timerCallback between the change and the block.
 * Replaced windows are held until the audio side has noted a newer generation.
 */
#include <gtest/gtest.h>

#include "processor/PluginProcessor.h"
#include "tests/common/ProcessorTestHelpers.h"
#include "tests/common/TestModels.h"
#include "tests/common/AmpStageFixture.h"

#include "nam/dsp.h"

#include <cmath>
#include <limits>
#include <random>
#include <thread>

namespace
{
std::vector<float> runBlock (AmpStage& stage, const AmpModelWindowPtr& published, float profile, int n, const std::vector<float>& in)
{
    std::vector<float> out (static_cast<size_t> (n));
    // Adopting comes first because it can replace stage.current, and the weights below belong to
    // that window's slots. A window has to be current from here on, since the next lines
    // dereference it.
    stage.adopt (published, profile, false);
    const auto weights = computeSlotWeights (*stage.current, profile);
    // The stage gets the last block's weights together with this block's. The new ones are stored
    // only after the call, as the starting point for the next block.
    stage.process (in.data(), out.data(), 0, stage.slotWeights, weights, n, stage.current->bank, stage.current->boost);
    stage.slotWeights = weights;
    juce::AudioBuffer<float> view (1, n);
    view.copyFrom (0, 0, out.data(), n);
    stage.fade (view, 1, n, profile);
    std::copy (view.getReadPointer (0), view.getReadPointer (0) + n, out.begin());
    return out;
}

// One block of the processor's amplifier stage, the way its sub-block runs it.
std::vector<float> runBlock (KorvexAudioProcessor& p, float profile, int n, const std::vector<float>& in)
{
    auto out = runBlock (p.ampStage, p.windowHandOver.take(), profile, n, in);
    // Records the generation the audio side has reached; without it timerCallback would have to
    // keep the retired windows.
    p.noteAudioGeneration();
    return out;
}
} // namespace

TEST (AmpModelWindow, PureHelpers)
{
    struct ProfileCase { float x; int index; };
    // Values round to the nearest profile with halves going up (1.5 gives 2), then stay within 1
    // to 9. NAN cannot be rounded or compared, so it has its own result, profile 1.
    for (auto c : { ProfileCase { 1.49f, 1 }, { 1.5f, 2 }, { 8.5f, 9 }, { -3.0f, 1 }, { 42.0f, 9 }, { NAN, 1 } })
        EXPECT_EQ (profileIndexForValue (c.x), c.index) << c.x;

    // A window is the profile with a neighbour on each side. At the ends it shifts inwards to keep
    // three valid profiles, so 1 shares its window with 2, and 9 sits in the last slot.
    EXPECT_EQ (ampWindowForProfile (1), (std::array<int, 3> { 1, 2, 3 }));
    EXPECT_EQ (ampWindowForProfile (2), (std::array<int, 3> { 1, 2, 3 }));
    EXPECT_EQ (ampWindowForProfile (5), (std::array<int, 3> { 4, 5, 6 }));
    EXPECT_EQ (ampWindowForProfile (9), (std::array<int, 3> { 7, 8, 9 }));

    struct WeightCase { int centre; float x; std::array<float, 3> w; };
    // The two profiles around the value share the weight linearly: 5.25 in the window 4, 5, 6
    // gives 0.75 to profile 5 and 0.25 to profile 6. The value 4.6 appears with centres 4 and 5
    // because both windows must give profiles 4 and 5 the same 0.4 and 0.6. A value below the
    // window, or NAN, puts everything on the first slot.
    const WeightCase weights[] {
        { 5, 5.25f, { 0, 0.75f, 0.25f } }, { 9, 9.0f, { 0, 0, 1 } }, { 1, 1.0f, { 1, 0, 0 } },
        { 4, 4.6f, { 0, 0.4f, 0.6f } }, { 5, 4.6f, { 0.4f, 0.6f, 0 } }, { 5, 2.0f, { 1, 0, 0 } }, { 5, NAN, { 1, 0, 0 } },
    };
    for (const auto& c : weights)
    {
        AmpModelWindow w;
        const auto profiles = ampWindowForProfile (c.centre);
        for (size_t i = 0; i < 3; ++i)
            w.slots[i].profile = profiles[i];
        const auto got = computeSlotWeights (w, c.x);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_NEAR (got[i], c.w[i], 1e-6f) << c.centre << " @ " << c.x;
    }

    // The first flag puts a b before amp, the second one after it, and the profile is padded to
    // two digits.
    EXPECT_EQ (ampModelFileName (1, false, false), "amp01.nam");
    EXPECT_EQ (ampModelFileName (9, true, false), "bamp09.nam");
    EXPECT_EQ (ampModelFileName (5, false, true), "ampb05.nam");
    EXPECT_EQ (ampModelFileName (3, true, true), "bampb03.nam");
}

TEST (NeuralModelLoading, ContainersAndBuilds)
{
    // The rate serves as a label here: it shows which submodel was picked, without building a
    // model.
    const auto inner = [] (double rate) { return nlohmann::json { { "architecture", "Linear" }, { "sample_rate", rate } }; };
    nlohmann::json container {
        { "architecture", "SlimmableContainer" }, { "sample_rate", 44100 }, { "metadata", { { "loudness", -3 } } },
        { "config", { { "submodels", nlohmann::json::array ({
            { { "max_value", 1.0 }, { "model", inner (1) } },
            { { "max_value", 0.5 }, { "model", inner (2) } },
            { { "max_value", 0.5 }, { "model", inner (3) } },
            { { "max_value", 0.1 }, { "model", "not an object" } },
            { { "max_value", "0.05" }, { "model", inner (5) } } }) } } } };
    // The smallest usable max_value wins, and of two equal ones the first. The 0.1 entry drops out
    // because its model is not an object and "0.05" because it is a string, which leaves the two
    // 0.5 entries and picks the one labelled 2. The container's metadata moves to the chosen
    // model.
    const auto chosen = unwrapSlimmableContainer (container);
    EXPECT_EQ (chosen["sample_rate"], 2);
    EXPECT_EQ (chosen["metadata"]["loudness"], -3);

    auto noRate = container;
    noRate["config"]["submodels"][1]["model"].erase ("sample_rate");
    // A submodel's own rate takes precedence, as above; the container's 44100 fills in only when
    // the submodel has none.
    EXPECT_EQ (unwrapSlimmableContainer (noRate)["sample_rate"], 44100);

    auto nothingQualifies = container;
    // This entry has a limit but no model, so there is nothing to unwrap and the container comes
    // back unchanged.
    nothingQualifies["config"]["submodels"] = nlohmann::json::array ({ { { "max_value", 1 } } });
    EXPECT_EQ (unwrapSlimmableContainer (nothingQualifies), nothingQualifies);
    EXPECT_EQ (unwrapSlimmableContainer (inner (7)), inner (7));
    EXPECT_EQ (architectureOf (nlohmann::json::array()), "");

    // Embedded names must match exactly, including the .nam ending and the two-digit profile
    // number.
    EXPECT_EQ (openEmbeddedModel ("amp05.json"), nullptr);
    EXPECT_EQ (openEmbeddedModel ("amp5.nam"), nullptr);

    const auto file = nlohmann::json::parse (juce::File (KORVEX_CONFORMANCE_DIR "/nam/a2-3ch.nam").loadFileAsString().toStdString());
    // The buffer is sized for more than the host block here: 512 * 48000 / 44100 is 557.3, rounded
    // up to 558. At 96 kHz the same sum gives 32, but the size does not drop below the block of
    // 64.
    EXPECT_EQ (buildSlimmableModel (file, 44100, 512)->GetMaxBufferSize(), 558);
    EXPECT_EQ (buildSlimmableModel (file, 96000, 64)->GetMaxBufferSize(), 64);
    EXPECT_FALSE (buildSlimmableModel (file, 0, 512)->GetPrewarmOnReset());

    ConformanceModels models;
    NeuralModel mono, stereo;
    EXPECT_TRUE (loadModelPair ("amp03.nam", 48000, 128, mono, stereo, true));
    ASSERT_NE (mono, nullptr);
    ASSERT_NE (stereo, nullptr);
    EXPECT_NE (mono, stereo);
    // The variable mono still holds the model from the successful load, so this also shows that a
    // failed load clears it instead of leaving an old model behind.
    EXPECT_FALSE (loadModelPair ("missing.nam", 48000, 128, mono, stereo, true));
    EXPECT_EQ (mono, nullptr);
}

TEST (NeuralModelLoading, BrokenFilesAreLoggedAndNeverThrow)
{
    struct Capture : juce::Logger
    {
        juce::StringArray lines;
        void logMessage (const juce::String& m) override { lines.add (m); }
    } log;
    // The logger is a local object that JUCE does not own, so it has to be unset again before this
    // test returns.
    juce::Logger::setCurrentLogger (&log);
    // Three stages of failure: text that does not parse, valid JSON whose model cannot be built,
    // and valid JSON that is not an object.
    const char* broken[] { "{ not json", "{\"version\":\"0.7.0\",\"architecture\":\"WaveNet\",\"config\":{},\"weights\":[]}", "[1,2,3]" };
    for (const char* text : broken)
    {
        // The stream does not copy the text. That works because the string literals outlive every
        // stream made from them.
        setModelFileSource ([text] (const juce::String&) { return std::make_unique<juce::MemoryInputStream> (text, strlen (text), false); });
        NeuralModel mono, stereo;
        EXPECT_FALSE (loadModelPair ("amp01.nam", 48000, 128, mono, stereo, true));
        EXPECT_EQ (loadStereoModel ("amp01.nam", 48000, 128), nullptr);
    }
    setModelFileSource ({});
    juce::Logger::setCurrentLogger (nullptr);
    // Three texts, each tried by both loaders, make six messages: one per failed load.
    ASSERT_EQ (log.lines.size(), 6);
    EXPECT_TRUE (log.lines[0].startsWith ("Korvex NAM load failed for amp01.nam: "));
}

// Without a processor: a window takes the models another window of its variant holds, loads the rest,
// adds second instances where they are wanted, and is nothing when a file doesn't load.
TEST (AmpModelWindow, BuiltFromTheFilesReusingWhatAnotherHolds)
{
    ConformanceModels models;
    int pairs = 0, seconds = 0;
    // The counters show reuse directly: a model taken from another window does not raise them.
    const LoadModelPair pair = [&] (const juce::String& name, NeuralModel& mono, NeuralModel& stereo, bool both) {
        ++pairs;
        return loadModelPair (name, 48000, 128, mono, stereo, both);
    };
    const LoadStereoModel second = [&] (const juce::String& name) {
        ++seconds;
        return loadStereoModel (name, 48000, 128);
    };

    const auto four = buildAmpWindow (4, false, false, false, {}, pair, second);
    ASSERT_NE (four, nullptr);
    EXPECT_EQ (pairs, 3);
    // Window 4 holds profiles 3, 4, 5 and window 5 needs 4, 5, 6, so only profile 6 is loaded and
    // the count goes from 3 to 4.
    const auto five = buildAmpWindow (5, false, false, false, four, pair, second);
    ASSERT_NE (five, nullptr);
    EXPECT_EQ (pairs, 4);
    EXPECT_EQ (five->slots[0].mono, four->slots[1].mono); // profile 4
    EXPECT_EQ (five->slots[1].mono, four->slots[2].mono); // profile 5

    // The first instances all come from the previous window, so the pair count stays at 4. Only
    // the second instances are loaded, one for each of the three slots.
    const auto wide = buildAmpWindow (5, false, false, true, five, pair, second);
    ASSERT_NE (wide, nullptr);
    EXPECT_EQ (pairs, 4);
    EXPECT_EQ (seconds, 3);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ (wide->slots[i].mono, five->slots[i].mono);
        EXPECT_NE (wide->slots[i].stereo, nullptr);
    }

    // Profiles alone do not decide reuse: the other bank has different models for the same
    // profiles, so all three are loaded and the count goes from 4 to 7.
    const auto otherBank = buildAmpWindow (5, true, false, false, five, pair, second);
    ASSERT_NE (otherBank, nullptr);
    EXPECT_EQ (pairs, 7);
    EXPECT_TRUE (otherBank->bank);

    const LoadModelPair failing = [] (const juce::String&, NeuralModel&, NeuralModel&, bool) { return false; };
    EXPECT_EQ (buildAmpWindow (5, false, false, false, {}, failing, second), nullptr);
}

TEST (AmpModelWindow, ProfileMovesReuseModelsAndSwitchWithoutAFade)
{
    ConformanceModels models;
    KorvexAudioProcessor p;
    setParam (p, "ampProfile", 4.4f);
    p.prepareToPlay (48000, 128);
    ASSERT_NE (p.currentAmpWindow, nullptr);
    EXPECT_EQ (p.currentAmpWindow->centreProfile, 4);
    EXPECT_EQ (p.getLatencySamples(), 0);
    const auto first = p.currentAmpWindow;

    std::vector<float> in (128, 0.1f);
    runBlock (p, 4.4f, 128, in);

    setParam (p, "ampProfile", 4.6f);   // rounded 4 -> 5
    EXPECT_TRUE (p.ampReloadPending.load());
    // Called directly, in place of the message loop, so the new window is published before the
    // next block runs.
    p.handleAsyncUpdate();
    const auto next = p.publishedAmpWindow.load();
    ASSERT_NE (next, first);
    EXPECT_EQ (next->centreProfile, 5);
    EXPECT_EQ (next->slots[0].mono, first->slots[1].mono);   // profile 4
    EXPECT_EQ (next->slots[1].mono, first->slots[2].mono);   // profile 5

    // At 4.6 the old window 3, 4, 5 has the weights 0, 0.4, 0.6 and the new window 4, 5, 6 has
    // 0.4, 0.6, 0. The same two model instances keep playing at the same levels, which is why no
    // fade is needed.
    p.slotWeights = computeSlotWeights (*first, 4.6f);
    runBlock (p, 4.6f, 128, in);
    EXPECT_EQ (p.currentAmpWindow, next);
    EXPECT_EQ (p.modelFadeState, 0);
    EXPECT_NEAR (p.slotWeights[0], 0.4f, 1e-6f);

    // The replaced window goes once the audio thread has noted the newer generation.
    EXPECT_EQ (p.retiredAmpWindows.size(), 1u);
    p.timerCallback();
    EXPECT_TRUE (p.retiredAmpWindows.empty());

    setParam (p, "ampProfile", 4.9f);   // same rounded profile: nothing to build
    EXPECT_FALSE (p.ampReloadPending.load());
    p.releaseResources();
}

TEST (AmpModelWindow, BankAndBoostChangesPlayTheirModels)
{
    DistinctModels models;
    KorvexAudioProcessor p;
    p.prepareToPlay (48000, 128);
    // A tone that repeats every block, so a settled model gives the same block each time.
    std::vector<float> in (128);
    // Exactly three cycles fit into the 128 samples, so the tone runs on without a step from one
    // block to the next.
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = 0.1f * std::sin (2.0f * 3.14159265f * 3.0f * static_cast<float> (i) / 128.0f);
    auto rms = [] (const std::vector<float>& x) { double e = 0; for (float v : x) e += v * v; return std::sqrt (e / x.size()); };
    for (int b = 0; b < 60; ++b)
        runBlock (p, 6.0f, 128, in);
    const double before = rms (runBlock (p, 6.0f, 128, in));

    setParam (p, "ampBank", 1.0f);
    p.handleAsyncUpdate();
    const auto bankWindow = p.publishedAmpWindow.load();
    ASSERT_TRUE (bankWindow->bank);

    runBlock (p, 6.0f, 128, in);
    EXPECT_EQ (p.pendingAmpWindow, bankWindow); // handed to the stage, behind its fade

    // A second change during the fade-out ends on the newer window (the stage's tests follow the fade).
    setParam (p, "ampBoost", 1.0f);
    p.handleAsyncUpdate();
    const auto boostWindow = p.publishedAmpWindow.load();
    ASSERT_TRUE (boostWindow->bank && boostWindow->boost);
    // Twenty blocks are 2560 samples, enough for the rest of the fade-out and the whole fade-in.
    for (int b = 0; b < 20; ++b)
        runBlock (p, 6.0f, 128, in);
    EXPECT_EQ (p.currentAmpWindow, boostWindow);
    // What plays now is the boosted bank-2 model of profile 6, not the first bank's.
    for (int b = 0; b < 60; ++b)
        runBlock (p, 6.0f, 128, in);
    EXPECT_NEAR (rms (runBlock (p, 6.0f, 128, in)) / before, DistinctModels::gainFor ("bampb06.nam") / DistinctModels::gainFor ("amp06.nam"), 1e-3);

    p.timerCallback();
    EXPECT_TRUE (p.retiredAmpWindows.empty());
}

TEST (AmpStage, AnotherSetFadesOutThenInOrSwitchesAtOnceWhileNotHeard)
{
    ConformanceModels models;
    OwnedAmpStage a;
    a.stage.prepare (48000, 128);
    // 576 samples are 12 ms at 48 kHz, for each direction of the fade.
    EXPECT_EQ (a.fadeLength, 576);
    const auto first = loadTestWindow (5, false, false, false, 48000, 128, 1);
    const auto bank = loadTestWindow (5, true, false, false, 48000, 128, 2);
    ASSERT_NE (first, nullptr);
    ASSERT_NE (bank, nullptr);
    a.stage.adopt (first, 5.0f, false); // nothing plays yet: installed at once
    EXPECT_EQ (a.current, first);
    EXPECT_EQ (a.fadeState, 0);
    // The level gain belongs to the set that plays, so it is checked here for the first set and
    // again after the fade for the other bank.
    EXPECT_FLOAT_EQ (a.levelGain, juce::Decibels::decibelsToGain (modelLevelDb (false, false, 5.0f) - 2.3f));

    a.stage.adopt (bank, 5.0f, false);
    a.stage.adopt (bank, 5.0f, false); // the same generation again changes nothing
    EXPECT_EQ (a.fadeState, 1);
    EXPECT_EQ (a.pending, bank);
    EXPECT_EQ (a.fadeRemaining, 576);
    juce::AudioBuffer<float> view (1, 128);
    int blocks = 0;
    float lowest = 1.0f;
    while (a.fadeState != 0 && blocks++ < 20)
    {
        view.clear();
        // The fade works in place, so the view is refilled with ones for each block and every
        // sample then reads as the gain applied to it.
        for (int i = 0; i < 128; ++i)
            view.setSample (0, i, 1.0f);
        a.stage.fade (view, 1, 128, 5.0f);
        lowest = std::min (lowest, view.getSample (0, 127));
    }
    // Each direction lasts 4.5 blocks. The fade-out ends in the middle of the fifth block, whose
    // remainder stays silent because it still comes from the old set; the fade-in starts with the
    // sixth, so 5 + 5 blocks are needed instead of 9.
    EXPECT_EQ (blocks, 10); // 576 samples out, 576 back in
    EXPECT_EQ (lowest, 0.0f);
    EXPECT_EQ (a.current, bank);
    EXPECT_EQ (a.pending, nullptr);
    EXPECT_FLOAT_EQ (a.fadeGain, 1.0f);
    EXPECT_FLOAT_EQ (a.levelGain, juce::Decibels::decibelsToGain (modelLevelDb (true, false, 5.0f) - 2.3f));

    // While nothing is heard (bypass, tuner) a new set switches at once.
    const auto boost = loadTestWindow (5, true, true, false, 48000, 128, 3);
    // The last argument says that the output is not heard, so the switch needs no fade to hide it.
    a.stage.adopt (boost, 5.0f, true);
    EXPECT_EQ (a.current, boost);
    EXPECT_EQ (a.fadeState, 0);
    EXPECT_EQ (a.pending, nullptr);
}

TEST (AmpModelWindow, StereoLayoutLoadsSecondInstances)
{
    ConformanceModels models;
    KorvexAudioProcessor p;
    p.prepareToPlay (44100, 128);
    ASSERT_TRUE (p.isStereoLayout());
    for (const auto& slot : p.currentAmpWindow->slots)
    {
        ASSERT_NE (slot.stereo, nullptr);
        EXPECT_NE (slot.stereo, slot.mono);
    }
    EXPECT_EQ (p.getLatencySamples(), 35);

    // A mono layout never loads second instances.
    KorvexAudioProcessor mono;
    mono.setPlayConfigDetails (1, 1, 48000, 128);
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::mono());
    layout.outputBuses.add (juce::AudioChannelSet::mono());
    // The layout has to be set before prepareToPlay, because the windows built there depend on it.
    ASSERT_TRUE (mono.setBusesLayout (layout));
    mono.prepareToPlay (48000, 128);
    EXPECT_FALSE (mono.isStereoLayout());
    for (const auto& slot : mono.currentAmpWindow->slots)
        EXPECT_EQ (slot.stereo, nullptr);
}

TEST (AmpStage, ASetArrivingDuringTheFadeOutReplacesThePendingOneAndKeepsFading)
{
    ConformanceModels models;
    OwnedAmpStage a;
    a.stage.prepare (48000, 128);
    const auto first = loadTestWindow (5, false, false, false, 48000, 128, 1);
    const auto bank = loadTestWindow (5, true, false, false, 48000, 128, 2);
    const auto boost = loadTestWindow (5, true, true, false, 48000, 128, 3);
    ASSERT_TRUE (first != nullptr && bank != nullptr && boost != nullptr);
    a.stage.adopt (first, 5.0f, false);
    juce::AudioBuffer<float> view (1, 128);
    const auto block = [&]
    {
        for (int i = 0; i < 128; ++i)
            view.setSample (0, i, 1.0f);
        a.stage.fade (view, 1, 128, 5.0f);
    };

    a.stage.adopt (bank, 5.0f, false);
    block();
    EXPECT_EQ (a.fadeState, 1);
    EXPECT_EQ (a.pending, bank);
    const int remaining = a.fadeRemaining;

    a.stage.adopt (boost, 5.0f, false);
    block();
    EXPECT_EQ (a.fadeState, 1);
    EXPECT_EQ (a.pending, boost);
    // The first block took the count from 576 to 448 and this one takes it to 320. A fade
    // restarted by the new set would be back at 448.
    EXPECT_EQ (a.fadeRemaining, remaining - 128);
    EXPECT_EQ (a.current, first);

    int blocks = 0;
    while (a.fadeState != 0 && blocks++ < 20)
        block();
    EXPECT_EQ (a.current, boost);
    EXPECT_EQ (a.pending, nullptr);
    EXPECT_FLOAT_EQ (a.fadeGain, 1.0f);
}

TEST (AmpStage, StereoSyncGivesTheRightSideTheLeftsState)
{
    ConformanceModels models;
    OwnedAmpStage a;
    a.stage.prepare (44100, 128);
    a.stage.install (loadTestWindow (6, false, false, true, 44100, 128, 1), 6.0f);
    ASSERT_NE (a.current, nullptr);

    std::mt19937 random (1);
    std::normal_distribution<float> noise (0.0f, 0.1f);
    std::vector<float> in (128), left (128), right (128);
    const auto w = computeSlotWeights (*a.current, 6.0f);
    // Only side 0 is fed, so its model builds up a history that side 1 lacks. Without the sync the
    // two sides would start the comparison from different states.
    for (int b = 0; b < 30; ++b)
    {
        for (auto& v : in) v = noise (random);
        a.stage.process (in.data(), left.data(), 0, w, w, 128, false, false);
    }
    ASSERT_TRUE (a.stage.syncStereo (*a.current));
    for (int b = 0; b < 10; ++b)
    {
        for (auto& v : in) v = noise (random);
        a.stage.process (in.data(), left.data(), 0, w, w, 128, false, false);
        a.stage.process (in.data(), right.data(), 1, w, w, 128, false, false);
        // Exact equality is fair here: the same input, weights and state go through the same
        // arithmetic on both sides.
        ASSERT_EQ (left, right);
    }
}

TEST (AmpStage, AlignmentDelaysTheLateProfiles)
{
    DistinctModels models;
    OwnedAmpStage p;
    p.stage.prepare (48000, 64);
    p.stage.install (loadTestWindow (2, true, true, false, 48000, 64, 1), 2.0f);
    ASSERT_EQ (p.current->slots[2].profile, 3);

    // Profile 2 plays undelayed, profile 3 one sample later (its own model: a scaled copy of profile 2's).
    std::vector<float> in (64), a (64), b (64);
    for (int i = 0; i < 64; ++i)
        in[static_cast<size_t> (i)] = std::sin (0.05f * static_cast<float> (i));
    // One slot is heard at a time, with equal start and end weights, so no weight change mixes
    // into the comparison.
    const std::array<float, 3> onlyTwo { 0, 1, 0 }, onlyThree { 0, 0, 1 };
    p.stage.process (in.data(), a.data(), 0, onlyTwo, onlyTwo, 64, true, true);
    p.stage.process (in.data(), b.data(), 0, onlyThree, onlyThree, 64, true, true);
    // The delay of profile 3 starts out empty, so its first sample is 0 and sample i then matches
    // sample i - 1 of profile 2.
    EXPECT_EQ (b[0], 0.0f);
    const float ratio = DistinctModels::gainFor ("bampb03.nam") / DistinctModels::gainFor ("bampb02.nam");
    for (int i = 1; i < 64; ++i)
        EXPECT_NEAR (b[static_cast<size_t> (i)], ratio * a[static_cast<size_t> (i - 1)], 1e-5f) << i;
}

TEST (AmpModelWindow, SweepingTheProfileStaysSmooth)
{
    DistinctModels models;
    KorvexAudioProcessor p;
    setParam (p, "ampProfile", 1.0f);
    p.prepareToPlay (48000, 64);

    // A slow sine; the sweep moves the profile from 1 to 9 over 2 s in 64-sample blocks.
    const int blocks = 1500;
    float previous = 0.0f, largestJump = 0.0f;
    double firstPower = 0.0, lastPower = 0.0;
    std::vector<float> in (64);
    for (int b = 0; b < blocks; ++b)
    {
        const float profile = 1.0f + 8.0f * static_cast<float> (b) / (blocks - 1);
        setParam (p, "ampProfile", profile);
        // The flag is set only when the rounded profile changes. The rebuild has to come before
        // runBlock, so that the block plays from a window that holds the current profile.
        if (p.ampReloadPending.load())
            p.handleAsyncUpdate();
        for (int i = 0; i < 64; ++i)
            in[static_cast<size_t> (i)] = 0.3f * std::sin (2.0f * 3.14159265f * 110.0f * static_cast<float> (b * 64 + i) / 48000.0f);
        const auto out = runBlock (p, profile, 64, in);
        for (float v : out)
        {
            // The first 11 blocks are left out while the models settle. A non-finite sample counts
            // as infinity because std::max would drop a NaN difference unnoticed, and once
            // infinite the maximum stays so.
            if (b > 10)
                largestJump = std::isfinite (v) ? std::max (largestJump, std::abs (v - previous)) : std::numeric_limits<float>::infinity();
            // Kept across blocks and during the settling time too, so steps at block edges are
            // measured as well.
            previous = v;
            // Both spans are 75 blocks, or 4800 samples, which is exactly 11 cycles of 110 Hz.
            // Their powers can therefore be compared without an error from partial cycles.
            if (b >= 20 && b < 95)
                firstPower += v * v;
            else if (b >= blocks - 75)
                lastPower += v * v;
        }
        p.timerCallback();
    }
    EXPECT_EQ (p.currentAmpWindow->centreProfile, 9);
    // The input itself moves by at most 0.3 * 2 * pi * 110 / 48000, about 0.0043 per sample,
    // before the model's gain.
    EXPECT_LT (largestJump, 0.05f);
    // It went from profile 1's model to profile 9's (the sweep moves 0.4 profiles over each span measured).
    EXPECT_NEAR (std::sqrt (lastPower / firstPower), DistinctModels::gainFor ("amp09.nam") / DistinctModels::gainFor ("amp01.nam"), 0.15);
}

TEST (AmpModelWindow, RequestsFromOtherThreadsOnlySetFlags)
{
    ConformanceModels models;
    KorvexAudioProcessor p;
    p.prepareToPlay (48000, 64);
    const auto before = p.publishedAmpWindow.load();

    // As from the audio thread (MIDI learn, host automation): no message is posted.
    std::thread ([&p] { setParam (p, "ampBank", 1.0f); }).join();
    EXPECT_TRUE (p.ampReloadPending.load());
    EXPECT_FALSE (p.isUpdatePending());

    // The processor's timer picks the request up on the message thread.
    p.timerCallback();
    // The timer has to clear the flag as well as build the window; a flag left set would ask for
    // the same reload again.
    EXPECT_FALSE (p.ampReloadPending.load());
    ASSERT_NE (p.publishedAmpWindow.load(), before);
    EXPECT_TRUE (p.publishedAmpWindow.load()->bank);
}
