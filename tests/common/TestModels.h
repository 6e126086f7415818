#pragma once

#include "processor/NeuralModelLoading.h"

#include <JuceHeader.h>

#include <nlohmann/json.hpp>

// While alive, every amplifier file name resolves to a conformance model of the embedded shape.
struct ConformanceModels
{
    ConformanceModels()
    {
        setModelFileSource ([] (const juce::String& name) -> std::unique_ptr<juce::InputStream>
        {
            if (! name.endsWith (".nam") || name.contains ("missing"))
                return {};
            return std::make_unique<juce::FileInputStream> (juce::File (KORVEX_CONFORMANCE_DIR "/nam/a2-3ch.nam"));
        });
    }
    ~ConformanceModels() { setModelFileSource ({}); }
};

// While alive, every amplifier file is a one-tap linear model with gain 1 (tests/fixtures/models/identity.nam):
// the amplifier path then passes its input on, delayed only by the rate adapter.
struct IdentityModels
{
    IdentityModels()
    {
        setModelFileSource ([] (const juce::String& name) -> std::unique_ptr<juce::InputStream>
        {
            if (! name.endsWith (".nam") || name.contains ("missing"))
                return {};
            return std::make_unique<juce::FileInputStream> (juce::File (KORVEX_SOURCE_DIR "/tests/fixtures/models/identity.nam"));
        });
    }
    ~IdentityModels() { setModelFileSource ({}); }
};

// While alive, every amplifier file resolves to the same conformance model with its output scaled
// by gainFor (file name): each profile, bank and boost plays a model of its own, so a test can tell
// which ones play and how they are mixed.
struct DistinctModels
{
    // "amp05.nam" 1 + 5/8; bank 2 ("bamp..") adds 0.5, the boost ("..ampb..") 1.5.
    static float gainFor (const juce::String& name)
    {
        const int profile = name.retainCharacters ("0123456789").getIntValue();
        return 1.0f + 0.125f * static_cast<float> (profile) + (name.startsWith ("b") ? 0.5f : 0.0f) + (name.contains ("ampb") ? 1.5f : 0.0f);
    }

    DistinctModels()
    {
        setModelFileSource ([] (const juce::String& name) -> std::unique_ptr<juce::InputStream>
        {
            if (! name.endsWith (".nam") || name.contains ("missing"))
                return {};
            auto model = nlohmann::json::parse (juce::File (KORVEX_CONFORMANCE_DIR "/nam/a2-3ch.nam").loadFileAsString().toStdString());
            auto& headScale = model["weights"].back(); // the WaveNet's last weight scales its output
            headScale = headScale.get<double>() * gainFor (name);
            const auto text = model.dump();
            return std::make_unique<juce::MemoryInputStream> (text.data(), text.size(), true);
        });
    }
    ~DistinctModels() { setModelFileSource ({}); }
};
