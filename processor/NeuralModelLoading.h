#pragma once

#include <JuceHeader.h>

#include "dsp/RealTime.h"

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>

#include "dsp/AmpModelWindow.h"

// Opens an embedded ".nam" file by name ("amp05.nam" is the resource "amp05_nam"); null otherwise.
std::unique_ptr<juce::InputStream> openEmbeddedModel (const juce::String& fileName);

// Where model files come from; tests point it at files of their own. Empty restores the embedded files.
using ModelFileSource = std::function<std::unique_ptr<juce::InputStream> (const juce::String&)>;
void setModelFileSource (ModelFileSource source);

// Builds mono (and, withStereo, a second independent instance) from one parse of the file.
// Failures are logged and leave both empty; true when at least one was built.
bool loadModelPair (const juce::String& fileName, double sampleRate, int blockSize,
                    NeuralModel& mono, NeuralModel& stereo, bool withStereo);
NeuralModel loadStereoModel (const juce::String& fileName, double sampleRate, int blockSize);

nlohmann::json unwrapSlimmableContainer (nlohmann::json j);
std::string architectureOf (const nlohmann::json& j);
NeuralModel buildSlimmableModel (const nlohmann::json& config, double sampleRate, int blockSize);
