/*
 * Runs a bank of equaliser bands whose gains are interpolated from a table by variant and profile.
 * Both process methods call `update` before filtering, and it redesigns the bands only when
 * something relevant changed. A steady profile takes a single pass over the stereo block, while a
 * moving one is split into short pieces with a fresh design for each. `prepare` must come first,
 * because designs are written into the coefficient objects it creates.
 */
#include "dsp/VoicingEq.h"
#include "dsp/AmpProfile.h"

#include <cmath>

void VoicingEq::prepare()
{
    for (size_t band = 0; band < 16; ++band)
    {
        filters[0][band].coefficients = new juce::dsp::IIR::Coefficients<float> (1, 0, 0, 1, 0, 0);
        // Both channels point at one object, so `update` only writes channel 0.
        filters[1][band].coefficients = filters[0][band].coefficients;
    }
    reset();
}

KORVEX_AUDIO_THREAD void VoicingEq::reset()
{
    for (auto& channel : filters)
        for (auto& f : channel)
            f.reset();
    state.reset();
}

KORVEX_AUDIO_THREAD void VoicingEq::update (double sampleRate, int variant, float profile, bool force)
{
    const double r = voicing::designRate (sampleRate);
    const std::int64_t rateClass = voicing::rateClassFor (r);

    const float p = korvex::clampAmpProfile (profile);
    // Compared with the last values actually designed, so small steps in profile add up until they
    // reach 0.001.
    if (! force && variant == lastVariant && rateClass == lastRateClass && std::abs (p - lastProfile) < 0.001f)
        return;
    lastProfile = p;
    lastVariant = variant;
    lastRateClass = rateClass;

    const int v = juce::jlimit (0, 3, variant);
    // Profile 3.25 gives row 2 and t = 0.25, a quarter of the way from row 2 to row 3.
    const int m = juce::jlimit (0, 8, static_cast<int> (std::floor (p - 1.0f)));
    float t = p - 1.0f - static_cast<float> (m);
    if (t < 0.0f || t > 1.0f)
        t = 0.0f;
    // On the last row both ends are the same, so nothing is read past the table.
    const int next = std::min (m + 1, 8);
    const auto& rows = gains[rateClass][v];

    // In place: the coefficient storage was sized when prepared.
    for (size_t i = 0; i < voicing::bandCount; ++i)
        *filters[0][i].coefficients = voicing::designBand (r, i, rows[m][i] + (rows[next][i] - rows[m][i]) * t);
}

KORVEX_AUDIO_THREAD void VoicingEq::processThen (ToneStack& toneStack, double sampleRate, int variant, float profile, float* left,
                                                 float* right, int n)
{
    // With no earlier design, or after a change of variant, there is no sensible starting point,
    // so the new profile applies at once without a glide.
    const float p0 = (lastProfile < 0.0f || lastVariant != variant) ? profile : lastProfile;
    if (p0 == profile && right != nullptr && n > 0)
    {
        update (sampleRate, variant, profile, false);
        state.processStereoThen (filters[0].data(), voicing::bandCount, 32, toneStack.state, toneStack.filters.data(), 6, left, right, n);
        return;
    }
    // A glide, mono or an empty block runs the two stages one after the other; the equaliser still
    // comes first.
    process (sampleRate, variant, profile, left, right, n);
    toneStack.process (left, right, n);
}

KORVEX_AUDIO_THREAD void VoicingEq::process (double sampleRate, int variant, float profile, float* left, float* right, int n)
{
    const float p0 = (lastProfile < 0.0f || lastVariant != variant) ? profile : lastProfile;
    if (p0 == profile && right != nullptr && n > 0)
    {
        // No glide: one design for the whole block, the states snapping every 32 samples as below.
        update (sampleRate, variant, profile, false);
        state.processStereo (filters[0].data(), voicing::bandCount, left, right, n, 32);
        return;
    }
    // Gliding from 2 to 4 over 64 samples designs the first 32 at profile 3 and the rest at 4, so
    // the block ends exactly on the target.
    for (int start = 0; start < n; start += 32)
    {
        const int k = juce::jmin (32, n - start);
        update (sampleRate, variant, p0 + (profile - p0) * static_cast<float> (start + k) / static_cast<float> (juce::jmax (1, n)), false);
        if (right != nullptr)
            state.processStereo (filters[0].data(), voicing::bandCount, left + start, right + start, k);
        else
            state.processMono (filters[0].data(), voicing::bandCount, 0, left + start, k);
    }
}
