#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "pluginterfaces/base/ipluginbase.h"

// A small headless VST3 host: enough to read a module's identity, list its parameters with their
// texts and move its state, without any GUI.
namespace vst3host
{
struct ClassRecord
{
    Steinberg::PClassInfo info {};
    Steinberg::PClassInfo2 info2 {};
    Steinberg::PClassInfoW infoW {};
    bool hasInfo2 = false, hasInfoW = false;
};

struct Parameter
{
    std::uint32_t id = 0;
    std::string title, shortTitle, units, defaultText;
    double defaultNormalised = 0.0;
    std::int32_t stepCount = 0, flags = 0;
};

class Module
{
public:
    // Loads <bundle>/Contents/x86_64-linux/<name>.so and calls its entry point.
    static std::unique_ptr<Module> load (const std::string& bundlePath, std::string& error);
    ~Module();

    bool hasSymbol (const char* name) const;
    Steinberg::IPluginFactory* factory() const { return pluginFactory; }
    Steinberg::PFactoryInfo factoryInfo() const;
    std::vector<ClassRecord> classes() const;

    // Instantiates component and controller, connects them, syncs the controller to the component's state.
    bool instantiate (std::string& error);
    std::vector<Parameter> parameters() const;
    std::string parameterText (std::uint32_t id, double normalised) const;
    bool setParameterFromText (std::uint32_t id, const std::string& text, double& normalised) const;
    std::vector<char> componentState() const;
    bool setComponentState (const std::vector<char>& state);
    double parameterValue (std::uint32_t id) const; // the controller's normalised value

    // Audio through IAudioProcessor: stereo buses, 32-bit samples, real-time mode.
    bool startProcessing (double sampleRate, int maxBlock, std::string& error);
    // Processes one block of two channels; `changes` are (parameter id, normalised value) at offset 0,
    // sent to the processor and set on the controller.
    bool process (const float* const* inputs, float* const* outputs, int numSamples,
                  const std::vector<std::pair<std::uint32_t, double>>& changes = {});
    void stopProcessing();
    // The processor's reported latency in samples (0 before startProcessing).
    std::uint32_t latencySamples() const;

private:
    Module() = default;
    struct Instance;
    void* handle = nullptr;
    Steinberg::IPluginFactory* pluginFactory = nullptr;
    std::unique_ptr<Instance> instance;
};

std::string toUtf8 (const Steinberg::char16* text);
} // namespace vst3host
