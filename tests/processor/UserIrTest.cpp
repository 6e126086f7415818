#include <gtest/gtest.h>

#include "processor/PluginProcessor.h"
#include "tests/common/ProcessorTestHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

namespace
{
juce::File writeAudio (juce::AudioFormat& format, const juce::AudioBuffer<float>& audio, double rate, int bits)
{
    auto file = juce::File::createTempFile (format.getFileExtensions()[0]);
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (new juce::FileOutputStream (file), rate,
                                                                             static_cast<unsigned> (audio.getNumChannels()), bits, {}, 0));
    writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    return file;
}

juce::File writeWav (const juce::AudioBuffer<float>& audio, double rate, int bits = 24)
{
    juce::WavAudioFormat wav;
    return writeAudio (wav, audio, rate, bits);
}

// An IR that delays by `delay` samples at the given level.
juce::AudioBuffer<float> delayIr (int channels, int length, int delay, float level)
{
    juce::AudioBuffer<float> ir (channels, length);
    ir.clear();
    for (int ch = 0; ch < channels; ++ch)
        ir.setSample (ch, delay, level);
    return ir;
}

} // namespace

TEST (UserIr, RefusesWhatItCantReadAndKeepsThePrevious)
{
    KorvexAudioProcessor p;
    const auto good = writeWav (delayIr (1, 4800, 0, 0.5f), 48000);
    ASSERT_TRUE (p.loadCustomIr (good.getFullPathName()));
    const auto engine = p.customIrEngine.load();
    ASSERT_NE (engine, nullptr);
    EXPECT_EQ (p.customIrBuffer.getNumChannels(), 2);

    const auto text = juce::File::createTempFile (".wav");
    text.replaceWithText ("not audio");
    const auto empty = writeWav (juce::AudioBuffer<float> (1, 0), 48000);
    for (const juce::String& path : { juce::String(), juce::String ("relative/ir.wav"), juce::File::getSpecialLocation (juce::File::tempDirectory).getFullPathName(),
                                      juce::String ("/no/such/file.wav"), text.getFullPathName(), empty.getFullPathName(), juce::String ("/dev/zero") })
    {
        EXPECT_FALSE (p.loadCustomIr (path)) << path;
        EXPECT_EQ (p.customIrEngine.load(), engine);
        EXPECT_EQ (p.customIrPath, good.getFullPathName());
    }
    // Chunks the reader would trust: a cue chunk that claims a million points (it would read past
    // it), a sampler chunk that claims 3.5 GB (allocated up front) and an extensible format chunk
    // of 129 channels without a channel mask (channel types past their range), and XML chunks the
    // parser reads past (text ending inside a UTF-8 sequence) or never finishes (a processing
    // instruction before text). The loader refuses them all; a well-formed XML chunk loads.
    juce::MemoryBlock original;
    good.loadFileAsData (original);
    const auto hostile = juce::File::createTempFile (".wav");
    const auto writeWithChunk = [&] (const std::vector<juce::uint8>& chunk)
    {
        auto bytes = original;
        bytes.append (chunk.data(), chunk.size());
        bytes.setSize (bytes.getSize() + 64, true);
        const auto riffSize = static_cast<juce::uint32> (bytes.getSize() - 8);
        std::memcpy (static_cast<juce::uint8*> (bytes.getData()) + 4, &riffSize, 4);
        hostile.replaceWithData (bytes.getData(), bytes.getSize());
    };
    const std::vector<std::vector<juce::uint8>> chunks { { 'c', 'u', 'e', ' ', 4, 0, 0, 0, 0x40, 0x42, 0x0f, 0 },
                                                         { 's', 'm', 'p', 'l', 0xd1, 0xd1, 0xd1, 0xd1, 0, 0, 0, 0 },
                                                         { 'f', 'm', 't', ' ', 40, 0, 0, 0, 0xfe, 0xff, 129, 0, 0x80, 0xbb, 0, 0, 0, 0, 0, 0,
                                                           0, 0, 16, 0, 22, 0, 16, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xaa,
                                                           0, 0x38, 0x9b, 0x71 },
                                                         { 'i', 'X', 'M', 'L', 6, 0, 0, 0, '<', 'a', 'b', '>', 0xe2, 0x82 },
                                                         { 'a', 'x', 'm', 'l', 14, 0, 0, 0, '<', 'a', '>', '<', '?', 'x', '?', '>', 'b', 'c', '<', '/', 'a', '>' } };
    for (const auto& chunk : chunks)
    {
        writeWithChunk (chunk);
        EXPECT_FALSE (p.loadCustomIr (hostile.getFullPathName())) << juce::String ((const char*) chunk.data(), 4);
        EXPECT_EQ (p.customIrEngine.load(), engine);
    }
    writeWithChunk ({ 'i', 'X', 'M', 'L', 12, 0, 0, 0, '<', 'B', 'W', 'F', 'X', 'M', 'L', '/', '>', '\n', 0, 0 });
    EXPECT_TRUE (p.loadCustomIr (hostile.getFullPathName()));

    // An AIFF instrument chunk that claims 3.5 GB (also allocated up front), a category chunk too
    // short for its reader (which reads past it), and marker and comment chunks that claim 65535
    // records in two bytes (read one by one past the chunk); the same file without any loads.
    juce::AiffAudioFormat aiff;
    const auto goodAiff = writeAudio (aiff, delayIr (1, 4800, 0, 0.5f), 48000, 16);
    EXPECT_TRUE (p.loadCustomIr (goodAiff.getFullPathName()));
    juce::MemoryBlock goodAiffBytes;
    goodAiff.loadFileAsData (goodAiffBytes);
    struct AiffChunk { std::vector<juce::uint8> bytes; size_t paddingAfter; };
    const AiffChunk aiffChunks[] { { { 'I', 'N', 'S', 'T', 0xd1, 0xd1, 0xd1, 0xd0 }, 64 },
                                   { { 'c', 'a', 't', 'e', 0, 0, 0, 0, 'R', 'o' }, 0 },
                                   { { 'M', 'A', 'R', 'K', 0, 0, 0, 2, 0xff, 0xff }, 0 },
                                   { { 'C', 'O', 'M', 'T', 0, 0, 0, 2, 0xff, 0xff }, 0 } };
    for (const auto& [chunk, paddingAfter] : aiffChunks)
    {
        auto bytes = goodAiffBytes;
        bytes.append (chunk.data(), chunk.size());
        bytes.setSize (bytes.getSize() + paddingAfter, true);
        const auto formSize = juce::ByteOrder::swapIfLittleEndian (static_cast<juce::uint32> (bytes.getSize() - 8));
        std::memcpy (static_cast<juce::uint8*> (bytes.getData()) + 4, &formSize, 4);
        hostile.replaceWithData (bytes.getData(), bytes.getSize());
        const auto loaded = p.customIrEngine.load();
        EXPECT_FALSE (p.loadCustomIr (hostile.getFullPathName())) << juce::String ((const char*) chunk.data(), 4);
        EXPECT_EQ (p.customIrEngine.load(), loaded);
    }

    for (const auto& f : { good, text, empty, hostile, goodAiff })
        f.deleteFile();
}

TEST (UserIr, ReadsFourSecondsLevelledAndClean)
{
    KorvexAudioProcessor p;
    juce::AudioBuffer<float> tenSeconds (2, 441000);
    juce::Random random (3);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < tenSeconds.getNumSamples(); ++i)
            tenSeconds.setSample (ch, i, 0.1f * (random.nextFloat() - 0.5f) * std::exp (-i / 20000.0f));
    const auto file = writeWav (tenSeconds, 44100);
    ASSERT_TRUE (p.loadCustomIr (file.getFullPathName()));
    EXPECT_EQ (p.customIrBuffer.getNumSamples(), 176400);
    EXPECT_EQ (p.customIrSampleRate, 44100.0);
    EXPECT_NEAR (measureIrLoudness (p.customIrBuffer, 44100, 44100), -0.8, 0.05);
    file.deleteFile();

    // Very quiet: at most +40 dB; very loud: at least -24 dB.
    for (auto c : { std::pair { 1.0e-6f, 40.0f }, { 100.0f, -24.0f } })
    {
        juce::AudioBuffer<float> ir (1, 4800);
        ir.clear();
        ir.setSample (0, 0, c.first);
        const auto f = writeWav (ir, 48000, 32);
        ASSERT_TRUE (p.loadCustomIr (f.getFullPathName()));
        EXPECT_NEAR (p.customIrBuffer.getSample (1, 0) / c.first, juce::Decibels::decibelsToGain (c.second), 1e-3f) << c.first;
        f.deleteFile();
    }

    // Non-finite samples become 0.
    juce::AudioBuffer<float> broken (1, 1000);
    broken.clear();
    broken.setSample (0, 0, 0.5f);
    broken.setSample (0, 10, std::numeric_limits<float>::quiet_NaN());
    broken.setSample (0, 11, std::numeric_limits<float>::infinity());
    const auto f = writeWav (broken, 48000, 32);
    ASSERT_TRUE (p.loadCustomIr (f.getFullPathName()));
    for (int i = 0; i < 1000; ++i)
        ASSERT_TRUE (std::isfinite (p.customIrBuffer.getSample (0, i))) << i;
    f.deleteFile();

    // Bins at or above Nyquist are skipped: an impulse measures the same at 8 kHz as at 48 kHz.
    juce::AudioBuffer<float> impulse (1, 800);
    impulse.clear();
    impulse.setSample (0, 0, 0.5f);
    EXPECT_NEAR (measureIrLoudness (impulse, 8000, 800), measureIrLoudness (impulse, 48000, 800), 1e-9);
    impulse.clear();
    EXPECT_EQ (measureIrLoudness (impulse, 48000, 800), -120.0);
}

TEST (UserIr, PlaysAfterTheSwitchFadeAndSurvivesState)
{
    KorvexAudioProcessor p;
    setParam (p, "ampbypass", 1);
    setParam (p, "gatebypass", 1);
    p.prepareToPlay (48000, 256);
    const auto file = writeWav (delayIr (2, 2048, 100, 1.0f), 48000);
    ASSERT_TRUE (p.loadCustomIr (file.getFullPathName()));
    setParam (p, "irChoice", 4);

    // The engine loads in the background: wait until its IR is in place.
    for (int i = 0; i < 400 && p.customIrEngine.load()->convolution.getCurrentIRSize() == 0; ++i)
    {
        juce::AudioBuffer<float> warm (2, 256);
        warm.clear();
        juce::MidiBuffer midi;
        p.processBlock (warm, midi);
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    ASSERT_GT (p.customIrEngine.load()->convolution.getCurrentIRSize(), 0);

    juce::MidiBuffer midi;
    for (int block = 0; block < 40 && (block == 0 || p.irFadeState != 0); ++block)
    {
        juce::AudioBuffer<float> b (2, 256);
        b.clear();
        p.processBlock (b, midi);
    }
    EXPECT_EQ (p.irFadeState, 0);
    EXPECT_TRUE (p.irActive);
    EXPECT_EQ (p.activeIr, 4);

    juce::AudioBuffer<float> b (2, 256);
    b.clear();
    b.setSample (0, 10, 1.0f);
    b.setSample (1, 10, 1.0f);
    p.processBlock (b, midi);
    int peak = 0;
    for (int i = 0; i < 256; ++i)
        if (std::abs (b.getSample (0, i)) > std::abs (b.getSample (0, peak)))
            peak = i;
    EXPECT_EQ (peak, 110);

    // A state naming a file that no longer loads drops this IR and keeps the path for the next save.
    juce::MemoryBlock chunk;
    p.getStateInformation (chunk);
    auto xml = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), static_cast<int> (chunk.getSize()));
    xml->setAttribute ("customIrPath", "/no/longer/there.wav");
    juce::AudioProcessor::copyXmlToBinary (*xml, chunk);
    p.setStateInformation (chunk.getData(), static_cast<int> (chunk.getSize()));
    EXPECT_EQ (p.customIrEngine.load(), nullptr);
    EXPECT_EQ (p.customIrPath, "/no/longer/there.wav");
    juce::MemoryBlock again;
    p.getStateInformation (again);
    EXPECT_EQ (juce::AudioProcessor::getXmlFromBinary (again.getData(), static_cast<int> (again.getSize()))->getStringAttribute ("customIrPath"),
               "/no/longer/there.wav");

    // The replaced engine is freed by the timer once the audio thread has moved past it, not before.
    EXPECT_FALSE (p.retiredIrEngines.empty());
    p.processBlock (b, midi);
    p.timerCallback();
    EXPECT_TRUE (p.retiredIrEngines.empty());
    file.deleteFile();
}

TEST (UserIr, ANewIrWhilePlayingCrossFadesToIt)
{
    // Two IRs of opposite sign: the output turns over through a 50 ms fade instead of jumping, then
    // is the steady output turned over. The engine stays the same one.
    const auto plus = writeWav (delayIr (1, 800, 0, 0.5f), 48000), minus = writeWav (delayIr (1, 1000, 0, -0.5f), 48000);
    KorvexAudioProcessor steady, swapped;
    for (auto* p : { &steady, &swapped })
    {
        setParam (*p, "ampbypass", 1);
        setParam (*p, "gatebypass", 1);
        setParam (*p, "irChoice", 4);
        ASSERT_TRUE (p->loadCustomIr (plus.getFullPathName()));
        p->prepareToPlay (48000, 256);
    }
    const auto* engine = swapped.customIrEngine.load().get();
    constexpr int block = 256, blocks = 200, loadAt = 20;
    std::vector<float> a, b;
    int swapBlock = -1;
    juce::MidiBuffer midi;
    for (int k = 0; k < blocks; ++k)
    {
        juce::AudioBuffer<float> x (2, block);
        for (int i = 0; i < block; ++i)
            for (int ch = 0; ch < 2; ++ch)
                x.setSample (ch, i, 0.3f * std::sin (2.0f * juce::MathConstants<float>::pi * 220.0f * static_cast<float> (k * block + i) / 48000.0f));
        juce::AudioBuffer<float> y (x);
        if (k == loadAt)
        {
            ASSERT_TRUE (swapped.loadCustomIr (minus.getFullPathName()));
        }
        steady.processBlock (x, midi);
        swapped.processBlock (y, midi);
        if (swapBlock < 0 && swapped.customIrEngineInUse->convolution.getCurrentIRSize() == 1000)
            swapBlock = k;
        else if (k >= loadAt && swapBlock < 0)
            std::this_thread::sleep_for (std::chrono::milliseconds (2)); // the loader builds it meanwhile
        a.insert (a.end(), x.getReadPointer (0), x.getReadPointer (0) + block);
        b.insert (b.end(), y.getReadPointer (0), y.getReadPointer (0) + block);
    }
    ASSERT_GE (swapBlock, loadAt);
    ASSERT_LT (swapBlock, blocks - 20);
    EXPECT_EQ (swapped.customIrEngine.load().get(), engine);

    double steadyStep = 0.0, swappedStep = 0.0;
    for (size_t n = 1; n < a.size(); ++n)
    {
        steadyStep = std::max (steadyStep, std::abs (static_cast<double> (a[n] - a[n - 1])));
        swappedStep = std::max (swappedStep, std::abs (static_cast<double> (b[n] - b[n - 1])));
    }
    EXPECT_GT (steadyStep, 0.001);
    EXPECT_LT (swappedStep, 1.05 * steadyStep);
    const auto settled = static_cast<size_t> ((swapBlock + 1) * block + 2400);
    for (size_t n = settled; n < a.size(); ++n)
        ASSERT_NEAR (b[n], -a[n], 1e-5f) << n;
    // Halfway through the fade both IRs weigh the same: next to nothing comes out.
    const float peak = juce::FloatVectorOperations::findMaximum (a.data(), static_cast<int> (a.size()));
    const auto middle = b.begin() + swapBlock * block + 1200;
    const auto loudest = std::max_element (middle - 20, middle + 20, [] (float x, float y) { return std::abs (x) < std::abs (y); });
    EXPECT_LT (std::abs (*loudest) / peak, 0.03f);
    plus.deleteFile();
    minus.deleteFile();
}

TEST (UserIr, AStateNamingTheLoadedFileAnotherWayKeepsIt)
{
    // The loaded file has become unreadable; a state naming that same file, however it is written,
    // keeps the IR that plays. Another file that fails drops it.
    const juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());
    const auto dir = folder.getFile().getFullPathName();
    const auto file = folder.getFile().getChildFile ("cab.wav");
    struct Case { juce::String path; bool keeps; };
    const Case cases[] {
        { dir + "/./cab.wav", true }, { dir + "/sub/../cab.wav", true }, { dir + "//cab.wav", true },
        { dir + "/CAB.WAV", true }, { dir + "/other.wav", false }, { dir + "/./other.wav", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        ASSERT_TRUE (writeWav (delayIr (1, 480, 0, 0.5f), 48000).moveFileTo (file));
        KorvexAudioProcessor p;
        ASSERT_TRUE (p.loadCustomIr (file.getFullPathName()));
        ASSERT_TRUE (file.replaceWithText ("no longer audio"));

        juce::MemoryBlock chunk;
        p.getStateInformation (chunk);
        auto xml = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), static_cast<int> (chunk.getSize()));
        xml->setAttribute ("customIrPath", c.path);
        juce::AudioProcessor::copyXmlToBinary (*xml, chunk);
        p.setStateInformation (chunk.getData(), static_cast<int> (chunk.getSize()));
        EXPECT_EQ (p.customIrEngine.load() != nullptr, c.keeps);
        EXPECT_EQ (p.customIrBuffer.getNumSamples() > 0, c.keeps);
        EXPECT_EQ (p.customIrPath, c.path);
    }
    file.deleteFile();
}
