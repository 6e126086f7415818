/*
 * Chooses, names and loads the three neighbouring amp profiles that are mixed for a fractional
 * profile value. buildAmpWindow takes its profiles from ampWindowForProfile, shares models with an
 * earlier window where it can and loads the rest through the callbacks it is given.
 * computeSlotWeights then tells how much of each slot a profile value needs, relying on the slots
 * being consecutive and ascending.
 */
#include "dsp/AmpModelWindow.h"
#include "dsp/AmpProfile.h"

#include "nam/dsp.h"

#include <cmath>

// Rounds halves up: 3.5 gives 4. NaN gives 1.
int profileIndexForValue (float x)
{
    const float c = korvex::clampAmpProfile (x);
    return juce::jlimit (1, 9, static_cast<int> (std::floor (c + 0.5f)));
}

// Centred where possible and moved inwards at the ends: 5 gives 4, 5, 6, but 1 gives 1, 2, 3 and 9
// gives 7, 8, 9.
std::array<int, 3> ampWindowForProfile (int profile)
{
    const int first = profile <= 0 ? 1 : juce::jlimit (1, 7, profile - 1);
    return { first, first + 1, first + 2 };
}

// Linear crossfade between the two profiles around x, the weights adding up to 1. For slots 4, 5,
// 6 and x = 5.25, h is 5 and f is 0.25, giving 0, 0.75, 0.25. Outside the window the nearest end
// slot gets everything; NaN counts as the low end.
std::array<float, 3> computeSlotWeights (const AmpModelWindow& window, float x)
{
    const int lo = window.slots[0].profile, hi = window.slots[2].profile;
    const float c = (std::isnan (x) || x < static_cast<float> (lo)) ? static_cast<float> (lo) : juce::jmin (static_cast<float> (hi), x);
    const int h = juce::jlimit (lo, hi, static_cast<int> (std::floor (c)));
    const int next = juce::jmin (h + 1, hi);
    const float f = next == h ? 0.0f : c - static_cast<float> (h);

    std::array<float, 3> w {};
    for (size_t i = 0; i < 3; ++i)
    {
        const int p = window.slots[i].profile;
        w[i] = (p == h ? 1.0f - f : 0.0f) + (next != h && p == next ? f : 0.0f);
    }
    return w;
}

// Profile 3 with bank and boost gives "bampb03.nam".
juce::String ampModelFileName (int profile, bool bank, bool boost)
{
    return juce::String (bank ? "bamp" : "amp") + (boost ? "b" : "") + juce::String (profile).paddedLeft ('0', 2) + ".nam";
}

int modelMaxBlock (const nam::DSP& model)
{
    return model.GetMaxBufferSize();
}

KORVEX_AUDIO_THREAD void runModelInPlace (nam::DSP& model, float* samples, int n)
{
    // The same pointer serves as input and output, so the samples are overwritten.
    float* io[1] { samples };
    model.process (io, io, n);
}

AmpModelWindowPtr buildAmpWindow (int profile, bool bank, bool boost, bool withStereo, const AmpModelWindowPtr& reuseFrom,
                                  const LoadModelPair& loadPair, const LoadStereoModel& loadStereo)
{
    auto window = std::make_shared<AmpModelWindow>();
    window->centreProfile = juce::jlimit (1, 9, profile);
    window->bank = bank;
    window->boost = boost;
    const auto profiles = ampWindowForProfile (window->centreProfile);

    for (size_t i = 0; i < 3; ++i)
    {
        auto& slot = window->slots[i];
        slot.profile = profiles[i];

        // The same profile number means another file in another variant, so bank and boost must
        // match too. The instances are shared with the old window, not copied.
        if (reuseFrom != nullptr && reuseFrom->bank == bank && reuseFrom->boost == boost)
            for (const auto& old : reuseFrom->slots)
                if (old.profile == slot.profile)
                {
                    slot.mono = old.mono;
                    slot.stereo = old.stereo;
                    break;
                }

        const auto name = ampModelFileName (slot.profile, bank, boost);
        if (slot.mono == nullptr)
        {
            // The result is ignored because the check at the end of the loop looks at the models
            // themselves.
            loadPair (name, slot.mono, slot.stereo, withStereo);
            if (slot.mono != nullptr)
                slot.mono->prewarm();
            if (slot.stereo != nullptr)
                slot.stereo->prewarm();
        }
        else if (withStereo && slot.stereo == nullptr)
        {
            // The mono model was reused from a window without a second instance, so only that one
            // is loaded and prewarmed.
            slot.stereo = loadStereo (name);
            if (slot.stereo != nullptr)
                slot.stereo->prewarm();
        }

        // One missing model rejects the whole window, so a caller gets either three usable slots
        // or null.
        if (slot.mono == nullptr || (withStereo && slot.stereo == nullptr))
        {
            juce::Logger::writeToLog ("Korvex amp window load failed for " + name);
            return {};
        }
    }
    return window;
}
