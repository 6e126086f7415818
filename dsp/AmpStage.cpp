/*
 * Plays a window of three neighbouring amp profiles as one weighted mix and changes windows
 * without an audible jump. adopt takes a new window at once when the audible models carry over,
 * and otherwise leaves it in pending while fade brings the output down, swaps at zero gain and
 * brings it up again. fadeState is 0 at rest, 1 on the way down and 2 on the way up. process runs
 * one side's models through the rate adapters that assignSlots paired with them, so prepare has to
 * come first to size the buffers.
 */
#include "dsp/AmpStage.h"

#include "nam/dsp.h"

#include <algorithm>
#include <cmath>

namespace
{
// Per variant (bank + 2 * boost) and profile: samples by which a slot's output is delayed so
// that all profiles line up before they are mixed.
constexpr int latencyAlignmentTable[4][10] {
    { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 },
    { 0, 0, 0, 0, 0, 1, 1, 1, 1, 1 },
    { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 },
    { 0, 0, 0, 1, 1, 1, 1, 1, 1, 1 },
};
// At or below this a slot counts as silent: process doesn't run it and tryReuse may exchange its
// models.
constexpr float weightThreshold = 0.000001f;
} // namespace

KORVEX_AUDIO_THREAD void AmpStage::adopt (const AmpModelWindowPtr& w, float profile, bool immediate)
{
    if (w == nullptr)
        return;
    if (current == nullptr)
    {
        install (w, profile);
        return;
    }
    // A window already playing or already waiting must not restart the fade.
    if (w->generation == current->generation || (pending != nullptr && w->generation == pending->generation))
        return;

    if (immediate)
    {
        install (w, profile);
        pending.reset();
        fadeRemaining = 0;
        fadeState = 0;
        fadeGain = 1.0f;
        return;
    }

    const bool sameSet = w->bank == current->bank && w->boost == current->boost;
    if (fadeState == 1)
    {
        // The old window is still sounding, so if its audible models live on in w the fade turns
        // round where it stands instead of going through silence.
        if (sameSet && tryReuse (w))
        {
            pending.reset();
            fadeState = 2;
            // Only the gain still missing is covered, at the usual slope: with a fadeLength of 600
            // and a gain of 0.25 that is 450 samples.
            fadeRemaining = juce::jmax (1, static_cast<int> (std::ceil ((1.0f - fadeGain) * static_cast<float> (fadeLength))));
        }
        else
        {
            // The latest window wins; one that was waiting is dropped without being played.
            pending = w;
        }
        return;
    }

    if (sameSet && tryReuse (w))
    {
        pending.reset();
        return;
    }
    pending = w;
    fadeState = 1;
    // Starts from the present gain, so a fade-in caught at 0.5 needs only half of fadeLength to
    // reach zero.
    fadeRemaining = juce::jmax (1, static_cast<int> (std::ceil (static_cast<float> (fadeLength) * fadeGain)));
}

// Switches at once, with weights and level taken straight from profile. It does no fading itself,
// so a caller must accept the jump.
KORVEX_AUDIO_THREAD void AmpStage::install (const AmpModelWindowPtr& w, float profile)
{
    assignSlots (*w);
    current = w;
    slotWeights = computeSlotWeights (*w, profile);
    const float p = juce::jlimit (static_cast<float> (w->slots[0].profile), static_cast<float> (w->slots[2].profile),
                                  std::isnan (profile) ? 1.0f : profile);
    levelGain = levelCache.get (levelDb (w->bank, w->boost, p) - 2.3f);
}

// Moves to w while keeping the sound as it is: weights follow their profiles to the new slots.
// From 4, 5, 6 with weights 0, 0.75, 0.25 to 5, 6, 7 they become 0.75, 0.25, 0. Going to 6, 7, 8
// would carry only 0.25, so it is refused. State changes only after the checks have passed.
KORVEX_AUDIO_THREAD bool AmpStage::tryReuse (const AmpModelWindowPtr& w)
{
    if (current == nullptr || w->bank != current->bank || w->boost != current->boost)
        return false;

    std::array<float, 3> carried {};
    float sum = 0.0f;
    for (size_t i = 0; i < 3; ++i)
        for (size_t j = 0; j < 3; ++j)
            if (current->slots[j].profile == w->slots[i].profile)
            {
                const float weight = slotWeights[j];
                // An audible slot must keep the very same model instances, as another instance
                // would have a different internal state.
                if (weight > weightThreshold
                    && (current->slots[j].mono != w->slots[i].mono || current->slots[j].stereo != w->slots[i].stereo))
                    return false;
                carried[i] = weight;
                sum += weight;
                break;
            }

    if (sum < 0.999f)
        return false;
    // Makes up for the small share a dropped slot may have had, so the weights add up to 1 again.
    for (auto& c : carried)
        c *= 1.0f / sum;

    assignSlots (*w);
    current = w;
    slotWeights = carried;
    return true;
}

// Gives each slot one of three adapter pairs (left and right), so that an adapter's state stays
// with the model it has been running. Going from 4, 5, 6 on pairs 0, 1, 2 to 5, 6, 7 with shared
// models, the slots get pairs 1, 2 and 0, and only pair 0 is reset.
KORVEX_AUDIO_THREAD void AmpStage::assignSlots (const AmpModelWindow& w)
{
    std::array<bool, 3> used {};
    std::array<int, 3> pairOf { -1, -1, -1 };

    // Known models claim their pairs first; in a single pass a new model could take the pair a
    // later slot still needs.
    for (size_t i = 0; i < 3; ++i)
        for (size_t k = 0; k < 3; ++k)
            if (! used[k] && w.slots[i].mono != nullptr && boundMono[k] == w.slots[i].mono.get())
            {
                used[k] = true;
                pairOf[i] = static_cast<int> (k);
                break;
            }

    for (size_t i = 0; i < 3; ++i)
    {
        if (pairOf[i] < 0)
            for (size_t k = 0; k < 3; ++k)
                if (! used[k])
                {
                    used[k] = true;
                    pairOf[i] = static_cast<int> (k);
                    adapters[0][k].reset();
                    adapters[1][k].reset();
                    break;
                }

        const auto k = static_cast<size_t> (pairOf[i]);
        // The left model may have stayed while the right one was added or exchanged, and then only
        // the right adapter starts afresh.
        if (w.slots[i].stereo.get() != boundStereo[k])
            adapters[1][k].reset();
        boundMono[k] = w.slots[i].mono.get();
        boundStereo[k] = w.slots[i].stereo.get();
        slotPairIndex[i] = pairOf[i];
    }
}

// Renders one side (0 uses the mono models, otherwise the stereo ones), with weights moving from
// start to end over the block. n must fit the slot buffers sized in prepare. Input is copied
// before output is cleared, so both may be the same buffer.
KORVEX_AUDIO_THREAD void AmpStage::process (const float* input, float* output, int side,
                                                            const std::array<float, 3>& start, const std::array<float, 3>& end,
                                                            int n, bool bank, bool boost)
{
    if (current == nullptr || n <= 0)
        return;
    const int variant = (bank ? 1 : 0) + (boost ? 2 : 0);
    std::array<bool, 3> active {};

    for (size_t i = 0; i < 3; ++i)
    {
        const auto& slot = current->slots[i];
        nam::DSP* model = side == 0 ? slot.mono.get() : slot.stereo.get();
        if (juce::jmax (start[i], end[i]) <= weightThreshold || model == nullptr)
            continue;

        float* scratch = slotBuffers[i].getWritePointer (0);
        std::copy (input, input + n, scratch);
        adapters[static_cast<size_t> (side)][static_cast<size_t> (slotPairIndex[i])].process (*model, scratch, n);

        const int profile = slot.profile;
        const int d = profile >= 1 && profile <= 9 ? latencyAlignmentTable[variant][profile] : 0;
        if (d > 0)
        {
            // The history belongs to side and profile, not to the slot, so it still fits when a
            // profile moves to another slot.
            float* history = latencyAlignment[side][profile];
            if (n > d)
            {
                float last[4];
                std::copy (scratch + n - d, scratch + n, last);
                // Source and target overlap with the target further right, so the copy has to run
                // from the back.
                std::copy_backward (scratch, scratch + n - d, scratch + n);
                std::copy (history, history + d, scratch);
                std::copy (last, last + d, history);
            }
            else
            {
                // The block is no longer than the delay: the n oldest history samples go out, the
                // others move up and the block joins at the end.
                float block[4];
                std::copy (scratch, scratch + n, block);
                std::copy (history, history + n, scratch);
                std::copy (history + n, history + d, history);
                std::copy (block, block + n, history + d - n);
            }
        }
        active[i] = true;
    }

    std::fill (output, output + n, 0.0f);
    for (size_t i = 0; i < 3; ++i)
    {
        if (! active[i])
            continue;
        const float* scratch = slotBuffers[i].getReadPointer (0);
        // The last sample stops one step short of the end weight, which the next block can start
        // with: 0 to 1 over 4 samples gives 0, 0.25, 0.5, 0.75.
        const float step = (end[i] - start[i]) / static_cast<float> (n);
        float g = start[i];
        for (int s = 0; s < n; ++s)
        {
            output[s] += scratch[s] * g;
            g += step;
        }
    }
}

// Makes the right side continue from the left side's state: models, adapters and alignment
// histories. False means a copy was refused; those made before it stay in place.
KORVEX_AUDIO_THREAD bool AmpStage::syncStereo (const AmpModelWindow& w)
{
    for (const auto& slot : w.slots)
        if (slot.mono != nullptr && slot.stereo != nullptr && ! slot.stereo->CopyStateFrom (*slot.mono))
            return false;
    for (size_t k = 0; k < 3; ++k)
        if (! adapters[1][k].copyStateFrom (adapters[0][k]))
            return false;
    // 40 is one side's share: 10 profiles of 4 samples.
    std::copy (&latencyAlignment[0][0][0], &latencyAlignment[0][0][0] + 40, &latencyAlignment[1][0][0]);
    return true;
}

// Clears the alignment histories of both sides; adapters, weights and the fade are left as they
// are.
KORVEX_AUDIO_THREAD void AmpStage::reset()
{
    std::fill (&latencyAlignment[0][0][0], &latencyAlignment[0][0][0] + 80, 0.0f);
}

KORVEX_AUDIO_THREAD void AmpStage::startFlush (double hostRate, int latencySamples)
{
    reset();
    flushRemaining = 0;
    if (current == nullptr)
        return;
    int longest = 0;
    for (const auto& slot : current->slots)
        for (const auto* model : { slot.mono.get(), slot.stereo.get() })
            if (model != nullptr)
                longest = juce::jmax (longest, model->PrewarmSamples());
    // Prewarm lengths count model-rate samples, so they are converted to host samples first. At a
    // host rate twice the model's, 1000 becomes 2000, and a latency of 10 makes the total 2276.
    flushRemaining = static_cast<int> (std::ceil (longest * hostRate / ModelRateAdapter::modelRateHz)) + 2 * latencySamples + 256;
}

// Feeds up to n zeros through both sides' models and adapters, silent slots included, and discards
// the output. Repeated calls work off the count set by startFlush, each limited to the slot buffer
// size.
KORVEX_AUDIO_THREAD void AmpStage::flush (int n)
{
    const int k = current == nullptr ? 0 : juce::jmin (n, flushRemaining, slotBuffers[0].getNumSamples());
    if (k <= 0)
    {
        flushRemaining = 0;
        return;
    }
    for (size_t i = 0; i < 3; ++i)
    {
        const auto& slot = current->slots[i];
        for (size_t side = 0; side < 2; ++side)
            if (auto* model = side == 0 ? slot.mono.get() : slot.stereo.get())
            {
                float* scratch = slotBuffers[i].getWritePointer (0);
                std::fill (scratch, scratch + k, 0.0f);
                adapters[side][static_cast<size_t> (slotPairIndex[i])].process (*model, scratch, k);
            }
    }
    flushRemaining -= k;
}

// Applies the window-change fade to the finished block and swaps windows at the bottom. With 100
// samples left in a block of 128, the ramp covers 100 and the other 28 are muted on the way down
// or held at the reached gain on the way up.
KORVEX_AUDIO_THREAD void AmpStage::fade (juce::AudioBuffer<float>& view, int numChannels, int n, float profile)
{
    if (fadeState == 0 || n <= 0)
        return;

    const float g0 = fadeGain;
    const int k = juce::jmin (juce::jmax (fadeRemaining, 1), n);
    const float s = 1.0f / static_cast<float> (juce::jmax (fadeLength, 1));
    const bool fadingOut = fadeState == 1;
    const float g1 = juce::jlimit (0.0f, 1.0f, fadingOut ? g0 - static_cast<float> (k) * s : g0 + static_cast<float> (k) * s);

    for (int ch = 0; ch < numChannels; ++ch)
    {
        view.applyGainRamp (ch, 0, k, g0, g1);
        if (k < n)
            view.applyGain (ch, k, n - k, fadingOut ? 0.0f : g1);
    }

    fadeGain = g1;
    fadeRemaining -= k;
    if (fadeRemaining > 0)
        return;

    if (fadingOut)
    {
        // The output has just reached zero, so models, weights and level can all change unheard.
        // The new window is first heard in a later block, rising from zero.
        if (pending != nullptr)
        {
            assignSlots (*pending);
            current = pending;
            slotWeights = computeSlotWeights (*current, profile);
            const float p = juce::jlimit (static_cast<float> (current->slots[0].profile),
                                          static_cast<float> (current->slots[2].profile), profile);
            levelGain = levelCache.get (levelDb (current->bank, current->boost, p) - 2.3f);
        }
        pending.reset();
        fadeState = 2;
        fadeRemaining = juce::jmax (1, fadeLength);
        fadeGain = 0.0f;
    }
    else
    {
        fadeState = 0;
        fadeRemaining = 0;
        // Set exactly, so rounding in the ramp steps can't leave a residue.
        fadeGain = 1.0f;
    }
}


void AmpStage::prepare (double sampleRate, int maxBlock)
{
    for (auto& side : adapters)
        for (auto& adapter : side)
            adapter.prepare (sampleRate, maxBlock);
    // Gives a window that is still current a valid pairing. With the bindings cleared, the next
    // assignSlots recognises no model and resets the adapters it hands out.
    slotPairIndex = { 0, 1, 2 };
    boundMono = {};
    boundStereo = {};
    for (auto& b : slotBuffers)
        b.setSize (1, maxBlock, false, false, false);
    reset();
    // 12 ms, but at least 64 samples: 529 at 44.1 kHz.
    fadeLength = juce::jmax (64, static_cast<int> (0.012 * sampleRate));
    fadeGain = 1.0f;
    fadeState = 0;
    fadeRemaining = 0;
}

// Empties the slot buffers, so prepare has to run again before process.
void AmpStage::release()
{
    for (auto& b : slotBuffers)
        b.setSize (0, 0);
    reset();
}
