#include "processor/PluginProcessor.h"
#include "ui/editor/PresetStore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// A host saving its project on another thread while the editor saves, loads and resets presets:
// run under ThreadSanitizer, any unguarded access to the parameter state or the name is a report.
TEST (PresetThreads, HostStateWhileSavingAndLoadingPresets)
{
    KorvexAudioProcessor p;
    const auto folder = juce::File::createTempFile ("presetthreads");
    ASSERT_TRUE (folder.createDirectory());
    PresetStore store (p, folder);

    std::atomic<bool> done { false };
    std::atomic<int> chunks { 0 };
    std::thread host ([&]
    {
        while (! done.load())
        {
            juce::MemoryBlock chunk;
            p.getStateInformation (chunk);
            if (chunk.getSize() > 0)
                chunks.fetch_add (1);
        }
    });

    auto* output = p.apvts.getParameter ("output");
    for (int i = 0; i < 60; ++i)
    {
        output->setValueNotifyingHost (static_cast<float> (i % 10) / 10.0f);
        const auto file = folder.getChildFile ("Saved " + juce::String (i % 3) + ".preset");
        EXPECT_TRUE (store.writePresetFile ("Saved " + juce::String (i % 3), file));
        EXPECT_TRUE (store.loadPresetFile (file));
        store.applyPresetState (store.factoryPreset (i % store.numFactoryPresets())->state, "x");
        store.resetAllParametersToDefaults();
    }
    while (chunks.load() < 20)
        std::this_thread::yield();
    done.store (true);
    host.join();
    folder.deleteRecursively();
    EXPECT_GE (chunks.load(), 20);
}
