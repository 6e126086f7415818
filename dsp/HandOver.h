#pragma once

#include <JuceHeader.h>

#include "dsp/RealTime.h"
#include "dsp/RetireList.h"
#include "dsp/SharedHandOver.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

// Publish and retire for objects built off the audio thread and played on it (model windows, user IR
// engines), on the cell, words, lock and list its owner hands in. Each publication gets a new
// generation; the object it replaces waits on the retire list, stamped with that generation, until
// the audio thread reports it has reached it. T derives from std::enable_shared_from_this and has a
// `std::uint64_t generation`. (ReturningHandOver serves an audio thread that takes each object and
// gives the replaced one back later.)
template <typename T>
struct HandOver
{
    using Ptr = std::shared_ptr<T>;
    using Retired = typename RetireList<T>::Entry;

    HandOver (SharedHandOver<T>& cell, std::atomic<std::uint64_t>& generations, std::atomic<std::uint64_t>& audioReached,
              juce::CriticalSection& retiredLock, std::vector<Retired>& retiredList)
        : published (cell), counter (generations), reached (audioReached), retired { audioReached, retiredLock, retiredList }
    {
    }

    SharedHandOver<T>& published;
    std::atomic<std::uint64_t>& counter; // generations handed out
    std::atomic<std::uint64_t>& reached; // written by the audio thread
    RetireList<T> retired;

    // Message side. A null `next` is ignored.
    void publish (Ptr next)
    {
        if (next == nullptr)
            return;
        const auto generation = counter.fetch_add (1) + 1;
        next->generation = generation;
        retired.add (generation, published.exchange (std::move (next)));
    }

    // Publishes nothing; what was published retires under a generation of its own.
    void withdraw()
    {
        if (auto old = published.exchange ({}))
            retired.add (counter.fetch_add (1) + 1, std::move (old));
    }

    // Audio stopped: `first` becomes the published object at once, with nothing retired.
    void install (Ptr first)
    {
        first->generation = counter.fetch_add (1) + 1;
        published.exchange (std::move (first));
    }

    Ptr load() const { return published.load(); }

    // Frees what the audio thread has moved past.
    void collect() { retired.collect(); }
    bool hasRetired() const { return ! retired.isEmpty(); }
    // Audio stopped: everything retired goes.
    void clearRetired() { retired.clear(); }

    // Audio stopped: the published object goes too.
    void dropAll()
    {
        published.exchange ({});
        clearRetired();
    }

    // Audio side: no lock, no allocation. The newest object, and the newest generation handed out
    // (read it before take() when nothing may be held).
    KORVEX_AUDIO_THREAD Ptr take() const noexcept { return published.loadForAudio(); }
    KORVEX_AUDIO_THREAD std::uint64_t latest() const noexcept { return counter.load(); }
    // What the audio thread holds from now on: everything retired up to `generation` may go.
    KORVEX_AUDIO_THREAD void reach (std::uint64_t generation) noexcept { reached.store (generation); }
};
