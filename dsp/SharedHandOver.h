#pragma once

#include "dsp/RealTime.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

// The cell of a hand-over (see HandOver.h): the newest object, published without a lock on the audio
// side. The message side owns it; the audio thread sees a raw pointer and takes a reference through
// the object's own weak self-reference. A replaced object must stay owned elsewhere (HandOver's
// retired list) until the audio thread has moved past it.
template <typename T>
class SharedHandOver
{
public:
    using Ptr = std::shared_ptr<T>;

    // Message side. Returns the object it replaces.
    Ptr exchange (Ptr next)
    {
        const std::lock_guard<std::mutex> lock (ownerLock);
        raw.store (next.get(), std::memory_order_release);
        std::swap (owner, next);
        return next;
    }

    Ptr load() const
    {
        const std::lock_guard<std::mutex> lock (ownerLock);
        return owner;
    }

    // Audio side: no lock, no allocation.
    KORVEX_AUDIO_THREAD Ptr loadForAudio() const noexcept
    {
        auto* object = raw.load (std::memory_order_acquire);
        return object != nullptr ? object->weak_from_this().lock() : Ptr();
    }

private:
    mutable std::mutex ownerLock;
    Ptr owner;
    std::atomic<T*> raw { nullptr };
};

