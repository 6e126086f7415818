#pragma once

#include <string>
#include <vector>

namespace ampforge
{

// Every model file the forge makes, with what the renderer needs to make its target.
struct ModelRecipe
{
    std::string name; // file name without ".nam"
    bool pedal = false;
    int pedalType = 0; // 1..4 for pedals
    bool bank = false, boost = false;
    int profile = 0;   // 1..9 for amplifier models
    double gain = 0;   // the knob setting stored in the file's metadata
    int leadSamples = 0; // the player delays this model's output by as many samples
    double trimDb = 0;   // output trim of the capture (ModelTrims.h), which the model file carries
    bool voiced = false; // captured through the output voicing network
};

// The player delays some models by one sample before it blends adjacent profiles,
// by row bank + 2 * boost and profile.
int alignmentDelay (bool bank, bool boost, int profile);

// All captures share one sample of converter latency; a model the player delays
// is trained on a capture that many samples earlier, so that blends line up.
constexpr int captureLatency = 1;

std::vector<ModelRecipe> forgeModels();
const ModelRecipe* findModel (const std::string& name);
// The capture a model is trained on and checked against, at the model's trim.
std::vector<float> renderTarget (const ModelRecipe& recipe, const std::vector<float>& input);
// Whether a variant's models are captured through the output voicing network: as the shipped models
// are, or all with KORVEX_FORGE_VOICED=1, none with KORVEX_FORGE_VOICED=0.
bool voicedCaptures (int variant);

} // namespace ampforge
