/*
 * Checks the meter arithmetic and the tuner, from the bare detector up to the whole processor.
 * Helpers make plucked notes and sines, and tune pushes them block by block through a mono
 * processor with the tuner shown, then returns what was published. The detector tests feed the
 * tuner directly instead. The last two tests look at the audio around the tuner: they open and
 * close it during playing and check that nothing of that playing is heard afterwards. There,
 * parameters, the user IR and a replaced model source go in before prepareToPlay.
 */
#include <gtest/gtest.h>

#include "dsp/Meters.h"
#include "processor/NeuralModelLoading.h"
#include "processor/PluginProcessor.h"
#include "tests/common/TestModels.h"
#include "tests/common/UnitFixtures.h"

#include <cmath>
#include <optional>
#include <random>

TEST (Meters, ScalingHoldAndSmoothing)
{
    EXPECT_FLOAT_EQ (inputMeterPosition (0.0f), 1.0f);
    EXPECT_NEAR (inputMeterPosition (-12.0f), 0.5455f, 1e-4f);
    EXPECT_NEAR (inputMeterPosition (-32.0f), 0.091f, 1e-6f);
    EXPECT_FLOAT_EQ (inputMeterPosition (-120.0f), 0.0f);
    // NaN reads as the bottom of the scale.
    EXPECT_FLOAT_EQ (inputMeterPosition (NAN), 0.0f);

    const float over[] { 0.2f, -3.0f, 1.5f };
    // The peak uses absolute values and stops at full scale: -3.0 is the largest here and reads as
    // 1.
    EXPECT_FLOAT_EQ (bufferPeak (over, 3), 1.0f);
    EXPECT_FLOAT_EQ (bufferPeak (over, 0), 0.0f);
    const float broken[] { NAN, 0.1f };
    EXPECT_TRUE (std::isfinite (bufferPeak (broken, 2)));

    EXPECT_FLOAT_EQ (inputMeterDb (-50.0f, 1.0f, 0.01f), 0.0f);            // a new peak lifts at once
    EXPECT_FLOAT_EQ (inputMeterDb (0.0f, 0.0f, 0.5f), -20.0f);             // 40 dB per second
    // One second of fall from -110 would reach -150 dB; the floor holds it at -120.
    EXPECT_FLOAT_EQ (inputMeterDb (-110.0f, 0.0f, 1.0f), -120.0f);         // never below silence
    EXPECT_FLOAT_EQ (outputMeterPosition (1.0f), 1.0f);
    EXPECT_FLOAT_EQ (outputMeterPosition (0.0f), 0.0f);
    // The scale spans 36 dB: half of full scale is -6.02 dB, which sits at 29.98 / 36 = 0.833.
    EXPECT_NEAR (outputMeterPosition (0.5f), (20.0f * std::log10 (0.5f) + 36.0f) / 36.0f, 1e-6f);
    // A rise covers 45 % of the gap in one step, while a fall keeps 90 % of the old value. A NaN
    // as the old value counts as 0, so the meter recovers with the next reading.
    EXPECT_FLOAT_EQ (smoothOutputMeter (0.0f, 1.0f), 0.45f);
    EXPECT_FLOAT_EQ (smoothOutputMeter (1.0f, 0.0f), 0.9f);
    EXPECT_FLOAT_EQ (smoothOutputMeter (NAN, 1.0f), 0.45f);
}

namespace
{
// A plucked string: harmonics with a strong second, a slight stretch, and a decay.
std::vector<float> pluck (double f, double rate, double seconds, float level = 0.5f)
{
    std::vector<float> x (static_cast<size_t> (rate * seconds));
    // Each entry is divided by its harmonic number below, so the second harmonic starts at 1.3 / 2
    // = 0.65 of the fundamental.
    const double amps[] { 1.0, 1.3, 0.6, 0.4, 0.3, 0.2, 0.15, 0.1 };
    for (size_t i = 0; i < x.size(); ++i)
    {
        const double t = static_cast<double> (i) / rate;
        double v = 0;
        for (int k = 1; k <= 8; ++k)
        {
            // The stretch makes the fundamental 0.02 % sharp (about 0.35 cents) and the eighth
            // harmonic 1.28 %, so a detector that leans on the upper harmonics reads slightly
            // high. The tests allow for this in their cents tolerance.
            const double fk = f * k * (1.0 + 0.0002 * k * k);
            // Harmonics close to or above half the sample rate are left out, since they would fold
            // back as false tones.
            if (fk < 0.45 * rate)
                v += amps[k - 1] / k * std::sin (2 * juce::MathConstants<double>::pi * fk * t) * std::exp (-t * (1.5 + 0.8 * k));
        }
        x[i] = static_cast<float> (level * v);
    }
    return x;
}

// Feeds the note through the tuner path and returns the published frequency, note and cents.
std::tuple<float, int, float> tune (double rate, const std::vector<float>& x, int block = 128)
{
    KorvexAudioProcessor p;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::mono());
    layout.outputBuses.add (juce::AudioChannelSet::mono());
    // The mono layout must be set before prepareToPlay, so that the one-channel buffer below
    // matches the buses.
    p.setBusesLayout (layout);
    p.prepareToPlay (rate, block);
    p.tunerShown = true;
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> buffer (1, block);
    // Only whole blocks are played; a shorter remainder is dropped. A test that counts samples
    // exactly must therefore pass a block size that divides its signal.
    for (size_t pos = 0; pos + static_cast<size_t> (block) <= x.size(); pos += static_cast<size_t> (block))
    {
        buffer.copyFrom (0, 0, x.data() + pos, block);
        p.processBlock (buffer, midi);
        // The output must be fully silent while the tuner is shown, although the input is not.
        EXPECT_EQ (buffer.getMagnitude (0, block), 0.0f);
    }
    return { p.tunerFrequency.load(), p.tunerNote.load(), p.tunerCents.load() };
}
} // namespace

TEST (Tuner, Geometry)
{
    struct Case { double rate; int decimation, minLag, maxLag, window, hop; };
    // Lags, window and hop count decimated samples. At 48 kHz a decimation of 4 leaves 12000 per
    // second: the window of 720 is 60 ms, the hop of 240 is 20 ms, and lags 12 to 315 cover
    // periods from 1000 Hz down to about 38 Hz. 44.1 kHz divides by 3 to 14700, where 882 and 294
    // give the same times.
    for (auto c : { Case { 48000, 4, 12, 315, 720, 240 }, Case { 44100, 3, 14, 386, 882, 294 }, Case { 96000, 8, 12, 315, 720, 240 } })
    {
        OwnedTuner t;
        t.tuner.prepare (c.rate);
        EXPECT_EQ (t.decimation, c.decimation);
        EXPECT_EQ (t.minLag, c.minLag);
        EXPECT_EQ (t.maxLag, c.maxLag);
        EXPECT_EQ (t.windowLength, c.window);
        EXPECT_EQ (t.hopLength, c.hop);
    }
}

TEST (Tuner, TheDetectorOnItsOwnFindsTheNoteAndStartsAfreshAfterAReset)
{
    OwnedTuner t;
    t.tuner.prepare (48000);
    const auto x = pluck (110.0, 48000, 0.5);
    auto feed = [&] (const std::vector<float>& signal)
    {
        // Blocks of 100 give 25 decimated samples, which does not divide the hop of 240, so hops
        // also end inside a block.
        for (size_t pos = 0; pos + 100 <= signal.size(); pos += 100)
        {
            const float* channels[1] { signal.data() + pos };
            t.tuner.process (channels, 1, 100);
        }
    };
    feed (x);
    EXPECT_TRUE (t.running);
    EXPECT_EQ (t.note.load(), 45);
    EXPECT_NEAR (t.frequency.load(), 110.0f, 0.5f);
    EXPECT_LT (std::abs (t.cents.load()), 8.0f);

    t.tuner.reset();
    EXPECT_FALSE (t.running);
    // -1 means no note, and the frequency goes back to 0 with it.
    EXPECT_EQ (t.note.load(), -1);
    EXPECT_EQ (t.frequency.load(), 0.0f);
    // Silence after the reset: the ring starts empty, so nothing of the note is found again.
    feed (std::vector<float> (24000, 0.0f));
    EXPECT_EQ (t.note.load(), -1);
}

TEST (Tuner, PluckedNotesAcrossTheRange)
{
    // A drop-tuned low B up to the 19th fret of the high E.
    const double notes[] { 61.74, 82.41, 110.0, 146.83, 196.0, 246.94, 329.63, 440.0, 659.26, 880.0, 987.77 };
    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (double f : notes)
        {
            const auto [hz, note, cents] = tune (rate, pluck (f, rate, 0.1 + 0.03));
            // MIDI numbering with A4 = 440 Hz as 69: 110 Hz is two octaves lower, 69 - 24 = 45.
            const int expectedNote = static_cast<int> (std::lround (12.0 * std::log2 (f / 440.0) + 69.0));
            EXPECT_EQ (note, expectedNote) << f << " Hz at " << rate << ": heard " << hz;
            const double expectedCents = 1200.0 * std::log2 (f / (440.0 * std::pow (2.0, (expectedNote - 69) / 12.0)));
            // High notes get more room because their period is short: at 12000 decimated samples
            // per second 987.77 Hz spans about 12 samples, 61.74 Hz about 194, so the same timing
            // error weighs far more in cents.
            EXPECT_NEAR (cents, expectedCents, f <= 660 ? 3.0 : 8.0) << f << " Hz at " << rate;
        }
}

TEST (Tuner, EdgesOfTheRangeAndTheGate)
{
    auto sine = [] (double f, double rate, float level, float dc = 0.0f)
    {
        std::vector<float> x (static_cast<size_t> (rate * 0.2));
        for (size_t i = 0; i < x.size(); ++i)
            x[i] = dc + static_cast<float> (level * std::sin (2 * juce::MathConstants<double>::pi * f * static_cast<double> (i) / rate));
        return x;
    };
    const auto [a, noteA, centsA] = tune (48000, sine (110, 48000, 0.3f));
    EXPECT_EQ (noteA, 45);
    EXPECT_NEAR (centsA, 0.0f, 1.0f);
    const auto [b, noteB, centsB] = tune (48000, sine (112, 48000, 0.3f));
    EXPECT_EQ (noteB, 45);
    // 112 Hz is 1200 * log2 (112 / 110) = 31.2 cents above A2, still nearer to it than to the next
    // semitone.
    EXPECT_NEAR (centsB, 31.2f, 1.0f);

    // A DC offset on the input (a faulty cable or interface) as large as the note, or larger.
    struct Offset { double f; float level, dc; int note; };
    for (auto c : { Offset { 110.0, 0.01f, 0.01f, 45 }, { 329.63, 0.01f, 0.01f, 64 }, { 82.41, 0.05f, 0.3f, 40 }, { 659.26, 0.02f, -0.1f, 76 } })
        for (double rate : { 44100.0, 48000.0 })
        {
            const auto [hz, note, cents] = tune (rate, sine (c.f, rate, c.level, c.dc));
            EXPECT_EQ (note, c.note) << c.f << " Hz with DC " << c.dc << " at " << rate << ": heard " << hz;
            EXPECT_NEAR (cents, 1200.0 * std::log2 (c.f / (440.0 * std::pow (2.0, (c.note - 69) / 12.0))), 3.0) << c.f;
        }

    // The first three lie outside the lag range: at 12000 samples per second 1100 Hz has a period
    // of 10.9 and 1300 Hz of 9.2, both under 12, and 30 Hz has 400, over 315. The last is a
    // playable pitch but too quiet; the 0.01 sines above still register.
    for (auto c : { std::pair { 1100.0, 0.3f }, { 1300.0, 0.3f }, { 30.0, 0.3f }, { 220.0, 0.002f } })
    {
        const auto [hz, note, cents] = tune (48000, sine (c.first, 48000, c.second));
        EXPECT_EQ (note, -1) << c.first << " heard as " << hz;
        EXPECT_EQ (hz, 0.0f);
    }

    // Nothing until the ring is full: N decimated samples, 720 x 4 at 48 kHz (60 ms); the note on the last one.
    auto opening = sine (220, 48000, 0.3f);
    opening.resize (720 * 4 - 1);
    // Blocks of one sample keep tune from dropping a remainder: 2879 samples must give nothing and
    // 2880 the note. With blocks of 128 the last 64 of the 2880 would never be played.
    EXPECT_EQ (std::get<1> (tune (48000, opening, 1)), -1);
    opening = sine (220, 48000, 0.3f);
    opening.resize (720 * 4);
    EXPECT_EQ (std::get<1> (tune (48000, opening, 1)), 57);
    const auto [none, noneNote, noneCents] = tune (48000, std::vector<float> (128 * 20, 0.3f));
    juce::ignoreUnused (none, noneCents);
    EXPECT_EQ (noneNote, -1);
}

TEST (Tuner, ClosingItPlaysNothingFromBeforeItOpened)
{
    // Loud playing, the tuner open while the player still plays, then silence with the tuner closed:
    // nothing of the playing may come out after the tuner closes, on the paths that skip the models.
    struct FailingModels
    {
        // Model files come back as null streams while this object lives. The destructor clears the
        // source again, even when an ASSERT leaves the test early, so later tests get their
        // models.
        FailingModels() { setModelFileSource ([] (const juce::String&) { return std::unique_ptr<juce::InputStream>(); }); }
        ~FailingModels() { setModelFileSource ({}); }
    };
    struct Case { const char* name; std::vector<std::pair<const char*, float>> settings; bool withModels; };
    const Case cases[] {
        { "bypass", { { "bypass", 1 } }, true },
        { "amp bypassed", { { "ampbypass", 1 }, { "irenable", 0 } }, true },
        { "amp bypassed into the cabinet", { { "ampbypass", 1 } }, true },
        { "no model window", { { "irenable", 0 } }, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Declared before the processor, so the replaced source is in place when the processor is
        // built and outlives it.
        std::optional<FailingModels> failing;
        if (! c.withModels)
            failing.emplace();
        KorvexAudioProcessor p;
        for (const auto& [id, value] : c.settings)
            p.apvts.getParameter (id)->setValueNotifyingHost (p.apvts.getParameter (id)->convertTo0to1 (value));
        p.prepareToPlay (44100, 128);
        // With latency the chain holds past input, which is what could come out late; without it
        // this test would show little.
        ASSERT_GT (p.getLatencySamples(), 0);
        ASSERT_EQ (p.currentAmpWindow == nullptr, ! c.withModels);

        juce::MidiBuffer midi;
        juce::AudioBuffer<float> b (2, 128);
        for (int block = 0; block < 24; ++block)
        {
            // Blocks 0 to 7 play with the tuner closed, 8 to 15 play with it open, and 16 to 23
            // are silent with it closed again.
            p.tunerShown = block >= 8 && block < 16;
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 128; ++i)
                    b.setSample (ch, i, block < 16 ? 0.48f * std::sin (0.05f * static_cast<float> (block * 128 + i)) : 0.0f);
            p.processBlock (b, midi);
            if (block >= 16)
            {
                EXPECT_EQ (b.getMagnitude (0, 128), 0.0f) << block;
            }
        }
    }
}

TEST (Tuner, ClosingItLeavesNothingOfThePlayingInTheChain)
{
    // The same rig twice: played loud up to and during the tuner, or silent all along. From the block
    // the tuner closes on, both play the same: the models, EQs, the user IR and the effects' tails
    // hold nothing of the playing (the models heard silence while the tuner was shown, or at once
    // when it closes sooner than they empty).
    ConformanceModels models;
    juce::AudioBuffer<float> ir (1, 44100);
    juce::Random random (11);
    for (int i = 0; i < ir.getNumSamples(); ++i)
        ir.setSample (0, i, (random.nextFloat() - 0.5f) * std::exp (-4.0f * static_cast<float> (i) / 44100.0f));
    const auto irFile = juce::File::createTempFile (".wav");
    {
        // The inner scope destroys the writer before the file is loaded; only then is the WAV
        // header complete and the data flushed. The writer owns the output stream.
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (irFile), 44100, 1, 24, {}, 0));
        ASSERT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (ir, 0, ir.getNumSamples());
    }

    // tunerBlocks is how long the tuner stays open: 4 blocks of 128 are about 12 ms at 44.1 kHz,
    // 60 blocks about 174 ms.
    struct Case { const char* name; std::vector<std::pair<const char*, float>> settings; int tunerBlocks; };
    const Case cases[] {
        { "amplifier, short tuner", { { "irenable", 0 } }, 4 },
        { "amplifier", { { "irenable", 0 } }, 60 },
        { "amplifier into the user IR", { { "irChoice", 4 } }, 4 },
        { "echo and reverb", { { "irenable", 0 }, { "fx1On", 1 }, { "fx2On", 1 } }, 4 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto run = [&] (bool loud, float& loudest)
        {
            KorvexAudioProcessor p;
            auto set = [&p] (const char* id, float v) { p.apvts.getParameter (id)->setValueNotifyingHost (p.apvts.getParameter (id)->convertTo0to1 (v)); };
            set ("gatebypass", 1);
            for (const auto& [id, value] : c.settings)
                set (id, value);
            // The case's name decides whether the IR file is loaded, so a renamed case must keep
            // the words "user IR" to go on testing it.
            const bool userIr = std::string (c.name).find ("user IR") != std::string::npos;
            if (userIr)
            {
                EXPECT_TRUE (p.loadCustomIr (irFile.getFullPathName()));
            }
            p.prepareToPlay (44100, 128);
            juce::MidiBuffer midi;
            juce::AudioBuffer<float> b (2, 128);
            auto play = [&] (bool sound, int block)
            {
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < 128; ++i)
                        b.setSample (ch, i, sound ? 0.5f * std::sin (0.05f * static_cast<float> (block * 128 + i)) : 0.0f);
                p.processBlock (b, midi);
            };
            // The user IR's engine is built on a thread of its own; then its fade-in passes.
            for (int tries = 0; userIr && tries < 400 && (p.customIrEngineInUse == nullptr || p.customIrEngineInUse->convolution.getCurrentIRSize() == 0); ++tries)
            {
                // Silent blocks keep the processor running while the engine is awaited. The wait
                // ends as soon as an engine with a loaded IR is in use, or after 400 tries of at
                // least 5 ms, about 2 seconds.
                play (false, 0);
                juce::Thread::sleep (5);
            }
            for (int block = 0; block < 60; ++block)
                play (false, 0);

            std::vector<float> after;
            // 16 blocks with the tuner closed, then tunerBlocks with it open, then 40 silent
            // blocks after it closes. The loud run plays through the first two parts. Its loudest
            // level is taken from the first part alone, because the open tuner mutes the output,
            // and the last part is kept for the comparison.
            for (int block = 0; block < 16 + c.tunerBlocks + 40; ++block)
            {
                p.tunerShown = block >= 16 && block < 16 + c.tunerBlocks;
                play (loud && block < 16 + c.tunerBlocks, block);
                if (block < 16)
                    loudest = std::max (loudest, b.getMagnitude (0, 128));
                if (block >= 16 + c.tunerBlocks)
                    after.insert (after.end(), b.getReadPointer (0), b.getReadPointer (0) + 128);
            }
            return after;
        };
        float loudest = 0.0f, quiet = 0.0f;
        const auto played = run (true, loudest);
        const auto silent = run (false, quiet);
        // If the loud run made no real sound before the tuner opened, two matching tails would
        // prove nothing.
        ASSERT_GT (loudest, 0.01f);
        float worst = 0.0f;
        // A non-finite sample in the loud run sets worst to 1, and later samples can only raise
        // it, so it is not lost. The limit is 80 dB below the loudest playing.
        for (size_t i = 0; i < played.size(); ++i)
            worst = std::isfinite (played[i]) ? std::max (worst, std::abs (played[i] - silent[i])) : 1.0f;
        EXPECT_LT (worst, 1.0e-4f * loudest);
    }
    irFile.deleteFile();
}
