/*
 * Lists the models to train and renders the audio each one should reproduce. The list holds 36
 * amplifier recipes, from four variants of nine profiles, and four pedals. A recipe carries
 * everything renderTarget needs to pick a circuit, apply the trim and set the timing, so callers
 * look one up by name and pass it on.
 */
#include "ForgeModels.h"

#include "ModelTrims.h"

#include "PedalCircuits.h"
#include "ReferenceAmp.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace ampforge
{

bool voicedCaptures (int variant)
{
    // The shipped models' capture point, by variant (bank + 2 * boost).
    static constexpr bool shipped[4] { true, true, true, true };
    // The environment is read once, at the first call, so a later change has no effect. Any value
    // other than 1 or 0 counts as unset.
    static const int forced = [] {
        const char* v = std::getenv ("KORVEX_FORGE_VOICED");
        return v == nullptr ? -1 : std::string (v) == "1" ? 1 : std::string (v) == "0" ? 0 : -1;
    }();
    return forced >= 0 ? forced == 1 : shipped[variant & 3];
}

int alignmentDelay (bool bank, bool boost, int profile)
{
    static constexpr int table[4][10] = {
        { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 },
        { 0, 0, 0, 0, 0, 1, 1, 1, 1, 1 },
        { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 },
        { 0, 0, 0, 1, 1, 1, 1, 1, 1, 1 },
    };
    // Column 0 is padding that lets profiles 1 to 9 index the table directly.
    if (profile < 1 || profile > 9)
        return 0;
    return table[(bank ? 1 : 0) + (boost ? 2 : 0)][profile];
}

std::vector<ModelRecipe> forgeModels()
{
    std::vector<ModelRecipe> models;
    const char* prefixes[4] = { "amp", "bamp", "ampb", "bampb" };
    for (int v = 0; v < 4; ++v)
        for (int p = 1; p <= 9; ++p)
        {
            ModelRecipe m;
            // Bit 0 is the bank and bit 1 the boost, the same row order as the prefixes, the trims
            // and the delay table.
            m.bank = (v & 1) != 0;
            m.boost = (v & 2) != 0;
            m.profile = p;
            m.name = std::string (prefixes[v]) + "0" + std::to_string (p);
            m.gain = ReferenceAmp::gainSetting (p);
            m.leadSamples = alignmentDelay (m.bank, m.boost, p);
            m.trimDb = modelOutputTrimDb[v][p - 1];
            m.voiced = voicedCaptures (v);
            models.push_back (m);
        }
    for (int k = 1; k <= 4; ++k)
    {
        ModelRecipe m;
        m.pedal = true;
        m.pedalType = k;
        m.name = "pedal" + std::to_string (k);
        m.gain = 0.5;
        models.push_back (m);
    }
    return models;
}

const ModelRecipe* findModel (const std::string& name)
{
    // The list is static, so the returned pointer stays valid after the call.
    static const auto all = forgeModels();
    for (auto& m : all)
        if (m.name == name)
            return &m;
    return nullptr;
}

std::vector<float> renderTarget (const ModelRecipe& recipe, const std::vector<float>& input)
{
    std::vector<float> y;
    if (recipe.pedal)
        y = DriveCircuit ((DriveCircuit::Type) recipe.pedalType).render (input);
    else
        y = ReferenceAmp ({ recipe.bank, recipe.boost, recipe.profile, recipe.voiced }).render (input);
    if (recipe.trimDb != 0.0)
    {
        const auto g = (float) std::pow (10.0, recipe.trimDb / 20.0);
        for (auto& v : y)
            v *= g;
    }
    // A model the player delays is captured one sample earlier: bamp05 has a lead of 1 and gets no
    // shift, amp05 has 0 and gets one zero in front. After the player's delay both line up.
    const int delay = captureLatency - recipe.leadSamples;
    if (delay > 0)
    {
        y.insert (y.begin(), (size_t) delay, 0.0f);
        // Drops the samples pushed past the end, keeping target and input the same length.
        y.resize (input.size());
    }
    return y;
}

} // namespace ampforge
