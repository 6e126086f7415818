#include <gtest/gtest.h>

#include "dsp/CabinetStage.h"

namespace
{
float levelFor (int ir, bool, bool, bool, float) { return ir == 0 ? 0.0f : -6.0f; }

// Two cabinets (a delayed impulse each) on a stage with words of its own, stereo 48 kHz, blocks of 128.
struct Cabinets
{
    std::array<std::shared_ptr<CabinetConvolution>, 3> engines;
    int activeIr = 1, engineBlockSize = 128, fadeBlocks = 2, minSilentBlocks = 1, silentBlocks = 0, fadeState = 0;
    bool irActive = true;
    float levelGain = 1.0f, fadeGain = 1.0f;
    CachedDecibelGain levelCache;
    GainRamp levelRamp;
    CabinetStage stage { engines, activeIr, irActive, levelGain, levelCache, levelRamp, engineBlockSize, fadeBlocks,
                         minSilentBlocks, silentBlocks, fadeState, fadeGain, &levelFor };
    CabinetStage::Settings settings;
    juce::AudioBuffer<float> block { 2, 128 };

    Cabinets()
    {
        for (int c = 0; c < 2; ++c)
        {
            juce::AudioBuffer<float> ir (2, 64);
            ir.clear();
            ir.setSample (0, c * 10, 1.0f);
            ir.setSample (1, c * 10, 0.5f);
            engines[static_cast<size_t> (c)] = std::make_shared<CabinetConvolution>();
            engines[static_cast<size_t> (c)]->loadImpulseResponse (std::move (ir), 48000.0, juce::dsp::Convolution::Stereo::yes,
                                                                    juce::dsp::Convolution::Trim::no, juce::dsp::Convolution::Normalise::no);
            engines[static_cast<size_t> (c)]->prepare ({ 48000.0, 128, 2 });
        }
        stage.prepare (settings);
    }

    // One block of ones; the peak of the left channel afterwards.
    float run (bool monoPath = false, bool* stereoImage = nullptr)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 128; ++i)
                block.setSample (ch, i, ch == 1 && monoPath ? 0.0f : 1.0f);
        const bool stereo = stage.process (block, 2, 128, monoPath, settings);
        if (stereoImage != nullptr)
            *stereoImage = stereo;
        return block.getMagnitude (0, 0, 128);
    }
};
} // namespace

TEST (CabinetStage, AnotherChoiceFadesOutFallsSilentForTheNewResponseAndFadesIn)
{
    Cabinets c;
    EXPECT_EQ (c.activeIr, 1);
    EXPECT_TRUE (c.irActive);
    EXPECT_FLOAT_EQ (c.levelGain, juce::Decibels::decibelsToGain (-6.0f));
    EXPECT_NEAR (c.run(), juce::Decibels::decibelsToGain (-6.0f), 1e-5f);

    c.settings.choice = 2;
    std::vector<float> peaks;
    std::vector<int> states;
    for (int b = 0; b < 8; ++b)
    {
        peaks.push_back (c.run());
        states.push_back (c.fadeState);
    }
    // Two blocks out (never faster than 256 samples), the new response's 256 samples of silence, two blocks in.
    EXPECT_EQ (states, (std::vector<int> { 1, 2, 2, 3, 3, 0, 0, 0 }));
    EXPECT_EQ (peaks[2], 0.0f);
    EXPECT_EQ (peaks[3], 0.0f);
    EXPECT_GT (peaks[4], 0.0f);
    EXPECT_NEAR (peaks[7], juce::Decibels::decibelsToGain (-6.0f), 1e-5f);
    EXPECT_EQ (c.activeIr, 2);

    // Switched off: the same fade to no IR at all, at the level that goes with none.
    c.settings.enabled = false;
    for (int b = 0; b < 8; ++b)
        c.run();
    EXPECT_FALSE (c.irActive);
    EXPECT_EQ (c.fadeState, 0);
    EXPECT_NEAR (c.run(), 1.0f, 1e-5f);
}

TEST (CabinetStage, TwoMicrophonesMakeAStereoImageOfAMonoSignal)
{
    Cabinets c;
    bool stereo = false;
    c.run (true, &stereo);
    EXPECT_FALSE (stereo);

    c.settings.stereoMics = true;
    c.run (true, &stereo);
    EXPECT_TRUE (stereo);
    // The mono signal was copied to the right before the cabinet's right response (half the left's).
    EXPECT_NEAR (c.block.getMagnitude (1, 0, 128), 0.5f * c.block.getMagnitude (0, 0, 128), 1e-5f);

    // The user IR never makes one.
    CabinetConvolution user;
    user.prepare ({ 48000.0, 128, 2 });
    c.settings.user = &user;
    c.settings.choice = 4;
    for (int b = 0; b < 8; ++b)
        c.run (true, &stereo);
    EXPECT_EQ (c.activeIr, 4);
    EXPECT_TRUE (c.irActive);
    EXPECT_FALSE (stereo);
}
