#pragma once

#include "processor/NeuralModelLoading.h"

#include <JuceHeader.h>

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
