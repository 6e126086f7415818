#include <gtest/gtest.h>

#include "RealtimeGuard.h"
#include "tests/common/TestModels.h"

#include "processor/PluginProcessor.h"
#include "tests/common/ProcessorTestHelpers.h"

using korvex::test::RealtimeScope;

// The amplifier path with models loaded, behind four pedals: window adoption without and with a fade, profile blending,
// dual processing and the rate adapters, every audio call under the guard. Windows are built
// between the calls, as the message thread does.
TEST (AmpChainRealtime, ModelsWindowsAndFadesNeverAllocateOrLock)
{
    ConformanceModels models;
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        KorvexAudioProcessor p;
        p.prepareToPlay (rate, 256);
        ASSERT_NE (p.currentAmpWindow, nullptr);

        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        juce::Random random (7);
        for (int block = 0; block < 120; ++block)
        {
            if (block == 10)
            {
                // Four pedals on the board ahead of the amplifier, and later the boost around it.
                setParam (p, "pedalChain", 0x7321);
                for (const char* id : { "p1On", "p2On", "p3On", "p7On" })
                    setParam (p, id, 1.0f);
            }
            if (block == 20)
                setParam (p, "ampProfile", 7.4f);
            if (block == 50)
                setParam (p, "ampBank", 1.0f);
            if (block == 80)
                setParam (p, "ampBoost", 1.0f);
            if (p.ampReloadPending.load())
                p.handleAsyncUpdate();
            p.timerCallback();

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 256; ++i)
                    buffer.setSample (ch, i, 0.3f * (random.nextFloat() - 0.5f));

            RealtimeScope scope ("processBlock with models");
            p.processBlock (buffer, midi);
            const auto report = scope.finish();
            ASSERT_TRUE (report.clean()) << rate << " Hz, block " << block << ": " << report.summary() << "\n" << report.details();
        }
        EXPECT_TRUE (p.currentAmpWindow->bank && p.currentAmpWindow->boost);
    }
}
