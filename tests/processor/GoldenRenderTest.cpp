#include <gtest/gtest.h>

#include "processor/PluginProcessor.h"

#include <cmath>
#include <cstdlib>
#include <limits>

// The default rig on a short plucked phrase, against a stored render. When the sound changes on
// purpose, rebuild the fixture:
//   KORVEX_UPDATE_GOLDEN=1 build/test/tests/processor/processor_tests --gtest_filter=GoldenRender.*
namespace
{
juce::AudioBuffer<float> phrase (double rate, int samples)
{
    juce::AudioBuffer<float> b (2, samples);
    const double notes[] { 82.41, 110.0, 146.83, 196.0 };
    for (int i = 0; i < samples; ++i)
    {
        const double t = i / rate;
        const int k = std::min (3, static_cast<int> (t / 0.125));
        const double local = t - 0.125 * k;
        double v = 0;
        for (int h = 1; h <= 6; ++h)
            v += std::sin (2 * juce::MathConstants<double>::pi * notes[k] * h * local) * std::exp (-local * (4.0 + h)) / h;
        b.setSample (0, i, static_cast<float> (0.3 * v));
        b.setSample (1, i, static_cast<float> (0.3 * v));
    }
    return b;
}
} // namespace

TEST (GoldenRender, DefaultRigOnAPluckedPhrase)
{
    const double rate = 48000;
    const int samples = 24000;
    KorvexAudioProcessor p;
    p.prepareToPlay (rate, 256);
    // Without its amplifier the rig renders something, but not the rig: that is a failure.
    ASSERT_NE (p.currentAmpWindow, nullptr) << "the embedded amplifier models did not load";

    auto audio = phrase (rate, samples);
    juce::MidiBuffer midi;
    for (int pos = 0; pos < samples; pos += 256)
    {
        juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), 2, pos, std::min (256, samples - pos));
        p.processBlock (view, midi);
    }

    const juce::File golden (KORVEX_SOURCE_DIR "/tests/fixtures/golden/default-rig-48k.f32");
    if (std::getenv ("KORVEX_UPDATE_GOLDEN") != nullptr)
    {
        golden.deleteFile();
        juce::FileOutputStream out (golden);
        for (int ch = 0; ch < 2; ++ch)
            out.write (audio.getReadPointer (ch), sizeof (float) * static_cast<size_t> (samples));
        GTEST_SKIP() << "wrote " << golden.getFullPathName();
    }

    juce::MemoryBlock stored;
    ASSERT_TRUE (golden.loadFileAsData (stored));
    ASSERT_EQ (stored.getSize(), 2 * sizeof (float) * static_cast<size_t> (samples));
    const auto* expected = static_cast<const float*> (stored.getData());
    // The models' kernels differ by CPU (vector width, fused multiply-add): allow -60 dB.
    float worst = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < samples; ++i)
        {
            const float d = std::abs (audio.getSample (ch, i) - expected[ch * samples + i]);
            worst = std::isfinite (d) ? std::max (worst, d) : std::numeric_limits<float>::infinity(); // NaN fails too
        }
    EXPECT_LT (worst, 1e-3f);
    EXPECT_GT (audio.getMagnitude (0, samples), 0.01f);
}
