#pragma once

#include <JuceHeader.h>

#include "dsp/RealTime.h"
#include "dsp/RetireList.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

// A hand-over whose audio thread takes each object it is offered and keeps playing the one that object
// replaces for a while (a cross-fade, say) before it gives that one back. One thread at a time offers
// (never the audio thread). An offer the audio thread has not taken yet is replaced by the next one and
// goes at once, so the audio thread only ever takes the newest. Every object waits on the retire list
// from its offer until the audio thread holds nothing older, and goes at the offering thread's next
// collect: the audio thread never owns, allocates or frees. T has a `std::uint64_t generation`.
template <typename T>
class ReturningHandOver
{
public:
    using Ptr = std::shared_ptr<T>;

    ReturningHandOver() = default;
    ReturningHandOver (const ReturningHandOver&) = delete;
    ReturningHandOver& operator= (const ReturningHandOver&) = delete;

    // Offering thread. A null `next` is ignored.
    void offer (Ptr next)
    {
        if (next == nullptr)
            return;
        const auto generation = counter.fetch_add (1) + 1;
        next->generation = generation;
        T* const offered = next.get();
        // It may go once the audio thread holds only what was offered after it.
        retired.add (generation + 1, std::move (next));
        if (T* const untaken = waiting.exchange (offered, std::memory_order_acq_rel))
            retired.release (untaken);
        collect();
    }

    // Offering thread: frees what the audio thread gave back and the offers it never took.
    void collect() { freed.store (retired.collect()); }

    // Audio stopped: everything goes; `first` is what the audio thread holds from now on.
    T* install (Ptr first)
    {
        clear();
        const auto generation = counter.fetch_add (1) + 1;
        first->generation = generation;
        T* const installed = first.get();
        retired.add (generation + 1, std::move (first));
        reached.store (generation);
        freed.store (generation);
        return installed;
    }

    // Audio stopped: everything goes.
    void clear()
    {
        waiting.store (nullptr);
        retired.clear();
        reached.store (counter.load());
        freed.store (counter.load());
    }

    // Any thread: an offer waits for the audio thread.
    bool hasOffer() const noexcept { return waiting.load() != nullptr; }
    // Any thread: no offer waits, the audio thread holds only the newest object and what it gave back is freed.
    bool isSettled() const noexcept { return ! hasOffer() && freed.load() == counter.load(); }

    // Audio side: no lock, no allocation, no freeing. The newest offer not taken yet, or null; it stays
    // alive until the audio thread keeps only something newer.
    KORVEX_AUDIO_THREAD T* take() noexcept
    {
        if (waiting.load (std::memory_order_relaxed) == nullptr)
            return nullptr;
        return waiting.exchange (nullptr, std::memory_order_acq_rel);
    }

    // From now on the audio thread holds nothing older than `kept` (an object it took or was installed
    // with): the older ones go back. True when that is news, so the offering thread has something to collect.
    KORVEX_AUDIO_THREAD bool keepOnly (const T& kept) noexcept
    {
        if (reached.load (std::memory_order_relaxed) == kept.generation)
            return false;
        reached.store (kept.generation);
        return true;
    }

private:
    std::atomic<T*> waiting { nullptr };
    std::atomic<std::uint64_t> counter { 0 }; // generations handed out
    std::atomic<std::uint64_t> reached { 0 }; // the oldest generation the audio thread holds
    std::atomic<std::uint64_t> freed { 0 };   // what `reached` was at the last collect
    juce::CriticalSection lock;
    std::vector<typename RetireList<T>::Entry> entries;
    RetireList<T> retired { reached, lock, entries };
};
