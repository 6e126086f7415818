#pragma once

#include "processor/NeuralModelLoading.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

// One whole profile of a window: the model for the left (or summed) signal and, for dual
// processing, a second instance of the same file for the right channel.
struct AmpModelSlot
{
    int profile = 0;
    NeuralModel mono, stereo;
};

// Three neighbouring profiles, built on the message thread and played on the audio thread.
// Never changed after publication except for its generation stamp, written just before it.
struct AmpModelWindow : std::enable_shared_from_this<AmpModelWindow>
{
    std::array<AmpModelSlot, 3> slots;
    int centreProfile = 1;
    bool bank = false;
    bool boost = false;
    std::uint64_t generation = 0;
};

using AmpModelWindowPtr = std::shared_ptr<AmpModelWindow>;

int profileIndexForValue (float x);
std::array<int, 3> ampWindowForProfile (int profile);
std::array<float, 3> computeSlotWeights (const AmpModelWindow& window, float x);
juce::String ampModelFileName (int profile, bool bank, bool boost);

// Publication of the newest window without a lock on the audio side. The message side owns the
// window; the audio thread sees a raw pointer and takes a reference through the window's own
// weak self-reference. A replaced window must stay owned elsewhere (the retired list) until the
// audio thread has moved past it, which the generation protocol guarantees.
class WindowHandOver
{
public:
    // Message side. Returns the window it replaces.
    AmpModelWindowPtr exchange (AmpModelWindowPtr next)
    {
        const std::lock_guard<std::mutex> lock (ownerLock);
        raw.store (next.get(), std::memory_order_release);
        std::swap (owner, next);
        return next;
    }

    AmpModelWindowPtr load() const
    {
        const std::lock_guard<std::mutex> lock (ownerLock);
        return owner;
    }

    std::uint64_t generation() const
    {
        const std::lock_guard<std::mutex> lock (ownerLock);
        return owner != nullptr ? owner->generation : 0;
    }

    // Audio side: no lock, no allocation.
    KORVEX_AUDIO_THREAD AmpModelWindowPtr loadForAudio() const noexcept
    {
        auto* window = raw.load (std::memory_order_acquire);
        return window != nullptr ? window->weak_from_this().lock() : AmpModelWindowPtr();
    }

private:
    mutable std::mutex ownerLock;
    AmpModelWindowPtr owner;
    std::atomic<AmpModelWindow*> raw { nullptr };
};
